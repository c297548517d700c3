#include "viewer/viewerstate.h"

#include "viewer/shellsort.h"
#include "viewer/timeformat.h"

namespace tickmeter {

const std::vector<std::string> &columnTitles(ViewTable table)
{
    static const std::vector<std::string> details = {
        "Run", "Unit", "Class", "Method", "%", "Calls", "RT", "RT-Sum", "RT", "RT-Sum", "%"};
    static const std::vector<std::string> ranking = {
        "No", "Unit", "Class", "Method", "%", "Calls", "RT", "RT-Sum", "RT", "RT-Sum", "%"};
    static const std::vector<std::string> rtSum = {"No", "Unit", "Class", "Method", "RT-Sum", "%"};
    static const std::vector<std::string> calls = {"No", "Unit", "Class", "Method", "Calls", "%"};
    static const std::vector<std::string> classes = {"No",     "Unit",      "Class",
                                                     "Method", "Class-Sum", "%"};
    static const std::vector<std::string> units = {"No",     "Unit",     "Class",
                                                   "Method", "Unit-Sum", "%"};
    switch (table) {
    case ViewTable::Details:
        return details;
    case ViewTable::MaxRT:
    case ViewTable::MaxCalls:
    case ViewTable::MaxChild:
        return ranking;
    case ViewTable::MaxRTG:
    case ViewTable::MaxChildG:
        return rtSum;
    case ViewTable::MaxCallsG:
        return calls;
    case ViewTable::Classes:
        return classes;
    case ViewTable::Units:
        return units;
    }
    return details;
}

ViewerState::ViewerState()
{
    records.resize(1);
    order.resize(1);
    for (int t = 0; t < kTableCount; ++t) {
        const auto table = static_cast<ViewTable>(t);
        const int columns = static_cast<int>(columnTitles(table).size());
        // The Details table starts with 110 rows; the rankings have 12 places.
        grids[static_cast<std::size_t>(t)] =
            ResultGrid(columns, table == ViewTable::Details ? 110 : kRankRows + 1);
        grids[static_cast<std::size_t>(t)].setTitles(columnTitles(table));
    }
}

std::string ViewerState::formatTime(double x) const
{
    return FormatTime(x, cyclesMode, conversionMHz);
}

void ViewerState::setStatus(const std::string &text)
{
    statusPanel = text;
    if (observer)
        observer->statusChanged(text);
}

void ViewerState::identityOrder(std::int32_t count)
{
    order.resize(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i <= count; ++i)
        order[static_cast<std::size_t>(i)] = i;
}

void ViewerState::ensureSlots(std::int32_t count)
{
    if (records.size() < static_cast<std::size_t>(count) + 1)
        records.resize(static_cast<std::size_t>(count) + 1);
}

void ViewerState::sortSlotsByKey(std::int32_t first, std::int32_t last)
{
    if (first < 1 || last <= first || static_cast<std::size_t>(last) >= records.size())
        return;
    // Sort slot numbers first and move each record once afterwards; the
    // records themselves are large.
    std::vector<std::int32_t> slots;
    slots.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int32_t s = first; s <= last; ++s)
        slots.push_back(s);
    shellSort(slots, 0, slots.size() - 1, [this](std::int32_t earlier, std::int32_t later) {
        return slot(earlier).SortKey > slot(later).SortKey;
    });
    std::vector<TMessDaten> moved;
    moved.reserve(slots.size());
    for (std::int32_t s : slots)
        moved.push_back(std::move(slot(s)));
    for (std::size_t i = 0; i < moved.size(); ++i)
        records[static_cast<std::size_t>(first) + i] = std::move(moved[i]);
}

void ViewerState::accessErrorDisplay()
{
    ResultGrid &details = grid(ViewTable::Details);
    details.setCell(1, 1, "Error");
    details.setCell(2, 1, "at file");
    details.setCell(3, 1, "access");
    setStatus("  Error at file access");
    earlierRunsExist = 1;
    highestRunSeen = 1;
}

void ViewerState::emptyDisplay()
{
    setStatus("  File empty");
    earlierRunsExist = 1;
    highestRunSeen = 1;
}

} // namespace tickmeter
