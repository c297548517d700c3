#include "viewer/resultgrid.h"

#include <algorithm>

namespace tickmeter {

ResultGrid::ResultGrid(int columns, int rows)
{
    m_columns = columns;
    setRowCount(rows);
}

void ResultGrid::setRowCount(int rows)
{
    m_rows = std::max(rows, 0);
    m_cells.resize(index(0, m_rows));
    m_marks.resize(index(0, m_rows), MarkNone);
}

const std::string &ResultGrid::cell(int column, int row) const
{
    static const std::string empty;
    return inside(column, row) ? m_cells[index(column, row)] : empty;
}

void ResultGrid::setCell(int column, int row, std::string text)
{
    if (inside(column, row))
        m_cells[index(column, row)] = std::move(text);
}

void ResultGrid::assignCell(int column, int row, std::string_view text)
{
    if (inside(column, row)) {
        std::string &cell = m_cells[index(column, row)];
        cell.clear();
        cell.append(text);
    }
}

std::uint8_t ResultGrid::mark(int column, int row) const
{
    return inside(column, row) ? m_marks[index(column, row)] : std::uint8_t{MarkNone};
}

void ResultGrid::setMark(int column, int row, std::uint8_t code)
{
    if (inside(column, row))
        m_marks[index(column, row)] = code;
}

void ResultGrid::setTitles(const std::vector<std::string> &titles)
{
    for (int column = 0; column < m_columns && column < static_cast<int>(titles.size()); ++column)
        setCell(column, 0, titles[static_cast<std::size_t>(column)]);
}

void ResultGrid::clearRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_rows - 1);
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            m_cells[index(column, row)].clear();
            m_marks[index(column, row)] = MarkNone;
        }
    }
}

} // namespace tickmeter
