#include "viewer/rankings.h"

#include "viewer/fieldscanner.h"
#include "viewer/history.h"
#include "viewer/ordersort.h"
#include "viewer/timeformat.h"

#include <algorithm>
#include <cmath>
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

// RTSum as whole cycles, truncated; values beyond the 64-bit range stay at
// its ends.
std::int64_t wholeCycles(double cycles)
{
    if (std::isnan(cycles))
        return 0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (cycles >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (cycles < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(cycles);
}

// Adds up group totals; a total beyond the 64-bit range wraps around
// instead of being undefined.
std::int64_t addCycles(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Sorts ResultOrder[first..last] by keys taken once from each record into a
// contiguous array; `outOfOrder` compares two such entries.
template <class Entry, class MakeEntry, class OutOfOrder>
void sortResultOrder(ViewerState &state, std::int32_t first, std::int32_t last, MakeEntry makeEntry,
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

// A slot in the sort of GroupSums: its group's total on the group's
// representative, 0 on every other record.
struct GroupSumEntry
{
    double groupSum;
    std::int32_t slot;
};

void sortByKeyThenRTSum(ViewerState &state, std::int32_t count)
{
    sortResultOrder<KeyEntry>(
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

// A place on a group page: the group's representative and its total.
struct GroupPlace
{
    std::int32_t slot;
    std::int64_t total;
};

// Writes place `k` and the record's names into row `k` of a six-column
// ranking table.
void writeRankedNames(ResultGrid &grid, std::int32_t k, const TMessDaten &r)
{
    grid.setCell(columnIndex(RankColumn::Place), k, std::to_string(k));
    grid.setCell(columnIndex(RankColumn::Unit), k, r.UnitName);
    grid.setCell(columnIndex(RankColumn::Class), k, r.ClassName);
    grid.setCell(columnIndex(RankColumn::Method), k, r.MethodName);
}

// Fills a group page (units or classes) from its places, place 1 first.
void fillGroupPage(ViewerState &state, const std::vector<GroupPlace> &places, ViewTable table,
                   Gauge gauge)
{
    ResultGrid &grid = state.grid(table);
    GaugeValues &bars = state.gauge(gauge);
    const auto count = static_cast<std::int32_t>(places.size());
    for (std::int32_t k = 1; k <= count; ++k) {
        const GroupPlace &place = places[static_cast<std::size_t>(k - 1)];
        const TMessDaten &r = state.slot(place.slot);
        const double share = state.totalRT == 0 ? 0.0
                                                : static_cast<double>(place.total) * 100.0 /
                                                      static_cast<double>(state.totalRT);
        writeRankedNames(grid, k, r);
        grid.setCell(columnIndex(RankColumn::Value), k,
                     state.formatTime(static_cast<double>(place.total)));
        grid.setCell(columnIndex(RankColumn::Percent), k, formatFixed(share, 2, 5));
        bars.values[static_cast<std::size_t>(k - 1)] = barValue(share);
    }
    state.filledRows[static_cast<std::size_t>(table)] = count;
    bars.valid = true;
}

// The places of a group page from ResultOrder after GroupSums: the
// representatives at its end, the largest total last.
std::vector<GroupPlace> placesFromOrder(ViewerState &state, std::int32_t groups, std::int32_t n)
{
    std::vector<GroupPlace> places;
    const std::int32_t count = std::min(groups, n);
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t slot =
            state.order[static_cast<std::size_t>(state.measuredCount - k + 1)];
        places.push_back({slot, state.slot(slot).GroupSum});
    }
    return places;
}

// What a method ranking ranks by: the value its six-column table shows
// beside the names, as the Details column that holds it.
enum class RankedValue {
    RTSum = static_cast<int>(DetailsColumn::RTSum),
    Calls = static_cast<int>(DetailsColumn::Calls),
    RTSumChild = static_cast<int>(DetailsColumn::RTSumChild)
};

// Fills a method ranking: the eleven-column -T table and the six-column -G
// table with its bars, from the end of ResultOrder.
void fillMethodPages(ViewerState &state, const std::vector<std::int32_t> &places, ViewTable full,
                     ViewTable small, Gauge gauge, RankedValue value)
{
    ResultGrid &fullGrid = state.grid(full);
    ResultGrid &smallGrid = state.grid(small);
    GaugeValues &bars = state.gauge(gauge);
    const auto n = static_cast<std::int32_t>(places.size());
    for (std::int32_t k = 1; k <= n; ++k) {
        const TMessDaten &r = state.slot(places[static_cast<std::size_t>(k - 1)]);
        fullGrid.setCell(columnIndex(DetailsColumn::RunOrPlace), k, std::to_string(k));
        state.writeColumns(r, fullGrid, k);
        SetHistoryMarks(state, r, k, fullGrid);
        writeRankedNames(smallGrid, k, r);
        smallGrid.setCell(columnIndex(RankColumn::Value), k,
                          state.columnText(r, static_cast<DetailsColumn>(value)));
        const double percent = value == RankedValue::RTSumChild ? r.PercentChild : r.Percent;
        smallGrid.setCell(columnIndex(RankColumn::Percent), k, formatFixed(percent, 2));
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
    std::vector<GroupSumEntry> entries(static_cast<std::size_t>(last - first + 1));
    std::int32_t groups = 0;
    TMessDaten *representative = nullptr;
    std::size_t representativeEntry = 0;
    std::int64_t sum = 0;
    const auto closeGroup = [&]() {
        if (!representative)
            return;
        representative->GroupSum = sum;
        entries[representativeEntry].groupSum = static_cast<double>(sum);
    };
    for (std::int32_t p = last; p >= first; --p) {
        const std::int32_t s = state.order[static_cast<std::size_t>(p)];
        TMessDaten &d = state.slot(s);
        const auto entry = static_cast<std::size_t>(p - first);
        entries[entry] = GroupSumEntry{0, s};
        d.GroupSum = 0;
        if (skipped(d.SortKey))
            continue;
        const std::int64_t rtSum = wholeCycles(d.RTSum);
        if (!representative || !equalIgnoringAsciiCase(d.SortKey, representative->SortKey)) {
            closeGroup();
            representative = &d;
            representativeEntry = entry;
            sum = rtSum;
            ++groups;
        } else {
            sum = addCycles(sum, rtSum);
        }
    }
    closeGroup();
    if (groups == 0)
        return 0;

    sortOutOfOrder(
        entries, 0, entries.size() - 1,
        [](const GroupSumEntry &a, const GroupSumEntry &b) { return a.groupSum > b.groupSum; });
    for (std::size_t i = 0; i < entries.size(); ++i)
        state.order[static_cast<std::size_t>(first) + i] = entries[i].slot;
    return groups;
}

namespace {

// The n best of the records offered to it, best first: a higher first
// value, then a higher second value, then the later slot. That is the end
// of the ascending sort of a ranking, where equal values keep slot order.
class TopPlaces
{
public:
    explicit TopPlaces(std::int32_t n) : m_n(static_cast<std::size_t>(n)) {}

    void offer(double first, double second, std::int32_t slot)
    {
        const Candidate e{first, second, slot};
        // Most records offered fall short of the last place once all are taken.
        if (m_full && (m_n == 0 || !above(e, m_best.back())))
            return;
        if (m_full)
            m_best.pop_back();
        std::size_t at = m_best.size();
        while (at > 0 && above(e, m_best[at - 1]))
            --at;
        m_best.insert(m_best.begin() + static_cast<std::ptrdiff_t>(at), e);
        m_full = m_best.size() == m_n;
    }

    std::vector<std::int32_t> slots() const
    {
        std::vector<std::int32_t> out;
        for (const Candidate &e : m_best)
            out.push_back(e.slot);
        return out;
    }

private:
    // A record offered for a place.
    struct Candidate
    {
        double first, second;
        std::int32_t slot;
    };
    static bool above(const Candidate &a, const Candidate &b)
    {
        if (a.first != b.first)
            return a.first > b.first;
        if (a.second != b.second)
            return a.second > b.second;
        return a.slot > b.slot;
    }

    std::size_t m_n;
    std::vector<Candidate> m_best;
    bool m_full = m_n == 0; // m_n places taken
};

// Groups of records with equal keys (units or classes), found by their keys
// rather than by sorting: each group's RTSum total and its representative,
// the record with the largest RTSum (the later slot among equal ones) —
// the record that GroupSums leaves the total on.
class GroupTotals
{
public:
    // The group of the key `key`; `skipped` groups take no part.
    std::size_t groupOf(const std::string &key, bool skipped)
    {
        if (m_groups.size() * 2 >= m_index.size())
            growIndex();
        const std::uint64_t hash = mixNameText(key, kNameHashSeed);
        const std::size_t mask = m_index.size() - 1;
        std::size_t i = hash & mask;
        for (; m_index[i] != 0; i = (i + 1) & mask) {
            const Group &g = m_groups[m_index[i] - 1];
            if (g.hash == hash && g.key == key)
                return m_index[i] - 1;
        }
        m_groups.push_back(Group{key, hash, skipped, 0, 0, 0});
        m_index[i] = static_cast<std::uint32_t>(m_groups.size());
        return m_groups.size() - 1;
    }

    void add(std::size_t group, std::int32_t slot, double rtSum)
    {
        Group &g = m_groups[group];
        g.total = addCycles(g.total, wholeCycles(rtSum));
        if (g.representative == 0 || rtSum >= g.representativeRTSum) {
            g.representative = slot;
            g.representativeRTSum = rtSum;
        }
    }

    // The number of groups that take part.
    std::int32_t count() const
    {
        std::int32_t n = 0;
        for (const Group &g : m_groups)
            n += g.skipped ? 0 : 1;
        return n;
    }

    // The first `places` places of the page, or false when they cannot be
    // told without the sort. After GroupSums' sort by total, the positions
    // from the end hold the representatives by total, then by key (a
    // group's records stand in key order); every other record has the
    // total 0, so a page reaching down to totals of 0 or below needs that
    // order of all records.
    bool topPlaces(std::int32_t places, std::vector<GroupPlace> &out) const
    {
        std::vector<const Group *> positive;
        for (const Group &g : m_groups) {
            if (!g.skipped && static_cast<double>(g.total) > 0)
                positive.push_back(&g);
        }
        if (static_cast<std::int32_t>(positive.size()) < places)
            return false;
        // GroupSums compares the totals as floats, as the sort keys are.
        const auto above = [](const Group *a, const Group *b) {
            const double x = static_cast<double>(a->total), y = static_cast<double>(b->total);
            if (x != y)
                return x > y;
            return a->key > b->key;
        };
        const auto end = positive.begin() + places;
        std::partial_sort(positive.begin(), end, positive.end(), above);
        out.clear();
        for (auto it = positive.begin(); it != end; ++it)
            out.push_back({(*it)->representative, (*it)->total});
        return true;
    }

    // Writes each representative's total into GroupSum.
    void setGroupSums(ViewerState &state) const
    {
        for (const Group &g : m_groups) {
            if (!g.skipped)
                state.slot(g.representative).GroupSum = g.total;
        }
    }

private:
    // Doubles the index and places every group again.
    void growIndex()
    {
        m_index.assign(std::max<std::size_t>(64, 2 * m_index.size()), 0);
        const std::size_t mask = m_index.size() - 1;
        for (std::size_t id = 0; id < m_groups.size(); ++id) {
            std::size_t i = m_groups[id].hash & mask;
            while (m_index[i] != 0)
                i = (i + 1) & mask;
            m_index[i] = static_cast<std::uint32_t>(id + 1);
        }
    }

    struct Group
    {
        std::string key;
        std::uint64_t hash;
        bool skipped;
        std::int64_t total;
        std::int32_t representative;
        double representativeRTSum;
    };
    std::vector<Group> m_groups;
    // The groups by the hash of their keys: open addressing, probed
    // linearly; group number + 1, 0 for a free place.
    std::vector<std::uint32_t> m_index;
};

// A group page the way its steps describe it: keys in SortKey, ResultOrder
// sorted by key, then RTSum, and GroupSums. Used where the quick way above
// cannot tell the places.
std::vector<GroupPlace> groupPlacesBySorting(ViewerState &state, std::int32_t n, GroupMode mode)
{
    const std::int32_t count = state.measuredCount;
    state.identityOrder(count);
    if (n > 1)
        sortByKeyThenRTSum(state, count);
    const std::int32_t groups = GroupSums(state, 1, count, mode);
    return placesFromOrder(state, groups, n);
}

// Whether the unit of slot `s` equals the one of the slot before, ignoring case.
bool sameUnitAsBefore(const ViewerState &state, std::int32_t s)
{
    return s > 1 && equalIgnoringAsciiCase(state.slot(s).UnitName, state.slot(s - 1).UnitName);
}

// Puts the class key of slot `s` into its SortKey and clears its GroupSum:
// unit and class joined without a separator and upper-cased, "---" for
// routines outside a class. A record of the same unit and class as the slot
// before takes that one's key; otherwise the key is also left in `key` and
// the result is true.
[[gnu::always_inline]] inline bool assignClassKey(ViewerState &state, std::int32_t s, bool sameUnit,
                                                  std::string &key)
{
    TMessDaten &r = state.slot(s);
    r.GroupSum = 0;
    if (sameUnit && equalIgnoringAsciiCase(r.ClassName, state.slot(s - 1).ClassName)) {
        assignText(r.SortKey, state.slot(s - 1).SortKey);
        return false;
    }
    if (r.ClassName == "---") {
        key = "---";
    } else {
        key.assign(r.UnitName);
        key += r.ClassName;
        key = UpperCase(key);
    }
    r.SortKey = key;
    return true;
}

// What one walk over the records in key order gathers: the best places of
// the three method rankings and the unit and class totals. Classes whose
// key is "---" (routines outside a class) take no part.
struct RankingWalk
{
    explicit RankingWalk(std::int32_t n) : byRTSum(n), byCalls(n), byRTSumChild(n) {}

    TopPlaces byRTSum, byCalls, byRTSumChild;
    GroupTotals units, classes;
};

void walkRecords(ViewerState &state, RankingWalk &walk)
{
    // Records of one unit (and class) mostly stand together, so a unit or
    // class equal to the one before needs no look-up.
    std::string key, classKey;
    std::size_t group = 0, classGroup = 0;
    for (std::int32_t s = 1; s <= state.measuredCount; ++s) {
        const TMessDaten &r = state.slot(s);
        walk.byRTSum.offer(r.RTSum, 0, s);
        walk.byCalls.offer(r.Calls, r.RTSum, s);
        walk.byRTSumChild.offer(r.RTSumChild, 0, s);
        const bool sameUnit = sameUnitAsBefore(state, s);
        if (!sameUnit) {
            key = UpperCase(r.UnitName);
            group = walk.units.groupOf(key, false);
        }
        walk.units.add(group, s, r.RTSum);
        if (assignClassKey(state, s, sameUnit, classKey))
            classGroup = walk.classes.groupOf(classKey, classKey == "---");
        walk.classes.add(classGroup, s, r.RTSum);
    }
}

// The "RT-Units" page: every unit forms a group.
void rankUnits(ViewerState &state, const GroupTotals &units, std::int32_t n)
{
    const std::int32_t count = state.measuredCount;
    std::vector<GroupPlace> places;
    const std::int32_t unitGroups = units.count();
    if (count > 0 && !units.topPlaces(std::min(unitGroups, n), places)) {
        for (std::int32_t s = 1; s <= count; ++s)
            state.slot(s).SortKey = UpperCase(state.slot(s).UnitName);
        places = groupPlacesBySorting(state, n, GroupMode::Units);
        // That took SortKey and GroupSum for the units: the class keys again.
        std::string classKey;
        for (std::int32_t s = 1; s <= count; ++s)
            assignClassKey(state, s, sameUnitAsBefore(state, s), classKey);
    }
    if (unitGroups > 0)
        fillGroupPage(state, places, ViewTable::Units, Gauge::Units);
}

// The "RT-Classes" page, whose keys stand in SortKey.
void rankClasses(ViewerState &state, const GroupTotals &classes, std::int32_t n)
{
    std::vector<GroupPlace> places;
    const std::int32_t classGroups = classes.count();
    if (classes.topPlaces(std::min(classGroups, n), places))
        classes.setGroupSums(state);
    else
        places = groupPlacesBySorting(state, n, GroupMode::Classes);
    if (classGroups > 0)
        fillGroupPage(state, places, ViewTable::Classes, Gauge::Classes);
}

// The rankings once the measured slots stand in key order.
void rankSortedRecords(ViewerState &state)
{
    if (state.observer) {
        state.observer->recordsInKeyOrder();
        state.setStatus("  Sorting");
    }
    const std::int32_t n = std::min(kRankRows, state.measuredCount);
    // One walk for the three method rankings, the unit totals and the
    // class totals.
    RankingWalk walk(n);
    walkRecords(state, walk);
    rankUnits(state, walk.units, n);
    rankClasses(state, walk.classes, n);
    fillMethodPages(state, walk.byRTSum.slots(), ViewTable::MaxRT, ViewTable::MaxRTG, Gauge::RT,
                    RankedValue::RTSum);
    fillMethodPages(state, walk.byCalls.slots(), ViewTable::MaxCalls, ViewTable::MaxCallsG,
                    Gauge::Calls, RankedValue::Calls);
    fillMethodPages(state, walk.byRTSumChild.slots(), ViewTable::MaxChild, ViewTable::MaxChildG,
                    Gauge::Child, RankedValue::RTSumChild);
    state.identityOrder(state.measuredCount);
}

} // namespace

void Rankings(ViewerState &state)
{
    state.setStatus("  Sorting");
    if (state.measuredCount > 1)
        state.sortSlotsByKey(1, state.measuredCount);
    rankSortedRecords(state);
}

void rankingsInKeyOrder(ViewerState &state)
{
    state.setStatus("  Sorting");
    rankSortedRecords(state);
}

} // namespace tickmeter
