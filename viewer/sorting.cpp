#include "viewer/sorting.h"

#include "viewer/history.h"
#include "viewer/ordersort.h"

#include <array>

namespace tickmeter {

namespace {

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

// Keys of the numeric orders by the numbers of TMessDaten::key.
struct NumericKeys
{
    int k1, k2;
};

bool numericKeys(SortOrder order, NumericKeys &keys)
{
    switch (order) {
    case SortOrder::SRTSort:
        keys = {7, 8};
        return true;
    case SortOrder::SumSort:
        keys = {8, 12};
        return true;
    case SortOrder::SRTChildSort:
        keys = {9, 10};
        return true;
    case SortOrder::SumSortChild:
        keys = {10, 12};
        return true;
    case SortOrder::CallSort:
        keys = {6, 8};
        return true;
    case SortOrder::ChangeSort:
        keys = {13, 8};
        return true;
    case SortOrder::ChangeSortCH:
        keys = {14, 10};
        return true;
    default:
        return false;
    }
}

struct NumericEntry
{
    double k1, k2, alphaPos;
    std::int32_t slot;
};

struct TextEntry
{
    std::string first, second;
    std::int32_t slot;
};

} // namespace

const char *sortMenuText(SortOrder order)
{
    return kMenuTexts[static_cast<std::size_t>(order)];
}

bool sortOrderFromMenuText(const std::string &text, SortOrder &order)
{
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
    if (order == SortOrder::ChangeSort || order == SortOrder::ChangeSortCH)
        return state.changeSortsEnabled;
    return true;
}

bool SortDetails(ViewerState &state, SortOrder order)
{
    if (!sortOrderEnabled(state, order))
        return false;
    const std::int32_t count = state.measuredCount;
    if (count < 2)
        return true;
    state.identityOrder(count);

    NumericKeys keys{};
    if (numericKeys(order, keys)) {
        std::vector<NumericEntry> entries;
        entries.reserve(static_cast<std::size_t>(count));
        for (std::int32_t s = 1; s <= count; ++s) {
            const TMessDaten &r = state.slot(s);
            entries.push_back({r.key(keys.k1), r.key(keys.k2), r.AlphaPos, s});
        }
        // Three tiers: k1, then k2, then the alphabetical position reversed,
        // so that the reverse refill shows ties in alphabetical order.
        sortOutOfOrder(entries, 0, entries.size() - 1,
                       [](const NumericEntry &a, const NumericEntry &b) {
                           if (a.k1 != b.k1)
                               return a.k1 > b.k1;
                           if (a.k2 != b.k2)
                               return a.k2 > b.k2;
                           return a.alphaPos < b.alphaPos;
                       });
        for (std::size_t i = 0; i < entries.size(); ++i)
            state.order[i + 1] = entries[i].slot;
        RefillDetails(state, false);
        return true;
    }

    if (order == SortOrder::AlphaSortCM || order == SortOrder::AlphaSortM) {
        const bool classFirst = order == SortOrder::AlphaSortCM;
        std::vector<TextEntry> entries;
        entries.reserve(static_cast<std::size_t>(count));
        for (std::int32_t s = 1; s <= count; ++s) {
            const TMessDaten &r = state.slot(s);
            entries.push_back({UpperCase(classFirst ? r.ClassName : r.MethodName),
                               UpperCase(classFirst ? r.MethodName : r.ClassName), s});
        }
        sortOutOfOrder(entries, 0, entries.size() - 1, [](const TextEntry &a, const TextEntry &b) {
            const int c = a.first.compare(b.first);
            return c > 0 || (c == 0 && a.second > b.second);
        });
        for (std::size_t i = 0; i < entries.size(); ++i)
            state.order[i + 1] = entries[i].slot;
    }
    RefillDetails(state, true);
    return true;
}

void RefillDetails(ViewerState &state, bool forward)
{
    ResultGrid &grid = state.grid(ViewTable::Details);
    const std::int32_t count = state.measuredCount;
    for (std::int32_t row = 1; row <= count; ++row) {
        const std::int32_t position = forward ? row : count - row + 1;
        const TMessDaten &r = state.ordered(position);
        state.writeColumns(r, grid, row);
        grid.setMark(3, row, r.Percent >= 1 ? MarkPercent : MarkNone);
        SetHistoryMarks(state, r, row, grid);
    }
}

bool sortOrderForTitleColumn(int column, SortOrder &order)
{
    switch (column) {
    case 1:
        order = SortOrder::AlphaSortUCM;
        return true;
    case 2:
        order = SortOrder::AlphaSortCM;
        return true;
    case 3:
        order = SortOrder::AlphaSortM;
        return true;
    case 4:
        order = SortOrder::SumSort;
        return true;
    case 5:
        order = SortOrder::CallSort;
        return true;
    case 6:
        order = SortOrder::SRTSort;
        return true;
    case 7:
        order = SortOrder::SumSort;
        return true;
    case 8:
        order = SortOrder::SRTChildSort;
        return true;
    case 9:
    case 10:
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
    int left = columnWidths[0] + 1;
    for (std::size_t column = 1; column < columnWidths.size(); ++column) {
        const int width = columnWidths[column];
        if (x >= left + 5 && x <= left + width - 4)
            return static_cast<int>(column);
        left += width + 1;
    }
    return -1;
}

int FindInColumn(const ViewerState &state, const std::string &text, int column, bool skip,
                 int start)
{
    if (text.empty())
        return start;
    const ResultGrid &grid = state.grid(ViewTable::Details);
    const auto matches = [&](int row) {
        return UpperCase(grid.cell(column, row)).find(text) != std::string::npos;
    };
    int row = start;
    if (skip && matches(start))
        row = start + 1;
    for (; row <= state.measuredCount; ++row) {
        if (matches(row))
            return row;
    }
    return start;
}

void SearchDetails(ViewerState &state, int column, const std::string &text)
{
    const std::string wanted = UpperCase(text);
    const int current = state.detailsCurrentRow;
    int row = FindInColumn(state, wanted, column, true, current);
    if (row == current)
        row = FindInColumn(state, wanted, column, false, 1);
    state.detailsCurrentRow = row;
}

} // namespace tickmeter
