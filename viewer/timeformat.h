#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace tickmeter {

// The viewer's texts are 8-bit like its files: the micro sign of " µs" is
// the Latin-1 byte 0xB5. A window or the command line converts Latin-1 to
// its own encoding when it shows them.
inline constexpr char kMicroUnit[] = " \xB5s";

// `x` rounded to a whole number, with "," between groups of three digits
// from the right: 1234567 gives "1,234,567".
std::string FormatThousands(double x);

// `x` cycles as a time: in cycles mode FormatThousands(x); otherwise
// x / mhz microseconds with three decimals and the unit " µs", " ms",
// "  s ", "  m " or "  h ". The unit is chosen before rounding, so
// 59,999,999 µs shows as "60.000  s ". A clock of 0 MHz cannot turn cycles
// into time; the cycles are shown then.
std::string FormatTime(double x, bool cyclesMode, double mhz);

// `x` with exactly `decimals` decimals, padded on the left with blanks to
// at least `width` characters.
std::string formatFixed(double x, int decimals, int width = 0);

// `x` rounded to the nearest whole number, clamped to the 64-bit range
// (NaN gives 0).
long long roundToInt64(double x);

// std::round (half-way cases away from zero) without a library call: every
// history comparison rounds two figures per method.
inline double roundHalfAway(double x)
{
    // From 2^52 on every double is a whole number; NaN and infinities stay.
    if (!(std::fabs(x) < 4503599627370496.0))
        return x;
    const auto whole = static_cast<double>(static_cast<std::int64_t>(x)); // toward zero
    const double fraction = x - whole;                                    // exact
    double rounded = whole;
    if (fraction >= 0.5)
        rounded = whole + 1;
    else if (fraction <= -0.5)
        rounded = whole - 1;
    return std::copysign(rounded, x);
}

// `sum` / `calls`; a line or record with 0 calls has 0 per call, not a
// division by zero.
inline double perCall(double sum, double calls)
{
    return calls == 0 ? 0.0 : sum / calls;
}

// a + b, held at the 64-bit limits instead of wrapping.
inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Room for any text of the formatting routines below.
inline constexpr std::size_t kFormatBufferSize = 400;

// The same texts written into `out` (at least kFormatBufferSize bytes),
// without a terminating NUL; each returns the number of bytes written.
// Loading a run formats several numbers per method, and these keep that
// free of allocations.
std::size_t formatThousandsTo(char *out, double x);
std::size_t formatTimeTo(char *out, double x, bool cyclesMode, double mhz);

} // namespace tickmeter
