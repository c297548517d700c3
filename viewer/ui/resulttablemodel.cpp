/*
 * Adapts one viewer table to the grid widgets without copying it: text and marks come from the
 * viewer's ResultGrid on each call, and only the row and column counts the views know are kept
 * here. reload() compares those counts with the grid's, resets the model when the column count
 * changed, else inserts or removes rows at the end, then signals all data rows and headers.
 */
#include "viewer/ui/resulttablemodel.h"

#include <algorithm>

namespace tickmeter {

ResultTableModel::ResultTableModel(const ViewerState &state, ViewTable table, QObject *parent)
    : GridModel(parent), m_state(state), m_table(table), m_rows(grid().rowCount()),
      m_columns(grid().columnCount())
{
}

QString ResultTableModel::cellText(int column, int row) const
{
    const std::string_view text = grid().cell(column, row);
    // Latin-1 maps each byte to one character, so any byte sequence converts.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::uint8_t ResultTableModel::cellMark(int column, int row) const
{
    return grid().mark(column, row);
}

void ResultTableModel::visitColumn(int column,
                                   const std::function<void(std::string_view)> &visit) const
{
    const ResultGrid &g = grid();
    // Capped at the rows the views know, even when the grid grew before reload().
    const int rows = std::min(m_rows, g.rowCount());
    for (int row = 0; row < rows; ++row)
        visit(g.cell(column, row));
}

void ResultTableModel::reload()
{
    const ResultGrid &g = grid();
    // A changed column count cannot be expressed as row changes, so the model is reset.
    if (g.columnCount() != m_columns) {
        beginResetModel();
        m_rows = g.rowCount();
        m_columns = g.columnCount();
        endResetModel();
        return;
    }
    // Rows are added or removed at the end, so that the columns keep the
    // widths the user gave them.
    const int shown = std::max(m_rows - 1, 0);
    const int rows = std::max(g.rowCount() - 1, 0);
    if (rows > shown) {
        beginInsertRows(QModelIndex(), shown, rows - 1);
        m_rows = g.rowCount();
        endInsertRows();
    } else if (rows < shown) {
        beginRemoveRows(QModelIndex(), rows, shown - 1);
        m_rows = g.rowCount();
        endRemoveRows();
    }
    m_rows = g.rowCount();
    // Needs at least one row besides the title; the last data index is m_rows - 2.
    if (m_rows > 1 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 2, m_columns - 1), {Qt::DisplayRole});
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

} // namespace tickmeter
