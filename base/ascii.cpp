/*
 * Upper-cases the ASCII letters of strings. UpperCase and UpperCaseInto copy the text and then
 * rewrite it in place: sixteen bytes at a time with SSE2, byte by byte otherwise. AppendUpperCase
 * grows the target and fills the new tail through CopyUpperCase. SameTextIgnoringCase compares
 * lengths first, then letters.
 */
#include "base/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tickmeter {

std::string UpperCase(std::string_view text)
{
    std::string result;
    UpperCaseInto(text, result);
    return result;
}

void UpperCaseInto(std::string_view text, std::string &upper)
{
    upper.assign(text);
    char *s = upper.data();
    const std::size_t n = upper.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Bytes compare as signed: those above 0x7f are below 'a' and stay.
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8('a' - 'A');
    const auto upperBlock = [&](std::size_t at) {
        auto *block = reinterpret_cast<__m128i *>(s + at);
        const __m128i v = _mm_loadu_si128(block);
        // The mask is all ones only on bytes between 'a' and 'z', so only they lose the case bit.
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmplt_epi8(v, afterZ));
        _mm_storeu_si128(block, _mm_sub_epi8(v, _mm_and_si128(lower, caseBit)));
    };
    for (; i + 16 <= n; i += 16)
        upperBlock(i);
    // For n = 20, the loop handles bytes 0 to 15 and this handles bytes 4 to 19. Texts shorter
    // than 16 use the byte loop.
    if (i < n && n >= 16) {
        // The rest as the last 16 bytes: upper-casing twice changes nothing.
        upperBlock(n - 16);
        return;
    }
#endif
    for (; i < n; ++i)
        s[i] = UpperChar(s[i]);
}

void AppendUpperCase(std::string &out, std::string_view text)
{
    const std::size_t at = out.size();
    // CopyUpperCase needs room for the whole text at the old end.
    out.resize(at + text.size());
    CopyUpperCase(out.data() + at, text);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    }
    return true;
}

} // namespace tickmeter
