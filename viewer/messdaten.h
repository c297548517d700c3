#pragma once

#include "base/ascii.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tickmeter {

// How a method's runtime per call compares with the history.
enum class Trend : std::uint8_t { Faster, Slower, Unchanged };

// The record's floats in the order the sort orders number them (5 to 14):
// the numeric sort orders name their keys so.
enum class RecordFloat {
    Percent = 5,
    Calls,
    RT,
    RTSum,
    RTChild,
    RTSumChild,
    PercentChild,
    AlphabeticalPosition,
    ChangeRT,
    ChangeRTChild
};

// One record of the result table: a measured method of the shown run or a
// never-called method. Field names follow the result file's columns. The
// numbers come first, so that a walk over the records' numbers reads
// little memory; the runtimes and calls are kept as numbers and turned into
// text only for a table's cells (ViewerState::columnText).
struct TMessDaten
{
    double Percent = 0;
    double Calls = 0;
    double RT = 0; // cycles per call without called methods
    double RTSum = 0;
    double RTChild = 0;
    double RTSumChild = 0;
    double PercentChild = 0;
    // The record's slot when the Details table was filled, that is its
    // place in alphabetical order; the numeric sorts break ties by it.
    double AlphabeticalPosition = 0;
    double ChangeRT = 0;
    double ChangeRTChild = 0;

    std::int64_t GroupSum = 0;
    std::int64_t CallsCount = 0;
    std::int64_t RTSumCycles = 0;
    std::int64_t RTSumChildCycles = 0;
    std::int64_t HistCalls = 0;
    std::int64_t HistRTSum = 0;
    std::int64_t HistRTSumChild = 0;
    Trend TrendRT = Trend::Unchanged;
    Trend TrendRTChild = Trend::Unchanged;
    bool InHistory = false; // a history line matched the record

    std::string SortKey; // name key; the rankings overwrite it with their own keys
    std::string UnitName;
    std::string ClassName; // "---" outside any class
    std::string MethodName;
    // The percentage fields as the file gives them.
    std::string PercentText;
    std::string PercentChildText;

    // Sets every number and code back to its initial value; the texts keep
    // their storage for the next load to overwrite.
    void resetValues();
    // One of the record's floats, as a sort key.
    double key(RecordFloat field) const;
};

// Whether two texts hold the same bytes. Names are short: they are
// compared through whole loads of eight or four bytes, overlapping at the
// end, rather than through a call.
inline bool sameBytes(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char *p = a.data(), *q = b.data();
    if (n >= 8) {
        std::uint64_t x = 0, y = 0;
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&x, p + i, 8);
            std::memcpy(&y, q + i, 8);
            if (x != y)
                return false;
        }
        std::memcpy(&x, p + n - 8, 8);
        std::memcpy(&y, q + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::memcpy(&x0, p, 4);
        std::memcpy(&y0, q, 4);
        std::memcpy(&x1, p + n - 4, 4);
        std::memcpy(&y1, q + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

// Whether two texts are equal when the letters a to z are upper-cased.
inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Neighbouring records mostly spell a name alike.
    return a.size() == b.size() && (sameBytes(a, b) || SameTextIgnoringCase(a, b));
}

// The name key: upper-cased unit padded with blanks to 40 characters, the
// class appended and the whole padded to 80, then the method. Longer parts
// are never cut.
std::string makeSortKey(std::string_view unit, std::string_view cls, std::string_view method);

} // namespace tickmeter
