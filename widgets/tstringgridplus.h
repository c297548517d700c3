#pragma once

#include "widgets/markstore.h"
#include "widgets/textwidthcache.h"

#include <QStringList>
#include <QTableView>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tickmeter {

class GridCellDelegate;
class GridModel;
class StringGridModel;
class TitleRowHeader;

// A rectangle of grid cells; all four corners -1 means no selection.
struct GridRect
{
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    bool operator==(const GridRect &) const = default;
};

// Per-column text colour codes.
enum GridTextColour : std::uint8_t { TextBlack = 0, TextMaroon = 1, TextNavy = 2 };
// Per-column background codes.
enum GridBackground : std::uint8_t { BackWhite = 0, BackYellow = 1, BackButton = 2 };
// Per-column alignment: right-aligned, or left-aligned texts that are
// shortened with ".." when the column is too narrow.
enum GridAlignment : std::uint8_t { LeftAligned = 0, RightAligned = 2 };

// The viewer's and the editor's string grid: up to 11 columns, every cell
// drawn by the grid itself with per-column bold text, text colour,
// background and alignment, raised title cells, and a two-pixel coloured
// frame ("mark") around single cells. Grid row 0 is the title row when the
// grid has a fixed row; it then stays in place above the scrolling rows.
//
// Column widths and row heights are those of the cells; with grid lines on,
// one pixel of line follows every column and every row. The grid draws those
// lines itself (setGridLines), so QTableView's own grid stays off.
//
// The grid shows the texts it holds itself (setCell), or those of a model
// that its owner sets (setSourceModel): a model over the owner's own tables
// is read only for the cells that are painted or measured.
//
// Selected cells are drawn in the highlight colours, so that the current
// row of a search stands out.
//
// Owners react through setSelectCellHandler (a click or key is about to make
// a cell current), cellSelected, mouseReleased (client coordinates, the
// title row at the top) and focusLost. The selection is never highlighted.
class TStringGridPlus : public QTableView
{
    Q_OBJECT

public:
    static constexpr int MaxColumns = MarkStore::Columns;

    explicit TStringGridPlus(QWidget *owner = nullptr);
    ~TStringGridPlus() override;

    // --- the string grid -------------------------------------------------

    // Shows `model` instead of the grid's own texts; null goes back to
    // them. The grid does not own the model. Row and column counts, the
    // fixed rows and the texts are then the model's; setCell and the
    // setters of the counts still write the grid's own texts.
    void setSourceModel(GridModel *model);
    GridModel *sourceModel() const { return m_source; }

    int colCount() const;
    void setColCount(int columns);
    // Rows including the title row. Shrinking drops the texts of the removed rows.
    int rowCount() const;
    void setRowCount(int rows);
    // 1 (the default): row 0 is a title row; 0: every row scrolls and is drawn as data.
    int fixedRows() const;
    void setFixedRows(int rows);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    // 8-bit texts are taken as Latin-1, so every byte comes back unchanged.
    std::string cellBytes(int column, int row) const;
    void setCell(int column, int row, const std::string &text);
    // A literal is taken as Latin-1 too (and keeps the two overloads above unambiguous).
    void setCell(int column, int row, const char *text)
    {
        setCell(column, row, std::string(text ? text : ""));
    }

    int colWidth(int column) const;
    void setColWidth(int column, int width);
    int defaultRowHeight() const;
    void setDefaultRowHeight(int height);
    int gridRowHeight(int row) const;
    void setGridRowHeight(int row, int height);
    // Grid lines on (the default) or off; off also gives the cells the line pixels.
    bool gridLines() const { return m_gridLine != 0; }
    void setGridLines(bool on);
    int gridLineWidth() const { return m_gridLine; }

    GridRect gridSelection() const;
    // Selects the rectangle; GridRect{} clears the selection.
    void setGridSelection(const GridRect &rect);
    // The current cell; -1 when there is none.
    int currentRow() const;
    int currentColumn() const;
    // Makes the row current (in the current column, or column 0), selects
    // the whole row and scrolls to it.
    void setCurrentRow(int row);
    // The first scrolling row shown.
    int topRow() const;
    // The cell at a point of the client area (title row included); false when none.
    bool mouseToCell(int x, int y, int &column, int &row) const;

    // Asked before a mouse press or a key makes a cell current; returning
    // false keeps the current cell and the selection. A press on the title
    // row is reported with row 0 and never selects.
    using SelectCellHandler = std::function<bool(int column, int row)>;
    void setSelectCellHandler(SelectCellHandler handler) { m_selectCell = std::move(handler); }

    // --- marks and styles --------------------------------------------------

    // Stores the mark code of a cell (codes of GridMark), creating the mark
    // store when missing.
    void SetMark(int column, int row, std::uint8_t code);
    // The cell's mark code; 0 when the store does not exist.
    std::uint8_t GetMark(int column, int row) const;
    // Rows of the mark store; 0 until the first mark or the first drawing.
    int markStoreRows() const { return m_marks.rows(); }

    bool columnBold(int column) const;
    void setColumnBold(int column, bool bold);
    GridTextColour columnTextColour(int column) const;
    void setColumnTextColour(int column, GridTextColour colour);
    GridBackground columnBackground(int column) const;
    void setColumnBackground(int column, GridBackground background);
    GridAlignment columnAlignment(int column) const;
    void setColumnAlignment(int column, GridAlignment alignment);

    // Writes row 0: column i gets titles[i], for every column of the grid.
    void SetColumnTitles(const QStringList &titles);
    // Stores the widest text of the column (title row included, bold when the
    // column is bold) plus 4 as its fitted width.
    void MeasureColumn(int column);
    // Fits the column widths to the contents and to the grid's client width.
    void AutoSizeColumns();
    int fittedWidth(int column) const;

    // Draws one cell into its section (the cell plus the grid line pixels
    // right of and below it, when grid lines are on).
    void DrawCell(QPainter &painter, int column, int row, const QRect &section);

    // The text a cell shows: shortened with ".." when the column is too narrow.
    QString shownText(int column, int row) const;

    // Colours of the codes.
    static QColor textColour(GridTextColour colour);
    QColor backgroundColour(GridBackground background) const;
    static QColor markColour(std::uint8_t code);

signals:
    // A mouse press or a key made the cell current.
    void cellSelected(int column, int row);
    // A mouse button was released over the grid, in client coordinates.
    void mouseReleased(Qt::MouseButton button, int x, int y);
    // The grid lost the keyboard focus.
    void focusLost();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont cellFont(bool bold) const;
    // Width of a text in the grid's font, remembered per text: measuring a
    // text is slow, and a fit of the whole result table measures every cell.
    int textWidth(const QString &text, bool bold) const;
    // The same for the text of a cell, remembered with the cell.
    int cellTextWidth(int column, int row, bool bold) const;
    int titleHeight() const;
    void updateTitleRow();
    bool askSelect(int column, int row) const;

    StringGridModel *m_model;
    GridModel *m_source; // m_model or the owner's model
    GridCellDelegate *m_delegate;
    TitleRowHeader *m_header;
    MarkStore m_marks;
    std::array<std::uint8_t, MaxColumns> m_bold{};
    std::array<GridTextColour, MaxColumns> m_textColour{};
    std::array<GridBackground, MaxColumns> m_background{};
    std::array<GridAlignment, MaxColumns> m_alignment{};
    std::array<std::int32_t, MaxColumns> m_fitted{};
    int m_gridLine = 1;
    int m_titleRowHeight = 24;
    SelectCellHandler m_selectCell;
    mutable std::array<TextWidthCache, 2> m_widths; // normal, bold
};

} // namespace tickmeter
