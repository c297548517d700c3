// The viewer's "Calls" page over the call-graph fixture: run 1 calls
// Compute from Button1Click and from Main, run 4 has no call graph.
#include "viewer/ui/callspage.h"
#include "viewer/ui/gridwidgets.h"
#include "viewer/ui/tviewform.h"
#include "widgets/flamegraph.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tickmeter {
namespace {

const std::string kResults = std::string(TICKMETER_TEST_DATA) + "/viewer/callgraph/prog.txt";

// "unit.class.method calls share" of each row of a callers or callees table.
std::vector<std::string> rows(const QTreeWidget *table)
{
    std::vector<std::string> out;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = table->topLevelItem(i);
        out.push_back((item->text(0) + " " + item->text(1) + " " + item->text(3)).toStdString());
    }
    return out;
}

const FlameBox *boxOf(const FlameGraph &flame, const QString &label)
{
    for (const FlameBox &b : flame.boxes()) {
        if (flame.frames()[static_cast<std::size_t>(b.frame)].label == label)
            return &b;
    }
    return nullptr;
}

struct CallsPageTest : ::testing::Test
{
    void SetUp() override
    {
        form.View(kResults, true, 0, 0, 0, 0);
        form.Pages->setCurrentWidget(form.callsPage());
        QCoreApplication::processEvents();
    }
    TViewForm form;
    CallsPage &page = *form.callsPage();
};

TEST_F(CallsPageTest, ShowsCallersAndCalleesAndNavigatesByDoubleClick)
{
    EXPECT_EQ(form.Pages->tabText(form.Pages->indexOf(&page)), "Calls");
    // The method with the most own time is chosen first.
    EXPECT_TRUE(page.MethodLabel->text().startsWith("Method: Unit2.Compute    Calls: 5"))
        << page.MethodLabel->text().toStdString();
    EXPECT_EQ(
        rows(page.CallersTable),
        (std::vector<std::string>{"Unit1.TForm1.Button1Click 4 66.7 %", "Project.Main 1 33.3 %"}));
    EXPECT_EQ(rows(page.CalleesTable), (std::vector<std::string>{"Unit2.Helper 9 25.0 %"}));
    EXPECT_TRUE(page.InfoLabel->isHidden());

    // A double-click on a caller moves to it: Main's callees are listed now.
    QTreeWidget *callers = page.CallersTable;
    emit callers->itemDoubleClicked(callers->topLevelItem(1), 0);
    EXPECT_EQ(page.tree().methods()[page.selectedMethod()].method, "Main");
    EXPECT_EQ(
        rows(page.CalleesTable),
        (std::vector<std::string>{"Unit1.TForm1.Button1Click 2 70.0 %", "Unit2.Compute 1 20.0 %"}));
    EXPECT_EQ(rows(page.CallersTable), (std::vector<std::string>{"(start of a thread) 1 100.0 %"}));

    // A row chosen in the Details table chooses its method here too.
    const ViewerState &s = form.viewer().state();
    int helperRow = -1;
    for (int row = 1; row <= s.measuredCount; ++row) {
        if (s.grid(ViewTable::Details).cell(3, row) == "Helper")
            helperRow = row;
    }
    ASSERT_GT(helperRow, 0);
    emit form.table(ViewTable::Details)->cellSelected(1, helperRow);
    EXPECT_EQ(page.tree().methods()[page.selectedMethod()].method, "Helper");
}

TEST_F(CallsPageTest, FlameGraphZoomsAndHighlights)
{
    FlameGraph &flame = *page.Flame;
    const double w = flame.width();
    ASSERT_GT(w, 100);
    const FlameBox *button = boxOf(flame, "Unit1.TForm1.Button1Click");
    ASSERT_TRUE(button);
    // Width = time including callees: 700 of the run's 1000 cycles; below
    // the root and Main.
    EXPECT_NEAR(button->width, w * 0.7, 1.0);
    EXPECT_EQ(button->top, 2 * FlameGraph::RowHeight);
    EXPECT_TRUE(flame.describe(button->frame).contains("Calls: 2"));
    EXPECT_TRUE(flame.describe(button->frame).contains("70.0 % of all"));

    const std::int32_t buttonFrame = button->frame;
    QTest::mouseClick(&flame, Qt::LeftButton, {}, QPoint(button->left + 5, button->top + 5));
    EXPECT_EQ(flame.zoomFrame(), buttonFrame);
    EXPECT_TRUE(page.ZoomOutBut->isEnabled());
    const FlameBox *compute = boxOf(flame, "Unit2.Compute");
    ASSERT_TRUE(compute);
    EXPECT_NEAR(compute->width, w * 400 / 700, 1.0); // 400 of Button1Click's 700
    EXPECT_EQ(boxOf(flame, "Unit1.TForm1.Button1Click")->width, flame.width());
    EXPECT_EQ(boxOf(flame, "Project.Main")->width, flame.width()); // its caller, above it

    // Helper under Button1Click: 100 below Compute and 100 called directly.
    page.FlameSearch->setText("helper");
    EXPECT_DOUBLE_EQ(flame.searchShare(), 200.0 / 700.0);
    EXPECT_EQ(page.SearchLabel->text(), "28.6 % matched");
    EXPECT_TRUE(flame.matches(boxOf(flame, "Unit2.Helper")->frame));
    EXPECT_FALSE(flame.matches(compute->frame));

    QTest::mouseClick(page.ZoomOutBut, Qt::LeftButton);
    EXPECT_EQ(flame.zoomFrame(), 0);
    EXPECT_DOUBLE_EQ(flame.searchShare(), 0.25);
    flame.grab().save(QStringLiteral(TICKMETER_TEST_OUTPUT "/calls-flamegraph.png"));
}

// At the window's first size both tables show every column without a
// sideways scroll bar: names are cut short, numbers keep their width.
TEST_F(CallsPageTest, EdgeTablesFitTheWindowAtItsFirstSize)
{
    ASSERT_EQ(form.size(), QSize(780, 520));
    QCoreApplication::processEvents();
    for (const QTreeWidget *table : {page.CallersTable, page.CalleesTable}) {
        SCOPED_TRACE(table->objectName().toStdString());
        ASSERT_GT(table->topLevelItemCount(), 0);
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        for (int c = 1; c < table->columnCount(); ++c) {
            const QString longest = table->topLevelItem(0)->text(c);
            EXPECT_GE(table->columnWidth(c), table->fontMetrics().horizontalAdvance(longest))
                << "column " << c;
        }
    }
    form.grab().save(QStringLiteral(TICKMETER_TEST_OUTPUT "/calls-page.png"));
}

TEST_F(CallsPageTest, RunWithoutCallGraphSaysSo)
{
    for (int run = 2; run <= 4; ++run)
        form.DoNext();
    EXPECT_FALSE(page.InfoLabel->isHidden());
    EXPECT_TRUE(page.InfoLabel->text().contains("no call graph of run 4"));
    EXPECT_TRUE(page.InfoLabel->text().contains("CALLGRAPH=1"));
    EXPECT_EQ(page.CallersTable->topLevelItemCount(), 0);
    EXPECT_EQ(page.Flame->boxes().size(), 1u); // the empty root
    form.DoPrevious();
    EXPECT_TRUE(page.InfoLabel->text().contains("limit of 3"));
}

} // namespace
} // namespace tickmeter
