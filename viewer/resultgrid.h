#pragma once

#include "viewer/fieldscanner.h"

#include <bit>
#include <cstdint>
#include <cstring>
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
// little memory. A cell may also hold a number with the way it is to be
// written (FormatThousands or FormatTime); it is written out the first
// time the cell is read. A text read through `cell` stays valid until the
// grid is next changed. Reading cells is therefore no operation that
// several threads may do at once.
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
        if (!inside(column, row) || stale(row))
            return {};
        Cell &c = m_cells[index(column, row)];
        switch (c.kind) {
        case Text:
            return c.length == 0 ? std::string_view()
                                 : std::string_view(m_text.get() + c.where, c.length);
        case Written:
            return {m_written[c.where >> 32].get() + (c.where & 0xFFFFFFFFu), c.length};
        default:
            return writeOut(c);
        }
    }
    void setCell(int column, int row, std::string_view text)
    {
        if (!inside(column, row))
            return;
        touchRow(row);
        const char *base = m_text.get();
        if (text.size() > 0xFFFFFFFFu ||
            (!text.empty() && base && text.data() >= base && text.data() < base + m_textSize)) {
            setCellSlowly(column, row, text);
            return;
        }
        Cell &c = m_cells[index(column, row)];
        release(c);
        append(c, text);
    }
    // A cell showing FormatThousands(x).
    void setThousands(int column, int row, double x)
    {
        if (!inside(column, row))
            return;
        touchRow(row);
        Cell &c = m_cells[index(column, row)];
        release(c);
        c.kind = Thousands;
        c.where = std::bit_cast<std::uint64_t>(x);
        ++m_numberCells;
    }
    // A cell showing FormatTime(x, cyclesMode, mhz).
    void setTime(int column, int row, double x, bool cyclesMode, double mhz)
    {
        if (!inside(column, row))
            return;
        touchRow(row);
        Cell &c = m_cells[index(column, row)];
        release(c);
        // A table's runtimes mostly share one clock.
        if (m_numberCells == 0 || m_clocks.empty() || m_clocks.back().cyclesMode != cyclesMode ||
            std::bit_cast<std::uint64_t>(m_clocks.back().mhz) !=
                std::bit_cast<std::uint64_t>(mhz)) {
            if (!addClock(cyclesMode, mhz)) {
                // More clocks than a cell can name: the text is written now.
                setTimeText(column, row, x, cyclesMode, mhz);
                return;
            }
        }
        c.kind = Time;
        c.where = std::bit_cast<std::uint64_t>(x);
        c.clock = static_cast<std::uint16_t>(m_clocks.size() - 1);
        ++m_numberCells;
    }

    class RowWriter;
    // A writer of the cells of `row`, whose runtimes show with the clock
    // (cyclesMode, mhz); outside the table it writes nothing.
    RowWriter rowWriter(int row, bool cyclesMode, double mhz);

    std::uint8_t mark(int column, int row) const
    {
        return inside(column, row) && !stale(row) ? m_marks[index(column, row)]
                                                  : std::uint8_t{MarkNone};
    }
    void setMark(int column, int row, std::uint8_t code)
    {
        if (!inside(column, row))
            return;
        touchRow(row);
        m_marks[index(column, row)] = code;
    }

    // Writes the titles into row 0.
    void setTitles(const std::vector<std::string> &titles);
    // Empties columns 0 to the last of the rows first to last and removes their marks.
    void clearRows(int first, int last);
    // The same for a table that is about to be filled again from row
    // `first` down: the rows read as empty at once, but each is only
    // emptied when it is next written, so that a large table is gone
    // through once rather than twice.
    void discardRows(int first, int last);

private:
    enum Kind : std::uint8_t {
        Text,      // `length` bytes at offset `where` of m_text
        Written,   // a number written out: chunk where >> 32, offset where & 0xFFFFFFFF
        Thousands, // the number whose bits are `where`
        Time       // the same, with the clock m_clocks[clock]
    };
    struct Cell
    {
        std::uint64_t where = 0;
        std::uint32_t length = 0;
        Kind kind = Text;
        std::uint16_t clock = 0;
    };
    static constexpr std::size_t kMaxClocks = 0x10000;
    struct Clock
    {
        bool cyclesMode;
        double mhz;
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
    // Rows discarded and not written since: their cells and marks are
    // left over and count as empty.
    bool stale(int row) const { return row >= m_staleFirst && row <= m_staleLast; }
    // Before a row is written: a discarded row is emptied now. The rows are
    // mostly written from the top; a row further down empties all of them.
    void touchRow(int row)
    {
        if (stale(row))
            freshenRow(row);
    }
    void freshenRow(int row);
    // Empties every discarded row now.
    void settleStaleRows();
    // Writes out the number of a cell and returns its text.
    std::string_view writeOut(Cell &c) const;
    // Gives up what a cell holds.
    void release(Cell &c)
    {
        if (c.kind == Text)
            m_unused += c.length;
        else
            releaseNumber(c);
        c = Cell{};
    }
    void releaseNumber(const Cell &c);
    // Drops the texts no cell uses any more; discarded rows hold none.
    void dropUnusedText();
    void growText(std::size_t room);
    // Writes `text` behind the texts held and makes it the cell's text.
    void append(Cell &c, std::string_view text)
    {
        if (text.empty())
            return;
        const std::size_t n = text.size();
        if (m_textCapacity - m_textSize < n)
            makeRoom(n);
        CopyBytes(m_text.get() + m_textSize, text.data(), n);
        c.kind = Text;
        c.where = m_textSize;
        c.length = static_cast<std::uint32_t>(n);
        m_textSize += n;
    }
    void makeRoom(std::size_t room);
    // Makes (cyclesMode, mhz) the last clock; false when there is no room.
    bool addClock(bool cyclesMode, double mhz);
    void setTimeText(int column, int row, double x, bool cyclesMode, double mhz);
    // setCell for a text of this grid or one too long for a cell.
    void setCellSlowly(int column, int row, std::string_view text);

    int m_columns = 0;
    int m_rows = 0;
    int m_staleFirst = 0; // the discarded rows not written since: m_staleFirst to m_staleLast
    int m_staleLast = -1;
    // Mutable: reading a cell writes its number out.
    mutable std::vector<Cell> m_cells;
    std::vector<std::uint8_t> m_marks;
    std::unique_ptr<char[]> m_text;
    std::size_t m_textSize = 0;     // bytes in use, the texts of replaced cells included
    std::size_t m_textCapacity = 0; // bytes allocated
    std::size_t m_unused = 0;       // bytes of m_textSize that no cell uses
    std::vector<Clock> m_clocks;    // the clocks of the Time cells
    // Numbers written out on reading: in chunks that never move, so that
    // the texts read before stay where they are.
    mutable std::vector<std::unique_ptr<char[]>> m_written;
    mutable std::size_t m_writtenUsed = 0; // bytes used of the last chunk
    mutable std::size_t m_writtenCells = 0;
    mutable std::size_t m_numberCells = 0; // cells of kind Thousands or Time
};

// Writes the cells of one row one after the other, as setCell, setThousands,
// setTime and setMark do, with the row and the clock checked once: for filling the
// many rows of a large table. Valid until the grid's rows or clocks change.
class ResultGrid::RowWriter
{
public:
    void text(int column, std::string_view text)
    {
        if (!inside(column))
            return;
        if (text.size() > 0xFFFFFFFFu || ownText(text)) {
            m_grid.setCellSlowly(column, m_row, text);
            return;
        }
        Cell &c = m_cells[column];
        m_grid.release(c);
        m_grid.append(c, text);
    }
    void mark(int column, std::uint8_t code)
    {
        if (inside(column))
            m_marks[column] = code;
    }
    void thousands(int column, double x)
    {
        if (!inside(column))
            return;
        Cell &c = m_cells[column];
        m_grid.release(c);
        c.kind = Thousands;
        c.where = std::bit_cast<std::uint64_t>(x);
        ++m_grid.m_numberCells;
    }
    void time(int column, double x)
    {
        if (!inside(column))
            return;
        if (m_timeAsText) {
            m_grid.setTimeText(column, m_row, x, m_cyclesMode, m_mhz);
            return;
        }
        Cell &c = m_cells[column];
        m_grid.release(c);
        c.kind = Time;
        c.where = std::bit_cast<std::uint64_t>(x);
        c.clock = m_clock;
        ++m_grid.m_numberCells;
    }

private:
    friend class ResultGrid;
    RowWriter(ResultGrid &grid, int row, bool cyclesMode, double mhz)
        : m_grid(grid), m_row(row), m_cyclesMode(cyclesMode), m_mhz(mhz)
    {
    }

    bool inside(int column) const
    {
        return m_cells && static_cast<unsigned>(column) < static_cast<unsigned>(m_grid.m_columns);
    }
    // Whether `text` lies in the grid's own text storage, which appending
    // may move.
    bool ownText(std::string_view text) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(text.data()) -
                        reinterpret_cast<std::uintptr_t>(m_grid.m_text.get());
        return !text.empty() && at < m_grid.m_textSize;
    }

    ResultGrid &m_grid;
    Cell *m_cells = nullptr; // the row's first cell; null outside the table
    std::uint8_t *m_marks = nullptr;
    int m_row;
    bool m_cyclesMode;
    double m_mhz;
    bool m_timeAsText = false; // no room for another clock
    std::uint16_t m_clock = 0;
};

inline ResultGrid::RowWriter ResultGrid::rowWriter(int row, bool cyclesMode, double mhz)
{
    RowWriter writer(*this, row, cyclesMode, mhz);
    if (!inside(0, row))
        return writer;
    touchRow(row);
    writer.m_cells = &m_cells[index(0, row)];
    writer.m_marks = &m_marks[index(0, row)];
    // As setTime: a table's runtimes mostly share one clock.
    if (m_numberCells == 0 || m_clocks.empty() || m_clocks.back().cyclesMode != cyclesMode ||
        std::bit_cast<std::uint64_t>(m_clocks.back().mhz) != std::bit_cast<std::uint64_t>(mhz)) {
        if (!addClock(cyclesMode, mhz))
            writer.m_timeAsText = true;
    }
    writer.m_clock = static_cast<std::uint16_t>(m_clocks.empty() ? 0 : m_clocks.size() - 1);
    return writer;
}

} // namespace tickmeter
