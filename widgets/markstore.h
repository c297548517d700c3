#pragma once

// The per-cell mark codes of a string grid: one byte per cell of up to 11
// columns, allocated once in one of two sizes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tickmeter {

// Mark codes of a grid cell.
enum GridMark : std::uint8_t {
    GridMarkNone = 0,
    GridMarkFaster = 1, // teal frame: faster than the history
    GridMarkSlower = 2, // red frame: slower than the history
    GridMarkShare = 3,  // purple frame: more than 1 % of the runtime
    GridMarkHidden = 4, // the cell is not drawn at all
};

class MarkStore
{
public:
    static constexpr int Columns = 11;
    static constexpr int SmallRows = 20;
    static constexpr int LargeRows = 32001;

    // True once the store has been allocated.
    bool exists() const { return !m_marks.empty(); }
    // Rows the store holds; 0 before it exists.
    int rows() const { return m_rows; }
    // Bytes the store occupies.
    std::size_t bytes() const { return m_marks.size(); }

    // Allocates the zero-filled store when missing: 20 rows for a grid of at
    // most 20 rows, else 32001 rows. Nothing changes once it exists.
    void create(int gridRowCount);

    // Stores `code` for the cell; creates the store first when missing. A
    // small store grows to the large size when a row past its 20 rows is
    // marked. Returns false (and stores nothing) for a cell outside the
    // largest store.
    bool set(int column, int row, std::uint8_t code, int gridRowCount);

    // The cell's code; 0 when the store does not exist or does not hold the cell.
    std::uint8_t get(int column, int row) const;

private:
    std::vector<std::uint8_t> m_marks;
    int m_rows = 0;
};

} // namespace tickmeter
