#include "viewer/history.h"

#include "viewer/fieldscanner.h"
#include "viewer/resultfiles.h"
#include "viewer/timeformat.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tickmeter {

namespace {

// The first measured record, in slot order, of each name triple: an open
// addressing table of slot numbers, each with 32 bits of its names' hash,
// probed linearly. It is small enough to stay in the cache while a large
// history file is matched against it. It is built when a line is first
// looked up by its names: lines that follow the records need none.
class SlotsByName
{
public:
    // `sameKeyAsBefore`, where given, tells per slot whether its name key
    // equals the key of the slot before.
    SlotsByName(const ViewerState &state, HistoryBuffers &buffers,
                const std::vector<std::uint8_t> *sameKeyAsBefore)
        : m_state(state), m_buffers(buffers), m_table(buffers.table), m_later(buffers.later),
          m_sameKeyAsBefore(sameKeyAsBefore)
    {
        // Without the key runs, the records that repeat the names of an
        // earlier one are known only from the table.
        if (!m_sameKeyAsBefore ||
            m_sameKeyAsBefore->size() != static_cast<std::size_t>(state.measuredCount) + 1) {
            m_sameKeyAsBefore = nullptr;
            build();
        }
    }

    bool built() const { return m_built; }
    void build()
    {
        const std::int32_t count = m_state.measuredCount;
        std::vector<std::uint64_t> &hashes = m_buffers.hashes;
        hashes.resize(static_cast<std::size_t>(count) + 1);
        for (std::int32_t s = 1; s <= count; ++s) {
            const TMessDaten &r = m_state.slot(s);
            hashes[static_cast<std::size_t>(s)] = hashNames(r.UnitName, r.ClassName, r.MethodName);
        }
        std::size_t size = 64;
        while (size < static_cast<std::size_t>(count) * 2)
            size *= 2;
        m_mask = size - 1;
        m_table.assign(size, 0);
        m_later.assign(static_cast<std::size_t>(count) + 1, 0);
        // The places are fetched from memory a few records ahead of their turn.
        constexpr std::int32_t kAhead = 16;
        for (std::int32_t s = 1; s <= count; ++s) {
            if (s + kAhead <= count)
                __builtin_prefetch(&m_table[hashes[static_cast<std::size_t>(s + kAhead)] & m_mask]);
            const std::uint64_t hash = hashes[static_cast<std::size_t>(s)];
            const TMessDaten &r = m_state.slot(s);
            std::size_t i = hash & m_mask;
            for (; m_table[i] != 0; i = (i + 1) & m_mask) {
                if (tagOf(m_table[i]) == tagOf(hash) &&
                    sameNames(slotOf(m_table[i]), r.UnitName, r.ClassName, r.MethodName))
                    break;
            }
            if (m_table[i] == 0)
                m_table[i] = (hash & 0xFFFFFFFF00000000ULL) | static_cast<std::uint32_t>(s);
            else
                m_later[static_cast<std::size_t>(s)] = 1;
        }
        m_built = true;
    }

    // Whether `slot` has these names and is the first measured record of
    // them, the one the table finds for them. Records of equal names have
    // equal keys and stand together in slot order, within a run of equal
    // keys.
    bool firstOf(std::int32_t slot, std::string_view unit, std::string_view cls,
                 std::string_view method) const
    {
        if (!sameNames(slot, unit, cls, method))
            return false;
        if (!m_sameKeyAsBefore)
            return m_later[static_cast<std::size_t>(slot)] == 0;
        for (std::int32_t s = slot; (*m_sameKeyAsBefore)[static_cast<std::size_t>(s)] != 0; --s) {
            if (sameNames(s - 1, unit, cls, method))
                return false;
        }
        return true;
    }

    // Where the search for a hash starts.
    std::size_t home(std::uint64_t hash) const { return hash & m_mask; }
    const void *place(std::size_t i) const { return &m_table[i]; }

    // The first place from `i` on that is free or holds the hash's tag;
    // its slot, or 0 at a free place.
    std::int32_t candidate(std::uint64_t hash, std::size_t &i) const
    {
        for (; m_table[i] != 0; i = (i + 1) & m_mask) {
            if (tagOf(m_table[i]) == tagOf(hash))
                return slotOf(m_table[i]);
        }
        return 0;
    }

    // The slot whose names equal these byte for byte, or 0, searching from
    // place `i`, whose candidate is `slot`.
    std::int32_t confirm(std::uint64_t hash, std::size_t i, std::int32_t slot,
                         std::string_view unit, std::string_view cls, std::string_view method) const
    {
        while (slot != 0 && !sameNames(slot, unit, cls, method)) {
            i = (i + 1) & m_mask;
            slot = candidate(hash, i);
        }
        return slot;
    }

private:
    static std::uint32_t tagOf(std::uint64_t value)
    {
        return static_cast<std::uint32_t>(value >> 32);
    }
    static std::int32_t slotOf(std::uint64_t entry)
    {
        return static_cast<std::int32_t>(entry & 0xFFFFFFFFu);
    }
    bool sameNames(std::int32_t s, std::string_view unit, std::string_view cls,
                   std::string_view method) const
    {
        const TMessDaten &r = m_state.slot(s);
        return sameBytes(r.MethodName, method) && sameBytes(r.ClassName, cls) &&
               sameBytes(r.UnitName, unit);
    }

    const ViewerState &m_state;
    HistoryBuffers &m_buffers;
    bool m_built = false;
    std::size_t m_mask = 0;
    std::vector<std::uint64_t> &m_table; // tag << 32 | slot; 0 is a free place
    // Per slot, once built: 1 when an earlier slot has the same names.
    std::vector<std::uint8_t> &m_later;
    const std::vector<std::uint8_t> *m_sameKeyAsBefore;
};

} // namespace

int CompareHistory(ViewerState &state, const std::string &historyFile)
{
    HistoryBuffers buffers;
    return CompareHistory(state, historyFile, buffers);
}

int CompareHistory(ViewerState &state, const std::string &historyFile, HistoryBuffers &buffers,
                   bool recordsFresh, const RecordOrder &order)
{
    state.setStatus("  Retrieving history data");
    const std::int32_t count = state.measuredCount;
    const auto slots = static_cast<std::size_t>(count) + 1;
    SlotsByName bySlot(state, buffers, order.sameKeyAsBefore);
    // The slots that a history line was found for; the others keep their
    // own values as history values.
    std::vector<std::uint8_t> &matched = buffers.matched;
    matched.assign(slots, 0);

    // A record without a history line equals its history: no trend, no
    // change. Fresh records from the reader are so already; otherwise every
    // record is set so before the lines are matched.
    const auto unmatched = [](TMessDaten &r) {
        r.HistCalls = r.CallsCount;
        r.HistRTSum = r.RTSumCycles;
        r.HistRTSumChild = r.RTSumChildCycles;
        r.InHistory = 0;
        r.TrendRT = 2;
        r.TrendRTChild = 2;
        r.ChangeRT = 0;
        r.ChangeRTChild = 0;
    };
    // After a failed comparison the records found keep their history
    // values, and no record shows a trend or a change.
    const auto settleFailed = [&]() {
        for (std::int32_t s = 1; s <= count; ++s) {
            TMessDaten &r = state.slot(s);
            if (matched[static_cast<std::size_t>(s)] != 0) {
                r.TrendRT = 2;
                r.TrendRTChild = 2;
                r.ChangeRT = 0;
                r.ChangeRTChild = 0;
            } else {
                unmatched(r);
            }
        }
    };
    if (!recordsFresh) {
        for (std::int32_t s = 1; s <= count; ++s)
            unmatched(state.slot(s));
    }

    FileBuffer &file = buffers.file;
    if (file.read(historyFile) != FileRead::Ok) {
        settleFailed();
        state.accessErrorDisplay();
        return LoadAccessError;
    }

    // One percent of the run's total in whole cycles, at least 1.
    std::int64_t limit = state.totalRT / 100;
    if (limit == 0)
        limit = 1;
    const auto trend = [limit](double diff, std::uint8_t &value) {
        if (std::fabs(diff) > static_cast<double>(limit))
            value = diff < 0 ? 1 : 0;
    };
    // A record's trends and changes against the history values it holds;
    // a later line of the same names replaces an earlier one's.
    const auto compare = [&trend](TMessDaten &r) {
        r.InHistory = 1;
        r.TrendRT = 2;
        r.TrendRTChild = 2;
        r.ChangeRT = 0;
        r.ChangeRTChild = 0;
        const double histCalls = static_cast<double>(r.HistCalls);
        const double calls = static_cast<double>(r.CallsCount);
        if (r.HistRTSum != r.RTSumCycles) {
            // The reference's runtime per call, times this run's calls.
            const double expected = perCall(static_cast<double>(r.HistRTSum), histCalls) * calls;
            trend(expected - static_cast<double>(r.RTSumCycles), r.TrendRT);
            r.ChangeRT = std::fabs(
                r.RT - roundHalfAway(perCall(static_cast<double>(r.HistRTSum), histCalls)));
        }
        if (r.HistRTSumChild != r.RTSumChildCycles) {
            const double expected =
                perCall(static_cast<double>(r.HistRTSumChild), histCalls) * calls;
            trend(expected - static_cast<double>(r.RTSumChildCycles), r.TrendRTChild);
            r.ChangeRTChild =
                std::fabs(roundHalfAway(perCall(static_cast<double>(r.HistRTSumChild), histCalls)) -
                          r.RTChild);
        }
    };

    // History lines mostly name the records in an order the records have:
    // a history the viewer saved lists them in key order (slot order), one
    // kept beside the result file in the order of that file. The record
    // after the one the line before found, in either order, is tried
    // first; a line naming another is looked up by its names.
    const std::vector<std::int32_t> *const slotsInFileOrder = order.slotsInFileOrder;
    const bool fileOrderKnown =
        slotsInFileOrder && slotsInFileOrder->size() == static_cast<std::size_t>(count);
    std::vector<std::int32_t> &lineOfSlot = buffers.lineOfSlot;
    if (fileOrderKnown) {
        lineOfSlot.assign(slots, count); // a slot the order lacks has no next
        for (std::int32_t line = 0; line < count; ++line) {
            const std::int32_t slot = (*slotsInFileOrder)[static_cast<std::size_t>(line)];
            if (slot >= 1 && slot <= count)
                lineOfSlot[static_cast<std::size_t>(slot)] = line;
        }
    }
    // The record after `slot` (0: before the first) in the order of the file, or 0.
    const auto nextInFile = [&](std::int32_t slot) -> std::int32_t {
        const std::int32_t line = slot == 0 ? 0 : lineOfSlot[static_cast<std::size_t>(slot)] + 1;
        const std::int32_t next =
            line < count ? (*slotsInFileOrder)[static_cast<std::size_t>(line)] : 0;
        return next >= 1 && next <= count ? next : 0;
    };

    // The lines are taken in batches. While most lines of a batch name the
    // record expected, each line of the next batch tries that record first;
    // otherwise the table places of the next batch, then its records, are
    // fetched from memory together rather than one after the other. Each
    // line takes effect in the order of the file, and the record it names
    // is compared at once, while it is in the cache.
    // A line needs five ","; the text after the fifth is the last field.
    using Scanner = FieldScanner<',', 5>;
    struct Line
    {
        Scanner::Line text;
        std::uint64_t hash;
        std::size_t place;
        std::int32_t slot;
        std::string_view field(std::size_t i) const
        {
            const std::size_t start = i == 0 ? 0 : text.separator[i - 1] + 1;
            const std::size_t end = i < 5 ? text.separator[i] : text.text.size();
            return {text.text.data() + start, end - start};
        }
    };
    constexpr std::size_t kBatch = 16;
    Line batch[kBatch];
    Scanner lines(file.text());
    bool malformed = false;
    bool following = true;
    std::int32_t last = 0; // the slot the last line found
    while (!lines.atEnd() && !malformed) {
        std::size_t taken = 0;
        while (taken < kBatch && lines.next(batch[taken].text)) {
            if (batch[taken].text.separators < 5) {
                malformed = true;
                break;
            }
            ++taken;
        }
        if (!following) {
            if (!bySlot.built())
                bySlot.build();
            for (std::size_t i = 0; i < taken; ++i) {
                Line &line = batch[i];
                line.hash = hashNames(line.field(0), line.field(1), line.field(2));
                line.place = bySlot.home(line.hash);
                __builtin_prefetch(bySlot.place(line.place));
            }
            for (std::size_t i = 0; i < taken; ++i) {
                Line &line = batch[i];
                line.slot = bySlot.candidate(line.hash, line.place);
                if (line.slot != 0) {
                    const TMessDaten &r = state.slot(line.slot);
                    __builtin_prefetch(&r.HistRTSum);
                    __builtin_prefetch(&r.UnitName);
                    __builtin_prefetch(&r.MethodName);
                }
            }
        }
        std::size_t expected = 0; // lines that named a record expected
        for (std::size_t i = 0; i < taken; ++i) {
            Line &line = batch[i];
            const std::string_view unit = line.field(0), cls = line.field(1),
                                   method = line.field(2);
            const std::int32_t inKeyOrder = last < count ? last + 1 : 0;
            const std::int32_t inFileOrder = fileOrderKnown ? nextInFile(last) : 0;
            std::int32_t found = 0;
            if (following) {
                if (inKeyOrder != 0 && bySlot.firstOf(inKeyOrder, unit, cls, method))
                    found = inKeyOrder;
                else if (inFileOrder != 0 && bySlot.firstOf(inFileOrder, unit, cls, method))
                    found = inFileOrder;
            }
            if (found == 0 && following) {
                if (!bySlot.built())
                    bySlot.build();
                line.hash = hashNames(unit, cls, method);
                line.place = bySlot.home(line.hash);
                line.slot = bySlot.candidate(line.hash, line.place);
            }
            if (found == 0)
                found = bySlot.confirm(line.hash, line.place, line.slot, unit, cls, method);
            if (found == 0)
                continue;
            if (found == inKeyOrder || found == inFileOrder)
                ++expected;
            last = found;
            TMessDaten &r = state.slot(found);
            r.HistRTSum = leadingInteger(line.field(4));
            r.HistCalls = leadingInteger(line.field(3));
            r.HistRTSumChild = leadingInteger(line.field(5));
            compare(r);
            matched[static_cast<std::size_t>(found)] = 1;
        }
        following = 2 * expected >= taken;
    }
    if (malformed) {
        settleFailed();
        state.accessErrorDisplay();
        return LoadHistoryError;
    }

    state.historyLoaded = true;
    state.changeSortsEnabled = true;
    state.historyLegendsVisible = true;
    return LoadOk;
}

int WriteHistoryFile(const ViewerState &state, const std::string &historyFile)
{
    const std::string temporary = historyFile + ".new";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return -1;
    std::string line;
    bool ok = true;
    for (std::int32_t s = 1; s <= state.measuredCount && ok; ++s) {
        const TMessDaten &r = state.slot(s);
        line.clear();
        line += r.UnitName;
        line += ',';
        line += r.ClassName;
        line += ',';
        line += r.MethodName;
        line += ',';
        line += std::to_string(r.CallsCount);
        line += ',';
        line += std::to_string(r.RTSumCycles);
        line += ',';
        line += std::to_string(r.RTSumChildCycles);
        line += '\n';
        ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), historyFile.c_str()) != 0) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

HistoryPopup historyPopupFor(const ViewerState &state, ViewTable table, int row)
{
    HistoryPopup popup;
    if (state.measuredCount == 0 || !state.historyLoaded)
        return popup;
    const ResultGrid &grid = state.grid(table);
    if (row < 1 || grid.cell(0, row).empty()) {
        popup.action = HistoryPopup::Hide;
        return popup;
    }
    popup.action = HistoryPopup::Show;
    popup.left = popup.right = "???";
    for (std::int32_t s = 1; s <= state.measuredCount; ++s) {
        const TMessDaten &r = state.slot(s);
        if (r.UnitName != grid.cell(1, row) || r.ClassName != grid.cell(2, row) ||
            r.MethodName != grid.cell(3, row))
            continue;
        if (r.InHistory == 1) {
            const double calls = static_cast<double>(r.HistCalls);
            popup.left = state.formatTime(perCall(static_cast<double>(r.HistRTSum), calls));
            popup.right = state.formatTime(perCall(static_cast<double>(r.HistRTSumChild), calls));
        } else {
            popup.left = popup.right = "---";
        }
        break;
    }
    return popup;
}

} // namespace tickmeter
