/*
 * Sorts, refills and searches the Details table. SortDetails starts from the identity order of the
 * measured slots, and that order is already the unit/class/method order. The numeric orders sort
 * their keys ascending, and RefillDetails then writes the rows from the last position back, so row
 * 1 gets the largest value. The class and method orders sort ascending and refill forward. Menu
 * texts, title-column clicks and mouse positions all resolve to a SortOrder first, and
 * SearchDetails moves the current row to the next cell that contains a text, wrapping to row 1.
 */
#include "viewer/sorting.h"

#include "viewer/history.h"
#include "viewer/ordersort.h"

#include <array>

namespace tickmeter {

namespace {

// Indexed by the SortOrder's value, so the texts must stay in the enum's order;
// sortOrderFromMenuText turns an index back into an order the same way.
constexpr std::array<const char *, kSortOrderCount> kMenuTexts = {
    "Alphabetical (unit/class/method)",
    "Alphabetical (class/method)",
    "Alphabetical (method)",
    "Single runtime",
    "Runtime sum",
    "Single runtime incl. child-runtime",
    "Runtime sum incl. child-runtimes",
    "Number of calls",
    "Maximum change single runtime",
    "Max. change single runtime incl. child"};

// The two keys of a numeric order. "Runtime sum" and its child variant
// have the alphabetical position as their second key.
struct NumericKeys
{
    // The record values compared first and, on a tie, second, read through TMessDaten::key.
    RecordFloat first, second;
};

// Fills `keys` and returns true for the seven numeric orders. The three alphabetical orders fall
// to the default and return false, which sends SortDetails to the name sort. Example: "Number of
// calls" compares calls first and, on equal calls, RT-Sum.
bool numericKeys(SortOrder order, NumericKeys &keys)
{
    switch (order) {
    case SortOrder::SRTSort:
        keys = {RecordFloat::RT, RecordFloat::RTSum};
        return true;
    case SortOrder::SumSort:
        keys = {RecordFloat::RTSum, RecordFloat::AlphabeticalPosition};
        return true;
    case SortOrder::SRTChildSort:
        keys = {RecordFloat::RTChild, RecordFloat::RTSumChild};
        return true;
    case SortOrder::SumSortChild:
        keys = {RecordFloat::RTSumChild, RecordFloat::AlphabeticalPosition};
        return true;
    case SortOrder::CallSort:
        keys = {RecordFloat::Calls, RecordFloat::RTSum};
        return true;
    case SortOrder::ChangeSort:
        keys = {RecordFloat::ChangeRT, RecordFloat::RTSum};
        return true;
    case SortOrder::ChangeSortCH:
        keys = {RecordFloat::ChangeRTChild, RecordFloat::RTSumChild};
        return true;
    default:
        return false;
    }
}

// A slot with the values of its record that a numeric order compares: the
// two keys, then the alphabetical position as the tie-breaker.
struct NumericEntry
{
    // Copies of the record's keys, so the sort compares plain doubles and moves only these small
    // entries; `slot` says which record a position holds.
    double first, second, alphabeticalPosition;
    std::int32_t slot;
};

struct TextEntry
{
    // Upper-cased names in the chosen order, so the comparison ignores case.
    std::string first, second;
    std::int32_t slot;
};

} // namespace

const char *sortMenuText(SortOrder order)
{
    // No range check: `order` must be one of the ten enum values.
    return kMenuTexts[static_cast<std::size_t>(order)];
}

bool sortOrderFromMenuText(const std::string &text, SortOrder &order)
{
    // Each menu text is compared in turn, exactly and case-sensitively; `order` is left untouched
    // when none matches.
    for (std::size_t i = 0; i < kMenuTexts.size(); ++i) {
        if (text == kMenuTexts[i]) {
            order = static_cast<SortOrder>(i);
            return true;
        }
    }
    return false;
}

bool sortOrderEnabled(const ViewerState &state, SortOrder order)
{
    // The two change orders follow the state's flag; every other order is always available.
    if (order == SortOrder::ChangeSort || order == SortOrder::ChangeSortCH)
        return state.changeSortsEnabled;
    return true;
}

namespace {

// ResultOrder[1..count] by a numeric order's keys, ascending.
void orderByNumbers(ViewerState &state, const NumericKeys &keys)
{
    // Reached only with at least two measured records (see SortDetails), so entries.size() - 1
    // below is a valid last index.
    const std::int32_t count = state.measuredCount;
    std::vector<NumericEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t s = 1; s <= count; ++s) {
        const TMessDaten &r = state.slot(s);
        entries.push_back({r.key(keys.first), r.key(keys.second), r.AlphabeticalPosition, s});
    }
    // Three tiers: the first key, then the second, then the alphabetical
    // position reversed, so that the reverse refill shows ties in
    // alphabetical order.
    sortOutOfOrder(entries, 0, entries.size() - 1,
                   [](const NumericEntry &a, const NumericEntry &b) {
                       // Ascending by the first key: an earlier entry with the larger value is out
                       // of order. Example: RT 40 before RT 25 is swapped.
                       if (a.first != b.first)
                           return a.first > b.first;
                       if (a.second != b.second)
                           return a.second > b.second;
                       return a.alphabeticalPosition < b.alphabeticalPosition;
                   });
    // Position i + 1 of ResultOrder gets the slot of sorted entry i; position 0 is not used.
    for (std::size_t i = 0; i < entries.size(); ++i)
        state.order[i + 1] = entries[i].slot;
}

// ResultOrder[1..count] by class, then method (`classFirst`), or by method,
// then class, upper-cased, ascending.
void orderByNames(ViewerState &state, bool classFirst)
{
    const std::int32_t count = state.measuredCount;
    std::vector<TextEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t s = 1; s <= count; ++s) {
        const TMessDaten &r = state.slot(s);
        // Class-first serves "Alphabetical (class/method)", method-first serves "Alphabetical
        // (method)", with the class as its tie-breaker.
        entries.push_back({UpperCase(classFirst ? r.ClassName : r.MethodName),
                           UpperCase(classFirst ? r.MethodName : r.ClassName), s});
    }
    sortOutOfOrder(entries, 0, entries.size() - 1, [](const TextEntry &a, const TextEntry &b) {
        // Ascending by the first name, then by the second; both are upper-cased already, so "abc"
        // and "ABC" tie.
        const int c = a.first.compare(b.first);
        return c > 0 || (c == 0 && a.second > b.second);
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        state.order[i + 1] = entries[i].slot;
}

} // namespace

bool SortDetails(ViewerState &state, SortOrder order)
{
    if (!sortOrderEnabled(state, order))
        return false;
    // Fewer than two records cannot change order: nothing is rewritten, and the call still reports
    // success.
    if (state.measuredCount < 2)
        return true;
    // Every order starts from the identity order; the unit/class/method order uses it unchanged.
    state.identityOrder(state.measuredCount);

    NumericKeys keys{};
    if (numericKeys(order, keys)) {
        orderByNumbers(state, keys);
        // Reverse refill: with 5 records, row 1 shows position 5, the largest first key, and row 5
        // shows position 1.
        RefillDetails(state, false);
        return true;
    }
    if (order == SortOrder::AlphaSortCM || order == SortOrder::AlphaSortM)
        orderByNames(state, order == SortOrder::AlphaSortCM);
    // "Alphabetical (unit/class/method)" is the slot order itself: the
    // identity order needs no sort.
    RefillDetails(state, true);
    return true;
}

void RefillDetails(ViewerState &state, bool forward)
{
    ResultGrid &grid = state.grid(ViewTable::Details);
    const std::int32_t count = state.measuredCount;
    for (std::int32_t row = 1; row <= count; ++row) {
        // Example with count 4: in reverse, rows 1..4 show positions 4, 3, 2, 1.
        const std::int32_t position = forward ? row : count - row + 1;
        const TMessDaten &r = state.ordered(position);
        state.writeColumns(r, grid, row);
        // The method cell gets the record's percent mark and then its history marks, so the marks
        // move with the record to its new row.
        grid.setMark(columnIndex(DetailsColumn::Method), row, percentMark(r));
        SetHistoryMarks(state, r, row, grid);
    }
}

bool sortOrderForTitleColumn(int column, SortOrder &order)
{
    // The range is checked before the cast. Inside it, columns without a case fall to the default
    // and return false. Both percent columns pick a runtime-sum order: Percent uses RT-Sum,
    // PercentChild uses RT-Sum incl. child.
    if (column < 0 || column > columnIndex(DetailsColumn::PercentChild))
        return false;
    switch (static_cast<DetailsColumn>(column)) {
    case DetailsColumn::Unit:
        order = SortOrder::AlphaSortUCM;
        return true;
    case DetailsColumn::Class:
        order = SortOrder::AlphaSortCM;
        return true;
    case DetailsColumn::Method:
        order = SortOrder::AlphaSortM;
        return true;
    case DetailsColumn::Percent:
        order = SortOrder::SumSort;
        return true;
    case DetailsColumn::Calls:
        order = SortOrder::CallSort;
        return true;
    case DetailsColumn::RT:
        order = SortOrder::SRTSort;
        return true;
    case DetailsColumn::RTSum:
        order = SortOrder::SumSort;
        return true;
    case DetailsColumn::RTChild:
        order = SortOrder::SRTChildSort;
        return true;
    case DetailsColumn::RTSumChild:
    case DetailsColumn::PercentChild:
        order = SortOrder::SumSortChild;
        return true;
    default:
        return false;
    }
}

int titleColumnAt(const std::vector<int> &columnWidths, int titleRowHeight, int x, int y)
{
    if (y > titleRowHeight || columnWidths.empty())
        return -1;
    // Column 0 is never a hit: the scan starts past column 0 and one pixel of grid line. Example:
    // with widths {20, 60, 50}, column 1 is hit for x 26..77, and column 2 starts at 82 and is hit
    // for 87..128.
    int left = columnWidths[0] + 1;
    for (std::size_t column = 1; column < columnWidths.size(); ++column) {
        const int width = columnWidths[column];
        if (x >= left + 5 && x <= left + width - 4)
            return static_cast<int>(column);
        left += width + 1;
    }
    return -1;
}

int FindInColumn(const ViewerState &state, const std::string &text, DetailsColumn column, bool skip,
                 int start)
{
    // An empty text would match every row, so start is returned instead and the current row stays
    // where it is.
    if (text.empty())
        return start;
    const ResultGrid &grid = state.grid(ViewTable::Details);
    const auto matches = [&](int row) {
        // Only the cell is upper-cased here; callers pass `text` upper-cased already, as
        // SearchDetails does.
        return UpperCase(grid.cell(columnIndex(column), row)).find(text) != std::string::npos;
    };
    int row = start;
    // With `skip`, a hit on the current row moves the search one row on, so repeated presses walk
    // through the matches.
    if (skip && matches(start))
        row = start + 1;
    for (; row <= state.measuredCount; ++row) {
        if (matches(row))
            return row;
    }
    // No match returns `start`, the same value as a match on the start row; SearchDetails uses
    // that to decide when to wrap.
    return start;
}

void SearchDetails(ViewerState &state, DetailsColumn column, const std::string &text)
{
    const std::string wanted = UpperCase(text);
    const int current = state.detailsCurrentRow;
    int row = FindInColumn(state, wanted, column, true, current);
    // No later match, so search again from row 1 without skip, so that row 1 itself counts.
    // Example: with matches on rows 3 and 7 and current row 7, the first search returns 7 and the
    // wrap finds 3. With no match anywhere, the wrap returns 1 and the current row moves to row 1.
    if (row == current)
        row = FindInColumn(state, wanted, column, false, 1);
    state.detailsCurrentRow = row;
}

} // namespace tickmeter
