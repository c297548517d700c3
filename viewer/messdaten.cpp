#include "viewer/messdaten.h"

#include <algorithm>
#include <cstring>

namespace tickmeter {

void TMessDaten::resetValues()
{
    Percent = Calls = RT = RTSum = RTChild = RTSumChild = PercentChild = 0;
    AlphaPos = ChangeRT = ChangeRTChild = 0;
    GroupSum = CallsCount = RTSumCycles = RTSumChildCycles = 0;
    HistCalls = HistRTSum = HistRTSumChild = 0;
    TrendRT = TrendRTChild = 2;
    InHistory = 0;
}

double TMessDaten::key(int number) const
{
    switch (number) {
    case 5:
        return Percent;
    case 6:
        return Calls;
    case 7:
        return RT;
    case 8:
        return RTSum;
    case 9:
        return RTChild;
    case 10:
        return RTSumChild;
    case 11:
        return PercentChild;
    case 12:
        return AlphaPos;
    case 13:
        return ChangeRT;
    default:
        return ChangeRTChild;
    }
}

void appendUpperAscii(std::string &out, std::string_view text)
{
    const std::size_t at = out.size();
    out.resize(at + text.size());
    copyUpperAscii(out.data() + at, text);
}

namespace {

// Eight bytes upper-cased at once: the bytes below 0x80 that lie between "a"
// and "z" get 0x80 in `lower` (no sum carries out of its byte), and lose 0x20.
// Zero bytes above a shorter load stay zero.
std::uint64_t upperWord(std::uint64_t word)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    const std::uint64_t seven = word & low7;
    const std::uint64_t fromA = seven + 0x1F1F1F1F1F1F1F1FULL; // 0x80 from "a" on
    const std::uint64_t pastZ = seven + 0x0505050505050505ULL; // 0x80 after "z"
    const std::uint64_t lower = fromA & ~pastZ & ~word & high;
    return word - (lower >> 2);
}

} // namespace

void copyUpperAscii(char *to, std::string_view text)
{
    const char *from = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, from += 8, to += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, 8);
        word = upperWord(word);
        std::memcpy(to, &word, 8);
    }
    if (left == 0)
        return;
    if (text.size() >= 8) {
        // The last bytes through the last eight, overlapping those already
        // written with the same values.
        std::uint64_t word = 0;
        std::memcpy(&word, from + left - 8, 8);
        word = upperWord(word);
        std::memcpy(to + left - 8, &word, 8);
        return;
    }
    if (left >= 4) {
        // Four to seven bytes: the first four and the last four.
        std::uint32_t first = 0, last = 0;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + left - 4, 4);
        first = static_cast<std::uint32_t>(upperWord(first));
        last = static_cast<std::uint32_t>(upperWord(last));
        std::memcpy(to, &first, 4);
        std::memcpy(to + left - 4, &last, 4);
        return;
    }
    for (; left > 0; --left)
        *to++ = (*from >= 'a' && *from <= 'z') ? static_cast<char>(*from++ - 'a' + 'A') : *from++;
}

std::string upperAscii(std::string_view text)
{
    std::string out;
    appendUpperAscii(out, text);
    return out;
}

std::string makeSortKey(std::string_view unit, std::string_view cls, std::string_view method)
{
    std::string key;
    key.reserve(std::max<std::size_t>(unit.size(), 40) + cls.size() + 40 + method.size());
    appendUpperAscii(key, unit);
    if (key.size() < 40)
        key.resize(40, ' ');
    appendUpperAscii(key, cls);
    if (key.size() < 80)
        key.resize(80, ' ');
    appendUpperAscii(key, method);
    return key;
}

bool equalIgnoringAsciiCaseSlowly(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace tickmeter
