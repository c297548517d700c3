/*
 * Exposes a grid as a flat Qt table model. The fixed rows are left out of the model's rows, grid
 * row 0 supplies the column headers, and indexOf maps grid coordinates to model indexes.
 */
#include "widgets/gridmodel.h"

#include <algorithm>

namespace tickmeter {

void GridModel::visitColumn(int column, const std::function<void(std::string_view)> &visit) const
{
    // Every grid row is visited, fixed ones included; each view is valid only during its call,
    // because its bytes live in a local array.
    for (int row = 0; row < gridRowCount(); ++row) {
        const QByteArray text = cellText(column, row).toLatin1();
        visit(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(0, gridRowCount() - fixedRows());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : gridColumnCount();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return cellText(index.column(), gridRow(index));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        // Column titles come from grid row 0 only when the grid has a fixed row.
        return fixedRows() > 0 ? QVariant(cellText(section, 0)) : QVariant();
    }
    // Vertical headers show the grid row number, so with one fixed row, model row 0 is labelled 1.
    return section + fixedRows();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QModelIndex GridModel::indexOf(int column, int row) const
{
    // Fixed rows and coordinates outside the grid give an invalid index; with one fixed row, grid
    // row 5 becomes model row 4.
    if (row < fixedRows() || row >= gridRowCount() || column < 0 || column >= gridColumnCount()) {
        return {};
    }
    return index(row - fixedRows(), column);
}

} // namespace tickmeter
