/*
 * Runs the result viewer end to end on files written by ResultSet: a run header, the records and a
 * history file, all under one base name. ShowResults loads run 1 and compares each method with its
 * history line. HistoryRun bundles these files, the viewer and an observer that answers yes/no
 * questions, and it looks up records and grid marks by method name. The tests cover the trend
 * limit of one percent of the run's total, byte-exact name matching, repeated names, history files
 * that are bad or missing, saving a new reference, and the popup texts.
 */
#include "resultset.h"

#include "viewer/history.h"
#include "viewer/resultfiles.h"
#include "viewer/resultviewer.h"
#include "viewer/timeformat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tickmeter {
namespace {

using test::detailsRowOf;
using test::record;
using test::ResultSet;

const std::string us = kMicroUnit;

// Loads run 1 of a result set whose history file holds `history`.
struct HistoryRun
{
    // answers is declared before viewer, so it has been constructed by the time the viewer
    // receives its address.
    HistoryRun(const std::vector<std::string> &records, const std::vector<std::string> &history)
        : viewer(&answers)
    {
        // The second field is the clock in MHz. At 1 MHz, one cycle is one microsecond.
        files.writeLines("tx2", {"1;1;reference check"});
        files.writeLines("txt", records);
        files.writeLines("hst", history);
        viewer.setResultFile(files.resultFile());
        // The viewer loads in cycles mode, so the runtimes are the whole figures from the file.
        viewer.ShowResults(true, 0, 0, 0, 0);
    }
    const ViewerState &state() const { return viewer.state(); }
    // Returns the record in the slot of the Details row that detailsRowOf finds for the name.
    const TMessDaten &method(const std::string &name) const
    {
        return state().slot(detailsRowOf(state(), name));
    }
    // Column 6 of the method's Details row is where these tests expect the runtime trend mark.
    std::uint8_t rtMark(const std::string &name) const
    {
        return state().grid(ViewTable::Details).mark(6, detailsRowOf(state(), name));
    }

    // Stores the question and returns the preset answer, so a test can steer SaveHistory and also
    // check its wording.
    struct Answers : ViewerObserver
    {
        bool askYesNo(const std::string &question) override
        {
            asked = question;
            return yes;
        }
        bool yes = true;
        std::string asked;
    } answers;
    ResultSet files;
    ResultViewer viewer;
};

TEST(History, TrendsAgainstOnePercentOfTheRun)
{
    struct Case
    {
        const char *what;
        // filler is the RT-Sum of a second method; together with Go's RT-Sum it makes up the run
        // total that sets the one-percent limit.
        long long calls, rtSum, histCalls, histRTSum, filler;
        std::uint8_t mark;
        double change;
    };
    const Case cases[] = {
        // Reference 1000 per call, now 2000: 3000 cycles more than the
        // limit of 1000 (1 % of 100,000).
        {"slower", 3, 6000, 3, 3000, 94000, MarkSlower, 1000},
        {"below one percent", 3, 6000, 3, 3000, 994000, MarkNone, 1000},
        {"faster", 3, 3000, 3, 6000, 97000, MarkFaster, 1000},
        // RT-Sum fell, but per call it rose: 6000/6 * 3 = 3000 expected.
        {"slower with fewer calls", 3, 4000, 6, 6000, 46000, MarkSlower, 333},
        {"equal sums with other calls", 3, 6000, 5, 6000, 94000, MarkNone, 0},
        // A total of 50 cycles gives the limit 1, not 0.5.
        {"limit at least one", 1, 26, 1, 25, 24, MarkNone, 1},
        {"just over the limit", 1, 27, 1, 25, 23, MarkSlower, 2},
        // A hand-made line with 0 calls: 0 per call, not a division by zero.
        {"reference with no calls", 3, 6000, 0, 3000, 94000, MarkSlower, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cycles mode: one call's runtime is the file's own whole figure.
        const long long perCall = c.rtSum / c.calls;
        // In the "below one percent" case, 6000 + 994000 gives a total of 1,000,000 and a limit of
        // 10,000, so the rise of 3000 cycles stays unmarked. In "slower with fewer calls", the
        // limit is 500 and the rise is 1000.
        const HistoryRun run(
            {record(1, "Unit1", "TA", "Go", c.calls, perCall, c.rtSum, perCall, c.rtSum),
             record(1, "Unit1", "TA", "Filler", 1, c.filler, c.filler, c.filler, c.filler)},
            {"Unit1,TA,Go," + std::to_string(c.histCalls) + "," + std::to_string(c.histRTSum) +
             "," + std::to_string(c.histRTSum)});
        ASSERT_EQ(run.state().loadStatus, 0);
        EXPECT_TRUE(run.state().historyLoaded);
        const TMessDaten &go = run.method("Go");
        EXPECT_EQ(run.rtMark("Go"), c.mark);
        // The column 8 mark must agree with the mark in column 6.
        EXPECT_EQ(run.state().grid(ViewTable::Details).mark(8, detailsRowOf(run.state(), "Go")),
                  c.mark);
        EXPECT_DOUBLE_EQ(go.ChangeRT, c.change);
        EXPECT_DOUBLE_EQ(go.ChangeRTChild, c.change);
        // Filler has no history line, so it gets no mark.
        EXPECT_EQ(run.rtMark("Filler"), MarkNone);
    }
}

// The child figure is 9000 / 3 = 3000 per call now against 3000 / 3 = 1000 in the reference, which
// is why ChangeRTChild is 2000.
TEST(History, ChangeUsesThePerCallRuntimeShown)
{
    // Time mode: RT is RT-Sum / calls = 2000, the reference 1000 per call.
    ResultSet files;
    files.writeLines("tx2", {"1;1;x-check"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Go", 3, 0, 6000, 0, 9000),
                             record(1, "Unit1", "TA", "Filler", 1, 0, 94000, 0, 94000)});
    files.writeLines("hst", {"Unit1,TA,Go,3,3000,3000"});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const TMessDaten &go = viewer.state().slot(detailsRowOf(viewer.state(), "Go"));
    EXPECT_EQ(go.TrendRT, Trend::Slower);
    EXPECT_DOUBLE_EQ(go.ChangeRT, 1000);
    EXPECT_DOUBLE_EQ(go.ChangeRTChild, 2000);
    EXPECT_EQ(go.HistCalls, 3);
    EXPECT_TRUE(go.InHistory);
    // Only a loaded history enables the change sort and shows the legends.
    EXPECT_TRUE(viewer.state().changeSortsEnabled);
    EXPECT_TRUE(viewer.state().historyLegendsVisible);
    // The eleven-column rankings carry the same marks.
    const ResultGrid &maxRT = viewer.state().grid(ViewTable::MaxRT);
    // Go's per-call runtime of 2000 ranks below Filler's 94000, so Go is in row 2.
    ASSERT_EQ(maxRT.cell(3, 2), "Go");
    EXPECT_EQ(maxRT.mark(6, 2), MarkSlower);
    EXPECT_EQ(maxRT.mark(6, 1), MarkNone);
    EXPECT_EQ(viewer.state().grid(ViewTable::MaxRTG).mark(6, 2), MarkNone);
}

// "unit1" differs from "Unit1" by case and "Other" names no record, so Go keeps no mark and a
// change of 0.
TEST(History, NamesMatchByteForByte)
{
    const HistoryRun run({record(1, "Unit1", "TA", "Go", 1, 100, 100, 100, 100)},
                         {"unit1,TA,Go,1,5,5", "Unit1,TA,Other,1,5,5"});
    EXPECT_FALSE(run.method("Go").InHistory);
    EXPECT_EQ(run.rtMark("Go"), MarkNone);
    EXPECT_EQ(run.method("Go").ChangeRT, 0);
}

TEST(History, LinesInTheOrderOfTheRecordsMatchAsAnyOther)
{
    // Records whose names repeat, exactly or but for case (equal keys), in
    // an order of the file that is not the key order. A history line gives
    // its values to the first record of its names, whether the lines
    // follow the file's order, the key order, or neither; a line for a
    // method that is gone changes nothing.
    struct Method
    {
        const char *unit, *cls, *name;
    };
    const Method inFile[] = {{"Unit2", "TB", "Zeta"},  {"Unit1", "TA", "Go"},
                             {"Unit1", "TA", "go"},    {"Unit1", "TA", "Go"},
                             {"Unit1", "TA", "Alpha"}, {"Unit2", "TB", "Beta"},
                             {"Unit1", "TA", "Dup"},   {"Unit1", "TA", "Dup"}};
    std::vector<std::string> records;
    // Record i gets i + 1 calls, so a record without a history line can be told apart by its own
    // count.
    for (std::size_t i = 0; i < std::size(inFile); ++i) {
        const Method &m = inFile[i];
        records.push_back(
            record(1, m.unit, m.cls, m.name, static_cast<long long>(i + 1), 100, 100, 100, 100));
    }
    // The calls field of each line carries a tag from 50 to 57, which shows which line reached
    // which record.
    const auto line = [](const Method &m, int calls) {
        return std::string(m.unit) + "," + m.cls + "," + m.name + "," + std::to_string(calls) +
               ",500,500";
    };
    const Method gone{"Unit1", "TA", "Gone"};
    // Details rows follow the sort key, with Unit1 before Unit2. Records with equal keys (Go, go,
    // Go and Dup, Dup) keep their file order. A record without a line shows InHistory 0 and its
    // own call count, such as the second Dup's 8.
    const std::vector<std::string> each = {"Alpha 1 54", "Dup 1 56", "Dup 0 8",   "Go 1 51",
                                           "go 1 52",    "Go 0 4",   "Beta 1 55", "Zeta 1 50"};
    struct Case
    {
        const char *order;
        std::vector<std::string> history;
        std::vector<std::string> rows; // per Details row: method, InHistory, HistCalls
    };
    const Case cases[] = {
        {"the file's",
         {line(inFile[0], 50), line(inFile[1], 51), line(inFile[2], 52), line(gone, 53),
          line(inFile[4], 54), line(inFile[5], 55), line(inFile[6], 56)},
         each},
        {"the keys'",
         {line(inFile[4], 54), line(inFile[6], 56), line(gone, 53), line(inFile[1], 51),
          line(inFile[2], 52), line(inFile[5], 55), line(inFile[0], 50)},
         each},
        {"neither",
         {line(inFile[5], 55), line(inFile[1], 51), line(inFile[6], 56), line(inFile[0], 50),
          line(gone, 53), line(inFile[4], 54), line(inFile[2], 52)},
         each},
        // A line for every record: the second line of the same names
        // replaces the values of the first, on the same record.
        {"the file's, names repeated",
         {line(inFile[0], 50), line(inFile[1], 51), line(inFile[2], 52), line(inFile[3], 53),
          line(inFile[4], 54), line(inFile[5], 55), line(inFile[6], 56), line(inFile[7], 57)},
         {"Alpha 1 54", "Dup 1 57", "Dup 0 8", "Go 1 53", "go 1 52", "Go 0 4", "Beta 1 55",
          "Zeta 1 50"}},
        {"the keys', names repeated",
         {line(inFile[4], 54), line(inFile[6], 56), line(inFile[7], 57), line(inFile[1], 51),
          line(inFile[2], 52), line(inFile[3], 53), line(inFile[5], 55), line(inFile[0], 50)},
         {"Alpha 1 54", "Dup 1 57", "Dup 0 8", "Go 1 53", "go 1 52", "Go 0 4", "Beta 1 55",
          "Zeta 1 50"}},
    };
    for (const Case &c : cases) {
        const HistoryRun run(records, c.history);
        ASSERT_TRUE(run.state().historyLoaded) << c.order;
        std::vector<std::string> rows;
        const ViewerState &s = run.state();
        // Details rows run from 1 to measuredCount.
        for (int row = 1; row <= s.measuredCount; ++row) {
            const TMessDaten &r = s.slot(row);
            rows.push_back(r.MethodName + " " + std::to_string(r.InHistory) + " " +
                           std::to_string(r.HistCalls));
        }
        EXPECT_EQ(rows, c.rows) << "history in " << c.order << " order";
    }
}

TEST(History, BadHistoryFiles)
{
    const std::string go = record(1, "Unit1", "TA", "Go", 1, 100, 100, 100, 100);
    {
        // The second line has only four ',', so the whole load fails even though the first line is
        // valid.
        const HistoryRun run({go}, {"Unit1,TA,Go,1,5,5", "Unit1,TA,Go,1,5"});
        EXPECT_EQ(run.state().loadStatus, LoadHistoryError);
        EXPECT_EQ(run.state().statusPanel, "  Error at file access");
        EXPECT_TRUE(run.state().loadError.ends_with(".hst: a line with fewer than five \",\""))
            << run.state().loadError;
        EXPECT_FALSE(run.state().historyLoaded);
        EXPECT_EQ(run.state().grid(ViewTable::Details).cell(2, 1), "at file");
        // The records stay as read, with their name keys.
        EXPECT_EQ(run.state().slot(1).SortKey, makeSortKey("Unit1", "TA", "Go"));
    }
    {
        // An empty line in the middle is a line without its five ",".
        const HistoryRun run({go}, {"Unit1,TA,Go,1,5,5", "", "Unit1,TA,Go,1,5,5"});
        EXPECT_EQ(run.state().loadStatus, LoadHistoryError);
    }
    {
        // A folder in place of the history file cannot be read, so the result is an access error
        // rather than a history error.
        ResultSet files;
        files.writeLines("tx2", {"1;1;history is a folder"});
        files.writeLines("txt", {go});
        std::filesystem::create_directory(files.path("hst"));
        ResultViewer viewer;
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(false, 0, 0, 0, 0);
        EXPECT_EQ(viewer.state().loadStatus, LoadAccessError);
    }
}

TEST(History, NoHistoryFileMeansNoMarks)
{
    ResultSet files;
    files.writeLines("tx2", {"1;1;none"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Go", 1, 100, 100, 100, 100, "50")});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    EXPECT_FALSE(s.historyLoaded);
    EXPECT_FALSE(s.changeSortsEnabled);
    EXPECT_FALSE(s.historyLegendsVisible);
    // Without a history, the change sort is refused and a selected row leaves the popup as it was.
    EXPECT_FALSE(viewer.sort(SortOrder::ChangeSort));
    EXPECT_EQ(viewer.rowSelected(ViewTable::Details, 1).action, HistoryPopup::Unchanged);
}

TEST(History, SaveAndCompareAgain)
{
    HistoryRun run({record(1, "Unit1", "TA", "Go", 3, 0, 6000, 0, 9000),
                    record(1, "Unit1", "---", "Plain", 1, 0, 100, 0, 100)},
                   {"Unit1,TA,Go,3,3000,3000"});
    // When the question is refused, SaveHistory returns 0 and the reference file stays untouched.
    run.answers.yes = false;
    EXPECT_EQ(run.viewer.SaveHistory(), 0);
    EXPECT_EQ(run.answers.asked, "Do you really want to save results as history ?");
    EXPECT_EQ(run.files.read("hst"), "Unit1,TA,Go,3,3000,3000\n");

    run.answers.yes = true;
    // Once accepted, the file is rewritten from the loaded records as unit, class, method, calls
    // and the two cycle sums.
    EXPECT_EQ(run.viewer.SaveHistory(), 1);
    // Slot order is alphabetical; the numbers are the cycles as read.
    EXPECT_EQ(run.files.read("hst"), "Unit1,---,Plain,1,100,100\nUnit1,TA,Go,3,6000,9000\n");

    // The reload compares the run with the lines just saved, so Go comes out unchanged and Plain,
    // which the old file lacked, is now in history.
    run.viewer.ShowResults(true, 0, 0, 0, 0);
    EXPECT_TRUE(run.method("Go").InHistory);
    EXPECT_EQ(run.method("Go").TrendRT, Trend::Unchanged);
    EXPECT_TRUE(run.method("Plain").InHistory);
}

TEST(History, FailedLoadIsNeverSavedOverTheReference)
{
    HistoryRun run({record(1, "Unit1", "TA", "Go", 1, 100, 100, 100, 100)}, {"bad line"});
    ASSERT_EQ(run.state().loadStatus, LoadHistoryError);
    // After a failed history load, saving returns -2 and leaves the unreadable reference as it
    // was.
    EXPECT_EQ(run.viewer.SaveHistory(), -2);
    EXPECT_EQ(run.files.read("hst"), "bad line\n");
}

TEST(History, PopupTexts)
{
    ResultSet files;
    files.writeLines("tx2", {"1;1;popup"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Known", 2, 0, 4000, 0, 9000),
                             record(1, "Unit1", "TA", "New", 1, 0, 3000, 0, 3000),
                             record(1, "Unit1", "TA", "Tiny", 1, 0, 0, 0, 0)});
    files.writeLines("hst", {"Unit1,TA,Known,3,3000,6000"});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    // The threshold removes Tiny from the Details table but not from the rankings.
    viewer.ShowResults(false, 1, 0, 0, 0);
    const ViewerState &s = viewer.state();

    // At 1 MHz the left side is the reference per call, 3000 / 3 = 1000 µs, and the right side is
    // the current run, 4000 / 2 = 2000 µs.
    const HistoryPopup known = viewer.rowSelected(ViewTable::Details, detailsRowOf(s, "Known"));
    EXPECT_EQ(known.action, HistoryPopup::Show);
    EXPECT_EQ(known.left, "1.000 ms");
    EXPECT_EQ(known.right, "2.000 ms");
    const HistoryPopup fresh = viewer.rowSelected(ViewTable::Details, detailsRowOf(s, "New"));
    // A method without a history line shows dashes, checked across both halves together.
    EXPECT_EQ(fresh.left + fresh.right, "------");

    int tinyRank = 0;
    // The ranking rows are scanned for Tiny's name in column 3, because the threshold keeps it out
    // of Details.
    for (int row = 1; row <= kRankRows; ++row) {
        if (s.grid(ViewTable::MaxRT).cell(3, row) == "Tiny")
            tinyRank = row;
    }
    ASSERT_NE(tinyRank, 0);
    // A ranking row whose method is missing from the Details table shows question marks.
    const HistoryPopup unknown = viewer.rowSelected(ViewTable::MaxRT, tinyRank);
    EXPECT_EQ(unknown.left + unknown.right, "??????");
    // Row 30 lies beyond the three methods loaded, so the popup is hidden.
    EXPECT_EQ(viewer.rowSelected(ViewTable::Details, 30).action, HistoryPopup::Hide);
}

} // namespace
} // namespace tickmeter
