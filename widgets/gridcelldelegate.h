#pragma once

#include <QAbstractItemDelegate>

namespace tickmeter {

class TStringGridPlus;

// Paints the cells of a TStringGridPlus through the grid's own cell drawing;
// the grid's selection and focus are not highlighted.
class GridCellDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit GridCellDelegate(TStringGridPlus *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TStringGridPlus *m_grid;
};

} // namespace tickmeter
