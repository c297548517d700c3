// The painted grid and bar chart, offscreen: marks, frames, title cells, bold
// columns, shortened texts, column fitting on a real grid, selection, and the
// bar geometry. The drawings are saved as PNG files for a look by eye.

#include "widgets/gridmodel.h"
#include "widgets/textwidthcache.h"
#include "widgets/tpaintboxg.h"
#include "widgets/tstringgridplus.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace tickmeter {
namespace {

// The font has a fixed family and a pixel size, so widths measured here with QFontMetrics match
// what the grid draws with the same font, whatever the screen's resolution.
QFont testFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    return f;
}

// grab() renders the widget offscreen into a pixmap. TICKMETER_TEST_OUTPUT must expand to a string
// literal for the concatenation with "/" to compile. The result of save() is ignored, so a failed
// write does not fail a test.
void save(QWidget &w, const char *name)
{
    w.grab().save(QStringLiteral(TICKMETER_TEST_OUTPUT "/") + QLatin1String(name));
}

// A small grid without a frame, so that widget and client coordinates agree:
// columns of 60 pixels, rows of 20 pixels plus one pixel of grid line.
struct SmallGrid
{
    // Held by value, so the grid lives exactly as long as the helper.
    TStringGridPlus grid;

    // By default there are 4 columns and 5 rows. With the grid's default of one fixed row, row 0
    // is the title row.
    explicit SmallGrid(int columns = 4, int rows = 5)
    {
        // Each column is 60 pixels plus a one-pixel line, so column c starts at x 61 * c and row r
        // at y 21 * r, as cellRect assumes.
        grid.setFrameShape(QFrame::NoFrame);
        grid.setFont(testFont());
        grid.setColCount(columns);
        grid.setRowCount(rows);
        grid.setDefaultRowHeight(20);
        for (int c = 0; c < columns; ++c) {
            grid.setColWidth(c, 60);
        }
        // The extra 20 by 40 pixels leave ground beyond the last cell. For example, 4 columns and
        // 5 rows give 264 x 145. Tests sample that ground as the colour of "no cell".
        grid.resize(61 * columns + 20, 21 * rows + 40);
        // Showing the grid and processing events lets it lay out and paint once before any test
        // grabs it.
        grid.show();
        QCoreApplication::processEvents();
    }
    // The cell [left, right) x [top, bottom) of a grid cell.
    static QRect cellRect(int column, int row) { return {61 * column, 21 * row, 60, 20}; }
    // Pending events are processed first, so that changes made by setters after the last grab are
    // repainted before this one.
    QImage image()
    {
        QCoreApplication::processEvents();
        return grid.grab().toImage();
    }
};

// QRect's right() and bottom() are inclusive (left + width - 1), so the loops use <= and visit
// exactly width * height pixels. A cellRect therefore gives 60 * 20 = 1200 pixels.
int countPixels(const QImage &img, const QRect &r, const std::function<bool(QColor)> &pred)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            n += pred(img.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// 128 is the midpoint of QColor's 0 to 255 lightness scale.
bool isDark(QColor c)
{
    return c.lightness() < 128;
}

// A fresh grid has an empty selection, no mark store, mark 0 everywhere and one fixed row. The
// per-column defaults are checked for every column up to MaxColumns: column 0 yellow, columns 1 to
// 3 left aligned, text black up to column 3, maroon up to 7, navy after.
TEST(TStringGridPlus, DefaultsOfAFreshGrid)
{
    TStringGridPlus g;
    EXPECT_EQ(g.gridSelection(), GridRect{});
    EXPECT_EQ(g.markStoreRows(), 0);
    EXPECT_EQ(g.GetMark(1, 1), 0);
    EXPECT_EQ(g.fixedRows(), 1);
    for (int c = 0; c < TStringGridPlus::MaxColumns; ++c) {
        EXPECT_FALSE(g.columnBold(c));
        EXPECT_EQ(g.columnBackground(c), c == 0 ? BackYellow : BackWhite) << c;
        EXPECT_EQ(g.columnTextColour(c), c <= 3 ? TextBlack : c <= 7 ? TextMaroon : TextNavy) << c;
        EXPECT_EQ(g.columnAlignment(c), c >= 1 && c <= 3 ? LeftAligned : RightAligned) << c;
    }
}

// The store's size is chosen from the row count at its first use. 13 rows get the small store of
// 20 rows, and 110 rows get the 32001-row one, as MarkStore::set does in the layout tests.
TEST(TStringGridPlus, MarkStoreSizedByTheRowCountWhenFirstUsed)
{
    TStringGridPlus ranking;
    ranking.setColCount(11);
    ranking.setRowCount(13);
    // This first SetMark creates the store.
    ranking.SetMark(6, 3, GridMarkFaster);
    EXPECT_EQ(ranking.markStoreRows(), 20);
    EXPECT_EQ(ranking.GetMark(6, 3), GridMarkFaster);

    TStringGridPlus details;
    details.setColCount(11);
    details.setRowCount(110);
    details.SetMark(3, 1, GridMarkShare);
    EXPECT_EQ(details.markStoreRows(), 32001);

    // Drawing creates the store as well.
    SmallGrid drawn(11, 110);
    // Grabbing paints the grid, and painting alone is enough to create the store for 110 rows.
    drawn.image();
    EXPECT_EQ(drawn.grid.markStoreRows(), 32001);
}

// The expected colours are teal for faster, red for slower and purple for share.
TEST(TStringGridPlus, TwoPixelFramesInTheMarkColours)
{
    SmallGrid g;
    g.grid.SetMark(1, 1, GridMarkFaster);
    g.grid.SetMark(2, 1, GridMarkSlower);
    g.grid.SetMark(1, 2, GridMarkShare);
    const QImage img = g.image();
    save(g.grid, "grid-marks.png");

    const struct
    {
        int column, row;
        QColor colour;
    } marks[] = {
        {1, 1, QColor(0, 0x80, 0x80)}, {2, 1, QColor(0xff, 0, 0)}, {1, 2, QColor(0x80, 0, 0x80)}};
    for (const auto &m : marks) {
        const QRect c = SmallGrid::cellRect(m.column, m.row);
        // r and b lie one past the 60 x 20 cell, on the grid lines to the right and below. The
        // frame is expected at l and l + 1, r - 1 and r, t and t + 1, and b - 1 and b: two pixels
        // on each side, one of them covering the grid line.
        const int l = c.left(), t = c.top(), r = c.left() + 60, b = c.top() + 20;
        const int midY = t + 10, midX = l + 30;
        // Outer outline on the cell's edge (covering the grid line right and below), inner one
        // inside.
        for (const QPoint p : {QPoint(l, midY), QPoint(l + 1, midY), QPoint(r, midY),
                               QPoint(r - 1, midY), QPoint(midX, t), QPoint(midX, t + 1),
                               QPoint(midX, b), QPoint(midX, b - 1), QPoint(l, t), QPoint(r, b)}) {
            EXPECT_EQ(img.pixelColor(p), m.colour)
                << m.column << "," << m.row << " at " << p.x() << "," << p.y();
        }
        // The third pixel inward is white, which proves the frame is exactly two pixels thick.
        EXPECT_EQ(img.pixelColor(l + 2, midY), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(midX, b - 2), QColor(Qt::white));
    }
    // An unmarked cell has no frame, only the silver grid line.
    const QRect plain = SmallGrid::cellRect(3, 3);
    // In an unmarked cell, x = left is plain white. x = left + 60 is the silver grid line, not a
    // frame colour.
    EXPECT_EQ(img.pixelColor(plain.left(), plain.top() + 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(plain.left() + 60, plain.top() + 10), QColor(0xc0, 0xc0, 0xc0));
}

TEST(TStringGridPlus, MarkFourLeavesTheCellUnpainted)
{
    SmallGrid g(4, 4);
    g.grid.setColumnBackground(1, BackYellow);
    g.grid.setCell(1, 1, QStringLiteral("Hidden text"));
    g.grid.setCell(1, 2, QStringLiteral("Hidden text"));
    g.grid.SetMark(1, 1, GridMarkHidden);
    // A title cell with mark 4 is not drawn either.
    g.grid.setCell(2, 0, QStringLiteral("Title"));
    g.grid.SetMark(2, 0, GridMarkHidden);
    const QImage img = g.image();

    // What the grid shows where no cell is: below the last row.
    const QColor empty = img.pixelColor(5, 21 * 4 + 10);
    const QRect hidden = SmallGrid::cellRect(1, 1);
    // Every pixel of the hidden cell equals that ground. Even column 1's yellow background is not
    // painted.
    EXPECT_EQ(countPixels(img, hidden, [&](QColor c) { return c != empty; }), 0);
    // The title row's own ground stays: one colour, no border, no text.
    const QRect hiddenTitle = SmallGrid::cellRect(2, 0);
    // The hidden title cell is sampled at its corner. If every pixel matches it, there is neither
    // text nor a bevel.
    const QColor titleGround = img.pixelColor(hiddenTitle.topLeft());
    EXPECT_EQ(countPixels(img, hiddenTitle, [&](QColor c) { return c != titleGround; }), 0);
    // The corner is not the palette's Light colour, so the raised title edge was not drawn.
    EXPECT_NE(titleGround.rgb(), g.grid.palette().color(QPalette::Active, QPalette::Light).rgb());
    // The same text without the mark is drawn on yellow.
    const QRect shown = SmallGrid::cellRect(1, 2);
    // cellRect's right() and bottom() are left + 59 and top + 19, the last pixel still inside the
    // cell, which must show the yellow column background.
    EXPECT_GT(countPixels(img, shown, isDark), 10);
    EXPECT_EQ(img.pixelColor(shown.right(), shown.bottom()), QColor(0xff, 0xff, 0));
}

// Titles fill row 0 from column 0 onward. Column 3 has no title in the list and is cleared.
TEST(TStringGridPlus, RaisedTitleCells)
{
    SmallGrid g;
    g.grid.SetColumnTitles(
        {QStringLiteral("Run"), QStringLiteral("Unit"), QStringLiteral("Class")});
    EXPECT_EQ(g.grid.cell(0, 0), QStringLiteral("Run"));
    EXPECT_EQ(g.grid.cell(3, 0), QString()); // titles missing from the list are emptied
    const QImage img = g.image();
    save(g.grid, "grid-titles.png");
    const QPalette pal = g.grid.palette();
    // These pixels check a raised edge. Light is on the left (x 0) and top (y 0), black is on the
    // grid line at x 60 and y 20, dark is just inside at x 59 and y 19, and the button colour
    // fills the middle.
    const int r = 60, b = 20;
    const QRgb light = pal.color(QPalette::Active, QPalette::Light).rgb();
    const QRgb dark = pal.color(QPalette::Active, QPalette::Dark).rgb();
    // If Light and Dark were equal, the edge checks below could not tell the two sides apart.
    ASSERT_NE(light, dark);
    EXPECT_EQ(img.pixel(0, 10), light);
    EXPECT_EQ(img.pixel(30, 0), light);
    EXPECT_EQ(img.pixel(r, 10), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(30, b), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(r - 1, 10), dark);
    EXPECT_EQ(img.pixel(30, b - 1), dark);
    EXPECT_EQ(img.pixel(2, 2), pal.color(QPalette::Button).rgb());

    // Title text is bold, centred: it starts at ((60 - 3) - w) div 2 + 2.
    QFont bold = testFont();
    bold.setBold(true);
    const int w = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Run"));
    // 57 is the 60-pixel column minus 3. For example, w = 27 gives (57 - 27) / 2 + 2 = 17.
    const int x = (57 - w) / 2 + 2;
    // This band covers y 3 to 16, where a title's glyphs lie if the text starts 3 pixels below the
    // cell's top.
    const QRect text(0, 3, 60, 14);
    int firstDark = -1;
    // The scan runs left to right from x 1 and stops at the first column with a dark pixel in the
    // band. x 0 holds the bevel's light edge.
    for (int px = 1; px < 58 && firstDark < 0; ++px) {
        for (int py = text.top(); py <= text.bottom(); ++py) {
            if (isDark(img.pixelColor(px, py))) {
                firstDark = px;
                break;
            }
        }
    }
    // The first dark column may lie up to two pixels right of the computed start, leaving room for
    // a glyph's left bearing.
    EXPECT_GE(firstDark, x);
    EXPECT_LE(firstDark, x + 2);
}

// Draws `text` the way a cell does, on white, for comparison.
QImage referenceCell(const QImage &like, const QFont &font, const QString &text, int x,
                     QColor colour)
{
    // The reference uses the grab's own format so that QImage's == compares the pixel data.
    QImage ref(60, 20, like.format());
    ref.fill(Qt::white);
    QPainter p(&ref);
    p.setFont(font);
    p.setPen(colour);
    // drawText takes a baseline point, so y = 3 + ascent puts the top of the text 3 pixels below
    // the cell's top.
    p.drawText(QPoint(x, 3 + QFontMetrics(font).ascent()), text);
    return ref;
}

TEST(TStringGridPlus, NamesShortenedNumbersNot)
{
    SmallGrid g;
    const QString name = QStringLiteral("Abcdefghij");
    const QString number = QStringLiteral("1234567890123");
    g.grid.setColWidth(1, 50);
    g.grid.setCell(1, 1, name);
    g.grid.setCell(0, 1, number);
    g.grid.setColumnBackground(0, BackWhite);
    g.grid.setCell(1, 2, QStringLiteral("Ab"));
    g.grid.setColWidth(2, 60);
    g.grid.setCell(2, 1, name);

    const QFontMetrics fm(testFont());
    // This repeats the shortening rule. The full name is tried as it is, then ever shorter
    // prefixes with "..", until one is at most 46 pixels wide (50 - 4). It never goes below two
    // letters.
    int keep = name.size();
    while (keep > 2 &&
           fm.horizontalAdvance(keep == name.size() ? name : name.left(keep) + "..") > 46) {
        --keep;
    }
    // Without this guard, a font narrow enough to fit the name would let the test pass while
    // proving nothing.
    ASSERT_LT(keep, name.size()) << "the test font must make the name too wide for 50 pixels";
    const QString expected = name.left(keep) + QStringLiteral("..");
    EXPECT_EQ(g.grid.shownText(1, 1), expected);
    EXPECT_EQ(g.grid.shownText(1, 2), QStringLiteral("Ab"));
    EXPECT_EQ(g.grid.shownText(0, 1), number);

    // At 2 pixels wide, no candidate fits, so the two-letter floor gives "Ab..".
    g.grid.setColWidth(1, 2); // far too narrow: two letters stay
    EXPECT_EQ(g.grid.shownText(1, 1), QStringLiteral("Ab.."));
    // Width 50 is restored before painting, so the drawn cell matches `expected`.
    g.grid.setColWidth(1, 50);

    const QImage img = g.image();
    save(g.grid, "grid-shortened.png");
    // The cells show exactly the shortened name at x 2 and the whole number
    // ending two pixels before the cell's right edge.
    const QImage nameCell = img.copy(61, 21, 50, 20);
    const QImage nameRef =
        referenceCell(img, testFont(), expected, 2, Qt::black).copy(0, 0, 50, 20);
    EXPECT_EQ(nameCell, nameRef);
    const QImage numberCell = img.copy(0, 21, 60, 20);
    // A right-aligned text ends 2 pixels before the right edge, so x = 58 - width. A negative x
    // starts it left of the cell, and both images clip it there alike.
    const int numberX = (60 - 2) - fm.horizontalAdvance(number);
    ASSERT_LT(numberX, 0) << "the test number must be too wide for its column";
    EXPECT_EQ(numberCell, referenceCell(img, testFont(), number, numberX, Qt::black));
}

// A bold column is drawn bold and measured bold. A fitted width is the text's advance plus 4.
TEST(TStringGridPlus, BoldColumnsDrawAndMeasureBold)
{
    SmallGrid g;
    g.grid.setColumnBold(2, true);
    const QString text = QStringLiteral("Method");
    g.grid.setCell(2, 1, text);
    g.grid.setCell(3, 1, text);
    g.grid.setColumnTextColour(3, TextBlack);
    const QImage img = g.image();
    QFont bold = testFont();
    bold.setBold(true);
    EXPECT_EQ(img.copy(61 * 2, 21, 60, 20), referenceCell(img, bold, text, 2, Qt::black));
    EXPECT_EQ(img.copy(61 * 3, 21, 60, 20), referenceCell(img, testFont(), text, 2, Qt::black));

    g.grid.MeasureColumn(2);
    g.grid.MeasureColumn(3);
    EXPECT_EQ(g.grid.fittedWidth(2), QFontMetrics(bold).horizontalAdvance(text) + 4);
    EXPECT_EQ(g.grid.fittedWidth(3), QFontMetrics(testFont()).horizontalAdvance(text) + 4);
}

TEST(TStringGridPlus, TextColoursPerColumn)
{
    // The grid is widened to 11 columns, so that columns 0, 4 and 8 stand for the three default
    // text colours. White backgrounds let the exact text colour be counted.
    SmallGrid g(4, 3);
    g.grid.setColCount(11);
    for (int c = 0; c < 11; ++c) {
        g.grid.setColWidth(c, 60);
        g.grid.setColumnBackground(c, BackWhite);
        g.grid.setCell(c, 1, QStringLiteral("8888"));
    }
    g.grid.resize(61 * 11 + 10, 120);
    const QImage img = g.image();
    const QColor expected[] = {Qt::black, QColor(0x80, 0, 0), QColor(0, 0, 0x80)};
    for (int c : {0, 4, 8}) {
        const QColor want = expected[c == 0 ? 0 : c == 4 ? 1 : 2];
        const int n =
            countPixels(img, QRect(61 * c, 21, 60, 20), [&](QColor px) { return px == want; });
        // More than 5 pixels must match exactly, since antialiased glyph edges blend with the
        // white ground.
        EXPECT_GT(n, 5) << "column " << c;
    }
}

TEST(TStringGridPlus, AutoSizeFillsTheWidthAndShrinksOnlyTheNames)
{
    TStringGridPlus g;
    g.setFrameShape(QFrame::NoFrame);
    g.setFont(testFont());
    // With both scroll bars off, the viewport width stays fixed, and no scroll bar enters the
    // fitting.
    g.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.setColCount(11);
    g.setRowCount(13);
    g.SetColumnTitles(
        {"No", "Unit", "Class", "Method", "%", "Calls", "RT", "RT-Sum", "RT", "RT-Sum", "%"});
    g.setColumnBold(7, true);
    for (int r = 1; r <= 12; ++r) {
        g.setCell(0, r, QString::number(r));
        g.setCell(1, r, QStringLiteral("ApplicationUnit%1").arg(r));
        g.setCell(2, r, QStringLiteral("TMainFormClass"));
        g.setCell(3, r, QStringLiteral("FormCreateHandler"));
        for (int c = 4; c < 11; ++c) {
            g.setCell(c, r, QStringLiteral("%1.00").arg(r * 37));
        }
    }
    g.resize(900, 320);
    g.show();
    QCoreApplication::processEvents();

    const QFontMetrics fm(testFont());
    QFont boldFont = testFont();
    boldFont.setBold(true);
    g.AutoSizeColumns();
    int sum = 0;
    for (int c = 0; c < 11; ++c) {
        // After a surplus is spread, fittedWidth reports the same width the column got.
        EXPECT_EQ(g.colWidth(c), g.fittedWidth(c)) << c;
        sum += g.colWidth(c);
    }
    // Eleven widths plus ten one-pixel lines fill the viewport width minus 1, as total() does in
    // the layout tests: 499 for a width of 500.
    EXPECT_EQ(sum + 10, g.viewport()->width() - 1);
    // The title row counts: "No" is wider than "12".
    const int widest0 = std::max(fm.horizontalAdvance(QStringLiteral("No")),
                                 fm.horizontalAdvance(QStringLiteral("12")));
    // Column 0 gets none of the surplus. Its title "No" is measured along with the numbers.
    EXPECT_EQ(g.colWidth(0), widest0 + 4);
    save(g, "grid-wide.png");

    // 560 pixels is too narrow, so the shortage must come out of the name columns.
    g.resize(560, 320);
    QCoreApplication::processEvents();
    g.AutoSizeColumns();
    // Number columns keep their measured widths, the bold one measured bold
    // (its title "RT-Sum" is the widest text).
    EXPECT_EQ(g.colWidth(0), widest0 + 4);
    // The widest value is 12 * 37 = 444, shown as "444.00".
    EXPECT_EQ(g.colWidth(5), fm.horizontalAdvance(QStringLiteral("444.00")) + 4);
    const QFontMetrics bm(boldFont);
    EXPECT_EQ(g.colWidth(7), std::max(bm.horizontalAdvance(QStringLiteral("444.00")),
                                      bm.horizontalAdvance(QStringLiteral("RT-Sum"))) +
                                 4);
    EXPECT_GT(bm.horizontalAdvance(QStringLiteral("RT-Sum")),
              fm.horizontalAdvance(QStringLiteral("RT-Sum")));
    sum = 0;
    for (int c = 0; c < 11; ++c) {
        sum += g.colWidth(c);
    }
    // The sum may exceed the viewport's width by at most 3 pixels.
    EXPECT_LE(sum + 10, g.viewport()->width() - 1 + 3); // names absorb the shortage
    EXPECT_LT(g.colWidth(1), fm.horizontalAdvance(QStringLiteral("ApplicationUnit12")) + 4);
    // Row 12 holds the longest name, "ApplicationUnit12", which must now end in "..".
    EXPECT_TRUE(g.shownText(1, 12).endsWith(QStringLiteral("..")));
    save(g, "grid-narrow.png");
}

TEST(TStringGridPlus, BorderlessLegendWithoutTitleRow)
{
    // A legend: one column on the button colour, no title row, no grid lines, rows of 19.
    TStringGridPlus g;
    g.setFrameShape(QFrame::NoFrame);
    g.setFont(testFont());
    g.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no fixed rows, row 0 is an ordinary row. It gets no raised title look and can carry a
    // mark.
    g.setFixedRows(0);
    g.setColCount(1);
    g.setRowCount(3);
    g.setGridLines(false);
    g.setDefaultRowHeight(19);
    g.setColumnBackground(0, BackButton);
    g.setColumnAlignment(0, LeftAligned);
    const QStringList rows = {QStringLiteral(" Method  uses  more  than  1 % RT"),
                              QStringLiteral(" Method  is  faster  than  last  time"),
                              QStringLiteral(" Method  is  slower  than  last  time")};
    for (int r = 0; r < 3; ++r) {
        g.setCell(0, r, rows[r]);
    }
    g.SetMark(0, 0, GridMarkShare);
    // Rows 1 and 2 carry the hidden mark, so they must show only the ground, as checked below.
    g.SetMark(0, 1, GridMarkHidden);
    g.SetMark(0, 2, GridMarkHidden);
    g.resize(300, 80);
    g.show();
    QCoreApplication::processEvents();
    g.AutoSizeColumns(); // one column: nothing to spread the surplus over
    int measured = 0;
    for (const QString &text : rows) {
        measured = std::max(measured, QFontMetrics(testFont()).horizontalAdvance(text) + 4);
    }
    EXPECT_EQ(g.colWidth(0), measured);
    EXPECT_EQ(g.gridRowHeight(2), 19);
    // Three rows get the small store of 20 rows.
    EXPECT_EQ(g.markStoreRows(), 20);

    QCoreApplication::processEvents();
    const QImage img = g.grab().toImage();
    save(g, "legend.png");
    const QColor purple(0x80, 0, 0x80);
    // Row 0 spans y 0 to 18, framed; rows 1 and 2 follow without a line and stay unpainted.
    EXPECT_EQ(img.pixelColor(10, 0), purple);
    // Row 0 covers y 0 to 18. Without grid lines, the frame's outer bottom pixel lands on y 19,
    // the first line of row 1, and y 17 is back to the button colour.
    EXPECT_EQ(img.pixelColor(10, 19), purple); // the frame's bottom edge lies on the next row's top
    EXPECT_EQ(img.pixelColor(10, 18), purple);
    EXPECT_EQ(img.pixelColor(10, 17), g.palette().color(QPalette::Button));
    const QColor ground = img.pixelColor(10, 70);
    // The area y 20 to 56 covers rows 1 and 2 (y 19 to 56) apart from the frame's overhang at y
    // 19. It must equal the ground sampled at y 70.
    EXPECT_EQ(
        countPixels(img, QRect(0, 20, g.colWidth(0), 37), [&](QColor c) { return c != ground; }),
        0);
}

TEST(TStringGridPlus, SelectionFollowsClicksAndTheHandler)
{
    SmallGrid g;
    QSignalSpy selected(&g.grid, &TStringGridPlus::cellSelected);
    QSignalSpy released(&g.grid, &TStringGridPlus::mouseReleased);
    QWidget *vp = g.grid.viewport();
    // The viewport begins below the 21-pixel title row, so click positions subtract it: cell (2,
    // 2) at widget y 47 is viewport y 26.
    const int title = 21;

    g.grid.setCell(2, 2, QStringLiteral("TForm1"));
    const QImage before = g.image().copy(SmallGrid::cellRect(2, 2));
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(61 * 2 + 10, 21 * 2 + 5 - title));
    EXPECT_EQ(g.grid.gridSelection(), (GridRect{2, 2, 2, 2}));
    // A selected cell stands out in the highlight colours.
    const QImage selectedCell = g.image().copy(SmallGrid::cellRect(2, 2));
    EXPECT_NE(selectedCell, before);
    // The pixel at width - 3 on the second line lies in the cell's background, clear of the text
    // that starts at x 2.
    EXPECT_EQ(selectedCell.pixelColor(selectedCell.width() - 3, 1),
              g.grid.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(g.grid.currentRow(), 2);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 2);
    EXPECT_EQ(selected[0][1].toInt(), 2);
    ASSERT_EQ(released.count(), 1);
    int column = -1, row = -1;
    // The released signal carries a position in its arguments 1 and 2. mouseToCell maps that
    // position back to column and row.
    ASSERT_TRUE(g.grid.mouseToCell(released[0][1].toInt(), released[0][2].toInt(), column, row));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 2);

    // Assigning an empty GridRect clears the selection.
    g.grid.setGridSelection(GridRect{});
    EXPECT_EQ(g.grid.gridSelection(), GridRect{});

    // A handler that refuses keeps the grid unselected; it also hears title clicks.
    std::vector<std::pair<int, int>> asked;
    // This handler refuses every cell but records each request, so the test can see which cells
    // were asked for.
    g.grid.setSelectCellHandler([&](int c, int r) {
        asked.emplace_back(c, r);
        return false;
    });
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(61 * 1 + 10, 21 * 3 + 5 - title));
    // This click lands on the header's viewport at x 193, which is column 3. The handler is asked
    // for it as row 0.
    QTest::mouseClick(g.grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(61 * 3 + 10, 5));
    EXPECT_EQ(g.grid.gridSelection(), GridRect{});
    // The count stays at 1: refused clicks emit no cellSelected.
    EXPECT_EQ(selected.count(), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(1, 3));
    EXPECT_EQ(asked[1], std::make_pair(3, 0));
    // The title click is reported in client coordinates of row 0.
    ASSERT_EQ(released.count(), 3);
    ASSERT_TRUE(g.grid.mouseToCell(released[2][1].toInt(), released[2][2].toInt(), column, row));
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 0);

    // Keys ask as well: a refused move keeps the current cell.
    g.grid.setFocus();
    g.grid.setSelectCellHandler(nullptr);
    g.grid.setCurrentRow(2);
    g.grid.setSelectCellHandler([&](int, int r) { return r != 3; });
    // Down from row 2 asks for row 3, which is refused, so the current row stays 2.
    QTest::keyClick(&g.grid, Qt::Key_Down);
    EXPECT_EQ(g.grid.currentRow(), 2);
    g.grid.setSelectCellHandler([&](int, int) { return true; });
    QTest::keyClick(&g.grid, Qt::Key_Down);
    EXPECT_EQ(g.grid.currentRow(), 3);
    // The accepted move emits cellSelected a second time.
    EXPECT_EQ(selected.count(), 2);

    // Setting the current row from code needs no permission and selects it.
    g.grid.setCurrentRow(4);
    EXPECT_EQ(g.grid.currentRow(), 4);
}

TEST(TStringGridPlus, TheGridsHintShowsOverItsCells)
{
    SmallGrid g;
    g.grid.setToolTip(QStringLiteral("Select Method to display history"));
    g.grid.setCell(1, 1, QStringLiteral("Unit1"));
    // At viewport point (71, 5), the hint is requested over cell (1, 1) rather than the title row,
    // since the viewport begins below it.
    const QPoint at(61 + 10, 5);
    QHelpEvent help(QEvent::ToolTip, at, g.grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(g.grid.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Select Method to display history"));
    // The tip is hidden so it does not carry over into later tests.
    QToolTip::hideText();
}

TEST(TStringGridPlus, TextsKeepEveryByteAndRowsPastTheCount)
{
    TStringGridPlus g;
    g.setColCount(4);
    g.setRowCount(18);
    // The explicit length of 8 keeps every byte, including those above 0x7f and a control byte.
    const std::string bytes("Unit\xe4\xfc\x01x", 8);
    // Row 20 lies past the 18 rows. The text is stored, but the row count does not grow.
    g.setCell(1, 20, bytes); // past the row count: kept, not shown
    EXPECT_EQ(g.cellBytes(1, 20), bytes);
    EXPECT_EQ(g.rowCount(), 18);
    g.setCell(0, 3, ">>");
    EXPECT_EQ(g.cell(0, 3), QStringLiteral(">>"));
    // Column 11 lies outside the 4 columns, so the write is dropped and reads back empty.
    g.setCell(11, 1, std::string("outside"));
    EXPECT_EQ(g.cellBytes(11, 1), "");
    // Shrinking to 10 rows discards the text kept in row 20.
    g.setRowCount(10);
    EXPECT_EQ(g.cellBytes(1, 20), "");
}

TEST(TextWidthCache, GivesTheExactWidthOfEveryText)
{
    for (const bool bold : {false, true}) {
        QFont font = testFont();
        font.setBold(bold);
        TextWidthCache cache;
        cache.setFont(font);
        // digitsAlike reports whether the font's digits share one width. This test expects that
        // they do.
        EXPECT_TRUE(cache.digitsAlike()) << "the test font has digits of one width";
        const QFontMetrics fm(font);
        QStringList texts = {QStringLiteral("AVATAR"), QStringLiteral("To"),
                             QStringLiteral("1.5 ms"), QStringLiteral("-12,5 %"),
                             QStringLiteral("11111"),  QStringLiteral("")};
        // The loop runs 286 times (i = 0, 7, ..., 1995) and adds four texts each time. They
        // include numbers with decimals, 9-wide padded numbers, class-like names, and a Latin-1
        // byte above 0x7f.
        for (int i = 0; i < 2000; i += 7) {
            texts << QString::number(i * 7919 % 100003) + QStringLiteral(".") +
                         QString::number(i % 100)
                  << QStringLiteral("%1").arg(i * 37, 9) << QStringLiteral("TForm%1").arg(i)
                  << QString::number(i * 13) + QString::fromLatin1(".%1 \xb5s").arg(i % 1000);
        }
        for (const QString &t : texts) {
            EXPECT_EQ(cache.width(t), fm.horizontalAdvance(t)) << t.toStdString();
            // The width is asked twice, so an answer served a second time is checked as well as
            // the first.
            EXPECT_EQ(cache.width(t), fm.horizontalAdvance(t)) << "again: " << t.toStdString();
            // The same text as 8-bit bytes, as a model over the viewer's tables gives it.
            const QByteArray bytes = t.toLatin1();
            EXPECT_EQ(cache.width(std::string_view(bytes.constData(),
                                                   static_cast<std::size_t>(bytes.size()))),
                      fm.horizontalAdvance(t))
                << "8-bit: " << t.toStdString();
        }
    }
}

TEST(TPaintBoxG, BarsRowsAndColours)
{
    TPaintBoxG box;
    box.resize(200, 253);
    const std::int32_t values[12] = {150, 0, 50, 100, 7, 12, 30, 45, 60, 75, 90, 3};
    for (int i = 1; i <= 12; ++i) {
        // Bars are numbered from 1, so value i goes to values[i - 1].
        box.setValue(i, values[i - 1]);
    }
    box.show();
    QCoreApplication::processEvents();
    QImage img = box.grab().toImage();
    // Not valid yet: a white box with a black edge, no bars.
    EXPECT_EQ(img.pixelColor(100, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(0, 100), QColor(Qt::black));

    box.showBars();
    QCoreApplication::processEvents();
    img = box.grab().toImage();
    box.grab().save(QStringLiteral(TICKMETER_TEST_OUTPUT "/bars.png"));

    const QColor black(Qt::black), white(Qt::white), silver(0xc0, 0xc0, 0xc0);
    // Bar 1 (150 %) is full width: x 2 to 197, rows 3 to 18, outlined black.
    EXPECT_EQ(img.pixelColor(100, 10), TPaintBoxG::barColour(1));
    EXPECT_EQ(img.pixelColor(100, 3), black);
    EXPECT_EQ(img.pixelColor(100, 18), black);
    EXPECT_EQ(img.pixelColor(100, 19), white);
    EXPECT_EQ(img.pixelColor(2, 10), black);
    EXPECT_EQ(img.pixelColor(197, 10), black);
    EXPECT_EQ(img.pixelColor(198, 10), white);
    EXPECT_EQ(img.pixelColor(100, 2), white);
    // Bar 2 (0 %) draws nothing.
    EXPECT_EQ(img.pixelColor(2, 3 + 21 + 8), white);
    // Bar 3 (50 %) ends at x 99 (exclusive).
    EXPECT_EQ(img.pixelColor(50, 3 + 42 + 8), TPaintBoxG::barColour(3));
    // 50 % gives a right end of 2 + 194 * 50 / 100 = 99, exclusive. The outline is at x 98, and x
    // 99 is white.
    EXPECT_EQ(img.pixelColor(98, 3 + 42 + 8), black);
    EXPECT_EQ(img.pixelColor(99, 3 + 42 + 8), white);
    // Silver lines between the rows, from x 1 to width - 2.
    for (int i = 1; i < 12; ++i) {
        EXPECT_EQ(img.pixelColor(1, i * 21), silver) << i;
        EXPECT_EQ(img.pixelColor(198, i * 21), silver) << i;
        EXPECT_EQ(img.pixelColor(0, i * 21), black) << i;
    }
    // Every bar in its palette colour.
    const QColor palette[12] = {{0x80, 0, 0}, {0xff, 0, 0},    {0x80, 0, 0x80}, {0xff, 0, 0xff},
                                {0, 0, 0x80}, {0, 0, 0xff},    {0, 0xff, 0xff}, {0, 0x80, 0},
                                {0, 0xff, 0}, {0xff, 0xff, 0}, {0, 0x80, 0x80}, {0x80, 0x80, 0}};
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(TPaintBoxG::barColour(i), palette[i - 1]) << i;
        // This check skips bar 2 (0 %), which draws nothing. At mid-row, x 4 lies inside every
        // other bar's fill. For example, the 3 % bar ends at 2 + 194 * 3 / 100 = 7.
        if (values[i - 1] >= 2) {
            EXPECT_EQ(img.pixelColor(4, 3 + (i - 1) * 21 + 8), palette[i - 1]) << i;
        }
    }

    // After reset(), values read 0 and the box is white again.
    box.reset();
    EXPECT_EQ(box.value(1), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(box.grab().toImage().pixelColor(100, 10), white);
}

} // namespace
} // namespace tickmeter

// Without a display setting, tests run on Qt's offscreen platform. The QApplication must exist
// before any widget is built. gtest registers its tests statically, so the tests defined below
// main still run.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace tickmeter {
namespace {

// A table of many rows that keeps its own texts and marks, as the viewer's are.
class LargeModel : public GridModel
{
public:
    // 40001 rows reach past the 32001 rows of the grid's largest mark store, so marks beyond row
    // 32000 can only come from the model.
    static constexpr int Rows = 40001;
    int gridRowCount() const override { return Rows; }
    int gridColumnCount() const override { return 11; }
    int fixedRows() const override { return 1; }
    // Row 0 holds the titles "T<column>". Every other cell shows its row number, so cell(2, 39000)
    // reads "39000".
    QString cellText(int column, int row) const override
    {
        return row == 0 ? QStringLiteral("T%1").arg(column) : QStringLiteral("%1").arg(row);
    }
    // The test expects that, with keepsMarks true, GetMark reads cellMark and the grid never
    // creates a store of its own.
    bool keepsMarks() const override { return true; }
    std::uint8_t cellMark(int column, int row) const override
    {
        // Every thousandth row of column 3 is marked slower: 39000 is marked, 39001 is not.
        return column == 3 && row % 1000 == 0 ? GridMarkSlower : GridMarkNone;
    }
};

TEST(TStringGridPlus, DrawsTheMarksOfAModelPastRow32000)
{
    LargeModel model;
    TStringGridPlus grid;
    grid.setFont(testFont());
    grid.setSourceModel(&model);
    grid.resize(500, 300);
    grid.show();
    EXPECT_EQ(grid.rowCount(), LargeModel::Rows);
    EXPECT_EQ(grid.cell(2, 39000), QStringLiteral("39000"));
    EXPECT_EQ(grid.GetMark(3, 39000), GridMarkSlower);
    EXPECT_EQ(grid.GetMark(3, 39001), GridMarkNone);
    // The grid's own store is never made for a model that keeps its marks.
    EXPECT_EQ(grid.markStoreRows(), 0);

    // Making row 39000 current brings it into view. Clearing the selection then keeps highlight
    // colours off the cells being sampled.
    grid.setCurrentRow(39000);
    grid.setGridSelection(GridRect{});
    QCoreApplication::processEvents();
    const QImage image = grid.viewport()->grab().toImage();
    // visualRect gives the cell's rectangle in viewport coordinates. The rectangle is invalid when
    // the cell is not visible, which the ASSERT guards against.
    const QRect marked = grid.visualRect(model.indexOf(3, 39000));
    ASSERT_TRUE(marked.isValid());
    // The top edge of the marked cell is red: the slower frame drawn from the model's mark.
    EXPECT_EQ(image.pixelColor(marked.center().x(), marked.top()), QColor(0xff, 0, 0));
    const QRect plain = grid.visualRect(model.indexOf(3, 39001));
    // This reads one pixel inside the top of the unmarked cell, clear of anything the frame of the
    // marked row above reaches at its lower edge.
    EXPECT_NE(image.pixelColor(plain.center().x(), plain.top() + 1), QColor(0xff, 0, 0));
    // Painting did not create a store either.
    EXPECT_EQ(grid.markStoreRows(), 0);
}

} // namespace
} // namespace tickmeter
