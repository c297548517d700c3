/*
 * Tests of the result viewer's loading of a single run. Each test writes a run header file
 * ("tx2"), a record file ("txt") and sometimes a "nev" or "hst" file through ResultSet, or it uses
 * the shared fixture. It then points a ResultViewer at them with setResultFile, calls ShowResults,
 * and reads the ViewerState the viewer exposes. That state is held by reference, so the same
 * object is checked again after DoNext, DoPrevious or a second ShowResults. The tests cover
 * stepping between runs, malformed or missing files, the per-call threshold, row counts, and
 * emulation, which rescales runtimes by two speed indexes and a target clock.
 */
#include "resultset.h"

#include "viewer/resultfiles.h"
#include "viewer/resultviewer.h"
#include "viewer/timeformat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tickmeter {
namespace {

using test::detailsMethods;
using test::detailsRowOf;
using test::record;
using test::ResultSet;

// Suffix appended to every time text in microseconds; expected cell texts are built with it.
const std::string us = kMicroUnit;
// The tests below rely on this fixture's contents: run 1 at 500 MHz, records of runs 2 and 3 after
// it, and two never-called methods.
const std::string runsFixture = std::string(TICKMETER_TEST_DATA) + "/viewer/runs/prog.txt";

// Records every status text the viewer reports, in order, so a test can check both the first and
// the last one.
class StatusLog : public ViewerObserver
{
public:
    void statusChanged(const std::string &text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(LoadRun, StepsThroughRunsWithButtons)
{
    StatusLog log;
    // The log is declared before the viewer, so it is destroyed after it and outlives every
    // callback.
    ResultViewer viewer(&log);
    viewer.setResultFile(runsFixture);
    // Arguments: time mode (not cycles), no per-call threshold, and zero speed indexes and clock,
    // so there is no emulation.
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.loadStatus, 0);
    // The run-0 record belongs to every run; slots end in name order.
    EXPECT_EQ(detailsMethods(s), (std::vector<std::string>{"Always", "Tally", "Button1Click"}));
    // Reading run 1 stopped at a record of run 2, so run 2 is the highest seen and Next is
    // enabled.
    EXPECT_EQ(s.highestRunSeen, 2);
    EXPECT_FALSE(s.prevEnabled);
    EXPECT_TRUE(s.nextEnabled);
    // The total is kept in cycles; 26100 / 500 MHz = 52.2 µs, which is the text in the status
    // panel.
    EXPECT_EQ(s.totalRT, 26100);
    EXPECT_EQ(s.statusPanel, "  CPU: 500 MHz / Total RT: 52.200" + us + " ");
    EXPECT_EQ(s.commentPanel, "  Comment: first run");
    EXPECT_EQ(log.texts.front(), "  Loading");
    EXPECT_EQ(log.texts.back(), s.statusText);

    const ResultGrid &d = s.grid(ViewTable::Details);
    const int click = detailsRowOf(s, "Button1Click");
    // Column 0 holds the run number of each row.
    EXPECT_EQ(d.cell(0, click), "1");
    EXPECT_EQ(d.cell(0, detailsRowOf(s, "Always")), "1");
    // Shown as written, counted by its leading integer.
    EXPECT_EQ(d.cell(4, click), "12.5");
    EXPECT_EQ(d.mark(3, click), MarkPercent);
    // Counts are shown with thousands separators.
    EXPECT_EQ(d.cell(5, detailsRowOf(s, "Tally")), "1,000");
    // Time mode: one call is RT-Sum / calls (6000 / 3 cycles at 500 MHz).
    EXPECT_EQ(d.cell(6, click), "4.000" + us);
    // RT-Sum column: 6000 cycles / 500 MHz = 12 µs.
    EXPECT_EQ(d.cell(7, click), "12.000" + us);
    // Column 10 holds the rest of the line after the tenth separator, further ";" included.
    EXPECT_EQ(d.cell(10, detailsRowOf(s, "Tally")), "45;extra");

    // Never-called records follow the measured ones in name order.
    EXPECT_EQ(s.neverCount, 2);
    // Slots are 1-based: the measured records fill 1..measuredCount and the never-called ones
    // follow. "Lonely" has an empty unit name, so it sorts before "FormCreate".
    EXPECT_TRUE(s.notCalledEnabled);
    EXPECT_EQ(s.slot(s.measuredCount + 1).MethodName, "Lonely");
    EXPECT_EQ(s.slot(s.measuredCount + 1).UnitName, "");
    EXPECT_EQ(s.slot(s.measuredCount + 2).MethodName, "FormCreate");

    // Loading run 2 meets a record of run 3, which raises highestRunSeen to 3 and keeps Next
    // enabled.
    viewer.DoNext();
    ASSERT_EQ(s.loadStatus, 0);
    EXPECT_EQ(s.currentRun, 2);
    EXPECT_EQ(detailsMethods(s), (std::vector<std::string>{"Run", "Always", "Button1Click"}));
    EXPECT_EQ(s.commentPanel, "  Comment: after; cache change");
    EXPECT_TRUE(s.prevEnabled);
    EXPECT_TRUE(s.nextEnabled);
    EXPECT_EQ(s.highestRunSeen, 3);
    // A record with 0 calls has 0 per call.
    EXPECT_EQ(d.cell(6, detailsRowOf(s, "Run")), "0.000" + us);
    EXPECT_EQ(s.slot(detailsRowOf(s, "Run")).RT, 0.0);

    viewer.DoNext();
    ASSERT_EQ(s.loadStatus, 0);
    EXPECT_FALSE(s.nextEnabled);
    // Run 3's header gives 1000 MHz; only the prefix is compared, because the total differs.
    EXPECT_EQ(s.statusPanel.substr(0, 17), "  CPU: 1000 MHz /");

    // Stepping back reloads the earlier runs; Previous is disabled again only at run 1.
    viewer.DoPrevious();
    EXPECT_EQ(s.currentRun, 2);
    EXPECT_TRUE(s.prevEnabled);
    EXPECT_TRUE(s.nextEnabled);
    viewer.DoPrevious();
    EXPECT_EQ(s.currentRun, 1);
    EXPECT_FALSE(s.prevEnabled);
    EXPECT_TRUE(s.nextEnabled);
}

// In cycles mode the per-call cells show cycles: 6000 / 3 calls = 2,000. The status panel gives
// the total as 26,100 CPU-cycles instead of a time.
TEST(LoadRun, CyclesModeShowsTheRuntimesOwnPerCallValues)
{
    ResultViewer viewer;
    viewer.setResultFile(runsFixture);
    viewer.ShowResults(true, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    const int click = detailsRowOf(s, "Button1Click");
    EXPECT_EQ(s.grid(ViewTable::Details).cell(6, click), "2,000");
    EXPECT_EQ(s.grid(ViewTable::Details).cell(8, click), "9,000");
    EXPECT_EQ(s.statusText, "  CPU: 500 MHz / Total RT: 26,100 CPU-cycles ");
}

// The first record belongs to run 2, so nothing is measured for run 1, yet Next still leads to run
// 2.
TEST(LoadRun, FirstRecordOfALaterRunOffersTheNextRun)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;one", "2;500;two"});
    files.writeLines("txt", {record(2, "Unit1", "TA", "Go", 1, 10, 10, 10, 10)});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    EXPECT_EQ(s.loadStatus, 0);
    EXPECT_EQ(s.measuredCount, 0);
    EXPECT_EQ(s.highestRunSeen, 2);
    EXPECT_TRUE(s.nextEnabled);
    // No never-called file was written, so that button stays disabled.
    EXPECT_FALSE(s.notCalledEnabled);
}

// Reading stops at the empty line, and "Second" is never loaded.
TEST(LoadRun, EmptyLineHidesTheRecordsAfterIt)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;one"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "First", 1, 10, 10, 10, 10), "",
                             record(1, "Unit1", "TA", "Second", 1, 10, 10, 10, 10)});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    EXPECT_EQ(detailsMethods(viewer.state()), std::vector<std::string>{"First"});
}

// Table of broken inputs. Every case must end with nothing measured, Next disabled, only run 1
// known, and a load error that names the offending file.
TEST(LoadRun, BadFilesEndTheLoadWithTheirStatus)
{
    const std::string good = record(1, "Unit1", "TA", "Go", 1, 10, 10, 10, 10);
    struct Case
    {
        const char *what;
        std::vector<std::string> header; // empty: no run header file
        std::vector<std::string> records;
        // False leaves the record file unwritten.
        bool writeRecords;
        int status;
        // Selects which display a failure shows: the access error text in the Details grid, or
        // "File empty" with a blank row.
        bool accessDisplay;
        const char *errorFile = "txt"; // the file that the load error names
        // Default message for a malformed record, used by the cases that name no other text.
        const char *error = "a line before the end of run 1 is no record (a run number, ten "
                            "\";\", 25 characters)";
        bool resultIsFolder = false; // a folder stands where the result file should
    };
    const Case cases[] = {
        {"no run header file",
         {},
         {good},
         true,
         LoadAccessError,
         true,
         "tx2",
         "No such file or directory"},
        {"run header under 10 bytes",
         {"1;500;x"},
         {good},
         true,
         LoadFileEmpty,
         false,
         "tx2",
         "no run header line of run 1"},
        {"wanted run missing in the header",
         {"2;500;other run"},
         {good},
         true,
         LoadFileEmpty,
         false,
         "tx2",
         "no run header line of run 1"},
        {"short header line before the run",
         {"3;500", "1;500;first run"},
         {good},
         true,
         LoadFileEmpty,
         false,
         "tx2",
         "no run header line of run 1"},
        {"no result file",
         {"1;500;first run"},
         {},
         false,
         LoadAccessError,
         true,
         "txt",
         "No such file or directory"},
        {"a folder given as the result file, no header beside it",
         {},
         {},
         false,
         LoadAccessError,
         true,
         "txt",
         "Is a directory",
         true},
        {"nine separators",
         {"1;500;first run"},
         {"1;Unit1;TA;Go;0;1;10;10;10;10"},
         true,
         LoadAccessError,
         true},
        {"under 25 characters",
         {"1;500;first run"},
         {"1;U;C;M;0;1;1;1;1;1;1"},
         true,
         LoadAccessError,
         true},
        // A record of another run is checked as well, though not read.
        {"nine separators in a record of run 2 before run 1",
         {"1;500;first run"},
         {"2;Unit1;TA;Go;0;1;10;10;10;10", "1;Unit1;TA;Go;0;1;10;10;10;10;0"},
         true,
         LoadAccessError,
         true},
        {"under 25 characters in a record of run 2 before run 1",
         {"1;500;first run"},
         {"2;U;C;M;0;1;1;1;1;1;1", "1;Unit1;TA;Go;0;1;10;10;10;10;0"},
         true,
         LoadAccessError,
         true},
        {"run not a number",
         {"1;500;first run"},
         {"1x;Unit1;TA;Go;0;1;10;10;10;10;0"},
         true,
         LoadAccessError,
         true},
    };
    for (const Case &c : cases) {
        // Labels each failure with its case name.
        SCOPED_TRACE(c.what);
        ResultSet files;
        if (!c.header.empty())
            files.writeLines("tx2", c.header);
        if (c.writeRecords)
            files.writeLines("txt", c.records);
        if (c.resultIsFolder)
            std::filesystem::create_directory(files.resultFile());
        StatusLog log;
        ResultViewer viewer(&log);
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(false, 0, 0, 0, 0);
        const ViewerState &s = viewer.state();
        EXPECT_EQ(s.loadStatus, c.status);
        EXPECT_EQ(s.measuredCount, 0);
        EXPECT_FALSE(s.nextEnabled);
        EXPECT_EQ(s.earlierRunsExist, 1);
        EXPECT_EQ(s.highestRunSeen, 1);
        // The error text is the file path, ": ", then the system message or the reader's own
        // message.
        EXPECT_EQ(s.loadError, files.path(c.errorFile) + ": " + c.error);
        const ResultGrid &d = s.grid(ViewTable::Details);
        if (c.accessDisplay) {
            EXPECT_EQ(s.statusPanel, "  Error at file access");
            // An access error spreads "Error", "at file" and "access" over columns 1–3 of row 1.
            EXPECT_EQ(std::string(d.cell(1, 1)) + "|" + std::string(d.cell(2, 1)) + "|" +
                          std::string(d.cell(3, 1)),
                      "Error|at file|access");
        } else {
            EXPECT_EQ(s.statusPanel, "  File empty");
            EXPECT_EQ(d.cell(1, 1), "");
        }
    }
}

TEST(LoadRun, RecordsOfOtherRunsAreCheckedOneByOne)
{
    // Run 2 among records of run 1 and of run 11, which merely starts
    // alike: each record of another run is checked, also one that follows
    // well-formed ones of its run, and a later run ends the records read.
    const std::string one = record(1, "Unit1", "TA", "Go", 1, 10, 10, 10, 10);
    const std::string two = record(2, "Unit1", "TA", "Go", 1, 10, 10, 10, 10);
    const std::string eleven = record(11, "Unit1", "TA", "Go", 1, 10, 10, 10, 10);
    struct Case
    {
        const char *what;
        std::string between; // a record between two of run 2
        int status;
        // Expected measuredCount after moving to run 2.
        std::int32_t measured;
        std::int32_t highestRunSeen;
    };
    const Case cases[] = {
        {"well-formed record of run 1", one, LoadOk, 2, 2},
        // The record of run 2 before it stays; the error display sets the
        // highest run seen to 1.
        {"short record of run 1", "1;U;C;M;0;1;1;1;1;1;1", LoadAccessError, 1, 1},
        {"nine separators in run 1", "1;Unit1;TA;Go;0;1;10;10;10;10", LoadAccessError, 1, 1},
        {"record of run 11", eleven, LoadOk, 1, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResultSet files;
        files.writeLines("tx2", {"1;500;one", "2;500;two", "11;500;eleven"});
        // Layout: two run-1 records, a run-2 record, the varied line, then a second run-2 record.
        files.writeLines("txt", {one, one, two, c.between, two});
        ResultViewer viewer;
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(false, 0, 0, 0, 0);
        // Run 1 always loads cleanly, because reading stops at the first run-2 record, before the
        // varied line.
        ASSERT_EQ(viewer.state().loadStatus, LoadOk);
        viewer.DoNext();
        const ViewerState &s = viewer.state();
        // A bad run-1 line inside run 2 is an access error; a run-11 record ends run 2 after one
        // record and raises the highest run to 11.
        EXPECT_EQ(s.loadStatus, c.status);
        EXPECT_EQ(s.measuredCount, c.measured);
        EXPECT_EQ(s.highestRunSeen, c.highestRunSeen);
    }
}

// A failed load of run 2 must clear the 50 rows, the never-called list and its button that run 1
// left behind.
TEST(LoadRun, FailedLoadLeavesNothingOfTheRunBefore)
{
    ResultSet files;
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i)
        lines.push_back(record(1, "Unit1", "TA", "M" + std::to_string(100 + i), 1, 10, 10, 10, 10));
    // The embedded line feed makes "2;broken" a line of its own, with too few separators, right
    // after a valid run-2 record.
    lines.push_back(record(2, "Unit1", "TA", "Bad", 1, 10, 10, 10, 10) + "\n2;broken");
    files.writeLines("tx2", {"1;500;one", "2;500;two"});
    files.writeLines("txt", lines);
    files.writeLines("nev", {"Unit1;TA;Never"});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.measuredCount, 50);
    ASSERT_TRUE(s.notCalledEnabled);
    viewer.DoNext();
    EXPECT_EQ(s.loadStatus, LoadAccessError);
    EXPECT_EQ(s.neverCount, 0);
    EXPECT_FALSE(s.notCalledEnabled);
    const ResultGrid &d = s.grid(ViewTable::Details);
    // Starts at row 2 because row 1 holds the error text.
    for (int row = 2; row < d.rowCount(); ++row)
        ASSERT_EQ(d.cell(3, row), "") << "row " << row;
}

// A threshold drops records from Details whose per-call time is below it, but the rankings and the
// total still count them.
TEST(LoadRun, ThresholdExcludesFromDetailsButNotFromRankings)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;one"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Slow", 2, 500, 1000, 500, 1000),
                             record(1, "Unit1", "TA", "Quick", 2, 499, 998, 499, 998)});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    // 1 µs at 500 MHz is 500 cycles per call.
    viewer.ShowResults(false, 1, 0, 0, 0);
    const ViewerState &s = viewer.state();
    EXPECT_EQ(detailsMethods(s), std::vector<std::string>{"Slow"});
    EXPECT_EQ(s.filledRows[static_cast<std::size_t>(ViewTable::MaxRT)], 2);
    EXPECT_EQ(s.totalRT, 1998);

    // At 10 µs both records are dropped from Details, while the group rankings keep them. The
    // status shows 1998 / 500 MHz = 3.996 µs.
    viewer.ShowResults(false, 10, 0, 0, 0);
    EXPECT_EQ(s.measuredCount, 0);
    EXPECT_EQ(s.grid(ViewTable::Details).cell(3, 1), "");
    EXPECT_EQ(s.filledRows[static_cast<std::size_t>(ViewTable::MaxRTG)], 2);
    EXPECT_EQ(s.statusText, "  CPU: 500 MHz / Total RT: 3.996" + us + " ");
}

// Details has a header row plus 34 rows at least, or one row per record when there are more.
TEST(LoadRun, DetailsRowCount)
{
    for (const int count : {10, 34, 35, 40}) {
        ResultSet files;
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(record(1, "Unit1", "TA", "M" + std::to_string(100 + i), 1, 1, 1, 1, 1));
        files.writeLines("tx2", {"1;500;one"});
        files.writeLines("txt", lines);
        ResultViewer viewer;
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(false, 0, 0, 0, 0);
        EXPECT_EQ(viewer.state().grid(ViewTable::Details).rowCount(), count > 34 ? count + 1 : 35)
            << count;
    }
}

// The grid grows to one row per record plus the header, however many records there are.
TEST(LoadRun, MoreRecordsThanTheOldTableHeld)
{
    ResultSet files;
    std::string content;
    const int count = 32005;
    for (int i = 0; i < count; ++i)
        content += record(1, "Unit" + std::to_string(i % 7), "TA", "M" + std::to_string(i), 1, 1, 1,
                          1, 1) +
                   "\n";
    files.writeLines("tx2", {"1;500;one"});
    files.write("txt", content);
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    EXPECT_EQ(viewer.state().loadStatus, 0);
    EXPECT_EQ(viewer.state().measuredCount, count);
    EXPECT_EQ(viewer.state().grid(ViewTable::Details).rowCount(), count + 1);
}

// Emulation multiplies each runtime by 200 / 100 = 2 and converts at 1000 MHz. History is neither
// loaded nor enabled, even from a broken file.
TEST(Emulation, ScalesRuntimesAndIgnoresTheHistory)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;one"});
    files.writeLines("txt",
                     {record(1, "Unit1", "TA", "Go", 3, 1000, 3000, 2000, 6000, "30", "60")});
    files.writeLines("hst", {"broken"});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    // The Go record has 3 calls and sums of 3000 and 6000 cycles. These become 6000 and 12000,
    // with per-call values of 2000 and 4000; 6000 cycles at 1000 MHz is 6 µs.
    viewer.ShowResults(false, 0, 200, 100, 1000);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.loadStatus, 0);
    EXPECT_FALSE(s.histEnabled);
    EXPECT_FALSE(s.historyLoaded);
    EXPECT_EQ(s.conversionMHz, 1000);
    const TMessDaten &r = s.slot(1);
    EXPECT_EQ(r.RTSum, 6000);
    EXPECT_EQ(r.RT, 2000);
    EXPECT_EQ(r.RTSumChild, 12000);
    EXPECT_EQ(r.RTChild, 4000);
    EXPECT_EQ(r.Calls, 3);
    EXPECT_EQ(r.Percent, 30);
    // The raw cycle sum stays unscaled.
    EXPECT_EQ(r.RTSumCycles, 3000);
    EXPECT_EQ(s.totalRT, 6000);
    EXPECT_EQ(s.grid(ViewTable::Details).cell(7, 1), "6.000" + us);
    EXPECT_EQ(s.statusText, "  CPU: 500 MHz (emulating 1000 MHz) / Total RT: 6.000" + us + " ");
    // With emulation active, saving history returns -2.
    EXPECT_EQ(viewer.SaveHistory(), -2);

    // Equal speed indexes change only the clock.
    viewer.ShowResults(false, 0, 100, 100, 1000);
    EXPECT_EQ(s.emulationFactor, 0);
    EXPECT_EQ(s.slot(1).RTSum, 3000);
    EXPECT_EQ(s.grid(ViewTable::Details).cell(7, 1), "3.000" + us);
}

// 9e18 doubled exceeds the largest int64 (about 9.22e18), so the total stops at that maximum
// instead of wrapping.
TEST(Emulation, RuntimesBeyondTheIntegerRangeSaturateTheTotal)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;one"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Go", 3, 1000, 9000000000000000000LL, 2000,
                                    9000000000000000000LL, "30", "60")});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(true, 0, 200, 100, 1000);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.loadStatus, 0);
    EXPECT_EQ(s.totalRT, std::numeric_limits<std::int64_t>::max());
}

// A record with 0 calls gets per-call values of 0, not the result of a division by zero, and its
// cycles text is "0".
TEST(Emulation, ZeroCallsStayFinite)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;one"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Never", 0, 0, 0, 0, 0),
                             record(1, "Unit1", "TA", "Go", 1, 10, 10, 10, 10)});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(true, 0, 300, 100, 500);
    const TMessDaten &r = viewer.state().slot(detailsRowOf(viewer.state(), "Never"));
    EXPECT_EQ(r.RT, 0);
    EXPECT_EQ(r.RTChild, 0);
    EXPECT_EQ(viewer.state().columnText(r, DetailsColumn::RT), "0");
}

} // namespace
} // namespace tickmeter
