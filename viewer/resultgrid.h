#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

// Mark codes of a table cell: the coloured frame the window draws around it.
enum CellMark : std::uint8_t {
    MarkNone = 0,
    MarkFaster = 1,  // teal frame: faster than the history
    MarkSlower = 2,  // red frame: slower than the history
    MarkPercent = 3, // purple frame: 1 % of the runtime or more
    MarkHidden = 4   // the cell is not drawn
};

// The contents of one of the viewer's tables: cell texts and cell marks,
// row 0 the title row. The window only draws what this holds.
class ResultGrid
{
public:
    ResultGrid() = default;
    ResultGrid(int columns, int rows);

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    // Changes the number of rows; new rows are empty, dropped rows are gone.
    void setRowCount(int rows);

    const std::string &cell(int column, int row) const;
    void setCell(int column, int row, std::string text);
    // The same, copying `text` into the cell's own storage: filling a large
    // table again then allocates nothing.
    void assignCell(int column, int row, std::string_view text);
    std::uint8_t mark(int column, int row) const;
    void setMark(int column, int row, std::uint8_t code);

    // Writes the titles into row 0.
    void setTitles(const std::vector<std::string> &titles);
    // Empties columns 0 to the last of the rows first to last and removes their marks.
    void clearRows(int first, int last);

private:
    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
               static_cast<std::size_t>(column);
    }
    bool inside(int column, int row) const
    {
        return column >= 0 && column < m_columns && row >= 0 && row < m_rows;
    }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::string> m_cells;
    std::vector<std::uint8_t> m_marks;
};

} // namespace tickmeter
