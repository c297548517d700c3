#include "viewer/timeformat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tickmeter {

namespace {

// Writes the decimal digits of `value` to `out`; returns their count.
std::size_t writeDigits(char *out, unsigned long long value)
{
    return static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - out);
}

// `x` with three decimals, as std::to_chars writes it, into `out`.
std::size_t writeThreeDecimals(char *out, double x)
{
    // The fast way: x × 1000 rounded to a whole number, split at the decimal
    // point. The product is not exact, so it is trusted only where the
    // rounding cannot turn on that inexactness: for a non-negative x of a
    // moderate size whose product lies clearly away from a half. The exact
    // conversion handles the rest.
    if (x >= 0 && !std::signbit(x) && x < 1e12) {
        const double scaled = x * 1000.0;
        // Truncation is the floor here, and exact below 2^53.
        const auto below = static_cast<unsigned long long>(scaled);
        const double fraction = scaled - static_cast<double>(below);
        if (std::fabs(fraction - 0.5) > scaled * 0x1p-45 + 0x1p-60) {
            const unsigned long long thousandths = below + (fraction > 0.5 ? 1 : 0);
            std::size_t n = writeDigits(out, thousandths / 1000);
            const auto decimals = static_cast<unsigned>(thousandths % 1000);
            out[n++] = '.';
            out[n++] = static_cast<char>('0' + decimals / 100);
            out[n++] = static_cast<char>('0' + decimals / 10 % 10);
            out[n++] = static_cast<char>('0' + decimals % 10);
            return n;
        }
    }
    // Room is left for the unit behind the number.
    const auto result =
        std::to_chars(out, out + kFormatBufferSize - 8, x, std::chars_format::fixed, 3);
    return result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - out) : 0;
}

} // namespace

long long roundToInt64(double x)
{
    if (std::isnan(x))
        return 0;
    // 2^63 as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (x >= limit)
        return std::numeric_limits<long long>::max();
    if (x <= -limit)
        return std::numeric_limits<long long>::min();
    return std::llround(x);
}

std::size_t formatThousandsTo(char *out, double x)
{
    const long long value = roundToInt64(x);
    char digits[32];
    // The magnitude as unsigned so that the smallest 64-bit value has one too.
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    const std::size_t count = writeDigits(digits, magnitude);
    std::size_t n = 0;
    if (value < 0)
        out[n++] = '-';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            out[n++] = ',';
        out[n++] = digits[i];
    }
    return n;
}

std::string FormatThousands(double x)
{
    char buffer[kFormatBufferSize];
    return std::string(buffer, formatThousandsTo(buffer, x));
}

std::string formatFixed(double x, int decimals, int width)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    std::string out(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (static_cast<int>(out.size()) < width)
        out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
}

std::size_t formatTimeTo(char *out, double x, bool cyclesMode, double mhz)
{
    if (cyclesMode || mhz == 0)
        return formatThousandsTo(out, x);
    double t = x / mhz;
    const char *unit = kMicroUnit;
    if (t < 1000) {
        // microseconds
    } else if (t < 1000000) {
        t /= 1000;
        unit = " ms";
    } else {
        t /= 1000000;
        unit = "  s ";
        if (t >= 60) {
            t /= 60;
            unit = "  m ";
            if (t > 60) {
                t /= 60;
                unit = "  h ";
            }
        }
    }
    const std::size_t n = writeThreeDecimals(out, t);
    const std::size_t unitLength = std::strlen(unit);
    std::memcpy(out + n, unit, unitLength);
    return n + unitLength;
}

std::string FormatTime(double x, bool cyclesMode, double mhz)
{
    char buffer[kFormatBufferSize];
    return std::string(buffer, formatTimeTo(buffer, x, cyclesMode, mhz));
}

} // namespace tickmeter
