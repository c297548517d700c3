#include "viewer/rankings.h"

#include "viewer/history.h"
#include "viewer/ordersort.h"
#include "viewer/timeformat.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tickmeter {

namespace {

std::int32_t barValue(double percent)
{
    const long long rounded = roundToInt64(percent);
    return static_cast<std::int32_t>(
        std::clamp<long long>(rounded, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
}

// Sorts ResultOrder[1..count] by keys taken once from each record into a
// contiguous array; `outOfOrder` compares two such entries.
template <class Entry, class MakeEntry, class OutOfOrder>
void sortOrder(ViewerState &state, std::int32_t first, std::int32_t last, MakeEntry makeEntry,
               OutOfOrder outOfOrder)
{
    if (last <= first)
        return;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int32_t p = first; p <= last; ++p)
        entries.push_back(makeEntry(state.order[static_cast<std::size_t>(p)]));
    sortOutOfOrder(entries, 0, entries.size() - 1, outOfOrder);
    for (std::size_t i = 0; i < entries.size(); ++i)
        state.order[static_cast<std::size_t>(first) + i] = entries[i].slot;
}

// A key entry carries the key's first 16 bytes as two big-endian numbers,
// so that most comparisons end without reading the records.
struct KeyEntry
{
    std::uint64_t head0, head1;
    std::size_t length;
    const std::string *key;
    double rtSum;
    std::int32_t slot;
};

std::uint64_t keyBytes(const std::string &key, std::size_t from)
{
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        value = (value << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return value;
}

struct OneKeyEntry
{
    double k1;
    std::int32_t slot;
};

struct TwoKeyEntry
{
    double k1;
    double k2;
    std::int32_t slot;
};

void sortByKeyThenRTSum(ViewerState &state, std::int32_t count)
{
    sortOrder<KeyEntry>(
        state, 1, count,
        [&state](std::int32_t s) {
            const TMessDaten &r = state.slot(s);
            return KeyEntry{keyBytes(r.SortKey, 0),
                            keyBytes(r.SortKey, 8),
                            r.SortKey.size(),
                            &r.SortKey,
                            r.RTSum,
                            s};
        },
        [](const KeyEntry &a, const KeyEntry &b) {
            if (a.head0 != b.head0)
                return a.head0 > b.head0;
            if (a.head1 != b.head1)
                return a.head1 > b.head1;
            // Equal heads of keys no longer than the heads: the shorter key
            // is a prefix of the other. Longer keys compare in full.
            const int c = a.length <= 16 && b.length <= 16 ? (a.length < b.length   ? -1
                                                              : a.length > b.length ? 1
                                                                                    : 0)
                                                           : a.key->compare(*b.key);
            return c > 0 || (c == 0 && a.rtSum > b.rtSum);
        });
}

template <class Field> void sortByOneKey(ViewerState &state, std::int32_t count, Field field)
{
    sortOrder<OneKeyEntry>(
        state, 1, count,
        [&](std::int32_t s) {
            return OneKeyEntry{field(state.slot(s)), s};
        },
        [](const OneKeyEntry &a, const OneKeyEntry &b) { return a.k1 > b.k1; });
}

// Fills a group page (units or classes) from the representatives at the end
// of ResultOrder.
void fillGroupPage(ViewerState &state, std::int32_t groups, std::int32_t n, ViewTable table,
                   Gauge gauge)
{
    if (groups <= 0)
        return;
    ResultGrid &grid = state.grid(table);
    GaugeValues &bars = state.gauge(gauge);
    const std::int32_t places = std::min(groups, n);
    for (std::int32_t k = 1; k <= places; ++k) {
        const TMessDaten &r = state.ordered(state.measuredCount - k + 1);
        const double share = state.totalRT == 0 ? 0.0
                                                : static_cast<double>(r.GroupSum) * 100.0 /
                                                      static_cast<double>(state.totalRT);
        grid.setCell(0, k, std::to_string(k));
        grid.setCell(1, k, r.UnitName);
        grid.setCell(2, k, r.ClassName);
        grid.setCell(3, k, r.MethodName);
        grid.setCell(4, k, state.formatTime(static_cast<double>(r.GroupSum)));
        grid.setCell(5, k, formatFixed(share, 2, 5));
        bars.values[static_cast<std::size_t>(k - 1)] = barValue(share);
    }
    state.filledRows[static_cast<std::size_t>(table)] = places;
    bars.valid = true;
}

enum class Column4 { RTSum, Calls, RTSumChild };

// Fills a method ranking: the eleven-column -T table and the six-column -G
// table with its bars, from the end of ResultOrder.
void fillMethodPages(ViewerState &state, std::int32_t n, ViewTable full, ViewTable small,
                     Gauge gauge, Column4 column4)
{
    ResultGrid &fullGrid = state.grid(full);
    ResultGrid &smallGrid = state.grid(small);
    GaugeValues &bars = state.gauge(gauge);
    for (std::int32_t k = 1; k <= n; ++k) {
        const TMessDaten &r = state.ordered(state.measuredCount - k + 1);
        const std::string place = std::to_string(k);
        fullGrid.setCell(0, k, place);
        for (int column = 1; column <= 10; ++column)
            fullGrid.setCell(column, k, r.columnText(column));
        SetHistoryMarks(state, r, k, fullGrid);
        smallGrid.setCell(0, k, place);
        smallGrid.setCell(1, k, r.UnitName);
        smallGrid.setCell(2, k, r.ClassName);
        smallGrid.setCell(3, k, r.MethodName);
        const bool child = column4 == Column4::RTSumChild;
        smallGrid.setCell(4, k,
                          column4 == Column4::RTSum   ? r.RTSumText
                          : column4 == Column4::Calls ? r.CallsText
                                                      : r.RTSumChildText);
        const double percent = child ? r.PercentChild : r.Percent;
        smallGrid.setCell(5, k, formatFixed(percent, 2));
        bars.values[static_cast<std::size_t>(k - 1)] = barValue(percent);
    }
    state.filledRows[static_cast<std::size_t>(full)] = n;
    state.filledRows[static_cast<std::size_t>(small)] = n;
    bars.valid = true;
}

} // namespace

std::int32_t GroupSums(ViewerState &state, std::int32_t first, std::int32_t last, GroupMode mode)
{
    if (last < first)
        return 0;

    // Routines outside a class sort to the front under the key "---"; they
    // are passed over rather than relied upon to stand there.
    const auto skipped = [mode](const std::string &key) {
        return mode == GroupMode::Classes && key == "---";
    };
    // One walk from the end sets every GroupSum and collects the entries
    // for the sort by group total; a group's total is known at its end.
    std::vector<OneKeyEntry> entries(static_cast<std::size_t>(last - first + 1));
    std::int32_t groups = 0;
    TMessDaten *representative = nullptr;
    std::size_t representativeEntry = 0;
    std::int64_t sum = 0;
    const auto closeGroup = [&]() {
        if (!representative)
            return;
        representative->GroupSum = sum;
        entries[representativeEntry].k1 = static_cast<double>(sum);
    };
    for (std::int32_t p = last; p >= first; --p) {
        const std::int32_t s = state.order[static_cast<std::size_t>(p)];
        TMessDaten &d = state.slot(s);
        const auto entry = static_cast<std::size_t>(p - first);
        entries[entry] = OneKeyEntry{0, s};
        d.GroupSum = 0;
        if (skipped(d.SortKey))
            continue;
        const auto rtSum = static_cast<std::int64_t>(d.RTSum);
        if (!representative || !equalIgnoringAsciiCase(d.SortKey, representative->SortKey)) {
            closeGroup();
            representative = &d;
            representativeEntry = entry;
            sum = rtSum;
            ++groups;
        } else {
            sum += rtSum;
        }
    }
    closeGroup();
    if (groups == 0)
        return 0;

    sortOutOfOrder(entries, 0, entries.size() - 1,
                   [](const OneKeyEntry &a, const OneKeyEntry &b) { return a.k1 > b.k1; });
    for (std::size_t i = 0; i < entries.size(); ++i)
        state.order[static_cast<std::size_t>(first) + i] = entries[i].slot;
    return groups;
}

void Rankings(ViewerState &state)
{
    const std::int32_t count = state.measuredCount;
    state.setStatus("  Sorting");
    if (count > 1)
        state.sortSlotsByKey(1, count);
    if (state.observer) {
        state.observer->recordsInKeyOrder();
        state.setStatus("  Sorting");
    }
    const std::int32_t n = std::min(kRankRows, count);

    // Units.
    for (std::int32_t s = 1; s <= count; ++s)
        state.slot(s).SortKey = upperAscii(state.slot(s).UnitName);
    state.identityOrder(count);
    if (n > 1)
        sortByKeyThenRTSum(state, count);
    std::int32_t groups = GroupSums(state, 1, count, GroupMode::Units);
    fillGroupPage(state, groups, n, ViewTable::Units, Gauge::Units);

    // Classes: unit and class joined without a separator.
    for (std::int32_t s = 1; s <= count; ++s) {
        TMessDaten &r = state.slot(s);
        r.SortKey =
            r.ClassName == "---" ? std::string("---") : upperAscii(r.UnitName + r.ClassName);
    }
    state.identityOrder(count);
    if (n > 1)
        sortByKeyThenRTSum(state, count);
    groups = GroupSums(state, 1, count, GroupMode::Classes);
    fillGroupPage(state, groups, n, ViewTable::Classes, Gauge::Classes);

    // Runtime without called methods.
    state.identityOrder(count);
    if (n > 1)
        sortByOneKey(state, count, [](const TMessDaten &r) { return r.RTSum; });
    fillMethodPages(state, n, ViewTable::MaxRT, ViewTable::MaxRTG, Gauge::RT, Column4::RTSum);

    // Calls, then runtime.
    state.identityOrder(count);
    if (n > 1) {
        sortOrder<TwoKeyEntry>(
            state, 1, count,
            [&state](std::int32_t s) {
                return TwoKeyEntry{state.slot(s).Calls, state.slot(s).RTSum, s};
            },
            [](const TwoKeyEntry &a, const TwoKeyEntry &b) {
                return a.k1 > b.k1 || (a.k1 == b.k1 && a.k2 > b.k2);
            });
    }
    fillMethodPages(state, n, ViewTable::MaxCalls, ViewTable::MaxCallsG, Gauge::Calls,
                    Column4::Calls);

    // Runtime including called methods.
    state.identityOrder(count);
    if (n > 1)
        sortByOneKey(state, count, [](const TMessDaten &r) { return r.RTSumChild; });
    fillMethodPages(state, n, ViewTable::MaxChild, ViewTable::MaxChildG, Gauge::Child,
                    Column4::RTSumChild);

    state.identityOrder(count);
}

} // namespace tickmeter
