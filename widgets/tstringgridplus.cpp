/*
 * A QTableView that shows a GridModel as a string grid. By default the model is its own
 * StringGridModel, which the setters write; setSourceModel can attach another model for display.
 * When there is a fixed row, a TitleRowHeader draws it as row 0, so grid rows are view rows plus
 * fixedRows() and mouse coordinates count from the header's top. DrawCell paints a cell, title
 * cells included, with silver grid lines drawn pixel by pixel, per-column colour, bold and
 * alignment, and a mark frame. Section sizes include m_gridLine, which the width and height
 * accessors subtract.
 */
#include "widgets/tstringgridplus.h"

#include "widgets/gridcelldelegate.h"
#include "widgets/gridlayout.h"
#include "widgets/stringgridmodel.h"
#include "widgets/titlerowheader.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace tickmeter {

namespace {

// These defaults exclude the grid line, which is added on top when sections are sized.
constexpr int DefaultColWidth = 64;
constexpr int DefaultRowHeight = 24;
const QColor Silver(0xc0, 0xc0, 0xc0);

// Checks only against the 11 style slots, not the current column count.
bool validColumn(int column)
{
    return column >= 0 && column < TStringGridPlus::MaxColumns;
}

// Draws axis-parallel lines the way a pen moved with move-to/line-to does:
// every pixel from the current point up to, not including, the end point.
class PixelPen
{
public:
    explicit PixelPen(QPainter &painter) : m_painter(painter) {}

    void setColour(const QColor &colour) { m_colour = colour; }
    void moveTo(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    void lineTo(int x, int y)
    {
        // Diagonal moves and zero-length lines draw nothing but still move the pen.
        if (y == m_y && x != m_x) {
            // A leftward line starts one past the end point so the start pixel is drawn and the
            // end is not: from x 10 to 5 fills x 6 to 10, and from 5 to 10 fills 5 to 9.
            const int from = x > m_x ? m_x : x + 1;
            m_painter.fillRect(QRect(from, y, std::abs(x - m_x), 1), m_colour);
        } else if (x == m_x && y != m_y) {
            const int from = y > m_y ? m_y : y + 1;
            m_painter.fillRect(QRect(x, from, 1, std::abs(y - m_y)), m_colour);
        }
        moveTo(x, y);
    }

private:
    QPainter &m_painter;
    QColor m_colour = Qt::black;
    int m_x = 0;
    int m_y = 0;
};

// The closed outline through the four corners of [left, right] x [top, bottom].
void outline(PixelPen &pen, int left, int top, int right, int bottom)
{
    // Each segment draws its own start corner and leaves its end to the next, so every corner and
    // edge pixel is drawn exactly once.
    pen.moveTo(left, top);
    pen.lineTo(right, top);
    pen.lineTo(right, bottom);
    pen.lineTo(left, bottom);
    pen.lineTo(left, top);
}

} // namespace

TStringGridPlus::TStringGridPlus(QWidget *owner)
    : QTableView(owner), m_model(new StringGridModel(this)), m_source(m_model),
      m_delegate(new GridCellDelegate(this)), m_header(new TitleRowHeader(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The cells draw their own grid lines, so that a mark frame may cover them.
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    // The hidden vertical header still sizes the view rows; each section is the row height plus
    // the grid line.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With m_gridLine 1, a 24-pixel row takes a 25-pixel section.
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight + m_gridLine);
    m_header->setDefaultSectionSize(DefaultColWidth + m_gridLine);
    m_header->setRowHeight(DefaultRowHeight + m_gridLine);
    // Lets eventFilter see presses and releases on the title row.
    m_header->viewport()->installEventFilter(this);
    m_titleRowHeight = DefaultRowHeight;

    // Starts as a 5 x 5 grid with one title row, which leaves 4 view rows below the header.
    m_model->setFixedRows(1);
    m_model->setGridColumnCount(5);
    m_model->setGridRowCount(5);
    updateTitleRow();

    // Default column styles: column 0 yellow, columns 1 to 3 left-aligned, text black for 0 to 3,
    // maroon for 4 to 7 and navy from 8; no column bold or fitted.
    for (int i = 0; i < MaxColumns; ++i) {
        m_bold[i] = 0;
        m_background[i] = i == 0 ? BackYellow : BackWhite;
        m_textColour[i] = i <= 3 ? TextBlack : i <= 7 ? TextMaroon : TextNavy;
        m_alignment[i] = i >= 1 && i <= 3 ? LeftAligned : RightAligned;
        m_fitted[i] = 0;
    }
    setGridSelection(GridRect{});
}

TStringGridPlus::~TStringGridPlus() = default;

// --- the string grid -----------------------------------------------------

void TStringGridPlus::setSourceModel(GridModel *model)
{
    // A null model selects the grid's own StringGridModel.
    GridModel *source = model ? model : m_model;
    if (source == m_source) {
        return;
    }
    // The columns keep their widths across the change of model.
    std::vector<int> widths;
    for (int c = 0; c < colCount(); ++c) {
        widths.push_back(colWidth(c));
    }
    m_source = source;
    setModel(m_source);
    // Widths are restored only for columns that the new model also has.
    for (int c = 0; c < colCount() && c < static_cast<int>(widths.size()); ++c) {
        setColWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    // The new model may have a different number of fixed rows, so the title header is shown or
    // hidden again.
    updateTitleRow();
}

int TStringGridPlus::colCount() const
{
    return m_source->gridColumnCount();
}

void TStringGridPlus::setColCount(int columns)
{
    // Counts and texts set here go only to the grid's own model; while another source model is
    // attached, they do not change what is shown.
    m_model->setGridColumnCount(columns);
}

int TStringGridPlus::rowCount() const
{
    return m_source->gridRowCount();
}

void TStringGridPlus::setRowCount(int rows)
{
    // The row count never drops below the fixed rows, so the title row is kept.
    m_model->setGridRowCount(std::max(rows, m_model->fixedRows()));
}

int TStringGridPlus::fixedRows() const
{
    return m_source->fixedRows();
}

void TStringGridPlus::setFixedRows(int rows)
{
    m_model->setFixedRows(rows);
    updateTitleRow();
}

QString TStringGridPlus::cell(int column, int row) const
{
    return m_source->cellText(column, row);
}

void TStringGridPlus::setCell(int column, int row, const QString &text)
{
    m_model->setCell(column, row, text);
}

std::string TStringGridPlus::cellBytes(int column, int row) const
{
    // Texts are converted to Latin-1 bytes, which cannot hold characters outside that set.
    return m_source->cellText(column, row).toLatin1().toStdString();
}

void TStringGridPlus::setCell(int column, int row, const std::string &text)
{
    m_model->setCell(column, row,
                     QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

int TStringGridPlus::colWidth(int column) const
{
    if (column < 0 || column >= colCount()) {
        return 0;
    }
    // The section holds the grid line as well; the width returned excludes it.
    return m_header->sectionSize(column) - m_gridLine;
}

void TStringGridPlus::setColWidth(int column, int width)
{
    if (column < 0 || column >= colCount()) {
        return;
    }
    // A negative width becomes 0 before the line is added.
    m_header->resizeSection(column, std::max(width, 0) + m_gridLine);
}

int TStringGridPlus::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize() - m_gridLine;
}

void TStringGridPlus::setDefaultRowHeight(int height)
{
    height = std::max(height, 0);
    // Resizes every row, as a new default row height does.
    verticalHeader()->setDefaultSectionSize(height + m_gridLine);
    // The title row takes the new default height as well.
    m_titleRowHeight = height;
    updateTitleRow();
}

int TStringGridPlus::gridRowHeight(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return 0;
    }
    // The title row has no view row; its height is kept in m_titleRowHeight.
    if (row < fixedRows()) {
        return m_titleRowHeight;
    }
    // Grid row r is view row r - fixedRows().
    return verticalHeader()->sectionSize(row - fixedRows()) - m_gridLine;
}

void TStringGridPlus::setGridRowHeight(int row, int height)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    height = std::max(height, 0);
    if (row < fixedRows()) {
        m_titleRowHeight = height;
        updateTitleRow();
    } else {
        verticalHeader()->resizeSection(row - fixedRows(), height + m_gridLine);
    }
}

void TStringGridPlus::setGridLines(bool on)
{
    const int line = on ? 1 : 0;
    if (line == m_gridLine) {
        return;
    }
    // Widths and heights are read before m_gridLine changes, because the accessors subtract the
    // current line.
    std::vector<int> widths;
    for (int c = 0; c < colCount(); ++c) {
        widths.push_back(colWidth(c));
    }
    // Rows of their own height keep it; the others follow the default.
    const int defaultHeight = defaultRowHeight();
    std::vector<std::pair<int, int>> ownHeights;
    for (int r = 0; r < verticalHeader()->count(); ++r) {
        const int h = verticalHeader()->sectionSize(r) - m_gridLine;
        if (h != defaultHeight) {
            ownHeights.emplace_back(r, h);
        }
    }
    const int defaultWidth = m_header->defaultSectionSize() - m_gridLine;
    m_gridLine = line;
    m_header->setDefaultSectionSize(std::max(0, defaultWidth) + m_gridLine);
    verticalHeader()->setDefaultSectionSize(defaultHeight + m_gridLine);
    // Each column gets its width back plus the new line: a 64-pixel column goes from a 65-pixel
    // section to 64 when lines are turned off.
    for (int c = 0; c < colCount(); ++c) {
        m_header->resizeSection(c, widths[static_cast<std::size_t>(c)] + m_gridLine);
    }
    for (const auto &[r, h] : ownHeights) {
        verticalHeader()->resizeSection(r, h + m_gridLine);
    }
    updateTitleRow();
    viewport()->update();
}

GridRect TStringGridPlus::gridSelection() const
{
    const QItemSelection sel = selectionModel()->selection();
    if (sel.isEmpty()) {
        return {};
    }
    // Each range widens the rectangle, and its view rows are shifted by fixedRows() into grid
    // rows, so the result bounds every selected range.
    GridRect r{colCount(), rowCount(), -1, -1};
    for (const QItemSelectionRange &range : sel) {
        r.left = std::min(r.left, range.left());
        r.right = std::max(r.right, range.right());
        r.top = std::min(r.top, range.top() + fixedRows());
        r.bottom = std::max(r.bottom, range.bottom() + fixedRows());
    }
    return r;
}

void TStringGridPlus::setGridSelection(const GridRect &rect)
{
    const QModelIndex topLeft = m_source->indexOf(rect.left, rect.top);
    const QModelIndex bottomRight = m_source->indexOf(rect.right, rect.bottom);
    // A corner that maps to no view index clears the selection instead.
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    // The current index moves to the top-left corner without touching the selection, which the
    // next call replaces.
    selectionModel()->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, bottomRight),
                             QItemSelectionModel::ClearAndSelect);
}

int TStringGridPlus::currentRow() const
{
    const QModelIndex i = currentIndex();
    // Reports a grid row, which is the view row plus fixedRows(), or -1 when there is no current
    // cell.
    return i.isValid() ? m_source->gridRow(i) : -1;
}

int TStringGridPlus::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TStringGridPlus::setCurrentRow(int row)
{
    // Keeps the current column, or column 0 when there is none, and selects the whole row.
    const QModelIndex i = m_source->indexOf(std::max(currentColumn(), 0), row);
    if (!i.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    selectionModel()->select(
        QItemSelection(m_source->indexOf(0, row), m_source->indexOf(colCount() - 1, row)),
        QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

int TStringGridPlus::topRow() const
{
    // rowAt(0) is the view row at the top of the viewport; when no row is there, the first row
    // below the title is reported.
    const int r = rowAt(0);
    return r < 0 ? fixedRows() : r + fixedRows();
}

bool TStringGridPlus::mouseToCell(int x, int y, int &column, int &row) const
{
    // y counts from the top of the title row: points above titleHeight() fall in row 0, and the
    // rest are shifted into viewport coordinates.
    const int title = titleHeight();
    if (y < title) {
        column = m_header->logicalIndexAt(x);
        row = 0;
    } else {
        const QModelIndex i = indexAt(QPoint(x, y - title));
        column = i.isValid() ? i.column() : -1;
        row = i.isValid() ? m_source->gridRow(i) : -1;
    }
    // Returns false, with -1 in column or row, when the point lies on no cell.
    return column >= 0 && row >= 0;
}

// --- marks and styles ------------------------------------------------------

void TStringGridPlus::SetMark(int column, int row, std::uint8_t code)
{
    // set creates the store for the current row count first and refuses cells past 32001 rows;
    // only an accepted mark repaints its cell, or the header for the title row.
    if (m_marks.set(column, row, code, rowCount())) {
        const QModelIndex i = m_source->indexOf(column, row);
        if (i.isValid()) {
            viewport()->update(visualRect(i));
        } else if (row < fixedRows()) {
            m_header->viewport()->update();
        }
    }
}

std::uint8_t TStringGridPlus::GetMark(int column, int row) const
{
    // A model that keeps marks answers only for cells inside the grid's rows, and the store is not
    // consulted.
    if (m_source->keepsMarks()) {
        return validColumn(column) && row >= 0 && row < rowCount() ? m_source->cellMark(column, row)
                                                                   : std::uint8_t{0};
    }
    return m_marks.get(column, row);
}

bool TStringGridPlus::columnBold(int column) const
{
    // m_bold holds 0 or 1 per column.
    return validColumn(column) && m_bold[column] == 1;
}

void TStringGridPlus::setColumnBold(int column, bool bold)
{
    if (validColumn(column)) {
        m_bold[column] = bold ? 1 : 0;
        viewport()->update();
    }
}

GridTextColour TStringGridPlus::columnTextColour(int column) const
{
    return validColumn(column) ? m_textColour[column] : TextBlack;
}

void TStringGridPlus::setColumnTextColour(int column, GridTextColour colour)
{
    if (validColumn(column)) {
        m_textColour[column] = colour;
        viewport()->update();
        m_header->viewport()->update();
    }
}

GridBackground TStringGridPlus::columnBackground(int column) const
{
    return validColumn(column) ? m_background[column] : BackWhite;
}

void TStringGridPlus::setColumnBackground(int column, GridBackground background)
{
    if (validColumn(column)) {
        m_background[column] = background;
        viewport()->update();
    }
}

GridAlignment TStringGridPlus::columnAlignment(int column) const
{
    return validColumn(column) ? m_alignment[column] : LeftAligned;
}

void TStringGridPlus::setColumnAlignment(int column, GridAlignment alignment)
{
    if (validColumn(column)) {
        m_alignment[column] = alignment;
        viewport()->update();
    }
}

void TStringGridPlus::SetColumnTitles(const QStringList &titles)
{
    for (int c = 0; c < colCount(); ++c) {
        // Titles go to row 0 of the grid's own model; columns without a title are cleared.
        setCell(c, 0, c < titles.size() ? titles[c] : QString());
    }
}

void TStringGridPlus::MeasureColumn(int column)
{
    if (!validColumn(column)) {
        return;
    }
    const bool bold = columnBold(column);
    int widest = 0;
    // The own model caches widths per cell. Any other model is walked through visitColumn, and its
    // 8-bit texts go through the Latin-1 path of the width cache.
    if (m_source == m_model) {
        for (int r = 0; r < rowCount(); ++r) {
            widest = std::max(widest, cellTextWidth(column, r, bold));
        }
    } else {
        TextWidthCache &cache = m_widths[bold ? 1 : 0];
        // The 8-bit path needs the cache's font set first, as textWidth would do.
        if (!cache.hasFont()) {
            cache.setFont(cellFont(bold));
        }
        m_source->visitColumn(column, [&](std::string_view text) {
            if (!text.empty()) {
                widest = std::max(widest, cache.width(text));
            }
        });
    }
    // The fitted width is the widest text plus 4 pixels, so an empty column gets 4.
    m_fitted[column] = widest + 4;
}

void TStringGridPlus::AutoSizeColumns()
{
    // A grid on a page not shown has its new size but has not heard of it:
    // its client area is settled first.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        // The flag is cleared before the event is sent, so the pending resize is not delivered a
        // second time.
        setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(size(), QSize());
        QCoreApplication::sendEvent(this, &resized);
    }
    // Both viewports are repainted because column widths may change below.
    viewport()->update();
    m_header->viewport()->update();
    const int n = colCount();
    for (int c = n - 1; c >= 0; --c) {
        MeasureColumn(c);
    }
    int lastLeft = -1;
    for (int c = 0; c < n; ++c) {
        // lastLeft is the rightmost column that is not right-aligned, or -1 when every column is
        // right-aligned.
        if (m_alignment[c] != RightAligned) {
            lastLeft = c;
        }
    }
    // Every column carries its own line of grid, the last one included, so
    // the columns and lines fill the client width exactly.
    const std::vector<int> widths =
        fitColumnWidths(std::vector<int>(m_fitted.begin(), m_fitted.begin() + n),
                        viewport()->width() + n * (1 - m_gridLine), false, lastLeft);
    // Only columns whose width changed are resized; afterwards m_fitted holds the fitted widths,
    // not the measured ones.
    for (int c = 0; c < n; ++c) {
        m_fitted[c] = widths[static_cast<std::size_t>(c)];
        if (colWidth(c) != m_fitted[c]) {
            setColWidth(c, m_fitted[c]);
        }
    }
}

int TStringGridPlus::fittedWidth(int column) const
{
    return validColumn(column) ? m_fitted[column] : 0;
}

QColor TStringGridPlus::textColour(GridTextColour colour)
{
    switch (colour) {
    case TextMaroon:
        return {0x80, 0x00, 0x00};
    case TextNavy:
        return {0x00, 0x00, 0x80};
    default:
        return Qt::black;
    }
}

QColor TStringGridPlus::backgroundColour(GridBackground background) const
{
    switch (background) {
    case BackYellow:
        return {0xff, 0xff, 0x00};
    case BackButton:
        // The button background follows the palette.
        return palette().color(QPalette::Button);
    default:
        return Qt::white;
    }
}

QColor TStringGridPlus::markColour(std::uint8_t code)
{
    switch (code) {
    case GridMarkFaster:
        return {0x00, 0x80, 0x80};
    case GridMarkSlower:
        return {0xff, 0x00, 0x00};
    case GridMarkShare:
        return {0x80, 0x00, 0x80};
    default:
        // Codes without a frame give an invalid QColor.
        return {};
    }
}

QFont TStringGridPlus::cellFont(bool bold) const
{
    QFont f = font();
    f.setBold(bold);
    return f;
}

int TStringGridPlus::textWidth(const QString &text, bool bold) const
{
    // m_widths[1] holds bold widths and m_widths[0] normal ones; each cache takes its font on
    // first use after a clear.
    TextWidthCache &cache = m_widths[bold ? 1 : 0];
    if (!cache.hasFont()) {
        cache.setFont(cellFont(bold));
    }
    return cache.width(text);
}

int TStringGridPlus::cellTextWidth(int column, int row, bool bold) const
{
    // Other models keep no per-cell width, so only the shared cache is used.
    if (m_source != m_model) {
        const QString text = m_source->cellText(column, row);
        return text.isEmpty() ? 0 : textWidth(text, bold);
    }
    int w = m_model->cachedWidth(column, row, bold);
    // -1 marks an unmeasured cell; the width found, 0 for an empty text, is stored so later calls
    // skip measuring.
    if (w < 0) {
        const QString &text = m_model->cell(column, row);
        w = text.isEmpty() ? 0 : textWidth(text, bold);
        m_model->setCachedWidth(column, row, bold, w);
    }
    return w;
}

void TStringGridPlus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Widths measured in the old font are dropped; the caches take the new font on their next
        // use.
        for (TextWidthCache &cache : m_widths) {
            cache.clear();
        }
        m_model->clearCachedWidths();
    }
    QTableView::changeEvent(event);
}

QString TStringGridPlus::shownText(int column, int row) const
{
    const QString text = m_source->cellText(column, row);
    // Right-aligned texts are shown whole; other texts are cut to fit the column and end in "..",
    // and title cells are measured bold.
    if (columnAlignment(column) == RightAligned) {
        return text;
    }
    const bool bold = row < fixedRows() || columnBold(column);
    const QFontMetrics fm(cellFont(bold));
    const auto len = static_cast<int>(text.size());
    const int keep =
        shortenedLength(len, cellTextWidth(column, row, bold), colWidth(column), [&](int k) {
            // Each candidate length is measured with the two dots appended.
            return fm.horizontalAdvance(text.left(k) + QStringLiteral(".."));
        });
    return keep < len ? text.left(keep) + QStringLiteral("..") : text;
}

void TStringGridPlus::DrawCell(QPainter &painter, int column, int row, const QRect &section)
{
    // Creating the store here sizes it from the row count at the first paint: 20 rows or fewer
    // give the small store.
    if (!m_source->keepsMarks()) {
        m_marks.create(rowCount());
    }
    // The cell spans [left, right) x [top, bottom); the grid line lies on right and bottom.
    const int left = section.left();
    const int top = section.top();
    const int right = left + section.width() - m_gridLine;
    const int bottom = top + section.height() - m_gridLine;
    PixelPen pen(painter);
    // The right line runs to bottom + 1, so it also covers the corner pixel that the bottom line
    // leaves out.
    if (m_gridLine > 0) {
        pen.setColour(Silver);
        pen.moveTo(right, top);
        pen.lineTo(right, bottom + 1);
        pen.moveTo(left, bottom);
        pen.lineTo(right, bottom);
    }
    // A hidden cell keeps its grid lines; only its fill, text and frame are skipped.
    const std::uint8_t mark = GetMark(column, row);
    if (mark == GridMarkHidden) {
        return;
    }

    const bool title = row < fixedRows();
    const QString text = shownText(column, row);
    const QFont font = cellFont(title || columnBold(column));
    const QFontMetrics fm(font);
    // The width is measured on the shown text, which may be shortened.
    const int w = textWidth(text, title || columnBold(column));
    const QRect cellRect(left, top, right - left, bottom - top);
    const int x = title ? titleTextX(left, right, w)
                        : cellTextX(left, right, w, columnAlignment(column) == RightAligned);

    // Title cells are never drawn as selected.
    const bool selected =
        !title && selectionModel() && selectionModel()->isSelected(m_source->indexOf(column, row));
    painter.save();
    painter.fillRect(cellRect, title      ? palette().color(QPalette::Button)
                               : selected ? palette().color(QPalette::Active, QPalette::Highlight)
                                          : backgroundColour(columnBackground(column)));
    // Clipping to the cell keeps overlong text off the grid lines and the neighbouring cells.
    painter.setClipRect(cellRect, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(selected ? palette().color(QPalette::Active, QPalette::HighlightedText)
                            : textColour(columnTextColour(column)));
    // The baseline sits 3 pixels below the cell top plus the font's ascent.
    painter.drawText(QPoint(left + x, top + 3 + fm.ascent()), text);
    painter.restore();

    if (title) {
        // Raised border: light on the top and left edges, black and dark below and right.
        pen.setColour(palette().color(QPalette::Active, QPalette::Light));
        pen.moveTo(left, bottom);
        pen.lineTo(left, top);
        pen.lineTo(right, top);
        // The black right and bottom edges lie on the grid-line pixels and cover the silver lines
        // drawn above.
        pen.setColour(Qt::black);
        pen.lineTo(right, bottom);
        pen.lineTo(left, bottom);
        pen.setColour(palette().color(QPalette::Active, QPalette::Dark));
        pen.moveTo(right - 1, top - 1);
        pen.lineTo(right - 1, bottom - 1);
        pen.lineTo(left + 1, bottom - 1);
    } else if (mark >= GridMarkFaster && mark <= GridMarkShare) {
        // A mark frame is two pixels wide: one outline on the cell's right and bottom grid lines
        // and one just inside it.
        pen.setColour(markColour(mark));
        outline(pen, left, top, right, bottom);
        outline(pen, left + 1, top + 1, right - 1, bottom - 1);
    }
}

// --- events ----------------------------------------------------------------

int TStringGridPlus::titleHeight() const
{
    // Without a fixed row the header is hidden and takes no height.
    return fixedRows() > 0 ? m_header->rowHeight() : 0;
}

void TStringGridPlus::updateTitleRow()
{
    // The header's height includes the grid line, as the view rows do.
    m_header->setRowHeight(m_titleRowHeight + m_gridLine);
    m_header->setVisible(fixedRows() > 0);
    // Lays out the header and viewport again for the header's new height or visibility.
    updateGeometries();
}

bool TStringGridPlus::askSelect(int column, int row) const
{
    // With no select callback, every cell may be selected.
    return !m_selectCell || m_selectCell(column, row);
}

void TStringGridPlus::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // A refused cell takes the focus, but the base handler is skipped, so neither the selection
    // nor the current cell moves.
    if (i.isValid() && !askSelect(i.column(), m_source->gridRow(i))) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    // cellSelected fires only when the press actually made this cell current.
    if (i.isValid() && currentIndex() == i) {
        emit cellSelected(i.column(), m_source->gridRow(i));
    }
}

void TStringGridPlus::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    // y is reported from the top of the title row, as mouseToCell expects.
    emit mouseReleased(event->button(), p.x(), p.y() + titleHeight());
}

void TStringGridPlus::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    // Keys that move the current cell report it; moveCursor has already kept the cursor off
    // refused cells.
    if (after.isValid() && after != before) {
        emit cellSelected(after.column(), m_source->gridRow(after));
    }
}

QModelIndex TStringGridPlus::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    // A target that the callback refuses leaves the cursor where it is.
    if (target.isValid() && target != currentIndex() &&
        !askSelect(target.column(), m_source->gridRow(target))) {
        return currentIndex();
    }
    return target;
}

void TStringGridPlus::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    emit focusLost();
}

bool TStringGridPlus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *me = static_cast<QMouseEvent *>(event);
            const int column = m_header->logicalIndexAt(me->position().toPoint());
            if (column >= 0) {
                setFocus(Qt::MouseFocusReason);
                // A press on the title row only asks the callback; its answer is not used.
                askSelect(column, 0);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(event);
            const QPoint p = me->position().toPoint();
            // Header coordinates start at the top of the title row, so they match those reported
            // by mouseReleaseEvent.
            emit mouseReleased(me->button(), p.x(), p.y());
        }
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace tickmeter
