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

// A record without a history line equals its history: no trend, no change.
void setOwnHistory(TMessDaten &r)
{
    r.HistCalls = r.CallsCount;
    r.HistRTSum = r.RTSumCycles;
    r.HistRTSumChild = r.RTSumChildCycles;
    r.InHistory = false;
    r.TrendRT = Trend::Unchanged;
    r.TrendRTChild = Trend::Unchanged;
    r.ChangeRT = 0;
    r.ChangeRTChild = 0;
}

// After a failed comparison the records found keep their history values,
// and no record shows a trend or a change.
void settleFailedComparison(ViewerState &state, const std::vector<std::uint8_t> &matched)
{
    for (std::int32_t s = 1; s <= state.measuredCount; ++s) {
        TMessDaten &r = state.slot(s);
        if (matched[static_cast<std::size_t>(s)] != 0) {
            r.TrendRT = Trend::Unchanged;
            r.TrendRTChild = Trend::Unchanged;
            r.ChangeRT = 0;
            r.ChangeRTChild = 0;
        } else {
            setOwnHistory(r);
        }
    }
}

// The trends and changes of a record against the history values it holds.
class TrendRule
{
public:
    // A difference counts as a trend beyond one percent of the run's total
    // in whole cycles, at least 1.
    explicit TrendRule(std::int64_t totalRT) : m_limit(totalRT / 100 == 0 ? 1 : totalRT / 100) {}

    // A later line of the same names replaces an earlier one's values.
    void compare(TMessDaten &r) const
    {
        r.InHistory = true;
        r.TrendRT = Trend::Unchanged;
        r.TrendRTChild = Trend::Unchanged;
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
    }

private:
    // A difference within the limit leaves `value`.
    void trend(double diff, Trend &value) const
    {
        if (std::fabs(diff) > static_cast<double>(m_limit))
            value = diff < 0 ? Trend::Slower : Trend::Faster;
    }

    std::int64_t m_limit;
};

// The records in the order of the result file, where the reader knows it:
// a history kept beside the result file lists them so.
class FileOrder
{
public:
    FileOrder(const std::vector<std::int32_t> *slotsInFileOrder, std::int32_t count,
              std::vector<std::int32_t> &lineOfSlot)
        : m_slots(slotsInFileOrder), m_count(count), m_lineOfSlot(lineOfSlot)
    {
        m_known = m_slots && m_slots->size() == static_cast<std::size_t>(count);
        if (!m_known)
            return;
        // A slot the order lacks has no next.
        m_lineOfSlot.assign(static_cast<std::size_t>(count) + 1, count);
        for (std::int32_t line = 0; line < count; ++line) {
            const std::int32_t slot = (*m_slots)[static_cast<std::size_t>(line)];
            if (slot >= 1 && slot <= count)
                m_lineOfSlot[static_cast<std::size_t>(slot)] = line;
        }
    }

    // The record after `slot` (0: before the first) in the order of the
    // file, or 0, also when the order is not known.
    std::int32_t next(std::int32_t slot) const
    {
        if (!m_known)
            return 0;
        const std::int32_t line = slot == 0 ? 0 : m_lineOfSlot[static_cast<std::size_t>(slot)] + 1;
        const std::int32_t next = line < m_count ? (*m_slots)[static_cast<std::size_t>(line)] : 0;
        return next >= 1 && next <= m_count ? next : 0;
    }

private:
    const std::vector<std::int32_t> *m_slots;
    std::int32_t m_count;
    std::vector<std::int32_t> &m_lineOfSlot;
    bool m_known = false;
};

// Matches the lines of a history file with the records and compares each
// record found at once, while it is in the cache.
//
// History lines mostly name the records in an order the records have: a
// history the viewer saved lists them in key order (slot order), one kept
// beside the result file in the order of that file. The record after the
// one the line before found, in either order, is tried first; a line naming
// another is looked up by its names.
//
// The lines are taken in batches. While most lines of a batch name the
// record expected, each line of the next batch tries that record first;
// otherwise the table places of the next batch, then its records, are
// fetched from memory together rather than one after the other. Each line
// takes effect in the order of the file.
class HistoryMatcher
{
public:
    HistoryMatcher(ViewerState &state, SlotsByName &bySlot, const FileOrder &fileOrder,
                   const TrendRule &trends, std::vector<std::uint8_t> &matched)
        : m_state(state), m_bySlot(bySlot), m_fileOrder(fileOrder), m_trends(trends),
          m_matched(matched)
    {
    }

    // Takes the lines of `text` up to the first one with fewer than five
    // ","; false when there is such a line.
    bool matchLines(std::string_view text)
    {
        Scanner lines(text);
        bool following = true;
        while (!lines.atEnd()) {
            std::size_t taken = 0;
            const bool wellFormed = readBatch(lines, taken);
            if (!following)
                lookUpBatch(taken);
            std::size_t expected = 0; // lines that named a record expected
            for (std::size_t i = 0; i < taken; ++i)
                expected += takeLine(m_batch[i], following) ? 1 : 0;
            following = 2 * expected >= taken;
            if (!wellFormed)
                return false;
        }
        return true;
    }

private:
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
    static constexpr std::size_t kBatch = 16;

    // The next lines, up to a batch, into the batch; false at a malformed
    // one, which ends the batch.
    bool readBatch(Scanner &lines, std::size_t &taken)
    {
        while (taken < kBatch && lines.next(m_batch[taken].text)) {
            if (m_batch[taken].text.separators < 5)
                return false;
            ++taken;
        }
        return true;
    }

    // Looks up the batch's lines by their names: their table places first,
    // then the records of their candidates, each fetched ahead.
    void lookUpBatch(std::size_t taken)
    {
        if (!m_bySlot.built())
            m_bySlot.build();
        for (std::size_t i = 0; i < taken; ++i) {
            Line &line = m_batch[i];
            line.hash = hashNames(line.field(0), line.field(1), line.field(2));
            line.place = m_bySlot.home(line.hash);
            __builtin_prefetch(m_bySlot.place(line.place));
        }
        for (std::size_t i = 0; i < taken; ++i) {
            Line &line = m_batch[i];
            line.slot = m_bySlot.candidate(line.hash, line.place);
            if (line.slot != 0) {
                const TMessDaten &r = m_state.slot(line.slot);
                __builtin_prefetch(&r.HistRTSum);
                __builtin_prefetch(&r.UnitName);
                __builtin_prefetch(&r.MethodName);
            }
        }
    }

    // Finds the record of `line` and compares it with the line's values;
    // true when that was a record expected after the line before. While
    // `following`, the expected records are tried before the look-up.
    bool takeLine(Line &line, bool following)
    {
        const std::string_view unit = line.field(0), cls = line.field(1), method = line.field(2);
        const std::int32_t count = m_state.measuredCount;
        const std::int32_t inKeyOrder = m_last < count ? m_last + 1 : 0;
        const std::int32_t inFileOrder = m_fileOrder.next(m_last);
        std::int32_t found = 0;
        if (following) {
            if (inKeyOrder != 0 && m_bySlot.firstOf(inKeyOrder, unit, cls, method))
                found = inKeyOrder;
            else if (inFileOrder != 0 && m_bySlot.firstOf(inFileOrder, unit, cls, method))
                found = inFileOrder;
            if (found == 0) {
                if (!m_bySlot.built())
                    m_bySlot.build();
                line.hash = hashNames(unit, cls, method);
                line.place = m_bySlot.home(line.hash);
                line.slot = m_bySlot.candidate(line.hash, line.place);
            }
        }
        if (found == 0)
            found = m_bySlot.confirm(line.hash, line.place, line.slot, unit, cls, method);
        if (found == 0)
            return false;
        m_last = found;
        TMessDaten &r = m_state.slot(found);
        r.HistRTSum = leadingInteger(line.field(4));
        r.HistCalls = leadingInteger(line.field(3));
        r.HistRTSumChild = leadingInteger(line.field(5));
        m_trends.compare(r);
        m_matched[static_cast<std::size_t>(found)] = 1;
        return found == inKeyOrder || found == inFileOrder;
    }

    ViewerState &m_state;
    SlotsByName &m_bySlot;
    const FileOrder &m_fileOrder;
    const TrendRule &m_trends;
    std::vector<std::uint8_t> &m_matched;
    Line m_batch[kBatch];
    std::int32_t m_last = 0; // the slot the last line found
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
    SlotsByName bySlot(state, buffers, order.sameKeyAsBefore);
    // The slots that a history line was found for; the others keep their
    // own values as history values.
    std::vector<std::uint8_t> &matched = buffers.matched;
    matched.assign(static_cast<std::size_t>(count) + 1, 0);
    // Fresh records from the reader hold their own history already;
    // otherwise every record is set so before the lines are matched.
    if (!recordsFresh) {
        for (std::int32_t s = 1; s <= count; ++s)
            setOwnHistory(state.slot(s));
    }

    FileBuffer &file = buffers.file;
    if (file.read(historyFile) != FileRead::Ok) {
        settleFailedComparison(state, matched);
        state.accessErrorDisplay();
        return LoadAccessError;
    }
    const TrendRule trends(state.totalRT);
    const FileOrder fileOrder(order.slotsInFileOrder, count, buffers.lineOfSlot);
    HistoryMatcher matcher(state, bySlot, fileOrder, trends, matched);
    if (!matcher.matchLines(file.text())) {
        settleFailedComparison(state, matched);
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
    if (row < 1 || grid.cell(columnIndex(DetailsColumn::RunOrPlace), row).empty()) {
        popup.action = HistoryPopup::Hide;
        return popup;
    }
    popup.action = HistoryPopup::Show;
    popup.left = popup.right = "???";
    for (std::int32_t s = 1; s <= state.measuredCount; ++s) {
        const TMessDaten &r = state.slot(s);
        if (r.UnitName != grid.cell(columnIndex(DetailsColumn::Unit), row) ||
            r.ClassName != grid.cell(columnIndex(DetailsColumn::Class), row) ||
            r.MethodName != grid.cell(columnIndex(DetailsColumn::Method), row))
            continue;
        if (r.InHistory) {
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
