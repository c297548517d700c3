#include "viewer/resultgrid.h"

#include <algorithm>
#include <cstring>

namespace tickmeter {

ResultGrid::ResultGrid(int columns, int rows)
{
    m_columns = columns;
    setRowCount(rows);
}

ResultGrid::ResultGrid(const ResultGrid &other)
    : m_columns(other.m_columns), m_rows(other.m_rows), m_cells(other.m_cells),
      m_marks(other.m_marks), m_textSize(other.m_textSize), m_textCapacity(other.m_textSize),
      m_unused(other.m_unused)
{
    if (m_textSize > 0) {
        m_text.reset(new char[m_textSize]);
        std::memcpy(m_text.get(), other.m_text.get(), m_textSize);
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
    m_rows = std::max(rows, 0);
    const std::size_t cells = index(0, m_rows);
    for (std::size_t i = cells; i < m_cells.size(); ++i)
        m_unused += m_cells[i].length;
    m_cells.resize(cells);
    m_marks.resize(cells, MarkNone);
}

void ResultGrid::setCell(int column, int row, std::string_view text)
{
    if (!inside(column, row))
        return;
    if (!text.empty() && m_text && text.data() >= m_text.get() &&
        text.data() < m_text.get() + m_textSize) {
        // A text of this grid: copied first, as making room may move it.
        const std::string own(text);
        setCell(column, row, own);
        return;
    }
    char *to = reserveText(text.size());
    if (!text.empty())
        std::memcpy(to, text.data(), text.size());
    commitCell(column, row, text.size());
}

char *ResultGrid::reserveText(std::size_t maxLength)
{
    if (m_textCapacity - m_textSize < maxLength) {
        if (m_unused > m_textSize / 2)
            dropUnusedText();
        if (m_textCapacity - m_textSize < maxLength)
            growText(maxLength);
    }
    return m_text.get() + m_textSize;
}

void ResultGrid::commitCell(int column, int row, std::size_t length)
{
    if (!inside(column, row))
        return;
    Cell &c = m_cells[index(column, row)];
    m_unused += c.length;
    if (length == 0) {
        c = Cell{};
        return;
    }
    c.offset = m_textSize;
    c.length = length;
    m_textSize += length;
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
    // The texts in use are gathered aside, then put back at the start.
    std::string kept;
    kept.reserve(m_textSize - m_unused);
    for (Cell &c : m_cells) {
        if (c.length == 0)
            continue;
        const std::size_t offset = kept.size();
        kept.append(m_text.get() + c.offset, c.length);
        c.offset = offset;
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
    first = std::max(first, 0);
    last = std::min(last, m_rows - 1);
    if (first > last)
        return;
    const auto begin = static_cast<std::ptrdiff_t>(index(0, first));
    const auto end = static_cast<std::ptrdiff_t>(index(0, last + 1));
    for (auto it = m_cells.begin() + begin; it != m_cells.begin() + end; ++it) {
        m_unused += it->length;
        *it = Cell{};
    }
    std::fill(m_marks.begin() + begin, m_marks.begin() + end, MarkNone);
    // Emptying a whole table leaves little in use: the cheapest moment to
    // gather it.
    if (m_unused > m_textSize / 2)
        dropUnusedText();
}

} // namespace tickmeter
