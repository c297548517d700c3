#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace tickmeter {

// What a TStringGridPlus shows: the texts (and, when the model keeps them,
// the marks) of its cells. Grid rows count from the title row 0; the view
// sees only the rows below the fixed rows, which the grid's header shows
// instead. A model over a program's own tables reads each cell when it is
// painted, so that no copy of a large table is made.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows including the fixed rows, and columns (at most 11).
    virtual int gridRowCount() const = 0;
    virtual int gridColumnCount() const = 0;
    // Rows at the top that stay in place and are drawn as titles: 0 or 1.
    virtual int fixedRows() const = 0;

    // The text of a cell; empty for a cell that holds none.
    virtual QString cellText(int column, int row) const = 0;
    // True when the model holds the marks of its cells; the grid then draws
    // those instead of its own.
    virtual bool keepsMarks() const { return false; }
    virtual std::uint8_t cellMark(int column, int row) const
    {
        (void)column;
        (void)row;
        return 0;
    }
    // Calls `visit` with the 8-bit text of every cell of the column, title
    // row included; the texts are valid during the call only.
    virtual void visitColumn(int column, const std::function<void(std::string_view)> &visit) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Grid row of a view index and back.
    int gridRow(const QModelIndex &index) const { return index.row() + fixedRows(); }
    QModelIndex indexOf(int column, int row) const;
};

} // namespace tickmeter
