#include "viewer/resultgrid.h"

#include "viewer/timeformat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace tickmeter {

namespace {

// The size of a chunk of numbers written out on reading.
constexpr std::size_t kChunk = 1 << 16;
static_assert(kFormatBufferSize < kChunk);

} // namespace

ResultGrid::ResultGrid(int columns, int rows)
{
    m_columns = columns;
    setRowCount(rows);
}

ResultGrid::ResultGrid(const ResultGrid &other)
    : m_columns(other.m_columns), m_rows(other.m_rows), m_staleFirst(other.m_staleFirst),
      m_staleLast(other.m_staleLast), m_cells(other.m_cells), m_marks(other.m_marks),
      m_textSize(other.m_textSize), m_textCapacity(other.m_textSize), m_unused(other.m_unused),
      m_clocks(other.m_clocks), m_numberCells(other.m_numberCells)
{
    // Left-over cells of discarded rows are no cells of the copy.
    settleStaleRows();
    if (m_textSize > 0) {
        m_text.reset(new char[m_textSize]);
        std::memcpy(m_text.get(), other.m_text.get(), m_textSize);
    }
    // Numbers the other grid has written out become texts of this one.
    for (Cell &c : m_cells) {
        if (c.kind == Written) {
            const std::string_view text(
                other.m_written[c.where >> 32].get() + (c.where & 0xFFFFFFFFu), c.length);
            c = Cell{};
            append(c, text);
        }
    }
}

ResultGrid &ResultGrid::operator=(const ResultGrid &other)
{
    if (this != &other) {
        ResultGrid copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void ResultGrid::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    for (int row = rows; row < m_rows; ++row) {
        if (stale(row))
            continue; // its cells hold nothing
        for (std::size_t i = index(0, row); i < index(0, row + 1); ++i)
            release(m_cells[i]);
    }
    m_rows = rows;
    m_staleLast = std::min(m_staleLast, m_rows - 1);
    if (m_staleFirst > m_staleLast) {
        m_staleFirst = 0;
        m_staleLast = -1;
    }
    const std::size_t cells = index(0, m_rows);
    m_cells.resize(cells);
    m_marks.resize(cells, MarkNone);
}

void ResultGrid::freshenRow(int row)
{
    if (row != m_staleFirst) {
        settleStaleRows();
        return;
    }
    // An empty cell is all zero bytes.
    static_assert(std::is_trivially_copyable_v<Cell> && Text == 0 && MarkNone == 0);
    std::memset(static_cast<void *>(&m_cells[index(0, row)]), 0,
                sizeof(Cell) * static_cast<std::size_t>(m_columns));
    std::memset(&m_marks[index(0, row)], 0, static_cast<std::size_t>(m_columns));
    if (++m_staleFirst > m_staleLast) {
        m_staleFirst = 0;
        m_staleLast = -1;
    }
}

void ResultGrid::settleStaleRows()
{
    if (m_staleFirst > m_staleLast)
        return;
    const auto begin = static_cast<std::ptrdiff_t>(index(0, m_staleFirst));
    const auto end = static_cast<std::ptrdiff_t>(index(0, m_staleLast + 1));
    std::fill(m_cells.begin() + begin, m_cells.begin() + end, Cell{});
    std::fill(m_marks.begin() + begin, m_marks.begin() + end, MarkNone);
    m_staleFirst = 0;
    m_staleLast = -1;
}

void ResultGrid::releaseNumber(const Cell &c)
{
    if (c.kind == Written) {
        // Once no cell shows a written number, the chunks are used afresh.
        if (--m_writtenCells == 0) {
            m_written.resize(std::min<std::size_t>(m_written.size(), 1));
            m_writtenUsed = 0;
        }
    } else {
        --m_numberCells;
    }
}

void ResultGrid::makeRoom(std::size_t room)
{
    if (m_unused > m_textSize / 2)
        dropUnusedText();
    if (m_textCapacity - m_textSize < room)
        growText(room);
}

void ResultGrid::setCellSlowly(int column, int row, std::string_view text)
{
    // A text of this grid is copied first, as making room may move it.
    std::string own(text.substr(0, 0xFFFFFFFFu));
    Cell &c = m_cells[index(column, row)];
    release(c);
    append(c, own);
}

bool ResultGrid::addClock(bool cyclesMode, double mhz)
{
    if (m_numberCells == 0)
        m_clocks.clear(); // no cell uses them any more
    if (!m_clocks.empty() && m_clocks.back().cyclesMode == cyclesMode &&
        std::bit_cast<std::uint64_t>(m_clocks.back().mhz) == std::bit_cast<std::uint64_t>(mhz))
        return true;
    if (m_clocks.size() == kMaxClocks)
        return false;
    m_clocks.push_back(Clock{cyclesMode, mhz});
    return true;
}

void ResultGrid::setTimeText(int column, int row, double x, bool cyclesMode, double mhz)
{
    setCell(column, row, FormatTime(x, cyclesMode, mhz));
}

std::string_view ResultGrid::writeOut(Cell &c) const
{
    char buffer[kFormatBufferSize];
    const auto x = std::bit_cast<double>(c.where);
    std::size_t length = 0;
    if (c.kind == Thousands) {
        length = formatThousandsTo(buffer, x);
    } else {
        const Clock &clock = m_clocks[c.clock];
        length = formatTimeTo(buffer, x, clock.cyclesMode, clock.mhz);
    }
    if (m_written.empty() || kChunk - m_writtenUsed < length) {
        m_written.emplace_back(new char[kChunk]);
        m_writtenUsed = 0;
    }
    char *to = m_written.back().get() + m_writtenUsed;
    std::memcpy(to, buffer, length);
    --m_numberCells;
    c.kind = Written;
    c.where = ((static_cast<std::uint64_t>(m_written.size()) - 1) << 32) | m_writtenUsed;
    c.length = static_cast<std::uint32_t>(length);
    m_writtenUsed += length;
    ++m_writtenCells;
    return {to, length};
}

void ResultGrid::growText(std::size_t room)
{
    const std::size_t capacity =
        std::max({m_textCapacity * 2, m_textSize + room, std::size_t{4096}});
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (m_textSize > 0)
        std::memcpy(larger.get(), m_text.get(), m_textSize);
    m_text = std::move(larger);
    m_textCapacity = capacity;
}

void ResultGrid::dropUnusedText()
{
    const std::size_t skipBegin = m_staleFirst <= m_staleLast ? index(0, m_staleFirst) : 0;
    const std::size_t skipEnd = m_staleFirst <= m_staleLast ? index(0, m_staleLast + 1) : 0;
    // The texts in use are gathered aside, then put back at the start.
    std::string kept;
    kept.reserve(m_textSize - m_unused);
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (i == skipBegin)
            i = skipEnd;
        if (i >= m_cells.size())
            break;
        Cell &c = m_cells[i];
        if (c.kind != Text || c.length == 0)
            continue;
        const std::size_t offset = kept.size();
        kept.append(m_text.get() + c.where, c.length);
        c.where = offset;
    }
    if (!kept.empty())
        std::memcpy(m_text.get(), kept.data(), kept.size());
    m_textSize = kept.size();
    m_unused = 0;
}

void ResultGrid::setTitles(const std::vector<std::string> &titles)
{
    for (int column = 0; column < m_columns && column < static_cast<int>(titles.size()); ++column)
        setCell(column, 0, titles[static_cast<std::size_t>(column)]);
}

void ResultGrid::clearRows(int first, int last)
{
    discardRows(first, last);
    settleStaleRows();
}

void ResultGrid::discardRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_rows - 1);
    if (first > last) {
        settleStaleRows();
        return;
    }
    const auto begin = static_cast<std::ptrdiff_t>(index(0, first));
    const auto end = static_cast<std::ptrdiff_t>(index(0, last + 1));
    const auto total = static_cast<std::ptrdiff_t>(m_cells.size());
    const bool most = end - begin > total - (end - begin);
    // One range of discarded rows is kept at a time, and only for most of
    // the table; rows discarded before are emptied now unless they lie in
    // the new range. (Their left-over cells must never be given up.)
    if (!most || m_staleFirst < first || m_staleLast > last)
        settleStaleRows();
    if (most) {
        // Most of the table: what stays is counted afresh, and the
        // discarded cells are left to be overwritten.
        std::size_t used = 0, numbers = 0, written = 0;
        for (std::ptrdiff_t i = 0; i < total; ++i) {
            if (i == begin)
                i = end;
            if (i == total)
                break;
            const Cell &c = m_cells[static_cast<std::size_t>(i)];
            if (c.kind == Text)
                used += c.length;
            else if (c.kind == Written)
                ++written;
            else
                ++numbers;
        }
        m_unused = m_textSize - used;
        m_numberCells = numbers;
        m_writtenCells = written;
        if (written == 0) {
            m_written.resize(std::min<std::size_t>(m_written.size(), 1));
            m_writtenUsed = 0;
        }
        m_staleFirst = first;
        m_staleLast = last;
    } else {
        for (auto it = m_cells.begin() + begin; it != m_cells.begin() + end; ++it)
            release(*it);
        std::fill(m_marks.begin() + begin, m_marks.begin() + end, MarkNone);
    }
    // Emptying a whole table leaves little in use: the cheapest moment to
    // gather the rest.
    if (m_unused > m_textSize / 2)
        dropUnusedText();
}

} // namespace tickmeter
