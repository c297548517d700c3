#pragma once

#include "viewer/messdaten.h"
#include "viewer/resultgrid.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tickmeter {

// The viewer's nine tables, in the order of its pages.
enum class ViewTable {
    Details,   // "Details", 11 columns
    MaxRT,     // "Max RT-T", 11 columns
    MaxRTG,    // "Max RT-G", 6 columns
    MaxCalls,  // "Max Calls-T"
    MaxCallsG, // "Max Calls-G"
    MaxChild,  // "Max RT incl child-T"
    MaxChildG, // "Max RT incl child-G"
    Classes,   // "RT-Classes"
    Units      // "RT-Units"
};
inline constexpr int kTableCount = 9;
inline constexpr int kRankRows = 12; // places below the title row of a ranking table

// The columns of the Details table and of the three eleven-column ranking
// tables; column 0 holds the run on Details and the place on a ranking.
// Columns 4 to 7 hold values without called methods, 8 to 10 with them.
enum class DetailsColumn {
    RunOrPlace,
    Unit,
    Class,
    Method,
    Percent,
    Calls,
    RT,
    RTSum,
    RTChild,
    RTSumChild,
    PercentChild
};
// The columns of the six-column ranking tables: the place, the names, the
// ranked value (RT-Sum, calls, or a class's or unit's total) and its share.
enum class RankColumn { Place, Unit, Class, Method, Value, Percent };

// A column's index in its table.
constexpr int columnIndex(DetailsColumn column)
{
    return static_cast<int>(column);
}
constexpr int columnIndex(RankColumn column)
{
    return static_cast<int>(column);
}

// The five bar charts beside the six-column ranking tables.
enum class Gauge { RT, Calls, Child, Classes, Units };
inline constexpr int kGaugeCount = 5;

// Twelve bar lengths in percent; `valid` once they are to be drawn.
struct GaugeValues
{
    bool valid = false;
    std::array<std::int32_t, 12> values{}; // bar 1 at index 0
};

// The mark of a record's Method cell: the purple frame from 1 % of the
// runtime on.
inline std::uint8_t percentMark(const TMessDaten &record)
{
    return record.Percent >= 1 ? MarkPercent : MarkNone;
}

// What the viewer asks of its window. Every call has a default, so a caller
// implements only what it shows.
class ViewerObserver
{
public:
    virtual ~ViewerObserver() = default;
    // A progress or status text for the status panel, to be shown at once.
    virtual void statusChanged(const std::string &text) { (void)text; }
    // A yes/no question with No as the default; true means Yes.
    virtual bool askYesNo(const std::string &question)
    {
        (void)question;
        return false;
    }
    // Called during a load once the measured records stand in alphabetical
    // slot order, before small methods are excluded; a shown browser tree
    // rebuilds itself here.
    virtual void recordsInKeyOrder() {}
};

// Everything a loaded viewer holds: the record table, its order, the
// tables' contents and the state of buttons, menu items and panels.
struct ViewerState
{
    ViewerState();

    std::string resultFile;

    // ResultTable: slot 0 is unused so that slots count from 1 as in the
    // tables; measured records in slots 1..measuredCount, never-called
    // records after them. There is no fixed limit on the number of slots.
    std::vector<TMessDaten> records;
    // ResultOrder: a permutation of slots, index 1..measuredCount.
    std::vector<std::int32_t> order;
    std::int32_t measuredCount = 0;
    std::int32_t neverCount = 0;

    bool cyclesMode = false;
    double conversionMHz = 0;
    double emulationFactor = 0;
    double otherMHz = 0;
    double otherIndex = 0;
    double threshold = 0; // microseconds; 0 = no exclusion
    std::int32_t currentRun = 1;
    std::int32_t highestRunSeen = 0;
    std::int32_t earlierRunsExist = 0;
    std::int64_t totalRT = 0;
    std::string runText;
    std::string cpuText;
    std::string unitSuffix;
    std::string statusText;  // the final status text of a load
    std::string statusPanel; // what the status panel shows now
    std::string commentPanel = "  Comment:";
    std::int32_t loadStatus = 0;
    // What a failed load met, naming the file: "x.tx2: No such file or
    // directory"; empty after a load that succeeded.
    std::string loadError;
    bool historyLoaded = false;
    // The records' texts were given up (the window was hidden); the next
    // load brings them back.
    bool textsReleased = false;

    std::array<ResultGrid, kTableCount> grids;
    std::array<GaugeValues, kGaugeCount> gauges;
    // Rows 1..n of a ranking table that the last load filled.
    std::array<std::int32_t, kTableCount> filledRows{};
    std::int32_t detailsCurrentRow = 1;

    bool prevEnabled = false;        // "<<"
    bool nextEnabled = false;        // ">>"
    bool histEnabled = true;         // "Save as History"
    bool notCalledEnabled = false;   // "Not called Methods"
    bool changeSortsEnabled = false; // the two sort menu items by change
    // The history lines of the Details legend, the three history legends
    // and their "Colors:" labels are shown.
    bool historyLegendsVisible = false;

    ViewerObserver *observer = nullptr;

    ResultGrid &grid(ViewTable table) { return grids[static_cast<std::size_t>(table)]; }
    const ResultGrid &grid(ViewTable table) const { return grids[static_cast<std::size_t>(table)]; }
    GaugeValues &gauge(Gauge g) { return gauges[static_cast<std::size_t>(g)]; }
    const GaugeValues &gauge(Gauge g) const { return gauges[static_cast<std::size_t>(g)]; }
    TMessDaten &slot(std::int32_t s) { return records[static_cast<std::size_t>(s)]; }
    const TMessDaten &slot(std::int32_t s) const { return records[static_cast<std::size_t>(s)]; }
    // The record at position p of ResultOrder.
    TMessDaten &ordered(std::int32_t p) { return slot(order[static_cast<std::size_t>(p)]); }

    // FormatTime with this viewer's mode and clock.
    std::string formatTime(double x) const;
    // The text of a Details column from Unit to PercentChild for a record:
    // names and percentages as read, calls and runtimes formatted with this
    // viewer's mode and clock.
    std::string columnText(const TMessDaten &record, DetailsColumn column) const;
    // Writes those ten texts into columns 1 to 10 of `row` of `grid`.
    void writeColumns(const TMessDaten &record, ResultGrid &grid, int row) const;
    // A whole row of the Details table: the run in column 0, the record's
    // ten columns, its percentage mark and its history marks.
    void writeDetailsRow(const TMessDaten &record, ResultGrid &grid, int row) const;

    // Shows a text in the status panel at once.
    void setStatus(const std::string &text);
    // ResultOrder := identity over slots 1..count.
    void identityOrder(std::int32_t count);
    // The records vector holds at least slots 0..count.
    void ensureSlots(std::int32_t count);
    // Sorts slots first..last by SortKey, byte-wise, moving the records.
    void sortSlotsByKey(std::int32_t first, std::int32_t last);

    // The access error display: "Error", "at file", "access" in row 1 of the
    // Details table and "  Error at file access" in the status panel.
    void accessErrorDisplay();
    // The empty display: "  File empty" in the status panel.
    void emptyDisplay();
};

// The column titles of a table, column 0 first.
const std::vector<std::string> &columnTitles(ViewTable table);

} // namespace tickmeter
