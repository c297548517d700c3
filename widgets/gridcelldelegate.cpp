/*
 * Lets a Qt item view paint and size its cells through a TStringGridPlus. Both methods turn a
 * model index into the grid's row with GridModel::gridRow and then ask the grid.
 */
#include "widgets/gridcelldelegate.h"

#include "widgets/gridmodel.h"
#include "widgets/tstringgridplus.h"

#include <QPainter>

namespace tickmeter {

GridCellDelegate::GridCellDelegate(TStringGridPlus *grid)
    : QAbstractItemDelegate(grid), m_grid(grid)
{
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The cast assumes that the view's model is a GridModel.
    const auto *model = static_cast<const GridModel *>(index.model());
    m_grid->DrawCell(*painter, index.column(), model->gridRow(index), option.rect);
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const GridModel *>(index.model());
    const int row = model->gridRow(index);
    // Each cell reserves one grid line beyond its column width and row height.
    return {m_grid->colWidth(index.column()) + m_grid->gridLineWidth(),
            m_grid->gridRowHeight(row) + m_grid->gridLineWidth()};
}

} // namespace tickmeter
