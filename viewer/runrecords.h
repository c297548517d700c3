#pragma once

#include "viewer/resultfiles.h"
#include "viewer/viewerstate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

// Reads the records of one run from a result file into the measured slots
// of the result table, already in SortKey order: the lines are read and
// checked first, their keys are ordered on a compact table, and each record
// is then filled once, straight into its final slot (without its SortKey,
// see writeSortKeys). Records with equal
// keys keep the order of the file. The reader keeps its buffers, so that
// the next run is read without allocating them again.
class RunRecordReader
{
public:
    // Reads run `run` of `resultFile` into slots 1..measuredCount of
    // `state`, which must have no measured records yet; sets TotalRT,
    // RunText, EarlierRunsExist and HighestRunSeen as the lines are met.
    // Returns LoadOk, or LoadAccessError: with the access error display
    // when the file cannot be opened or a line is malformed (the records
    // before that line are kept in file order), without it on a read
    // error.
    int read(ViewerState &state, const std::string &resultFile, std::int32_t run);

    // Reads the records' name keys too: a load leaves them out, as the
    // rankings put their own keys into SortKey. For a load that stops
    // before the rankings, this writes the name keys of the last successful
    // read into its slots.
    void writeSortKeys(ViewerState &state) const;

    // The slot of each record read by the last successful read, in the
    // order of the file.
    const std::vector<std::int32_t> &slotsInFileOrder() const { return m_slotOfLine; }
    // Per slot (index 0 unused), as read by the last successful read: 1
    // when the record's name key equals the key of the slot before.
    const std::vector<std::uint8_t> &sameKeyAsBefore() const { return m_sameKeyAsBefore; }

private:
    // The first 80 bytes of a key are ordered through the ranks of their
    // two 40-byte halves, the rest through its first 16 bytes and, where
    // those are equal, in full.
    struct KeyEntry
    {
        // The ids of bytes 0..39 and 40..79 (high and low 32 bits), then
        // for the sort both ranks in one number.
        std::uint64_t halves;
        std::uint64_t rest0, rest1;
        std::uint32_t restLength; // saturated; decides only up to 16
        std::uint32_t line;       // the record's place in the file
    };

    // Where the walk over the lines of a read stands: where the run's text
    // is, and the unit and class (offsets into the content) and the ids of
    // the key halves of the record before.
    struct LineWalk
    {
        std::size_t runTextAt = 0, runTextLength = 0;
        bool runTextSeen = false;
        std::size_t lastUnit = 0, lastUnitLength = 0, lastClass = 0, lastClassLength = 0;
        std::uint32_t firstId = 0, secondId = 0;
    };
    enum class LinesEnd { Done, Malformed, ReadError };

    void clearBuffers();
    // Reads the file's lines up to the end of run `run`, keeping the run's
    // records with their keys and sort entries; sets TotalRT,
    // EarlierRunsExist and HighestRunSeen as it goes.
    LinesEnd readLines(ViewerState &state, std::int32_t run, LineWalk &walk);
    // Keeps a record line of the run (`separator` gives its ten ";"), adds
    // its RT-Sum to TotalRT and writes its key and sort entry.
    [[gnu::always_inline]] inline void keepLine(ViewerState &state, std::string_view content,
                                                std::string_view line, const std::size_t *separator,
                                                LineWalk &walk);
    [[gnu::always_inline]] inline void addKeyAndEntry(std::string_view content,
                                                      std::string_view unit, std::string_view cls,
                                                      std::string_view method, LineWalk &walk);
    // After a malformed line: fills slots 1..count in the order of the file,
    // name keys included.
    void keepInFileOrder(ViewerState &state, std::int32_t count);
    // Fills slots 1..count in key order once the keys are sorted.
    void fillInKeyOrder(ViewerState &state, std::int32_t count);

    // Writes the name key of a record behind the others; `sameHead` when
    // its unit and class are those of the record before, each of at most
    // 40 bytes.
    [[gnu::always_inline]] inline void addKey(std::string_view unit, std::string_view cls,
                                              std::string_view method, bool sameHead);
    // The sort entry of the key written last, with the ids of its halves.
    [[gnu::always_inline]] inline void addEntry(std::uint32_t firstId, std::uint32_t secondId);
    std::string_view keyOf(std::size_t line) const
    {
        return {m_keys.get() + m_keyStart[line], m_keyStart[line + 1] - m_keyStart[line]};
    }
    // The id of the 40 key bytes at `offset`, used as the first or the
    // second half of a key (`use`).
    static constexpr std::uint8_t kFirstHalf = 1, kSecondHalf = 2;
    std::uint32_t halfId(std::size_t offset, std::uint8_t use);
    // Whether the keys of two entries, ranked and sorted, are equal.
    bool sameKey(const KeyEntry &a, const KeyEntry &b) const;
    void rankHalves();
    void sortKeys();
    void radixSortEntries();
    static std::uint64_t keyWord(const KeyEntry &e, int w);
    template <int First, int Last> void sortRange(std::size_t first, std::size_t end);
    template <int W>
    static void radixPasses(KeyEntry *&from, KeyEntry *&to, std::size_t count,
                            std::uint64_t varies);
    void fillSlot(ViewerState &state, std::int32_t slot, std::uint32_t line);

    // A record line of the run, with where its ten separators stand when
    // the line is short enough to say so in 16 bits (else it is split again).
    // The content may move while it is read, so the line keeps its offset.
    struct RecordLine
    {
        std::size_t begin; // from the start of the content
        std::size_t length;
        std::int64_t rtSum; // the leading integer of field 7
        std::uint16_t separator[10];
    };

    // Fills the slot from fields 1 to 10 of a record, `field(i)` giving field
    // i; `rtSum` is the leading integer of field 7, read already.
    template <class Field>
    void fillFields(ViewerState &state, std::int32_t slot, std::int64_t rtSum, const Field &field);

    FileBuffer m_content;
    std::vector<RecordLine> m_lines; // the run's record lines, in file order
    // Their sort keys, one after the other, and per line where its key
    // starts (one more entry marks the end of the last key).
    std::unique_ptr<char[]> m_keys;
    std::size_t m_keysSize = 0;
    std::size_t m_keysCapacity = 0;
    std::vector<std::size_t> m_keyStart;
    std::vector<KeyEntry> m_entries;
    std::vector<KeyEntry> m_sortSpare; // the other half of each pass of the sort
    std::vector<std::int32_t> m_slotOfLine;
    std::vector<std::uint8_t> m_sameKeyAsBefore;

    // Distinct 40-byte key halves: an open addressing table of half ids,
    // each id naming its first occurrence in m_keys.
    std::vector<std::uint32_t> m_halfTable; // id + 1, 0 for a free place
    std::vector<std::size_t> m_halfOffset;  // per id
    std::vector<std::uint64_t> m_halfHash;  // per id
    std::vector<std::uint8_t> m_halfUse;    // per id: kFirstHalf, kSecondHalf or both
    // Per id, after rankHalves: its rank among the first halves and among
    // the second halves, and how many distinct second halves there are.
    std::vector<std::uint32_t> m_firstRank, m_secondRank;
    std::uint64_t m_secondHalves = 0;
};

} // namespace tickmeter
