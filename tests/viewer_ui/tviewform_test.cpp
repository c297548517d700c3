/*
 * Tests the viewer window TViewForm by driving its widgets with Qt Test and checking them with
 * GoogleTest. Each test has the fixture write a small set of result files through ResultSet, loads
 * them with View, and then compares the window's tables, gauges, labels, buttons, popups and trees
 * either with the viewer's own state or with expected texts, marks, sizes and positions. The
 * helpers above the fixture find rows by method name, turn grid cells into click points, check
 * that columns fill their table's width and that labels are not clipped, and save screenshots. The
 * files must be written before View is called, because View reads them.
 */
#include "viewer/ui/gridwidgets.h"
#include "viewer/ui/thistform.h"
#include "viewer/ui/tptform.h"
#include "viewer/ui/tviewform.h"

#include "tests/viewer/resultset.h"
#include "viewer/timeformat.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tickmeter {
namespace {

using test::record;
using test::ResultSet;

// Two runs of four methods (run 1) and one method (run 2), a never-called
// file and, on request, a history file in which Button1Click ran twice as
// fast per call.
void writeRuns(const ResultSet &files, bool history)
{
    // Each run line starts with the run number and ends with a comment. The comment shows as
    // "Comment: first run", and the 500 appears in the status text as "CPU: 500 MHz".
    files.writeLines("tx2", {"1;500;first run", "2;500;second run"});
    // Run 1 holds four methods and run 2 holds only Button1Click, so stepping to run 2 leaves one
    // measured row. The fifth field is the call count: Details shows Tally's 1000 as "1,000". A
    // class of "---" puts Tally straight under its unit in the browser.
    files.writeLines(
        "txt",
        {
            record(1, "Unit1", "TForm1", "Button1Click", 3, 2000, 6000, 9000, 27000, "21.8", "50"),
            record(1, "Unit1", "---", "Tally", 1000, 20, 20000, 25, 25000, "72.7", "45"),
            record(1, "MyUnit1", "TObj", "Go", 10, 100, 1000, 150, 1500, "3.6", "3"),
            record(1, "Unit1", "TForm1", "FormCreate", 1, 500, 500, 600, 600, "0.2", "1"),
            record(2, "Unit1", "TForm1", "Button1Click", 3, 2000, 3000, 9000, 27000, "100", "100"),
        });
    // Fields are unit, class and method separated by semicolons. "---" again means no class, which
    // is why Tidy is listed directly under Unit2 and NeverRun under TB.
    files.writeLines("nev", {"Unit2;TB;NeverRun", "Unit2;---;Tidy"});
    // Some tests load without this file so they can check that the history legends stay hidden and
    // the change sorts stay disabled.
    if (history)
        files.writeLines("hst", {"Unit1,TForm1,Button1Click,3,3000,27000"});
}

// The state keeps its texts as byte strings. Latin-1 maps each byte to exactly one character, so
// comparing with a label's text is a byte-for-byte comparison.
QString latin1(const std::string &s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Every cell and mark of a window table agrees with the viewer's table.
void expectTableShowsState(const TViewForm &form, ViewTable t)
{
    const ResultGrid &source = form.viewer().state().grid(t);
    const TStringGridPlus *grid = form.table(t);
    // Asserting first keeps the cell loop from reading past the end of the window's grid. The
    // columns are bounded only by the source grid.
    ASSERT_EQ(grid->rowCount(), source.rowCount());
    for (int row = 0; row < source.rowCount(); ++row) {
        for (int column = 0; column < source.columnCount(); ++column) {
            EXPECT_EQ(grid->cellBytes(column, row), source.cell(column, row))
                << "table " << static_cast<int>(t) << " cell " << column << "," << row;
            EXPECT_EQ(grid->GetMark(column, row), source.mark(column, row))
                << "table " << static_cast<int>(t) << " mark " << column << "," << row;
        }
    }
}

// Scans from row 1 because row 0 holds the titles, and matches column 3 exactly. It returns the
// first match, or 0 when there is none; 0 is the title row, so callers pass only method names
// known to be loaded.
int detailsRowOf(const TViewForm &form, const char *method)
{
    const TStringGridPlus *grid = form.table(ViewTable::Details);
    for (int row = 1; row < grid->rowCount(); ++row) {
        if (grid->cellBytes(3, row) == method)
            return row;
    }
    return 0;
}

std::vector<std::string> detailsMethods(const TViewForm &form)
{
    std::vector<std::string> methods;
    // Only rows 1 to measuredCount hold measured methods, in the order shown. Any rows past them
    // are not part of the result.
    for (int row = 1; row <= form.viewer().state().measuredCount; ++row)
        methods.push_back(form.table(ViewTable::Details)->cellBytes(3, row));
    return methods;
}

QPoint cellCentre(const TStringGridPlus *grid, int column, int row)
{
    // The model has no rows for the fixed title rows. With one fixed row, grid row 2 is model row
    // 1, and that row's rectangle gives the point to click.
    const QModelIndex index = grid->model()->index(row - grid->fixedRows(), column);
    return grid->visualRect(index).center();
}

// The columns and their lines fill the table's client width to the pixel,
// with no horizontal scroll bar.
void expectFillsItsWidth(const TStringGridPlus &grid)
{
    // Each column adds its width plus one grid line. With 11 columns of 60 pixels and 1-pixel
    // lines the sum is 671, which must equal the viewport width exactly.
    int total = 0;
    for (int c = 0; c < grid.colCount(); ++c)
        total += grid.colWidth(c) + grid.gridLineWidth();
    EXPECT_EQ(total, grid.viewport()->width()) << grid.objectName().toStdString();
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible()) << grid.objectName().toStdString();
}

// Every label shown on the page has the room its text needs.
void expectLabelsWhole(QWidget *page, const QString &caption)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        // Hidden or empty labels are skipped, because their width says nothing about clipping.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // A label narrower than its text's horizontal advance would cut the text off.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << caption.toStdString() << ": " << label->text().toStdString();
    }
}

void save(QWidget &w, const char *name)
{
    // TICKMETER_TEST_OUTPUT is pasted in front of the "/" literal, so it must expand to a string
    // literal. The grabbed picture of the widget is written there as a PNG.
    w.grab().save(QStringLiteral(TICKMETER_TEST_OUTPUT "/") + QLatin1String(name));
}

class ViewFormTest : public ::testing::Test
{
protected:
    // Returns View's status, which is 0 on success. The three trailing zeros mean no emulation; a
    // later test passes nonzero values there and the status then reads "emulating 1000 MHz".
    int view(bool history, double threshold = 0)
    {
        writeRuns(files, history);
        return form.View(files.resultFile(), false, threshold, 0, 0, 0);
    }

    // Declared before the form, so the files are created before the form and are destroyed after
    // it.
    ResultSet files;
    TViewForm form;
};

TEST_F(ViewFormTest, CreatedHiddenWithItsPagesTitlesAndButtons)
{
    // The form stays hidden until View is called; before any load it already has its pages,
    // titles, column styles and legends.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tickmeter - Viewer"));
    const QStringList pages = {"Details",
                               "Max RT-T",
                               "Max RT-G",
                               "Max Calls-T",
                               "Max Calls-G",
                               "Max RT incl child-T",
                               "Max RT incl child-G",
                               "RT-Classes",
                               "RT-Units",
                               "Calls"};
    // Ten tabs. The loop over pages elsewhere treats only the first kTableCount of them as tables.
    ASSERT_EQ(form.Pages->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(form.Pages->tabText(i), pages[i]);
    EXPECT_EQ(form.table(ViewTable::Details)->cell(0, 0), QStringLiteral("Run"));
    EXPECT_EQ(form.table(ViewTable::MaxRT)->cell(0, 0), QStringLiteral("No"));
    EXPECT_EQ(form.table(ViewTable::Classes)->cell(4, 0), QStringLiteral("Class-Sum"));
    // Before a load Details has 110 rows; after loading run 1 it has 35, so the row count follows
    // the load.
    EXPECT_EQ(form.table(ViewTable::Details)->rowCount(), 110);
    EXPECT_EQ(form.table(ViewTable::Units)->rowCount(), 13);
    EXPECT_TRUE(form.table(ViewTable::MaxChild)->columnBold(9));
    EXPECT_EQ(form.table(ViewTable::MaxChildG)->columnTextColour(5), TextNavy);
    EXPECT_EQ(form.table(ViewTable::Units)->columnTextColour(5), TextMaroon);
    EXPECT_EQ(form.table(ViewTable::MaxRT)->toolTip(),
              QStringLiteral("Select Method to display history"));
    // Nothing is loaded yet, so stepping and the never-called list are off, while saving a history
    // is on.
    EXPECT_FALSE(form.PrevBut->isEnabled());
    EXPECT_FALSE(form.NextBut->isEnabled());
    EXPECT_TRUE(form.HistBut->isEnabled());
    EXPECT_FALSE(form.NotCalledBut->isEnabled());
    EXPECT_EQ(form.NotCalledBut->toolTip(), QStringLiteral("Show all not called methods"));
    EXPECT_EQ(form.CommentPanel->text(), QStringLiteral("  Comment:"));
    // Details legend: the 1 % line framed purple, the history lines not drawn.
    EXPECT_EQ(form.StringGridCommDet->cell(0, 0),
              QStringLiteral(" Method  uses  more  than  1 % RT"));
    EXPECT_EQ(form.StringGridCommDet->GetMark(0, 0), GridMarkShare);
    EXPECT_EQ(form.StringGridCommDet->GetMark(0, 1), GridMarkHidden);
    EXPECT_EQ(form.StringGridCommRT->GetMark(0, 1), GridMarkSlower);
    EXPECT_TRUE(form.StringGridCommRT->isHidden());
    EXPECT_FALSE(form.histForm()->isVisible());
    EXPECT_FALSE(form.browser()->isVisible());
}

TEST_F(ViewFormTest, ViewShowsTheFirstRunOnEveryPage)
{
    // Loads without a history at the default threshold, which also shows the window.
    EXPECT_EQ(view(false), 0);
    const ViewerState &s = form.viewer().state();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.size(), QSize(780, 520));
    for (int t = 0; t < kTableCount; ++t)
        expectTableShowsState(form, static_cast<ViewTable>(t));

    // The load order is unit, then class, then method: MyUnit1 sorts before Unit1, "---" before
    // "TForm1" because '-' sorts before 'T', and Button1Click before FormCreate.
    EXPECT_EQ(detailsMethods(form),
              (std::vector<std::string>{"Go", "Tally", "Button1Click", "FormCreate"}));
    const int tally = detailsRowOf(form, "Tally");
    const TStringGridPlus *details = form.table(ViewTable::Details);
    EXPECT_EQ(details->cellBytes(0, tally), "1");
    EXPECT_EQ(details->cellBytes(5, tally), "1,000");
    // Tally's record carries 72.7 and 45 where FormCreate's carries 0.2 and 1. Only Tally gets the
    // share mark of the legend's "more than 1 % RT" line.
    EXPECT_EQ(details->GetMark(3, tally), GridMarkShare);
    EXPECT_EQ(details->GetMark(3, detailsRowOf(form, "FormCreate")), GridMarkNone);
    EXPECT_EQ(details->rowCount(), 35);
    EXPECT_EQ(form.table(ViewTable::MaxRT)->cellBytes(3, 1), "Tally");

    // Every one of the twelve bars of every gauge must equal the state's value, including gauges
    // the state marks as not valid.
    for (int g = 0; g < kGaugeCount; ++g) {
        const GaugeValues &values = s.gauges[static_cast<std::size_t>(g)];
        const TPaintBoxG *box = form.gauge(static_cast<Gauge>(g));
        EXPECT_EQ(box->isValid(), values.valid);
        for (int bar = 1; bar <= 12; ++bar)
            EXPECT_EQ(box->value(bar), values.values[static_cast<std::size_t>(bar - 1)]);
    }
    EXPECT_TRUE(form.gauge(Gauge::RT)->isValid());
    EXPECT_GT(form.gauge(Gauge::RT)->value(1), 0);

    EXPECT_EQ(form.CommentPanel->text(), QStringLiteral("  Comment: first run"));
    EXPECT_EQ(form.StatusPanel->text(), latin1(s.statusText));
    EXPECT_TRUE(form.StatusPanel->text().startsWith(QStringLiteral("  CPU: 500 MHz / Total RT: ")));
    EXPECT_FALSE(form.PrevBut->isEnabled());
    EXPECT_TRUE(form.NextBut->isEnabled());
    EXPECT_TRUE(form.HistBut->isEnabled());
    EXPECT_TRUE(form.NotCalledBut->isEnabled());
    // Without a history the history legends stay hidden and the change sorts disabled.
    EXPECT_TRUE(form.StringGridCommRT->isHidden());
    EXPECT_TRUE(form.ColorsCaptionChild->isHidden());
    // Actions 8 and 9 sort by a change against the history, so without a history they are off.
    // Action 3, "Single runtime", is always usable.
    EXPECT_FALSE(form.SortMenu->actions().at(8)->isEnabled());
    EXPECT_FALSE(form.SortMenu->actions().at(9)->isEnabled());
    EXPECT_TRUE(form.SortMenu->actions().at(3)->isEnabled());

    save(form, "viewer-details.png");
    // Page 2 is "Max RT-G". processEvents lets the layout settle before the page is grabbed and
    // measured.
    form.Pages->setCurrentIndex(2);
    QCoreApplication::processEvents();
    save(form, "viewer-max-rt-g.png");
    // The bars stand beside the twelve places of the table.
    const TStringGridPlus *rtg = form.table(ViewTable::MaxRTG);
    const TPaintBoxG *bars = form.gauge(Gauge::RT);
    // One bar per place, each one row plus a 1-pixel line tall: with 20-pixel rows the box is 12 ×
    // 21 = 252 pixels.
    EXPECT_EQ(bars->height(), 12 * (rtg->defaultRowHeight() + 1));
    EXPECT_EQ(bars->mapTo(&form, QPoint(0, 0)).y(),
              rtg->viewport()->mapTo(&form, QPoint(0, 0)).y());
    // The table's viewport may run at most 12 pixels past the bars, so the bars stay level with
    // the rows beside them.
    EXPECT_LE(rtg->viewport()->height() - bars->height(), 12)
        << rtg->viewport()->height() << " " << rtg->defaultRowHeight() << " "
        << bars->maximumHeight();
}

// Records the text of a label each time it is painted.
class PaintedTexts : public QObject
{
public:
    // Installs itself as an event filter on the label. Texts are recorded only when a paint event
    // arrives, so a text that is set and replaced before any repaint is never recorded.
    explicit PaintedTexts(QLabel *label) : m_label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            texts << m_label->text();
        // Returning false lets the label go on to paint normally.
        return false;
    }

private:
    QLabel *m_label;
};

TEST_F(ViewFormTest, ProgressTextsArePaintedWhileLoading)
{
    PaintedTexts painted(form.StatusPanel);
    // A threshold of 1 makes View run its filtering step. Each step's text must actually be
    // painted during View, not just set on the label.
    ASSERT_EQ(view(false, 1), 0);
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("  Loading")));
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("  Filltering out small runtime routines")));
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("  Preparing table")));
    EXPECT_EQ(form.StatusPanel->text(), latin1(form.viewer().state().statusText));
}

TEST_F(ViewFormTest, PreviousAndNextStepBetweenRuns)
{
    ASSERT_EQ(view(false), 0);
    QTest::mouseClick(form.NextBut, Qt::LeftButton);
    EXPECT_EQ(form.viewer().state().currentRun, 2);
    EXPECT_EQ(form.CommentPanel->text(), QStringLiteral("  Comment: second run"));
    EXPECT_EQ(detailsMethods(form), (std::vector<std::string>{"Button1Click"}));
    EXPECT_EQ(form.table(ViewTable::Details)->cellBytes(0, 1), "2");
    // The rows of the first run are gone from the window too.
    EXPECT_EQ(form.table(ViewTable::Details)->cellBytes(3, 2), "");
    EXPECT_EQ(form.table(ViewTable::MaxRT)->cellBytes(3, 2), "");
    EXPECT_TRUE(form.PrevBut->isEnabled());
    EXPECT_FALSE(form.NextBut->isEnabled());

    QTest::mouseClick(form.PrevBut, Qt::LeftButton);
    EXPECT_EQ(form.viewer().state().currentRun, 1);
    EXPECT_EQ(form.CommentPanel->text(), QStringLiteral("  Comment: first run"));
    EXPECT_FALSE(form.PrevBut->isEnabled());
    EXPECT_TRUE(form.NextBut->isEnabled());
    expectTableShowsState(form, ViewTable::Details);
}

TEST_F(ViewFormTest, AMissingRunHeaderShowsTheFailure)
{
    // Only the record file is written, with no run-header file. View must report a negative status
    // and still leave the tables matching the state.
    files.writeLines("txt", {record(1, "Unit1", "TForm1", "A", 1, 1, 1, 1, 1)});
    const int status = form.View(files.resultFile(), false, 0, 0, 0, 0);
    EXPECT_LT(status, 0);
    // A failure is shown from the state's statusPanel, not from statusText.
    EXPECT_EQ(form.StatusPanel->text(), latin1(form.viewer().state().statusPanel));
    EXPECT_FALSE(form.NextBut->isEnabled());
    expectTableShowsState(form, ViewTable::Details);
}

TEST_F(ViewFormTest, SortingThroughTheMenuAndTheTitles)
{
    ASSERT_EQ(view(false), 0);
    QAction *single = form.SortMenu->actions().at(3);
    ASSERT_EQ(single->text(), QStringLiteral("Single runtime"));
    // Descending by the sixth field: Button1Click 2000, FormCreate 500, Go 100, Tally 20.
    single->trigger();
    EXPECT_EQ(detailsMethods(form),
              (std::vector<std::string>{"Button1Click", "FormCreate", "Go", "Tally"}));
    expectTableShowsState(form, ViewTable::Details);

    // A click on the title of the Calls column sorts by the number of calls.
    TStringGridPlus *details = form.table(ViewTable::Details);
    QHeaderView *header = details->horizontalHeader();
    // The x coordinate is the centre of section 5 in the header viewport's coordinates; y = 5 is
    // inside the header.
    const int x = header->sectionViewportPosition(5) + header->sectionSize(5) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    // Calls descending: Tally 1000, Go 10, Button1Click 3, FormCreate 1.
    EXPECT_EQ(detailsMethods(form),
              (std::vector<std::string>{"Tally", "Go", "Button1Click", "FormCreate"}));
    // Column 0 sorts nothing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionSize(0) / 2, 5));
    EXPECT_EQ(detailsMethods(form).front(), "Tally");

    // "Sort Table" opens the menu at its place.
    form.SortTable();
    EXPECT_TRUE(form.SortMenu->isVisible());
    form.SortMenu->hide();
}

TEST_F(ViewFormTest, SearchCyclesThroughMatchesOnReturnOnly)
{
    ASSERT_EQ(view(false), 0);
    TStringGridPlus *details = form.table(ViewTable::Details);
    // Rows: Go (MyUnit1), Tally, Button1Click, FormCreate (Unit1).
    form.SearchMethod->setText(QStringLiteral("o"));
    QTest::keyClick(form.SearchMethod, Qt::Key_Enter); // the keypad's Enter does not search
    EXPECT_EQ(details->currentRow(), 1);
    // Go in row 1 is the current row itself; then Button1Click, FormCreate and round again.
    for (int expected : {3, 4, 1, 3}) {
        QTest::keyClick(form.SearchMethod, Qt::Key_Return);
        EXPECT_EQ(details->currentRow(), expected);
    }
    QTest::mouseClick(form.SearchUnitBut, Qt::LeftButton);
    // An empty unit text goes straight to row 1.
    EXPECT_EQ(details->currentRow(), 1); // empty unit text: row 1
    form.SearchUnit->setText(QStringLiteral("UNIT1"));
    // The unit search ignores case, and it starts below the current row 1. Its first match is
    // therefore Tally's Unit1 in row 2, not MyUnit1 in row 1.
    QTest::mouseClick(form.SearchUnitBut, Qt::LeftButton);
    EXPECT_EQ(details->currentRow(), 2);
    form.SearchObject->setText(QStringLiteral("nothing"));
    QTest::mouseClick(form.SearchObjectBut, Qt::LeftButton);
    // With no match the search falls back to row 1.
    EXPECT_EQ(details->currentRow(), 1);
}

TEST_F(ViewFormTest, HistoryPopupShowsTheReferenceAboveTheClickedRow)
{
    ASSERT_EQ(view(true), 0);
    EXPECT_FALSE(form.StringGridCommRT->isHidden());
    EXPECT_FALSE(form.ColorsCaptionRT->isHidden());
    // With a history the Details legend's second and third lines carry the faster and slower
    // marks.
    EXPECT_EQ(form.StringGridCommDet->GetMark(0, 1), GridMarkFaster);
    EXPECT_EQ(form.StringGridCommDet->GetMark(0, 2), GridMarkSlower);
    EXPECT_TRUE(form.SortMenu->actions().at(8)->isEnabled());

    TStringGridPlus *details = form.table(ViewTable::Details);
    const int row = detailsRowOf(form, "Button1Click");
    // Button1Click was 3000 cycles over 3 calls in the history and is 6000 now, so its runtime
    // cell is marked slower.
    EXPECT_EQ(details->GetMark(6, row), GridMarkSlower);

    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, cellCentre(details, 2, row));
    THistForm *popup = form.histForm();
    ASSERT_TRUE(popup->isVisible());
    // 3000 cycles over 3 calls at 500 MHz: 2 µs; with children 27000 / 3: 18 µs.
    EXPECT_EQ(popup->RTPanel->text(), QString::fromUtf8("2.000 \u00b5s "));
    EXPECT_EQ(popup->RTChildPanel->text(), QString::fromUtf8("18.000 \u00b5s "));
    // It stands over the runtime columns with its lower edge on the clicked
    // row's upper edge.
    std::vector<int> widths;
    for (int c = 0; c < details->colCount(); ++c)
        widths.push_back(details->colWidth(c));
    // Model row is row - 1 because of the single title row; column 6 is the first column the popup
    // covers.
    const QRect rowCell = details->visualRect(details->model()->index(row - 1, 6));
    const QPoint rowTop = details->viewport()->mapToGlobal(rowCell.topLeft());
    // The popup's bottom edge lies directly on the row's top, and its left edge sits one pixel
    // left of the cell.
    EXPECT_EQ(popup->geometry().bottom() + 1, rowTop.y());
    EXPECT_EQ(popup->geometry().left(), rowTop.x() - 1);
    // The popup spans columns 6 to 8 plus 5 pixels of frame, and its first panel spans column 6
    // plus 3.
    EXPECT_EQ(popup->width(), widths[6] + widths[7] + widths[8] + 5);
    EXPECT_EQ(popup->RTPanel->width(), widths[6] + 3);

    // A ranking table shows the popup over its own columns.
    form.Pages->setCurrentIndex(1);
    TStringGridPlus *rt = form.table(ViewTable::MaxRT);
    // On the "Max RT" page Button1Click holds place 2, behind Tally.
    ASSERT_EQ(rt->cellBytes(3, 2), "Button1Click");
    QTest::mouseClick(rt->viewport(), Qt::LeftButton, {}, cellCentre(rt, 2, 2));
    EXPECT_EQ(popup->RTChildPanel->text(), QString::fromUtf8("18.000 \u00b5s "));
    EXPECT_EQ(popup->width(), rt->colWidth(6) + rt->colWidth(7) + rt->colWidth(8) + 5);
    form.Pages->setCurrentIndex(0);

    // A method without a history line.
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                      cellCentre(details, 2, detailsRowOf(form, "Tally")));
    EXPECT_EQ(popup->RTPanel->text(), QStringLiteral("--- "));
    // An empty row hides the popup; so does hiding the viewer.
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, cellCentre(details, 2, 10));
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, cellCentre(details, 2, row));
    ASSERT_TRUE(popup->isVisible());
    // A sort or a page change moves the row away: the popup goes too.
    form.SortMenu->actions().at(3)->trigger();
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                      cellCentre(details, 2, detailsRowOf(form, "Button1Click")));
    ASSERT_TRUE(popup->isVisible());
    form.Pages->setCurrentIndex(3);
    EXPECT_FALSE(popup->isVisible());
    form.Pages->setCurrentIndex(0);
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, cellCentre(details, 2, row));
    ASSERT_TRUE(popup->isVisible());
    form.hide();
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(ViewFormTest, BrowserExpandsCollapsesAndSelects)
{
    ASSERT_EQ(view(false), 0);
    // Sorting by single runtime first makes the reorder visible: opening the browser puts the
    // table back into unit, class, method order.
    form.SortMenu->actions().at(3)->trigger(); // the browser puts the table back in key order
    QTest::mouseClick(form.TreeBut, Qt::LeftButton);
    TPTForm *browser = form.browser();
    ASSERT_TRUE(browser->isVisible());
    EXPECT_EQ(detailsMethods(form),
              (std::vector<std::string>{"Go", "Tally", "Button1Click", "FormCreate"}));
    EXPECT_EQ(form.StatusPanel->text(), latin1(form.viewer().state().statusText));
    QTreeWidget *tree = browser->tree();
    // Two units, MyUnit1 and Unit1; Unit1 is second.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *unit1 = tree->topLevelItem(1);
    EXPECT_EQ(unit1->text(0), QStringLiteral("Unit1"));
    // Children are built only on expansion and dropped again on collapse.
    EXPECT_EQ(unit1->childCount(), 0);

    auto children = [](QTreeWidgetItem *item) {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i) {
            texts << item->child(i)->text(0);
            for (int j = 0; j < item->child(i)->childCount(); ++j)
                texts << QStringLiteral("  ") + item->child(i)->child(j)->text(0);
        }
        return texts;
    };
    unit1->setExpanded(true);
    const QStringList expected = {"Tally", "TForm1", "  Button1Click", "  FormCreate"};
    EXPECT_EQ(children(unit1), expected);
    unit1->setExpanded(false);
    EXPECT_EQ(unit1->childCount(), 0);
    unit1->setExpanded(true);
    // Expanding a second time must not add the children again.
    EXPECT_EQ(children(unit1), expected); // once, not twice
    tree->expandAll();
    save(*browser, "viewer-browser.png");

    // child(1) of Unit1 is TForm1, and its child(1) is FormCreate, shown in Details row 4.
    tree->setCurrentItem(unit1->child(1)->child(1)); // FormCreate
    EXPECT_EQ(form.table(ViewTable::Details)->currentRow(), 4);
    tree->setCurrentItem(unit1->child(1)); // TForm1: its first row
    EXPECT_EQ(form.table(ViewTable::Details)->currentRow(), 3);
    // "Unit1" is part of "MyUnit1", the unit of row 1.
    tree->setCurrentItem(unit1);
    EXPECT_EQ(form.table(ViewTable::Details)->currentRow(), 1);

    // A shown browser follows a load; hiding the viewer hides and clears it.
    QTest::mouseClick(form.NextBut, Qt::LeftButton);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    form.hide();
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(ViewFormTest, NeverCalledTreeListsTheMethodsNeverRun)
{
    ASSERT_EQ(view(false), 0);
    QTest::mouseClick(form.NotCalledBut, Qt::LeftButton);
    TPTFormN *never = form.neverTree();
    ASSERT_TRUE(never->isVisible());
    EXPECT_EQ(never->windowTitle(), QStringLiteral("Tickmeter - NeverCalledFunctions"));
    QTreeWidget *tree = never->tree();
    // All never-called methods sit in Unit2.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *unit2 = tree->topLevelItem(0);
    unit2->setExpanded(true);
    ASSERT_EQ(unit2->childCount(), 2);
    // The class-less Tidy comes before the class TB, in the same order as in the browser.
    EXPECT_EQ(unit2->child(0)->text(0), QStringLiteral("Tidy"));
    EXPECT_EQ(unit2->child(1)->text(0), QStringLiteral("TB"));
    EXPECT_EQ(unit2->child(1)->child(0)->text(0), QStringLiteral("NeverRun"));
    // A full progress bar shows the listing has finished.
    EXPECT_EQ(never->gauge()->value(), never->gauge()->maximum());
}

TEST_F(ViewFormTest, SizePagesAndSelections)
{
    ASSERT_EQ(view(false), 0);
    TStringGridPlus *details = form.table(ViewTable::Details);

    // Below the minimum the window snaps back.
    form.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(),
              QSize(form.sizeRules().minimumWidth(), form.sizeRules().minimumHeight()));
    // A wider window refits the eleven-column tables.
    form.resize(900, 520);
    QCoreApplication::processEvents();
    expectFillsItsWidth(*details);
    // So does a resize while another page is shown, the Details table included.
    form.Pages->setCurrentIndex(3);
    // The resize happens with page 3 shown. Each table is checked after switching to it, so
    // whatever refit the hidden tables needed must have happened by the time they are shown.
    form.resize(820, 560);
    QCoreApplication::processEvents();
    for (ViewTable t : {ViewTable::MaxCalls, ViewTable::Details, ViewTable::MaxRT}) {
        form.Pages->setCurrentIndex(static_cast<int>(t));
        QCoreApplication::processEvents();
        expectFillsItsWidth(*form.table(t));
    }
    form.Pages->setCurrentIndex(0);

    // Changing to "RT-Units" fits its columns; back on "Details" no width changes.
    TStringGridPlus *units = form.table(ViewTable::Units);
    // All RT-Units columns are squeezed to 20 pixels so that the refit on switching to page 8 can
    // be seen in column 3.
    for (int c = 0; c < units->colCount(); ++c)
        units->setColWidth(c, 20);
    form.Pages->setCurrentIndex(8);
    EXPECT_GT(units->colWidth(3), 20);
    // Switching back to Details must keep a width set by hand.
    details->setColWidth(3, 33);
    form.Pages->setCurrentIndex(0);
    EXPECT_EQ(details->colWidth(3), 33);

    // A click into a table and a click elsewhere leave no selected cell.
    form.activateWindow();
    // activateWindow makes the form active so the click can select a cell; moving focus to another
    // widget then clears the selection.
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, cellCentre(details, 2, 2));
    EXPECT_NE(details->gridSelection(), GridRect{});
    form.SearchUnit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(details->gridSelection(), GridRect{});

    // Showing the window again clears every selection.
    details->setCurrentRow(2);
    form.hide();
    form.show();
    EXPECT_EQ(details->gridSelection(), GridRect{});
}

TEST_F(ViewFormTest, EveryPageShowsEverythingAtTheDefaultSize)
{
    // Loads twice into the same form, first without and then with a history file, so both legend
    // layouts are checked at 780 × 520.
    for (const bool history : {false, true}) {
        ASSERT_EQ(view(history), 0);
        ASSERT_EQ(form.size(), QSize(780, 520));
        // All tabs side by side, none behind scroll arrows.
        const QTabBar *tabs = form.Pages->tabBar();
        // The last tab ends inside the bar, and the tab at the bar's top-left corner is tab 0, so
        // the bar is not scrolled.
        EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width() - 1);
        EXPECT_EQ(tabs->tabAt(QPoint(1, 1)), 0);
        for (int p = 0; p < form.Pages->count(); ++p) {
            form.Pages->setCurrentIndex(p);
            QCoreApplication::processEvents();
            if (p >= kTableCount)
                continue; // a page of another kind than the nine tables
            const QString caption = form.Pages->tabText(p);
            expectLabelsWhole(form.Pages->widget(p), caption);
            const auto t = static_cast<ViewTable>(p);
            const TStringGridPlus *grid = form.table(t);
            // Only the eleven-column tables must fill their width exactly.
            if (grid->colCount() == 11)
                expectFillsItsWidth(*grid);
            if (t != ViewTable::Details) {
                // The twelve places are all in sight, without a scroll bar.
                EXPECT_LE(grid->rowViewportPosition(11) + grid->rowHeight(11),
                          grid->viewport()->height())
                    << caption.toStdString();
                EXPECT_FALSE(grid->verticalScrollBar()->isVisible()) << caption.toStdString();
            }
        }
        // The legends show their texts whole and inside their frames.
        for (const TStringGridPlus *legend : {form.StringGridCommDet, form.StringGridCommRT}) {
            for (int row = 0; row < legend->rowCount(); ++row) {
                const int w = legend->fontMetrics().horizontalAdvance(legend->cell(0, row));
                EXPECT_EQ(legend->shownText(0, row), legend->cell(0, row));
                // The text's width plus 4 pixels of margin must fit in the legend's only column,
                // and that column must be as wide as the legend itself.
                EXPECT_LE(w + 4, legend->colWidth(0));
                EXPECT_EQ(legend->colWidth(0), legend->width());
            }
        }
    }
    form.Pages->setCurrentIndex(0);
}

TEST_F(ViewFormTest, TheSearchControlsKeepTheirCaptionsAtTheSmallestSize)
{
    ASSERT_EQ(view(false), 0);
    form.resize(300, 200); // snaps back to the minimum
    QCoreApplication::processEvents();
    ASSERT_EQ(form.size(),
              QSize(form.sizeRules().minimumWidth(), form.sizeRules().minimumHeight()));
    for (const QPushButton *b : {form.TreeBut, form.SortBut, form.SearchUnitBut,
                                 form.SearchObjectBut, form.SearchMethodBut}) {
        // Each button is at least as wide as its size hint and does not stick out past the form's
        // right edge.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_LE(b->mapTo(&form, QPoint(b->width(), 0)).x(), form.width());
    }
}

TEST_F(ViewFormTest, TheFoundRowIsMarkedAndTheViewerOpensOverTheProfiler)
{
    QWidget profiler;
    profiler.setGeometry(130, 90, 400, 300);
    profiler.show();
    // Set before View, so the window is placed over this widget when it is shown.
    form.setCentreOver(&profiler);
    ASSERT_EQ(view(false), 0);
    // Centred over it, to the window manager's rounding.
    EXPECT_LE((form.frameGeometry().center() - profiler.frameGeometry().center()).manhattanLength(),
              4);

    TStringGridPlus *details = form.table(ViewTable::Details);
    // Nothing is marked before the user picks a row; a click marks its row.
    EXPECT_EQ(details->gridSelection(), GridRect{});
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, cellCentre(details, 2, 2));
    // The selection covers the whole clicked row, columns 0 to 10 of row 2.
    EXPECT_EQ(details->gridSelection(), (GridRect{0, 2, 10, 2}));
    // "create" finds FormCreate although the case differs.
    form.SearchMethod->setText(QStringLiteral("create"));
    QTest::mouseClick(form.SearchMethodBut, Qt::LeftButton);
    const int row = detailsRowOf(form, "FormCreate");
    ASSERT_EQ(details->currentRow(), row);
    EXPECT_EQ(details->gridSelection(), (GridRect{0, row, 10, row}));
    // The whole row is drawn in the highlight colour.
    const QImage image = details->viewport()->grab().toImage();
    const QColor highlight = details->palette().color(QPalette::Active, QPalette::Highlight);
    for (int c = 0; c < details->colCount(); ++c) {
        const QRect cell = details->visualRect(details->model()->index(row - 1, c));
        // Pixels are sampled one in from the left and two above the bottom, so the grid lines are
        // not sampled.
        EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.bottom() - 2), highlight) << c;
    }
    // Model row 0 is grid row 1, which is not the found row, so it must not be highlighted.
    const QRect other = details->visualRect(details->model()->index(0, 3));
    EXPECT_NE(image.pixelColor(other.left() + 1, other.bottom() - 2), highlight);
}

TEST_F(ViewFormTest, AnEmulationCannotBeSavedAsHistory)
{
    writeRuns(files, true);
    // Nonzero values in the last three arguments make the load an emulation. Saving a history is
    // then disabled and the history is not compared.
    ASSERT_EQ(form.View(files.resultFile(), false, 0, 200, 100, 1000), 0);
    EXPECT_FALSE(form.HistBut->isEnabled());
    EXPECT_TRUE(form.StringGridCommRT->isHidden()); // the history is not compared
    EXPECT_TRUE(form.StatusPanel->text().startsWith(
        QStringLiteral("  CPU: 500 MHz (emulating 1000 MHz) /")));
    // A normal load of the same files turns history saving back on.
    ASSERT_EQ(form.View(files.resultFile(), false, 0, 0, 0, 0), 0);
    EXPECT_TRUE(form.HistBut->isEnabled());
}

TEST_F(ViewFormTest, SaveHistoryAsksFirst)
{
    ASSERT_EQ(view(false), 0);
    std::string asked;
    // The question callback replaces the confirmation. It records the text and returns false, so
    // nothing is written.
    form.setQuestion([&](const std::string &text) {
        asked = text;
        return false;
    });
    QTest::mouseClick(form.HistBut, Qt::LeftButton);
    EXPECT_EQ(asked, "Do you really want to save results as history ?");
    EXPECT_EQ(files.read("hst"), "");
    form.setQuestion([](const std::string &) { return true; });
    QTest::mouseClick(form.HistBut, Qt::LeftButton);
    // The saved line carries run 1's Button1Click fields 3, 6000 and 27000, the same shape as the
    // history line written by writeRuns.
    EXPECT_NE(files.read("hst").find("Unit1,TForm1,Button1Click,3,6000,27000\n"),
              std::string::npos);
}

} // namespace
} // namespace tickmeter
