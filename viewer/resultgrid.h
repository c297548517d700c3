#pragma once

#include <cstdint>
#include <memory>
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
//
// The texts of all cells stand one after the other in one block of
// storage that the grid keeps from one filling to the next, so that
// filling a table of many thousand rows allocates nothing and touches
// little memory. A cell's text read through `cell` stays valid until the
// grid is next changed.
class ResultGrid
{
public:
    ResultGrid() = default;
    ResultGrid(int columns, int rows);
    ResultGrid(const ResultGrid &other);
    ResultGrid &operator=(const ResultGrid &other);
    ResultGrid(ResultGrid &&) noexcept = default;
    ResultGrid &operator=(ResultGrid &&) noexcept = default;
    ~ResultGrid() = default;

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    // Changes the number of rows; new rows are empty, dropped rows are gone.
    void setRowCount(int rows);

    // The text of a cell; empty outside the table.
    std::string_view cell(int column, int row) const
    {
        if (!inside(column, row))
            return {};
        const Cell &c = m_cells[index(column, row)];
        if (c.length == 0)
            return {};
        return {m_text.get() + c.offset, c.length};
    }
    void setCell(int column, int row, std::string_view text);

    // Writes a cell's text in place: `reserveText` gives room for up to
    // `maxLength` bytes behind the texts held, `commitCell` makes the first
    // `length` of them the cell's text. Nothing else may change the grid
    // in between.
    char *reserveText(std::size_t maxLength);
    void commitCell(int column, int row, std::size_t length);

    std::uint8_t mark(int column, int row) const
    {
        return inside(column, row) ? m_marks[index(column, row)] : std::uint8_t{MarkNone};
    }
    void setMark(int column, int row, std::uint8_t code)
    {
        if (inside(column, row))
            m_marks[index(column, row)] = code;
    }

    // Writes the titles into row 0.
    void setTitles(const std::vector<std::string> &titles);
    // Empties columns 0 to the last of the rows first to last and removes their marks.
    void clearRows(int first, int last);

private:
    struct Cell
    {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
               static_cast<std::size_t>(column);
    }
    bool inside(int column, int row) const
    {
        return column >= 0 && column < m_columns && row >= 0 && row < m_rows;
    }
    // Drops the texts no cell uses any more once they make up most of the
    // storage.
    void dropUnusedText();
    void growText(std::size_t room);

    int m_columns = 0;
    int m_rows = 0;
    std::vector<Cell> m_cells;
    std::vector<std::uint8_t> m_marks;
    std::unique_ptr<char[]> m_text;
    std::size_t m_textSize = 0;     // bytes in use, the texts of replaced cells included
    std::size_t m_textCapacity = 0; // bytes allocated
    std::size_t m_unused = 0;       // bytes of m_textSize that no cell uses
};

} // namespace tickmeter
