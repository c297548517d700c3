#pragma once

#include "viewer/resultfiles.h"
#include "viewer/viewerstate.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

constexpr std::uint64_t kHashFactor = 0x9FB21C651E98DF25ULL;
// Where a hash of names starts.
constexpr std::uint64_t kNameHashSeed = 0x243F6A8885A308D3ULL;

// Mixes a name into a hash, eight bytes at a time, continuing from `h`.
inline std::uint64_t mixNameText(std::string_view text, std::uint64_t h)
{
    const char *p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kHashFactor;
        h ^= h >> 29;
    }
    // The last bytes through whole loads: two overlapping four-byte ones,
    // or the first, middle and last byte.
    std::uint64_t word = 0;
    if (left >= 4) {
        std::uint32_t first = 0, last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + left - 4, 4);
        word = (static_cast<std::uint64_t>(first) << 32) | last;
    } else if (left > 0) {
        word = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
               (static_cast<std::uint64_t>(static_cast<unsigned char>(p[left / 2])) << 8) |
               static_cast<unsigned char>(p[left - 1]);
    }
    h = (h ^ word ^ (static_cast<std::uint64_t>(text.size()) << 56)) * kHashFactor;
    return h ^ (h >> 29);
}

// The hash by which the history comparison finds a method: of its unit,
// class and method names, in one go; names are short, and every record and
// every history line needs one.
inline std::uint64_t hashNames(std::string_view unit, std::string_view cls, std::string_view method)
{
    const std::uint64_t h = mixNameText(method, mixNameText(cls, mixNameText(unit, kNameHashSeed)));
    return h ^ (h >> 32);
}

// Compares the measured records with the history file: fills each
// record's history values, trends and changes, enables the sorts by change
// and shows the history legends. Returns LoadOk, or LoadAccessError (file
// cannot be opened) or LoadHistoryError (a line with fewer than five ",")
// with the access error display.
int CompareHistory(ViewerState &state, const std::string &historyFile);
// Storage that a caller keeps from one comparison to the next, so that a
// load allocates nothing for it.
struct HistoryBuffers
{
    FileBuffer file;
    std::vector<std::uint64_t> table;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint8_t> matched;
    std::vector<std::uint8_t> later;
    std::vector<std::int32_t> lineOfSlot;
};
// `recordsFresh` tells that every record is as the reader left it: its
// history values its own, without trends or changes, not in the history;
// the comparison then visits only the records that history lines name.
// What the reader knows of the order of the records spares work: history
// lines mostly follow one of the orders.
struct RecordOrder
{
    // The slot of each record in the order of the result file.
    const std::vector<std::int32_t> *slotsInFileOrder = nullptr;
    // Per slot (index 0 unused): 1 when its name key equals the key of the
    // slot before.
    const std::vector<std::uint8_t> *sameKeyAsBefore = nullptr;
};
int CompareHistory(ViewerState &state, const std::string &historyFile, HistoryBuffers &buffers,
                   bool recordsFresh = false, const RecordOrder &order = {});

// The mark SetHistoryMarks gives a trend (TrendRT or TrendRTChild).
inline std::uint8_t historyMark(const ViewerState &state, Trend trend)
{
    if (!state.historyLoaded)
        return MarkNone;
    return trend == Trend::Faster ? MarkFaster : trend == Trend::Slower ? MarkSlower : MarkNone;
}
// Marks the RT and RT incl. children columns of `row` in an eleven-column
// table with the record's trends (teal faster, red slower); without a
// compared history both cells lose their marks.
inline void SetHistoryMarks(const ViewerState &state, const TMessDaten &record, int row,
                            ResultGrid &grid)
{
    grid.setMark(columnIndex(DetailsColumn::RT), row, historyMark(state, record.TrendRT));
    grid.setMark(columnIndex(DetailsColumn::RTChild), row, historyMark(state, record.TrendRTChild));
}

// Writes the measured records in slot order as history lines
// "unit,class,method,calls,RT-Sum,RT-Sum incl. children". The file is
// written beside its final name and renamed over it at the end, so an
// existing reference survives a failed write. Returns 0 or -1.
int WriteHistoryFile(const ViewerState &state, const std::string &historyFile);

// What a click on a row of the Details table or an eleven-column ranking
// table does to the history popup.
struct HistoryPopup
{
    enum Action { Unchanged, Hide, Show } action = Unchanged;
    std::string left;  // the reference's runtime per call
    std::string right; // the same including called methods
};

// The popup for `row` of `table`: Unchanged while no history is compared or
// nothing is measured; Hide on an empty row; otherwise the reference
// values, "---" for a method without a history line, "???" when no
// measured method has the row's names.
HistoryPopup historyPopupFor(const ViewerState &state, ViewTable table, int row);

} // namespace tickmeter
