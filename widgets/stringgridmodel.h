#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace tickmeter {

// The cell texts of a TStringGridPlus, shown to its view. Grid rows count
// from the title row 0; the view sees only the rows below the fixed rows,
// which the grid's header shows instead.
class StringGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int MaxColumns = 11;
    // Texts may be written past the row count up to this many rows; they
    // are kept but not shown.
    static constexpr int MaxStoredRows = 32002;

    explicit StringGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int gridRowCount() const { return m_rows; }
    int gridColumnCount() const { return m_columns; }
    int fixedRows() const { return m_fixedRows; }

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

    // Grid row of a view index and back.
    int gridRow(const QModelIndex &index) const { return index.row() + m_fixedRows; }
    QModelIndex indexOf(int column, int row) const;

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
