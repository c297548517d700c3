#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tickmeter {

// Object Pascal names are case-insensitive in ASCII only: these functions
// upper-case the letters a to z and keep every other byte (0x80 and above
// included) as it is.

inline char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text);
// Upper-case `text` into `upper`, reusing its buffer.
void UpperCaseInto(std::string_view text, std::string &upper);
// Append `text` upper-cased to `out`.
void AppendUpperCase(std::string &out, std::string_view text);
// Whether two texts are equal but for the case of the letters a to z.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Eight bytes upper-cased at once: the bytes below 0x80 that lie between "a"
// and "z" get 0x80 in `lower` (no sum carries out of its byte), and lose 0x20.
// Zero bytes above a shorter load stay zero.
inline std::uint64_t UpperCaseWord(std::uint64_t word)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    const std::uint64_t seven = word & low7;
    const std::uint64_t fromA = seven + 0x1F1F1F1F1F1F1F1FULL; // 0x80 from "a" on
    const std::uint64_t pastZ = seven + 0x0505050505050505ULL; // 0x80 after "z"
    const std::uint64_t lower = fromA & ~pastZ & ~word & high;
    return word - (lower >> 2);
}

// Write `text` upper-cased to `to`, which has room for it. Inline and
// without a call per byte: the run loader writes every name key so.
inline void CopyUpperCase(char *to, std::string_view text)
{
    const char *from = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, from += 8, to += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, 8);
        word = UpperCaseWord(word);
        std::memcpy(to, &word, 8);
    }
    if (left == 0)
        return;
    if (text.size() >= 8) {
        // The last bytes through the last eight, overlapping those already
        // written with the same values.
        std::uint64_t word = 0;
        std::memcpy(&word, from + left - 8, 8);
        word = UpperCaseWord(word);
        std::memcpy(to + left - 8, &word, 8);
        return;
    }
    if (left >= 4) {
        // Four to seven bytes: the first four and the last four.
        std::uint32_t first = 0, last = 0;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + left - 4, 4);
        first = static_cast<std::uint32_t>(UpperCaseWord(first));
        last = static_cast<std::uint32_t>(UpperCaseWord(last));
        std::memcpy(to, &first, 4);
        std::memcpy(to + left - 4, &last, 4);
        return;
    }
    for (; left > 0; --left)
        *to++ = UpperChar(*from++);
}

} // namespace tickmeter
