/*
 * Holds the viewer's data and writes it into its result grids: the column titles of each table,
 * the rows of records with their marks, and the status text passed on to the observer. Records and
 * the order table are indexed from 1, with element 0 kept, so n records need n + 1 entries.
 * Loading grows the slots with ensureSlots and can sort a range of them by key. The two error
 * displays set the status and the run counters.
 */
#include "viewer/viewerstate.h"

#include "viewer/history.h"
#include "viewer/timeformat.h"

#include <algorithm>

namespace tickmeter {

// Details and the three eleven-column rankings differ only in the first title, "Run" against "No";
// the other tables have six columns.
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
    // Reached only for a value outside the listed tables.
    return details;
}

ViewerState::ViewerState()
{
    // Element 0 of records and order exists from the start, so index 0 is never used by a record.
    records.resize(1);
    order.resize(1);
    for (int t = 0; t < kTableCount; ++t) {
        const auto table = static_cast<ViewTable>(t);
        // 11 columns for Details and the eleven-column rankings, 6 for the others.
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

namespace {

// The text member of a Details column that holds text as read, or null for
// a column of numbers.
const std::string *textColumn(const TMessDaten &r, DetailsColumn column)
{
    switch (column) {
    case DetailsColumn::Unit:
        return &r.UnitName;
    case DetailsColumn::Class:
        return &r.ClassName;
    case DetailsColumn::Method:
        return &r.MethodName;
    case DetailsColumn::Percent:
        return &r.PercentText;
    case DetailsColumn::PercentChild:
        return &r.PercentChildText;
    default:
        return nullptr;
    }
}

// The number a column of numbers shows.
double numberColumn(const TMessDaten &r, DetailsColumn column)
{
    switch (column) {
    case DetailsColumn::Calls:
        return r.Calls;
    case DetailsColumn::RT:
        return r.RT;
    case DetailsColumn::RTSum:
        return r.RTSum;
    case DetailsColumn::RTChild:
        return r.RTChild;
    default:
        return r.RTSumChild;
    }
}

} // namespace

// Text columns are returned even after the texts are released; number columns then come back
// empty. Calls is written with thousands separators, the other numbers as times in the current
// cycles or MHz mode.
std::string ViewerState::columnText(const TMessDaten &record, DetailsColumn column) const
{
    if (const std::string *text = textColumn(record, column))
        return *text;
    if (textsReleased)
        return {};
    if (column == DetailsColumn::Calls)
        return FormatThousands(record.Calls);
    return formatTime(numberColumn(record, column));
}

namespace {

// The ten columns of a record through the writer of its row; in the caller,
// so that the writer stays in registers.
[[gnu::always_inline]] inline void
writeRecordColumns(const ViewerState &state, const TMessDaten &record, ResultGrid::RowWriter &cells)
{
    using C = DetailsColumn;
    cells.text(columnIndex(C::Unit), record.UnitName);
    cells.text(columnIndex(C::Class), record.ClassName);
    cells.text(columnIndex(C::Method), record.MethodName);
    cells.text(columnIndex(C::Percent), record.PercentText);
    cells.text(columnIndex(C::PercentChild), record.PercentChildText);
    // The loop relies on Calls to RT-Sum of the children standing next to each other, columns 5 to
    // 9.
    if (state.textsReleased) {
        for (int column = columnIndex(C::Calls); column <= columnIndex(C::RTSumChild); ++column)
            cells.text(column, {});
        return;
    }
    // The grid keeps the numbers and writes them out when they are read.
    cells.thousands(columnIndex(C::Calls), record.Calls);
    cells.time(columnIndex(C::RT), record.RT);
    cells.time(columnIndex(C::RTSum), record.RTSum);
    cells.time(columnIndex(C::RTChild), record.RTChild);
    cells.time(columnIndex(C::RTSumChild), record.RTSumChild);
}

} // namespace

// Writes the run text into the first column and, after the record's columns, sets the marks on the
// Method column and on both RT columns from the record's two trends.
void ViewerState::writeDetailsRow(const TMessDaten &record, ResultGrid &grid, int row) const
{
    ResultGrid::RowWriter cells = grid.rowWriter(row, cyclesMode, conversionMHz);
    cells.text(columnIndex(DetailsColumn::RunOrPlace), runText);
    writeRecordColumns(*this, record, cells);
    cells.mark(columnIndex(DetailsColumn::Method), percentMark(record));
    cells.mark(columnIndex(DetailsColumn::RT), historyMark(*this, record.TrendRT));
    cells.mark(columnIndex(DetailsColumn::RTChild), historyMark(*this, record.TrendRTChild));
}

// Writes no run text and sets no marks.
void ViewerState::writeColumns(const TMessDaten &record, ResultGrid &grid, int row) const
{
    ResultGrid::RowWriter cells = grid.rowWriter(row, cyclesMode, conversionMHz);
    writeRecordColumns(*this, record, cells);
}

void ViewerState::setStatus(const std::string &text)
{
    // The text is stored even when no observer is set, and the observer gets the same text.
    statusPanel = text;
    if (observer)
        observer->statusChanged(text);
}

void ViewerState::identityOrder(std::int32_t count)
{
    // Afterwards order[i] = i for each i from 0 to count.
    order.resize(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i <= count; ++i)
        order[static_cast<std::size_t>(i)] = i;
}

void ViewerState::ensureSlots(std::int32_t count)
{
    // Never shrinks. With capacity 100 and 101 slots wanted, 150 are reserved.
    const auto wanted = static_cast<std::size_t>(count) + 1;
    if (records.size() >= wanted)
        return;
    // Grow by half again at least, so that a load appending one slot at a
    // time moves the records only a few times.
    if (records.capacity() < wanted)
        records.reserve(std::max(wanted, records.capacity() + records.capacity() / 2));
    records.resize(wanted);
}

void ViewerState::sortSlotsByKey(std::int32_t first, std::int32_t last)
{
    // Ranges of fewer than two slots, ranges touching slot 0 and ranges past the end are left as
    // they are.
    if (first < 1 || last <= first || static_cast<std::size_t>(last) >= records.size())
        return;
    // Sort slot numbers with the keys' first 16 bytes beside them, so that
    // most comparisons read no record, and move each record once afterwards;
    // the records themselves are large. Equal keys keep their slot order.
    struct Entry
    {
        std::uint64_t head0, head1;
        std::int32_t slot;
    };
    // Packs eight bytes with the first one highest and zero bytes past the key's end, so comparing
    // two heads as numbers orders like comparing those bytes; keys that agree in both heads fall
    // through to the full compare.
    const auto head = [](const std::string &key, std::size_t from) {
        std::uint64_t value = 0;
        for (std::size_t i = from; i < from + 8; ++i)
            value = (value << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        return value;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int32_t s = first; s <= last; ++s)
        entries.push_back({head(slot(s).SortKey, 0), head(slot(s).SortKey, 8), s});
    std::sort(entries.begin(), entries.end(), [this](const Entry &a, const Entry &b) {
        if (a.head0 != b.head0)
            return a.head0 < b.head0;
        if (a.head1 != b.head1)
            return a.head1 < b.head1;
        if (const int c = slot(a.slot).SortKey.compare(slot(b.slot).SortKey); c != 0)
            return c < 0;
        // Equal keys keep their slot order.
        return a.slot < b.slot;
    });
    // Put slot first + i's record in place by following the permutation's
    // cycles: each record moves once, and no second table is needed.
    const std::size_t count = entries.size();
    std::vector<bool> placed(count, false);
    // With first 1 and sorted slots 3, 1, 2: slot 1 is held, slot 3 moves to 1, slot 2 to 3, and
    // the held record to 2.
    for (std::size_t start = 0; start < count; ++start) {
        // A position already filled by an earlier cycle, or whose record is already in place, is
        // skipped.
        if (placed[start] || static_cast<std::size_t>(entries[start].slot - first) == start) {
            placed[start] = true;
            continue;
        }
        TMessDaten held = std::move(slot(first + static_cast<std::int32_t>(start)));
        std::size_t target = start;
        for (;;) {
            const auto source = static_cast<std::size_t>(entries[target].slot - first);
            placed[target] = true;
            if (source == start) {
                slot(first + static_cast<std::int32_t>(target)) = std::move(held);
                break;
            }
            slot(first + static_cast<std::int32_t>(target)) =
                std::move(slot(first + static_cast<std::int32_t>(source)));
            target = source;
        }
    }
}

void ViewerState::accessErrorDisplay()
{
    ResultGrid &details = grid(ViewTable::Details);
    // The three words stand in row 1 of the Details table, in the Unit, Class and Method columns.
    details.setCell(columnIndex(DetailsColumn::Unit), 1, "Error");
    details.setCell(columnIndex(DetailsColumn::Class), 1, "at file");
    details.setCell(columnIndex(DetailsColumn::Method), 1, "access");
    setStatus("  Error at file access");
    // Both run counters are set to 1 here.
    earlierRunsExist = 1;
    highestRunSeen = 1;
}

void ViewerState::emptyDisplay()
{
    // Only the status and the run counters change; the grids are left as they are.
    setStatus("  File empty");
    earlierRunsExist = 1;
    highestRunSeen = 1;
}

} // namespace tickmeter
