#pragma once

#include <QHeaderView>

namespace tickmeter {

class TStringGridPlus;

// The fixed title row of a TStringGridPlus: a column header whose sections
// are drawn by the grid's own cell drawing as row 0, and whose edges size
// the columns.
class TitleRowHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TitleRowHeader(TStringGridPlus *grid);

    // Height of the row including its grid line.
    void setRowHeight(int height);
    int rowHeight() const { return m_height; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TStringGridPlus *m_grid;
    int m_height = 25;
};

} // namespace tickmeter
