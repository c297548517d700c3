#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tickmeter {

// Walks the lines of a file's content, finding each line's end and the
// first `Count` occurrences of `Separator` in it from bit masks of 64 bytes
// at a time. A line ends with a line feed, which is not part of it; the
// content ends after the last line feed, or after a last line without one.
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

    // The next line; false after the last one.
    bool next(Line &line)
    {
        const std::size_t start = m_lineStart;
        if (start >= m_text.size())
            return false;
        line.separators = 0;
        std::size_t at = start;
        for (;;) {
            const std::size_t block = at & ~std::size_t{63};
            if (block != m_blockAt)
                loadBlock(block);
            const unsigned shift = static_cast<unsigned>(at - block);
            const std::uint64_t feeds = m_lineFeeds >> shift;
            std::uint64_t separators = m_separators >> shift;
            if (feeds != 0) {
                // The line ends in this block: only the separators before its end count.
                const int end = __builtin_ctzll(feeds);
                separators &= (std::uint64_t{1} << end) - 1;
                take(line, separators, at - start);
                line.text = m_text.substr(start, at + static_cast<std::size_t>(end) - start);
                m_lineStart = at + static_cast<std::size_t>(end) + 1;
                return true;
            }
            take(line, separators, at - start);
            at = block + 64;
            if (at >= m_text.size()) {
                // A last line without a line feed.
                line.text = m_text.substr(start);
                m_lineStart = m_text.size();
                return true;
            }
        }
    }

private:
    static void take(Line &line, std::uint64_t separators, std::size_t offset)
    {
        while (separators != 0 && line.separators < Count) {
            line.separator[line.separators++] =
                offset + static_cast<std::size_t>(__builtin_ctzll(separators));
            separators &= separators - 1;
        }
    }

    // Where the separators and the line feeds stand in 64 bytes: one bit per byte.
    static void marks(const char *p, std::uint64_t &separators, std::uint64_t &lineFeeds)
    {
        separators = lineFeeds = 0;
#ifdef __SSE2__
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
            const auto separator = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(Separator))));
            const auto feed = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
            separators |= static_cast<std::uint64_t>(separator) << (16 * i);
            lineFeeds |= static_cast<std::uint64_t>(feed) << (16 * i);
        }
#else
        for (int i = 0; i < 64; ++i) {
            separators |= static_cast<std::uint64_t>(p[i] == Separator) << i;
            lineFeeds |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        }
#endif
    }

    void loadBlock(std::size_t block)
    {
        m_blockAt = block;
        if (block + 64 <= m_text.size()) {
            marks(m_text.data() + block, m_separators, m_lineFeeds);
            return;
        }
        // The last bytes, with zero bytes behind them.
        char last[64] = {};
        std::memcpy(last, m_text.data() + block, m_text.size() - block);
        marks(last, m_separators, m_lineFeeds);
    }

    std::string_view m_text;
    std::size_t m_blockAt = ~std::size_t{0}; // the block whose marks are held
    std::uint64_t m_separators = 0;
    std::uint64_t m_lineFeeds = 0;
    std::size_t m_lineStart = 0; // where the next line starts
};

} // namespace tickmeter
