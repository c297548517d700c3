/*
 * Loads tiny result sets through a real ResultViewer and checks how each sort order arranges the
 * Details rows and keeps their marks. It also checks how menu texts and title columns map to
 * orders, and how the incremental search moves the current row. Each test builds a Loaded, which
 * writes the header, the records and optionally a history file, then shows the results once. Every
 * later sort or search acts on that same viewer state.
 */
#include "resultset.h"

#include "viewer/resultviewer.h"
#include "viewer/sorting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickmeter {
namespace {

using test::detailsMethods;
using test::detailsRowOf;
using test::record;
using test::ResultSet;

// Members are destroyed in reverse order, so the viewer goes away before ResultSet deletes the
// files it loaded.
struct Loaded
{
    explicit Loaded(const std::vector<std::string> &records,
                    const std::vector<std::string> &history = {})
    {
        // The header file is written before setResultFile so it already exists when the results
        // are shown.
        files.writeLines("tx2", {"1;100;sorting"});
        files.writeLines("txt", records);
        // The history file is written only when lines are given, so tests without history have no
        // such file.
        if (!history.empty())
            files.writeLines("hst", history);
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(true, 0, 0, 0, 0);
    }
    ResultSet files;
    ResultViewer viewer;
};

// Unit and method of Details rows 1..n.
std::vector<std::string> unitsAndMethods(const ViewerState &s)
{
    std::vector<std::string> rows;
    // Joins columns 1 and 3 as "Unit.Method" so the alphabetical tests can tell equal method names
    // of different units apart.
    for (int row = 1; row <= s.measuredCount; ++row)
        rows.push_back(std::string(s.grid(ViewTable::Details).cell(1, row)) + "." +
                       std::string(s.grid(ViewTable::Details).cell(3, row)));
    return rows;
}

TEST(SortDetails, NumericOrdersWithTheirTiers)
{
    Loaded run({record(1, "Unit1", "TA", "Gamma", 10, 5, 50, 5, 50),
                record(1, "Unit1", "TA", "Beta", 10, 7, 70, 9, 90),
                record(1, "Unit1", "TA", "Alpha", 10, 7, 70, 9, 90),
                record(1, "Unit1", "TA", "Delta", 20, 7, 140, 8, 140)});
    // Trace for the records (calls, RT, Sum, RT-child, Sum-child): Gamma 10,5,50,5,50; Beta and
    // Alpha 10,7,70,9,90; Delta 20,7,140,8,140. SRTSort puts the three RT-7 rows first, Delta
    // ahead by its sum of 140, and Alpha before Beta. SumSort ranks Delta 140, then the 70s with
    // Beta first, then Gamma 50. SRTChildSort ranks 9, 9, 8, 5. CallSort puts Delta's 20 calls
    // first.
    const std::pair<SortOrder, std::vector<std::string>> cases[] = {
        // Equal RT and RT-Sum: alphabetical.
        {SortOrder::SRTSort, {"Delta", "Alpha", "Beta", "Gamma"}},
        // Equal sums: the second key is the alphabetical position itself.
        {SortOrder::SumSort, {"Delta", "Beta", "Alpha", "Gamma"}},
        {SortOrder::SRTChildSort, {"Alpha", "Beta", "Delta", "Gamma"}},
        {SortOrder::SumSortChild, {"Delta", "Beta", "Alpha", "Gamma"}},
        {SortOrder::CallSort, {"Delta", "Alpha", "Beta", "Gamma"}},
        {SortOrder::AlphaSortUCM, {"Alpha", "Beta", "Delta", "Gamma"}},
    };
    for (const auto &[order, expected] : cases) {
        EXPECT_TRUE(run.viewer.sort(order));
        // sortMenuText names the failing order in the message.
        EXPECT_EQ(detailsMethods(run.viewer.state()), expected) << sortMenuText(order);
    }
}

TEST(SortDetails, SingleRuntimeThenSum)
{
    Loaded run({record(1, "Unit1", "TA", "A", 10, 5, 50, 0, 0),
                record(1, "Unit1", "TA", "B", 10, 7, 70, 0, 0),
                record(1, "Unit1", "TA", "C", 20, 7, 140, 0, 0)});
    // B and C tie on RT 7; C wins with a sum of 140 against 70, and A with RT 5 comes last.
    run.viewer.sort(SortOrder::SRTSort);
    EXPECT_EQ(detailsMethods(run.viewer.state()), (std::vector<std::string>{"C", "B", "A"}));
    // Column 7 of the top row holds C's RT-Sum.
    EXPECT_EQ(run.viewer.state().grid(ViewTable::Details).cell(7, 1), "140");
}

TEST(SortDetails, AlphabeticalOrders)
{
    Loaded run({record(1, "Unit1", "TB", "Apple", 1, 1, 1, 1, 1),
                record(1, "Unit2", "TA", "zed", 1, 1, 1, 1, 1),
                record(1, "Unit1", "TA", "Mid", 1, 1, 1, 1, 1),
                record(1, "Unit0", "---", "Apple", 1, 1, 1, 1, 1)});
    const ViewerState &s = run.viewer.state();
    // The first load shows unit, then class, then method: in Unit1, class TA's Mid comes before
    // TB's Apple, and Unit0's class "---" comes first.
    EXPECT_EQ(unitsAndMethods(s),
              (std::vector<std::string>{"Unit0.Apple", "Unit1.Mid", "Unit1.Apple", "Unit2.zed"}));
    run.viewer.sort(SortOrder::AlphaSortCM);
    EXPECT_EQ(unitsAndMethods(s),
              (std::vector<std::string>{"Unit0.Apple", "Unit1.Mid", "Unit2.zed", "Unit1.Apple"}));
    // Sorting by method alone puts both Apples first, with Unit0's ahead of Unit1's.
    run.viewer.sort(SortOrder::AlphaSortM);
    EXPECT_EQ(unitsAndMethods(s),
              (std::vector<std::string>{"Unit0.Apple", "Unit1.Apple", "Unit1.Mid", "Unit2.zed"}));
}

TEST(SortDetails, OneMethodIsLeftAlone)
{
    Loaded run({record(1, "Unit1", "TA", "Only", 1, 1, 1, 1, 1)});
    // Even a single row counts as a successful sort.
    EXPECT_TRUE(run.viewer.sort(SortOrder::SumSort));
    EXPECT_EQ(detailsMethods(run.viewer.state()), std::vector<std::string>{"Only"});
}

TEST(SortDetails, MarksFollowTheirRecords)
{
    // Only Big carries a percent value ("90"), and only Small has a history line. The loop checks
    // that the column-6 and column-3 marks stay with their records after each reordering.
    Loaded run({record(1, "Unit1", "TA", "Big", 1, 900, 900, 900, 900, "90"),
                record(1, "Unit1", "TA", "Small", 1, 100, 100, 100, 100, "0")},
               {"Unit1,TA,Small,1,10,10"});
    const ViewerState &s = run.viewer.state();
    ASSERT_TRUE(s.changeSortsEnabled);
    for (const SortOrder order :
         {SortOrder::ChangeSort, SortOrder::AlphaSortM, SortOrder::SumSort}) {
        ASSERT_TRUE(run.viewer.sort(order));
        const ResultGrid &d = s.grid(ViewTable::Details);
        const int small = detailsRowOf(s, "Small");
        const int big = detailsRowOf(s, "Big");
        EXPECT_EQ(d.mark(6, small), MarkSlower) << sortMenuText(order);
        EXPECT_EQ(d.mark(6, big), MarkNone) << sortMenuText(order);
        EXPECT_EQ(d.mark(3, big), MarkPercent) << sortMenuText(order);
        EXPECT_EQ(d.mark(3, small), MarkNone) << sortMenuText(order);
    }
    // The change sort puts Small, the only record with history, on top.
    run.viewer.sort(SortOrder::ChangeSort);
    EXPECT_EQ(detailsMethods(s), (std::vector<std::string>{"Small", "Big"}));
}

TEST(SortDetails, MenuTextsAndColumnTitles)
{
    SortOrder order{};
    ASSERT_TRUE(sortOrderFromMenuText("Single runtime", order));
    EXPECT_EQ(order, SortOrder::SRTSort);
    // The menu text lookup is case-sensitive: the lowercase text is rejected.
    EXPECT_FALSE(sortOrderFromMenuText("single runtime", order));
    ASSERT_TRUE(sortOrderFromMenuText("Max. change single runtime incl. child", order));
    EXPECT_EQ(order, SortOrder::ChangeSortCH);

    // Title columns 4 and 7 both map to SumSort, and 9 and 10 both map to SumSortChild.
    const SortOrder byColumn[] = {SortOrder::AlphaSortUCM, SortOrder::AlphaSortCM,
                                  SortOrder::AlphaSortM,   SortOrder::SumSort,
                                  SortOrder::CallSort,     SortOrder::SRTSort,
                                  SortOrder::SumSort,      SortOrder::SRTChildSort,
                                  SortOrder::SumSortChild, SortOrder::SumSortChild};
    for (int column = 1; column <= 10; ++column) {
        ASSERT_TRUE(sortOrderForTitleColumn(column, order));
        EXPECT_EQ(order, byColumn[column - 1]) << column;
    }
    EXPECT_FALSE(sortOrderForTitleColumn(0, order));

    // Column 0 is 30 wide, column 1 50, column 2 60; one pixel of grid line each.
    const std::vector<int> widths = {30, 50, 60};
    // Only the inner part of each column counts as a hit: x 36..77 for column 1 and 87..138 for
    // column 2. Points near a column edge give -1.
    const std::pair<int, int> hits[] = {{35, -1}, {36, 1}, {77, 1},  {78, -1},
                                        {86, -1}, {87, 2}, {138, 2}, {139, -1}};
    for (const auto &[x, column] : hits)
        EXPECT_EQ(titleColumnAt(widths, 20, x, 10), column) << x;
    // With 21 as the fourth argument, past the 20 given second, no column is hit.
    EXPECT_EQ(titleColumnAt(widths, 20, 50, 21), -1);
}

TEST(Search, CyclesThroughMatchesAndFallsBackToRowOne)
{
    Loaded run(
        {record(1, "aUnit", "TA", "M", 1, 1, 1, 1, 1), record(1, "Beta", "TA", "M", 1, 1, 1, 1, 1),
         record(1, "Core", "TA", "M", 1, 1, 1, 1, 1), record(1, "Data", "TA", "M", 1, 1, 1, 1, 1),
         record(1, "MyUnit1", "TA", "M", 1, 1, 1, 1, 1),
         record(1, "Xtra", "TA", "Unit", 1, 1, 1, 1, 1)});
    const ViewerState &s = run.viewer.state();
    ASSERT_EQ(s.grid(ViewTable::Details).cell(1, 5), "MyUnit1");
    // Starting at row 2 with false, the search finds MyUnit1 at row 5; with true, a search
    // starting at 5 also returns 5.
    EXPECT_EQ(FindInColumn(s, "UNIT", DetailsColumn::Unit, false, 2), 5);
    EXPECT_EQ(FindInColumn(s, "UNIT", DetailsColumn::Unit, true, 5), 5);

    std::vector<int> visited;
    run.viewer.setDetailsCurrentRow(5);
    for (int i = 0; i < 3; ++i) {
        // From row 5 the lowercase "unit" wraps to aUnit at row 1, then returns to 5, so the match
        // is case-insensitive and cycles.
        run.viewer.search(DetailsColumn::Unit, "unit");
        visited.push_back(s.detailsCurrentRow);
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 5, 1}));

    run.viewer.search(DetailsColumn::Method, "uni");
    // "uni" in the Method column matches only Xtra's method Unit at row 6.
    EXPECT_EQ(s.detailsCurrentRow, 6);
    run.viewer.setDetailsCurrentRow(4);
    run.viewer.search(DetailsColumn::Class, "nothing");
    // A search with no match and a search with empty text both send the current row back to row 1.
    EXPECT_EQ(s.detailsCurrentRow, 1);
    run.viewer.setDetailsCurrentRow(4);
    run.viewer.search(DetailsColumn::Unit, "");
    EXPECT_EQ(s.detailsCurrentRow, 1);
}

} // namespace
} // namespace tickmeter
