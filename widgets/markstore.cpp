/*
 * Keeps one mark byte per cell in a row-major vector of 11 columns per row. The vector is created
 * on first need with 20 or 32001 rows, and a small store grows once to the large size when a later
 * row is marked. Reads outside the held rows give 0.
 */
#include "widgets/markstore.h"

namespace tickmeter {

void MarkStore::create(int gridRowCount)
{
    if (exists()) {
        return;
    }
    // A grid of 20 rows or fewer gets 20 x 11 = 220 bytes; 21 rows already take 32001 x 11 =
    // 352011 bytes.
    m_rows = gridRowCount <= SmallRows ? SmallRows : LargeRows;
    m_marks.assign(static_cast<std::size_t>(m_rows) * Columns, 0);
}

bool MarkStore::set(int column, int row, std::uint8_t code, int gridRowCount)
{
    create(gridRowCount);
    if (column < 0 || column >= Columns || row < 0 || row >= LargeRows) {
        return false;
    }
    if (row >= m_rows) {
        // A small grid that has grown: keep its marks in a store of full size.
        m_marks.resize(static_cast<std::size_t>(LargeRows) * Columns, 0);
        m_rows = LargeRows;
    }
    m_marks[static_cast<std::size_t>(row) * Columns + static_cast<std::size_t>(column)] = code;
    return true;
}

std::uint8_t MarkStore::get(int column, int row) const
{
    if (column < 0 || column >= Columns || row < 0 || row >= m_rows) {
        return 0;
    }
    return m_marks[static_cast<std::size_t>(row) * Columns + static_cast<std::size_t>(column)];
}

} // namespace tickmeter
