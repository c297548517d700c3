#pragma once

#include "viewer/viewerstate.h"
#include "widgets/gridmodel.h"

namespace tickmeter {

// One of the viewer's nine tables as its grid shows it: a model over the
// table that the viewer itself fills (ViewerState::grid), row 0 the title
// row. Nothing is copied: a cell's text is read, and a number written out,
// only when the cell is painted or its column measured; the marks are the
// viewer's. Sorting permutes the viewer's order and rewrites its table, so
// the model only tells its views that the table changed.
class ResultTableModel : public GridModel
{
    Q_OBJECT

public:
    ResultTableModel(const ViewerState &state, ViewTable table, QObject *parent = nullptr);

    ViewTable table() const { return m_table; }

    int gridRowCount() const override { return m_rows; }
    int gridColumnCount() const override { return m_columns; }
    int fixedRows() const override { return 1; }
    QString cellText(int column, int row) const override;
    bool keepsMarks() const override { return true; }
    std::uint8_t cellMark(int column, int row) const override;
    void visitColumn(int column, const std::function<void(std::string_view)> &visit) const override;

    // The viewer changed the table (a load, a sort): its views draw it anew.
    void reload();

private:
    const ResultGrid &grid() const { return m_state.grid(m_table); }

    const ViewerState &m_state;
    ViewTable m_table;
    // The size the views know; the viewer's table may differ until reload().
    int m_rows;
    int m_columns;
};

} // namespace tickmeter
