#include "viewer/timeformat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tickmeter {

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

std::string FormatThousands(double x)
{
    const long long value = roundToInt64(x);
    char digits[32];
    // The magnitude as unsigned so that the smallest 64-bit value has one too.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    std::string out;
    out.reserve(count + count / 3 + 1);
    if (value < 0)
        out += '-';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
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

std::string FormatTime(double x, bool cyclesMode, double mhz)
{
    if (cyclesMode || mhz == 0)
        return FormatThousands(x);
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
    return formatFixed(t, 3) + unit;
}

} // namespace tickmeter
