#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tickmeter {

// Copies `n` bytes; short texts (most table cells and names) through a few
// whole loads and stores rather than a library call.
[[gnu::always_inline]] inline void CopyBytes(char *to, const char *from, std::size_t n)
{
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// Replaces a text, keeping the storage it has. A short text of the length
// the text has already (as when a run of the same program is loaded again)
// is written over in place through a few whole loads. `value` must not lie
// in `text`.
[[gnu::always_inline]] inline void assignText(std::string &text, std::string_view value)
{
    const std::size_t n = value.size();
    if (n != text.size() || n > 16) {
        text.clear();
        text.append(value);
        return;
    }
    CopyBytes(text.data(), value.data(), n);
}

// Walks the lines of a file's content and finds the first `Count`
// occurrences of `Separator` in each, from bit masks of the line feeds and
// separators of 64 bytes at a time, so that every byte is looked at once. A
// line ends with a line feed, which is not part of it; the content ends
// after the last line feed, or after a last line without one.
//
// The content may also arrive piece by piece: while it is incomplete, a
// line that runs to its end is not taken, and `next` answers false until
// `extend` has added more.
template <char Separator, int Count> class FieldScanner
{
public:
    struct Line
    {
        std::string_view text;
        // From the line's start; the first `Count` count, the places behind
        // them are room for the rest of a 64-byte block.
        std::size_t separator[Count + 64];
        int separators; // how many of the first `Count` were found
    };

    explicit FieldScanner(std::string_view content, bool complete = true)
        : m_text(content), m_complete(complete)
    {
    }

    // The content so far, now `content` (the same bytes and more, possibly
    // at another place); `complete` once nothing is to follow.
    void extend(std::string_view content, bool complete)
    {
        m_text = content;
        m_complete = complete;
        m_blockAt = ~std::size_t{0}; // the last block may have grown
    }

    bool complete() const { return m_complete; }
    bool atEnd() const { return m_complete && m_lineStart >= m_text.size(); }

    // The next line; false after the last one, or while the content is
    // incomplete and holds no further whole line.
    bool next(std::string_view &line)
    {
        Line found;
        if (!scan<false>(found))
            return false;
        line = found.text;
        return true;
    }

    // The next line with its separators.
    bool next(Line &line) { return scan<true>(line); }
    // The next line with the number of its first `Count` separators only;
    // `line.separator` stays as it was.
    bool nextCounted(Line &line) { return scan<false, true>(line); }

    // The content from the start of the next line on (to the end of the
    // content so far): a caller may look at a line before taking it.
    std::string_view ahead() const
    {
        return m_lineStart < m_text.size()
                   ? std::string_view(m_text.data() + m_lineStart, m_text.size() - m_lineStart)
                   : std::string_view();
    }

private:
    template <bool WithSeparators, bool Counted = false> bool scan(Line &line)
    {
        const std::size_t start = m_lineStart;
        const std::size_t size = m_text.size();
        if (start >= size)
            return false;
        line.separators = 0;
        std::size_t at = start;
        for (;;) {
            const std::size_t block = at & ~std::size_t{63};
            if (block != m_blockAt)
                loadBlock(block);
            const auto shift = static_cast<unsigned>(at - block);
            const std::uint64_t feeds = m_lineFeeds >> shift;
            if (feeds != 0) {
                const auto length = static_cast<unsigned>(__builtin_ctzll(feeds));
                if constexpr (WithSeparators) {
                    // The separators before the line feed (length < 64).
                    take(line, (m_separators >> shift) & ((std::uint64_t{1} << length) - 1),
                         at - start);
                } else if constexpr (Counted) {
                    count(line, (m_separators >> shift) & ((std::uint64_t{1} << length) - 1));
                }
                const std::size_t end = at + length;
                line.text = std::string_view(m_text.data() + start, end - start);
                m_lineStart = end + 1;
                return true;
            }
            if constexpr (WithSeparators)
                take(line, m_separators >> shift, at - start);
            else if constexpr (Counted)
                count(line, m_separators >> shift);
            at = block + 64;
            if (at >= size) {
                if (!m_complete)
                    return false; // the line goes on in the next piece
                // A last line without a line feed.
                line.text = std::string_view(m_text.data() + start, size - start);
                m_lineStart = size;
                return true;
            }
        }
    }

    // Notes the separators of one block, all of them while fewer than
    // `Count` are known.
    static void take(Line &line, std::uint64_t separators, std::size_t offset)
    {
        if (line.separators >= Count)
            return;
        std::size_t *to = line.separator + line.separators;
        for (; separators != 0; separators &= separators - 1)
            *to++ = offset + static_cast<std::size_t>(__builtin_ctzll(separators));
        const auto found = static_cast<int>(to - line.separator);
        line.separators = found < Count ? found : Count;
    }

    static void count(Line &line, std::uint64_t separators)
    {
        // The bits set, added up in ever wider fields (the processor's own
        // count instruction is not part of the baseline instruction set).
        separators -= (separators >> 1) & 0x5555555555555555ULL;
        separators =
            (separators & 0x3333333333333333ULL) + ((separators >> 2) & 0x3333333333333333ULL);
        separators = (separators + (separators >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        const int found =
            line.separators + static_cast<int>((separators * 0x0101010101010101ULL) >> 56);
        line.separators = found < Count ? found : Count;
    }

    // Where the line feeds and the separators stand in 64 bytes: one bit
    // per byte.
    void masks64(const char *p)
    {
#ifdef __SSE2__
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i separator = _mm_set1_epi8(Separator);
        std::uint64_t feeds = 0, separators = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
            const auto f =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
            const auto s =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separator)));
            feeds |= static_cast<std::uint64_t>(f) << (16 * i);
            separators |= static_cast<std::uint64_t>(s) << (16 * i);
        }
        m_lineFeeds = feeds;
        m_separators = separators;
#else
        std::uint64_t feeds = 0, separators = 0;
        for (int i = 0; i < 64; ++i) {
            feeds |= static_cast<std::uint64_t>(p[i] == '\n') << i;
            separators |= static_cast<std::uint64_t>(p[i] == Separator) << i;
        }
        m_lineFeeds = feeds;
        m_separators = separators;
#endif
    }

    void loadBlock(std::size_t block)
    {
        m_blockAt = block;
        if (block + 64 <= m_text.size()) {
            masks64(m_text.data() + block);
            return;
        }
        // The last bytes, with zero bytes behind them.
        char last[64] = {};
        std::memcpy(last, m_text.data() + block, m_text.size() - block);
        masks64(last);
    }

    std::string_view m_text;
    bool m_complete = true;
    std::size_t m_blockAt = ~std::size_t{0}; // the block whose masks are held
    std::uint64_t m_lineFeeds = 0;
    std::uint64_t m_separators = 0;
    std::size_t m_lineStart = 0; // where the next line starts
};

} // namespace tickmeter
