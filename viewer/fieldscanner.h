#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Walks the lines of a file's content, finding each line's end from bit
// masks of 64 bytes at a time, and where asked the first `Count`
// occurrences of `Separator` in it, 16 bytes at a time. A line ends with a line feed, which is not
// part of it; the content ends after the last line feed, or after a last line without one.
template <char Separator, int Count> class FieldScanner
{
public:
    struct Line
    {
        std::string_view text;
        std::size_t separator[Count]; // from the line's start
        int separators;               // how many of them were found
    };

    explicit FieldScanner(std::string_view content) : m_text(content) {}

    bool atEnd() const { return m_lineStart >= m_text.size(); }

    // The next line, without its separators; false after the last one.
    bool next(std::string_view &line)
    {
        const std::size_t start = m_lineStart;
        if (start >= m_text.size())
            return false;
        std::size_t at = start;
        for (;;) {
            const std::size_t block = at & ~std::size_t{63};
            if (block != m_blockAt)
                loadBlock(block);
            const std::uint64_t feeds = m_lineFeeds >> static_cast<unsigned>(at - block);
            if (feeds != 0) {
                const std::size_t end = at + static_cast<std::size_t>(__builtin_ctzll(feeds));
                line = m_text.substr(start, end - start);
                m_lineStart = end + 1;
                return true;
            }
            at = block + 64;
            if (at >= m_text.size()) {
                // A last line without a line feed.
                line = m_text.substr(start);
                m_lineStart = m_text.size();
                return true;
            }
        }
    }

    // The next line with its separators.
    bool next(Line &line)
    {
        if (!next(line.text))
            return false;
        separate(line);
        return true;
    }

    // Finds the separators of `line.text`.
    static void separate(Line &line)
    {
        line.separators = 0;
        const char *p = line.text.data();
        const std::size_t size = line.text.size();
        std::size_t at = 0;
        for (; at + 16 <= size && line.separators < Count; at += 16)
            take(line, marks16(p + at), at);
        if (at < size && line.separators < Count)
            take(line, tailMarks(p, size, at), at);
    }

    // Whether `line` holds at least `Count` separators; `first` is where
    // the first of them stands, or the line's length when it has none.
    static bool hasAllSeparators(std::string_view line, std::size_t &first)
    {
        const char *p = line.data();
        const std::size_t size = line.size();
        first = size;
        std::size_t count = 0;
        std::size_t at = 0;
#ifdef __SSE2__
        // Whole 16-byte pieces: each byte position counts its separators,
        // and the counts are added up at the end (or before they could
        // overflow).
        const __m128i separator = _mm_set1_epi8(Separator);
        __m128i counts = _mm_setzero_si128();
        int pieces = 0;
        for (; at + 16 <= size; at += 16) {
            const __m128i found = _mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at)), separator);
            if (first == size) {
                const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(found));
                if (bits != 0)
                    first = at + static_cast<std::size_t>(__builtin_ctz(bits));
            }
            counts = _mm_sub_epi8(counts, found);
            if (++pieces == 255) {
                count += sum(counts);
                counts = _mm_setzero_si128();
                pieces = 0;
            }
        }
        count += sum(counts);
#endif
        for (; at < size; at += 16) {
            const std::uint32_t bits = at + 16 <= size ? marks16(p + at) : tailMarks(p, size, at);
            if (bits == 0)
                continue;
            if (first == size)
                first = at + static_cast<std::size_t>(__builtin_ctz(bits));
            count += static_cast<std::size_t>(bitCount(bits));
        }
        return count >= static_cast<std::size_t>(Count);
    }

private:
#ifdef __SSE2__
    // The sum of the 16 byte counts.
    static std::size_t sum(__m128i counts)
    {
        const __m128i halves = _mm_sad_epu8(counts, _mm_setzero_si128());
        return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
    }
#endif

    // The number of bits set, without a library call on processors that
    // may lack an instruction for it.
    static int bitCount(std::uint32_t x)
    {
        x = x - ((x >> 1) & 0x55555555u);
        x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0Fu;
        return static_cast<int>((x * 0x01010101u) >> 24);
    }

    // The marks of the last bytes from `at` to `size` (fewer than 16), as
    // bits 0 and up: read through the line's last 16 bytes where it has
    // that many, else through a copy.
    static std::uint32_t tailMarks(const char *p, std::size_t size, std::size_t at)
    {
        const std::size_t left = size - at;
        if (size >= 16)
            return marks16(p + size - 16) >> (16 - left);
        char last[16] = {};
        std::memcpy(last, p + at, left);
        return marks16(last) & ((std::uint32_t{1} << left) - 1);
    }

    static void take(Line &line, std::uint32_t separators, std::size_t offset)
    {
        while (separators != 0 && line.separators < Count) {
            line.separator[line.separators++] =
                offset + static_cast<std::size_t>(__builtin_ctz(separators));
            separators &= separators - 1;
        }
    }

    // Where the separators stand in 16 bytes: one bit per byte.
    static std::uint32_t marks16(const char *p)
    {
#ifdef __SSE2__
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(Separator))));
#else
        std::uint32_t bits = 0;
        for (int i = 0; i < 16; ++i)
            bits |= static_cast<std::uint32_t>(p[i] == Separator) << i;
        return bits;
#endif
    }

    // Where the line feeds stand in 64 bytes: one bit per byte.
    static std::uint64_t feeds64(const char *p)
    {
#ifdef __SSE2__
        std::uint64_t feeds = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
            const auto feed = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
            feeds |= static_cast<std::uint64_t>(feed) << (16 * i);
        }
        return feeds;
#else
        std::uint64_t feeds = 0;
        for (int i = 0; i < 64; ++i)
            feeds |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        return feeds;
#endif
    }

    void loadBlock(std::size_t block)
    {
        m_blockAt = block;
        if (block + 64 <= m_text.size()) {
            m_lineFeeds = feeds64(m_text.data() + block);
            return;
        }
        // The last bytes, with zero bytes behind them.
        char last[64] = {};
        std::memcpy(last, m_text.data() + block, m_text.size() - block);
        m_lineFeeds = feeds64(last);
    }

    std::string_view m_text;
    std::size_t m_blockAt = ~std::size_t{0}; // the block whose line feeds are held
    std::uint64_t m_lineFeeds = 0;
    std::size_t m_lineStart = 0; // where the next line starts
};

} // namespace tickmeter
