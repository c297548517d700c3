/*
 * Holds a grid's own cell texts in a row-major vector of 11 cells per row, which grows only as far
 * as the last non-empty text written. The fixed title row is left to the header, so view rows are
 * the grid rows below it. Count changes are wrapped in the matching begin/end notifications so
 * attached views stay in step. Each cell keeps two cached text widths, and any change of its text
 * resets them.
 */
#include "widgets/stringgridmodel.h"

#include <algorithm>

namespace tickmeter {

StringGridModel::StringGridModel(QObject *parent) : GridModel(parent) {}

void StringGridModel::setGridRowCount(int rows)
{
    rows = std::clamp(rows, 0, MaxStoredRows);
    if (rows == m_rows) {
        return;
    }
    // newView counts the grid rows below the fixed rows: 5 grid rows with 1 fixed row give 4 view
    // rows, so growing to 8 inserts view rows 4 to 7.
    const int oldView = rowCount();
    const int newView = std::max(0, rows - m_fixedRows);
    if (newView > oldView) {
        beginInsertRows(QModelIndex(), oldView, newView - 1);
    } else if (newView < oldView) {
        beginRemoveRows(QModelIndex(), newView, oldView - 1);
    }
    // Only shrinking trims stored texts, and only those at or past the new row count; growing
    // leaves the vector alone because setCell extends it on demand.
    if (rows < m_rows) {
        m_cells.resize(std::min(m_cells.size(), static_cast<std::size_t>(rows) * MaxColumns));
    }
    m_rows = rows;
    if (newView > oldView) {
        endInsertRows();
    } else if (newView < oldView) {
        endRemoveRows();
    }
    if (m_fixedRows > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, m_columns - 1));
    }
}

void StringGridModel::setGridColumnCount(int columns)
{
    columns = std::clamp(columns, 0, MaxColumns);
    if (columns == m_columns) {
        return;
    }
    if (columns > m_columns) {
        beginInsertColumns(QModelIndex(), m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), columns, m_columns - 1);
        m_columns = columns;
        endRemoveColumns();
    }
}

void StringGridModel::setFixedRows(int rows)
{
    rows = std::clamp(rows, 0, 1);
    if (rows == m_fixedRows) {
        return;
    }
    // A new fixed-row count shifts every view row by one, so the whole model is reset rather than
    // rows inserted or removed.
    beginResetModel();
    m_fixedRows = rows;
    endResetModel();
}

const QString &StringGridModel::cell(int column, int row) const
{
    // The static empty string lets cells outside the store be returned by reference like stored
    // ones.
    static const QString empty;
    if (column < 0 || column >= MaxColumns || row < 0) {
        return empty;
    }
    const std::size_t at =
        static_cast<std::size_t>(row) * MaxColumns + static_cast<std::size_t>(column);
    return at < m_cells.size() ? m_cells[at].text : empty;
}

void StringGridModel::setCell(int column, int row, const QString &text)
{
    // Rows past the current row count are accepted, up to MaxStoredRows, so texts can be written
    // before their rows exist.
    if (column < 0 || column >= MaxColumns || row < 0 || row >= std::max(m_rows, MaxStoredRows)) {
        return;
    }
    const std::size_t at =
        static_cast<std::size_t>(row) * MaxColumns + static_cast<std::size_t>(column);
    if (at >= m_cells.size()) {
        // An empty text for an unstored cell already reads as empty, so the vector is not grown
        // for it.
        if (text.isEmpty()) {
            return;
        }
        m_cells.resize(static_cast<std::size_t>(row + 1) * MaxColumns);
    }
    Cell &c = m_cells[at];
    if (c.text == text) {
        return;
    }
    c.text = text;
    c.width = {-1, -1};
    // Title-row texts are shown by the header; other rows signal only inside the row and column
    // counts, so texts stored beyond them stay silent.
    if (row < m_fixedRows) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    } else if (row < m_rows && column < m_columns) {
        const QModelIndex i = index(row - m_fixedRows, column);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

int StringGridModel::cachedWidth(int column, int row, bool bold) const
{
    if (column < 0 || column >= MaxColumns || row < 0) {
        return -1;
    }
    const std::size_t at =
        static_cast<std::size_t>(row) * MaxColumns + static_cast<std::size_t>(column);
    return at < m_cells.size() ? m_cells[at].width[bold ? 1 : 0] : -1;
}

void StringGridModel::setCachedWidth(int column, int row, bool bold, int width)
{
    if (column < 0 || column >= MaxColumns || row < 0) {
        return;
    }
    const std::size_t at =
        static_cast<std::size_t>(row) * MaxColumns + static_cast<std::size_t>(column);
    if (at < m_cells.size()) {
        m_cells[at].width[bold ? 1 : 0] = width;
    }
}

void StringGridModel::clearCachedWidths()
{
    for (Cell &c : m_cells) {
        c.width = {-1, -1};
    }
}

} // namespace tickmeter
