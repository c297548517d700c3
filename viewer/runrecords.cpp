#include "viewer/runrecords.h"

#include "viewer/fieldscanner.h"
#include "viewer/messdaten.h"
#include "viewer/resultfiles.h"
#include "viewer/timeformat.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tickmeter {

namespace {

constexpr std::size_t kHalf = 40; // a name key pads its unit part to 40 bytes, then to 80

// Up to eight bytes from `p` as a big-endian number, zero-filled on the right,
// so that numbers compare as the bytes do. Eight bytes are read whatever the
// length: the key storage keeps room for them behind its last key.
std::uint64_t bigEndianHead(const char *p, std::size_t length)
{
    std::uint64_t value = 0;
    std::memcpy(&value, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return length >= 8 ? value : value & ~(~std::uint64_t{0} >> (8 * length));
}

std::uint64_t hashHalf(const char *p)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < kHalf; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    return h;
}

// Whether the line at the start of `ahead` begins with the run number of
// another run than `run` (and not 0, which belongs to every run) followed
// by its first ";"; the number is then `number`. The records of a run
// follow one another: the beginning of the last line found so (up to eight
// bytes, the ";" included) is kept and compared first.
class OtherRunLeads
{
public:
    explicit OtherRunLeads(std::int32_t run) : m_run(run) {}

    bool operator()(std::string_view ahead, std::int32_t &number)
    {
        if (m_mask != 0 && ahead.size() >= 8) {
            std::uint64_t head = 0;
            std::memcpy(&head, ahead.data(), 8);
            if ((head & m_mask) == m_lead) {
                number = m_number;
                return true;
            }
        }
        const std::size_t n = std::min<std::size_t>(ahead.size(), 16);
        std::size_t i = 0;
        for (; i < n; ++i) {
            if (ahead[i] == ';')
                break;
            if (ahead[i] == '\n')
                return false;
        }
        if (i == n || !parseRunNumber(ahead.substr(0, i), number) || number == 0 || number == m_run)
            return false;
        if (i < 8) {
            // Bytes 0 to i in memory order, whatever the byte order.
            m_mask = 0;
            std::memset(&m_mask, 0xFF, i + 1);
            m_lead = 0;
            std::memcpy(&m_lead, ahead.data(), i + 1);
            m_number = number;
        }
        return true;
    }

private:
    std::int32_t m_run;
    std::uint64_t m_mask = 0, m_lead = 0;
    std::int32_t m_number = 0;
};

} // namespace

// Word `w` of an entry's sort key, most significant first: the halves, the
// first 16 bytes of the rest, the rest's length counted up to 17.
std::uint64_t RunRecordReader::keyWord(const KeyEntry &e, int w)
{
    switch (w) {
    case 0:
        return e.halves;
    case 1:
        return e.rest0;
    case 2:
        return e.rest1;
    default:
        return std::min<std::uint32_t>(e.restLength, 17);
    }
}

// Stable counting passes over the bits of key word W that are not the same
// in every entry (`varies`), eleven bits at a time from the lowest of them
// up, each pass starting at the lowest varying bit not yet passed; `from`
// ends as the sorted entries.
template <int W>
void RunRecordReader::radixPasses(KeyEntry *&from, KeyEntry *&to, std::size_t count,
                                  std::uint64_t varies)
{
    constexpr unsigned kBits = 11;
    constexpr std::uint64_t kDigit = (std::uint64_t{1} << kBits) - 1;
    while (varies != 0) {
        const auto shift = static_cast<unsigned>(__builtin_ctzll(varies));
        varies &= ~(kDigit << shift);
        std::uint32_t start[kDigit + 1] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++start[(keyWord(from[i], W) >> shift) & kDigit];
        std::uint32_t sum = 0;
        for (std::uint32_t &bucket : start) {
            const std::uint32_t n = bucket;
            bucket = sum;
            sum += n;
        }
        for (std::size_t i = 0; i < count; ++i)
            to[start[(keyWord(from[i], W) >> shift) & kDigit]++] = from[i];
        std::swap(from, to);
    }
}

void RunRecordReader::clearBuffers()
{
    m_lines.clear();
    m_keysSize = 0;
    m_keyStart.clear();
    m_entries.clear();
    m_slotOfLine.clear();
    m_sameKeyAsBefore.clear();
    m_halfOffset.clear();
    m_halfHash.clear();
    m_halfUse.clear();
    std::fill(m_halfTable.begin(), m_halfTable.end(), 0);
}

int RunRecordReader::read(ViewerState &state, const std::string &resultFile, std::int32_t run)
{
    clearBuffers();
    // The file is read piece by piece, each piece walked while it is still
    // in the cache; the records of later runs, which end the wanted ones,
    // are never read.
    if (m_content.open(resultFile) == FileRead::OpenFailed) {
        state.loadError = resultFile + ": " + std::strerror(errno);
        state.accessErrorDisplay();
        return LoadAccessError;
    }
    // What a read error leaves as it was.
    const std::int64_t totalBefore = state.totalRT;
    const std::int32_t earlierBefore = state.earlierRunsExist;
    const std::int32_t highestBefore = state.highestRunSeen;

    LineWalk walk;
    const LinesEnd end = readLines(state, run, walk);
    if (end == LinesEnd::ReadError) {
        state.loadError = resultFile + ": " + std::strerror(errno);
        state.totalRT = totalBefore;
        state.earlierRunsExist = earlierBefore;
        state.highestRunSeen = highestBefore;
        return LoadAccessError;
    }
    const std::string_view content = m_content.text();
    // The rest of the file is not needed.
    m_content.close();
    m_keyStart.push_back(m_keysSize);
    if (walk.runTextSeen)
        state.runText.assign(content.substr(walk.runTextAt, walk.runTextLength));

    const auto count = static_cast<std::int32_t>(m_lines.size());
    state.ensureSlots(count);
    if (end == LinesEnd::Malformed) {
        state.loadError = resultFile + ": a line before the end of run " + std::to_string(run) +
                          " is no record (a run number, ten \";\", 25 characters)";
        keepInFileOrder(state, count);
        state.accessErrorDisplay();
        return LoadAccessError;
    }
    sortKeys();
    fillInKeyOrder(state, count);
    state.measuredCount = count;
    return LoadOk;
}

RunRecordReader::LinesEnd RunRecordReader::readLines(ViewerState &state, std::int32_t run,
                                                     LineWalk &walk)
{
    std::string_view content = m_content.text();
    using Scanner = FieldScanner<';', 10>;
    Scanner lines(content, false);
    Scanner::Line l;
    OtherRunLeads leadsWithOtherRun(run);
    for (;;) {
        // A record of another run is checked, not split into its fields:
        // its run number leads the line and tells so before it is taken.
        std::int32_t otherRun = 0;
        const bool counted = leadsWithOtherRun(lines.ahead(), otherRun);
        if (!(counted ? lines.nextCounted(l) : lines.next(l))) {
            if (lines.complete())
                return LinesEnd::Done;
            if (!m_content.readMore() && m_content.readFailed())
                return LinesEnd::ReadError;
            content = m_content.text();
            lines.extend(content, m_content.finished());
            continue;
        }
        const std::string_view line = l.text;
        // An empty line ends the run's records; the rest is not read.
        if (line.empty())
            return LinesEnd::Done;
        // At least 25 characters and ten ";", and a run number before the
        // first of them.
        std::int32_t number = otherRun;
        if (line.size() < 25 || l.separators < 10 ||
            (!counted && !parseRunNumber(line.substr(0, l.separator[0]), number)))
            return LinesEnd::Malformed;
        // Run 0 marks a record that belongs to every run.
        if (number != 0) {
            if (state.earlierRunsExist == 0 && number > 1)
                state.earlierRunsExist = 1;
            if (number != run) {
                if (state.highestRunSeen >= number)
                    continue;
                // Records of later runs follow; they are not read now.
                state.highestRunSeen = number;
                return LinesEnd::Done;
            }
            walk.runTextAt = static_cast<std::size_t>(line.data() - content.data());
            walk.runTextLength = l.separator[0];
            walk.runTextSeen = true;
        }
        keepLine(state, content, line, l.separator, walk);
    }
}

void RunRecordReader::keepLine(ViewerState &state, std::string_view content, std::string_view line,
                               const std::size_t *separator, LineWalk &walk)
{
    const auto field = [&](std::size_t i) {
        // Separators stand within the line, in increasing order.
        return std::string_view(line.data() + separator[i - 1] + 1,
                                separator[i] - separator[i - 1] - 1);
    };
    const std::int64_t rtSum = leadingInteger(field(7));
    state.totalRT = saturatingAdd(state.totalRT, rtSum);
    RecordLine &kept = m_lines.emplace_back();
    kept.rtSum = rtSum;
    kept.begin = static_cast<std::size_t>(line.data() - content.data());
    kept.length = line.size();
    if (line.size() <= 0xFFFF) {
        for (std::size_t i = 0; i < 10; ++i)
            kept.separator[i] = static_cast<std::uint16_t>(separator[i]);
    }
    addKeyAndEntry(content, field(1), field(2), field(3), walk);
}

void RunRecordReader::addKeyAndEntry(std::string_view content, std::string_view unit,
                                     std::string_view cls, std::string_view method, LineWalk &walk)
{
    // Neighbouring records mostly share unit and class: their keys then
    // share the first 80 bytes, and with them the ids of both halves.
    const bool sameHead = m_lines.size() > 1 && unit.size() <= kHalf && cls.size() <= kHalf &&
                          sameBytes(unit, {content.data() + walk.lastUnit, walk.lastUnitLength}) &&
                          sameBytes(cls, {content.data() + walk.lastClass, walk.lastClassLength});
    walk.lastUnit = static_cast<std::size_t>(unit.data() - content.data());
    walk.lastUnitLength = unit.size();
    walk.lastClass = static_cast<std::size_t>(cls.data() - content.data());
    walk.lastClassLength = cls.size();
    const std::size_t keyStart = m_keysSize;
    m_keyStart.push_back(keyStart);
    addKey(unit, cls, method, sameHead);
    if (!sameHead) {
        const char *keys = m_keys.get();
        const std::size_t previous = m_lines.size() > 1 ? m_keyStart[m_keyStart.size() - 2] : 0;
        if (m_lines.size() == 1 || std::memcmp(keys + keyStart, keys + previous, kHalf) != 0)
            walk.firstId = halfId(keyStart, kFirstHalf);
        if (m_lines.size() == 1 ||
            std::memcmp(keys + keyStart + kHalf, keys + previous + kHalf, kHalf) != 0)
            walk.secondId = halfId(keyStart + kHalf, kSecondHalf);
    }
    addEntry(walk.firstId, walk.secondId);
}

void RunRecordReader::keepInFileOrder(ViewerState &state, std::int32_t count)
{
    // The records read so far stay, in the order of the file.
    for (std::int32_t i = 0; i < count; ++i) {
        fillSlot(state, i + 1, static_cast<std::uint32_t>(i));
        assignText(state.slot(i + 1).SortKey, keyOf(static_cast<std::size_t>(i)));
    }
    state.measuredCount = count;
}

void RunRecordReader::fillInKeyOrder(ViewerState &state, std::int32_t count)
{
    m_slotOfLine.resize(m_lines.size());
    m_sameKeyAsBefore.assign(m_lines.size() + 1, 0);
    // The lines are visited in key order, which jumps about the file: each
    // is fetched from memory a few records ahead of its turn.
    constexpr std::int32_t kAhead = 8;
    const char *text = m_content.text().data();
    for (std::int32_t slot = 1; slot <= count; ++slot) {
        if (slot + kAhead <= count) {
            const RecordLine &ahead =
                m_lines[m_entries[static_cast<std::size_t>(slot + kAhead - 1)].line];
            __builtin_prefetch(text + ahead.begin);
            __builtin_prefetch(text + ahead.begin + ahead.length - 1);
        }
        const std::uint32_t line = m_entries[static_cast<std::size_t>(slot - 1)].line;
        m_slotOfLine[line] = slot;
        if (slot > 1 && sameKey(m_entries[static_cast<std::size_t>(slot - 2)],
                                m_entries[static_cast<std::size_t>(slot - 1)]))
            m_sameKeyAsBefore[static_cast<std::size_t>(slot)] = 1;
        fillSlot(state, slot, line);
    }
}

bool RunRecordReader::sameKey(const KeyEntry &a, const KeyEntry &b) const
{
    if (a.halves != b.halves || a.rest0 != b.rest0 || a.rest1 != b.rest1 ||
        a.restLength != b.restLength)
        return false;
    return a.restLength <= 16 || keyOf(a.line).substr(2 * kHalf) == keyOf(b.line).substr(2 * kHalf);
}

void RunRecordReader::writeSortKeys(ViewerState &state) const
{
    for (std::size_t line = 0; line < m_slotOfLine.size(); ++line) {
        const std::int32_t slot = m_slotOfLine[line];
        if (slot >= 1 && slot <= state.measuredCount &&
            static_cast<std::size_t>(slot) < state.records.size())
            assignText(state.slot(slot).SortKey, keyOf(line));
    }
}

void RunRecordReader::addKey(std::string_view unit, std::string_view cls, std::string_view method,
                             bool sameHead)
{
    // The same key as makeSortKey builds, written behind the others.
    // Eight bytes more, which the sort entry of the last key may read.
    const std::size_t longest =
        std::max(unit.size(), kHalf) + cls.size() + kHalf + method.size() + 8;
    if (m_keysSize + longest > m_keysCapacity) {
        const std::size_t capacity = std::max(2 * m_keysCapacity, m_keysSize + longest + 4096);
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (m_keysSize > 0)
            std::memcpy(larger.get(), m_keys.get(), m_keysSize);
        m_keys = std::move(larger);
        m_keysCapacity = capacity;
    }
    char *const start = m_keys.get() + m_keysSize;
    char *to = start;
    if (sameHead) {
        // Unit and class as in the key before, both within their 40 bytes.
        std::memcpy(to, m_keys.get() + m_keyStart[m_keyStart.size() - 2], 2 * kHalf);
        to += 2 * kHalf;
    } else {
        CopyUpperCase(to, unit);
        to += unit.size();
        if (to < start + kHalf) {
            std::memset(to, ' ', static_cast<std::size_t>(start + kHalf - to));
            to = start + kHalf;
        }
        CopyUpperCase(to, cls);
        to += cls.size();
        if (to < start + 2 * kHalf) {
            std::memset(to, ' ', static_cast<std::size_t>(start + 2 * kHalf - to));
            to = start + 2 * kHalf;
        }
    }
    CopyUpperCase(to, method);
    to += method.size();
    m_keysSize += static_cast<std::size_t>(to - start);
}

void RunRecordReader::addEntry(std::uint32_t firstId, std::uint32_t secondId)
{
    const std::size_t line = m_entries.size();
    const char *keys = m_keys.get();
    const std::size_t restStart = m_keyStart[line] + 2 * kHalf;
    const std::size_t restLength = m_keysSize - restStart;
    KeyEntry &e = m_entries.emplace_back();
    e.halves = (static_cast<std::uint64_t>(firstId) << 32) | secondId;
    e.rest0 = bigEndianHead(keys + restStart, restLength);
    e.rest1 = restLength > 8 ? bigEndianHead(keys + restStart + 8, restLength - 8) : 0;
    e.restLength = static_cast<std::uint32_t>(
        std::min<std::size_t>(restLength, std::numeric_limits<std::uint32_t>::max()));
    e.line = static_cast<std::uint32_t>(line);
}

std::uint32_t RunRecordReader::halfId(std::size_t offset, std::uint8_t use)
{
    const char *half = m_keys.get() + offset;
    const std::uint64_t hash = hashHalf(half);
    if (m_halfOffset.size() * 2 >= m_halfTable.size()) {
        // Grow, and place every known half again.
        m_halfTable.assign(std::max<std::size_t>(1024, m_halfTable.size() * 2), 0);
        const std::size_t mask = m_halfTable.size() - 1;
        for (std::size_t id = 0; id < m_halfOffset.size(); ++id) {
            std::size_t i = m_halfHash[id] & mask;
            while (m_halfTable[i] != 0)
                i = (i + 1) & mask;
            m_halfTable[i] = static_cast<std::uint32_t>(id + 1);
        }
    }
    const std::size_t mask = m_halfTable.size() - 1;
    std::size_t i = hash & mask;
    for (; m_halfTable[i] != 0; i = (i + 1) & mask) {
        const std::uint32_t id = m_halfTable[i] - 1;
        if (m_halfHash[id] == hash &&
            std::memcmp(m_keys.get() + m_halfOffset[id], half, kHalf) == 0) {
            m_halfUse[id] |= use;
            return id;
        }
    }
    const auto id = static_cast<std::uint32_t>(m_halfOffset.size());
    m_halfOffset.push_back(offset);
    m_halfHash.push_back(hash);
    m_halfUse.push_back(use);
    m_halfTable[i] = id + 1;
    return id;
}

void RunRecordReader::rankHalves()
{
    std::vector<std::uint32_t> ids(m_halfOffset.size());
    for (std::size_t id = 0; id < ids.size(); ++id)
        ids[id] = static_cast<std::uint32_t>(id);
    const char *keys = m_keys.get();
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(keys + m_halfOffset[a], keys + m_halfOffset[b], kHalf) < 0;
    });
    // Ranks among the first halves and among the second halves apart, so
    // that both together take few bits.
    m_firstRank.resize(ids.size());
    m_secondRank.resize(ids.size());
    std::uint32_t firsts = 0, seconds = 0;
    for (const std::uint32_t id : ids) {
        if ((m_halfUse[id] & kFirstHalf) != 0)
            m_firstRank[id] = firsts++;
        if ((m_halfUse[id] & kSecondHalf) != 0)
            m_secondRank[id] = seconds++;
    }
    m_secondHalves = seconds;
}

void RunRecordReader::sortKeys()
{
    // The entries hold the ids of their halves: they are ranked now.
    const std::size_t count = m_entries.size();
    // Both halves in one number of few bits: rank of the first times the
    // number of distinct second halves, plus rank of the second.
    rankHalves();
    const std::uint64_t seconds = m_secondHalves;
    for (KeyEntry &e : m_entries)
        e.halves = m_firstRank[e.halves >> 32] * seconds + m_secondRank[e.halves & 0xFFFFFFFFu];

    radixSortEntries();

    // Entries equal in all of that whose rests are longer than 16 bytes
    // are ordered by their whole rests; equal rests keep the order of the
    // file.
    const auto rest = [this](const KeyEntry &e) { return keyOf(e.line).substr(2 * kHalf); };
    const auto sameHead = [](const KeyEntry &a, const KeyEntry &b) {
        return a.halves == b.halves && a.rest0 == b.rest0 && a.rest1 == b.rest1 &&
               a.restLength > 16 && b.restLength > 16;
    };
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first + 1;
        while (end < count && sameHead(m_entries[first], m_entries[end]))
            ++end;
        if (end - first > 1) {
            std::stable_sort(m_entries.begin() + static_cast<std::ptrdiff_t>(first),
                             m_entries.begin() + static_cast<std::ptrdiff_t>(end),
                             [&rest](const KeyEntry &x, const KeyEntry &y) {
                                 return rest(x).compare(rest(y)) < 0;
                             });
        }
        first = end;
    }
}

void RunRecordReader::radixSortEntries()
{
    // The entries are ordered by halves first, then each run of equal
    // halves by the first 16 bytes of the rest, then the rest's length
    // counted up to 17 (a rest of up to 16 bytes is a prefix of a longer
    // one with the same head). The entries start out in the order of the
    // file, and every step keeps the order of equal keys, so equal keys
    // keep it. A class of a unit has few methods: its run is put in order
    // by inserting one entry after the other; a long run goes through
    // counting passes as the halves do.
    const std::size_t count = m_entries.size();
    if (count < 2)
        return;
    m_sortSpare.resize(count);
    sortRange<0, 0>(0, count);
    const auto before = [](const KeyEntry &a, const KeyEntry &b) {
        if (a.rest0 != b.rest0)
            return a.rest0 < b.rest0;
        if (a.rest1 != b.rest1)
            return a.rest1 < b.rest1;
        return std::min<std::uint32_t>(a.restLength, 17) <
               std::min<std::uint32_t>(b.restLength, 17);
    };
    constexpr std::size_t kShortRun = 128;
    for (std::size_t first = 0; first < count;) {
        // The storage moves when one run holds every entry.
        KeyEntry *const entries = m_entries.data();
        std::size_t end = first + 1;
        while (end < count && entries[end].halves == entries[first].halves)
            ++end;
        if (end - first > kShortRun) {
            sortRange<1, 3>(first, end);
        } else {
            for (std::size_t i = first + 1; i < end; ++i) {
                if (!before(entries[i], entries[i - 1]))
                    continue;
                const KeyEntry e = entries[i];
                std::size_t j = i;
                do {
                    entries[j] = entries[j - 1];
                    --j;
                } while (j > first && before(e, entries[j - 1]));
                entries[j] = e;
            }
        }
        first = end;
    }
}

// Entries first..end-1 ordered by key words First to Last, the last word
// least significant, through the counting passes; equal entries keep their
// order.
template <int First, int Last> void RunRecordReader::sortRange(std::size_t first, std::size_t end)
{
    const std::size_t count = end - first;
    std::uint64_t anyOne[4] = {}, allOne[4] = {~0ULL, ~0ULL, ~0ULL, ~0ULL};
    for (std::size_t i = first; i < end; ++i) {
        for (int w = First; w <= Last; ++w) {
            anyOne[w] |= keyWord(m_entries[i], w);
            allOne[w] &= keyWord(m_entries[i], w);
        }
    }
    KeyEntry *from = m_entries.data() + first;
    KeyEntry *to = m_sortSpare.data() + first;
    if constexpr (Last >= 3 && First <= 3)
        radixPasses<3>(from, to, count, anyOne[3] ^ allOne[3]);
    if constexpr (Last >= 2 && First <= 2)
        radixPasses<2>(from, to, count, anyOne[2] ^ allOne[2]);
    if constexpr (Last >= 1 && First <= 1)
        radixPasses<1>(from, to, count, anyOne[1] ^ allOne[1]);
    if constexpr (First == 0)
        radixPasses<0>(from, to, count, anyOne[0] ^ allOne[0]);
    if (from == m_entries.data() + first)
        return;
    if (count == m_entries.size())
        m_entries.swap(m_sortSpare);
    else
        std::copy(from, from + count, m_entries.data() + first);
}

void RunRecordReader::fillSlot(ViewerState &state, std::int32_t slot, std::uint32_t line)
{
    const RecordLine &l = m_lines[line];
    const char *p = m_content.text().data() + l.begin;
    if (l.length > 0xFFFF) {
        RecordFields f;
        splitRecord({p, l.length}, f);
        fillFields(state, slot, l.rtSum, [&f](std::size_t i) { return f.field[i]; });
        return;
    }
    fillFields(state, slot, l.rtSum, [&l, p](std::size_t i) {
        const std::size_t start = l.separator[i - 1] + 1u;
        const std::size_t end = i < 10 ? l.separator[i] : l.length;
        return std::string_view(p + start, end - start);
    });
}

template <class Field>
void RunRecordReader::fillFields(ViewerState &state, std::int32_t slot, std::int64_t rtSum,
                                 const Field &field)
{
    const auto number = [&field](std::size_t i) { return leadingInteger(field(i)); };
    TMessDaten &r = state.slot(slot);
    // The values that the fields do not set, as resetValues leaves them;
    // every other value is set below.
    r.AlphabeticalPosition = 0;
    r.ChangeRT = 0;
    r.ChangeRTChild = 0;
    r.GroupSum = 0;
    r.TrendRT = Trend::Unchanged;
    r.TrendRTChild = Trend::Unchanged;
    r.InHistory = false;
    assignText(r.UnitName, field(1));
    assignText(r.ClassName, field(2));
    assignText(r.MethodName, field(3));
    assignText(r.PercentText, field(4));
    r.Percent = static_cast<double>(number(4));
    r.CallsCount = number(5);
    r.Calls = static_cast<double>(r.CallsCount);
    r.RTSumCycles = rtSum;
    r.RTSum = static_cast<double>(r.RTSumCycles);
    r.RTSumChildCycles = number(9);
    r.RTSumChild = static_cast<double>(r.RTSumChildCycles);
    if (state.cyclesMode) {
        r.RT = static_cast<double>(number(6));
        r.RTChild = static_cast<double>(number(8));
    } else {
        // In time mode a call's runtime is the exact mean of all calls; the
        // runtime's own per-call figures are whole cycles.
        r.RT = perCall(r.RTSum, r.Calls);
        r.RTChild = perCall(r.RTSumChild, r.Calls);
    }
    assignText(r.PercentChildText, field(10));
    r.PercentChild = static_cast<double>(number(10));
    // Until a history line says otherwise, a record equals its history.
    r.HistCalls = r.CallsCount;
    r.HistRTSum = r.RTSumCycles;
    r.HistRTSumChild = r.RTSumChildCycles;
}

} // namespace tickmeter
