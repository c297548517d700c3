#pragma once

#include "widgets/gridmodel.h"

#include <QString>

#include <array>
#include <vector>

namespace tickmeter {

// The cell texts that a TStringGridPlus holds itself, for the small tables
// that their owners write cell by cell.
class StringGridModel : public GridModel
{
    Q_OBJECT

public:
    static constexpr int MaxColumns = 11;
    // Texts may be written past the row count up to this many rows; they
    // are kept but not shown.
    static constexpr int MaxStoredRows = 32002;

    explicit StringGridModel(QObject *parent = nullptr);

    int gridRowCount() const override { return m_rows; }
    int gridColumnCount() const override { return m_columns; }
    int fixedRows() const override { return m_fixedRows; }
    QString cellText(int column, int row) const override { return cell(column, row); }

    // Row count including the fixed rows. Shrinking drops the texts of the removed rows.
    void setGridRowCount(int rows);
    // Column count, at most 11.
    void setGridColumnCount(int columns);
    // Rows at the top that stay in place and are drawn as titles: 0 or 1.
    void setFixedRows(int rows);

    // The text of a cell; empty for a cell that holds none.
    const QString &cell(int column, int row) const;
    // Stores the text of a cell; ignored outside the 11 columns and the stored rows.
    void setCell(int column, int row, const QString &text);

    // The remembered width of a cell's text (bold or not); -1 when not measured yet.
    int cachedWidth(int column, int row, bool bold) const;
    void setCachedWidth(int column, int row, bool bold, int width);
    // Forgets every remembered width (the font changed).
    void clearCachedWidths();

private:
    struct Cell
    {
        QString text;
        // The text's width in the grid's normal and bold font; -1 until measured.
        std::array<int, 2> width{-1, -1};
    };
    std::vector<Cell> m_cells; // row-major, MaxColumns per row
    int m_rows = 0;
    int m_columns = 0;
    int m_fixedRows = 0;
};

} // namespace tickmeter
