/*
 * Reads and writes single keys of three ini files, and measures this computer's speed index. Each
 * accessor opens a fresh IniFile on the path held for its role, does one read or write, and drops
 * the file again. Config and measure accessors work in section PROFILER. Option reads pass
 * KeyMatch::IgnoreCase; text reads are fixed to Directories, while integer reads take the caller's
 * section. The speed index times, in counter units, ten far-apart memory reads through a chain of
 * non-inlined calls, and keeps the fastest of 400 tries.
 */
#include "app/settings.h"

#include "ini/inifile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace tickmeter {

std::string Settings::ReadConfigText(const std::string &key, const std::string &defaultText) const
{
    return IniFile(m_configFile).readText(ProfilerSection, key, defaultText);
}

int Settings::ReadConfigInt(const std::string &key, int defaultValue) const
{
    return IniFile(m_configFile).readInt(ProfilerSection, key, defaultValue);
}

int Settings::WriteConfigText(const std::string &key, const std::string &value) const
{
    return IniFile(m_configFile).writeText(ProfilerSection, key, value);
}

std::string Settings::ReadMeasureText(const std::string &key, const std::string &defaultText) const
{
    return IniFile(m_measureFile).readText(ProfilerSection, key, defaultText);
}

int Settings::ReadMeasureInt(const std::string &key, int defaultValue) const
{
    return IniFile(m_measureFile).readInt(ProfilerSection, key, defaultValue);
}

int Settings::WriteMeasureText(const std::string &key, const std::string &value) const
{
    return IniFile(m_measureFile).writeText(ProfilerSection, key, value);
}

std::string Settings::ReadOptionText(const std::string &key, const std::string &defaultText) const
{
    // Only the text read is pinned to Directories; ReadOptionInt below takes its section from the
    // caller.
    return IniFile(m_optionFile)
        .readText(DirectoriesSection, key, defaultText, KeyMatch::IgnoreCase);
}

int Settings::ReadOptionInt(const std::string &section, const std::string &key,
                            int defaultValue) const
{
    return IniFile(m_optionFile).readInt(section, key, defaultValue, KeyMatch::IgnoreCase);
}

std::string Settings::GetKylixDir() const
{
    // Any override that is set wins, even an empty string; only std::nullopt falls back to DLIB.
    if (m_kylixDirOverride)
        return *m_kylixDirOverride;
    return ReadConfigText("DLIB", DefaultKylixDir);
}

namespace {

// On x86 this is raw time-stamp cycles, elsewhere steady_clock nanoseconds, so indexes from the
// two kinds of build are in different units.
std::int64_t readCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<std::int64_t>(__rdtsc());
#else
    // Without a time-stamp counter, nanoseconds stand in for cycles.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

// The probe chain: three calls the compiler must keep as calls. The element
// is read through a volatile pointer, so neither the reads nor the calls can
// be optimised away although the sum is not used.
__attribute__((noinline)) std::int32_t readElement(const volatile std::int32_t *elements,
                                                   std::size_t index)
{
    return elements[index] + 1;
}

__attribute__((noinline)) std::int32_t sumElements(const volatile std::int32_t *elements,
                                                   std::size_t index)
{
    return readElement(elements, index) + readElement(elements, index);
}

__attribute__((noinline)) void probe(const volatile std::int32_t *elements, std::size_t index)
{
    sumElements(elements, index);
}

} // namespace

double MeasureSpeedIndex()
{
    // The start value lies far above any real gap, so the first pair sets the minimum. Keeping the
    // smallest of 40 back-to-back pairs drops pairs stretched by interrupts, and std::abs keeps
    // the gap non-negative should the second reading be the lower.
    std::int64_t overhead = 1'000'000'000;
    for (int n = 0; n < 40; ++n) {
        const std::int64_t a = readCounter();
        const std::int64_t b = readCounter();
        overhead = std::min(overhead, std::abs(b - a));
    }

    std::vector<std::int32_t> elements;
    // Allocation failure turns into an index of 0 rather than an exception, so callers need no
    // handler.
    try {
        // 5,000,001 elements of which 1 to 5,000,000 are used.
        elements.assign(5'000'001, 1);
    } catch (const std::bad_alloc &) {
        return 0.0;
    }
    elements[0] = 0;
    const volatile std::int32_t *data = elements.data();

    std::int64_t best = 10'000'000'000;
    // Each try brackets all ten probes with one counter pair, so one overhead is subtracted per
    // try.
    for (std::size_t i = 1; i <= 400; ++i) {
        const std::int64_t t0 = readCounter();
        for (std::size_t j = 1; j <= 10; ++j)
            probe(data, j * 200'000 + i);
        const std::int64_t t1 = readCounter();
        // The minimum over the tries is kept, so one slow try cannot raise the index.
        best = std::min(best, t1 - t0 - overhead);
    }
    return static_cast<double>(best);
}

std::string SpeedIndexText(double index)
{
    // std::llround rounds halves away from zero, so 1234.5 gives "1235".
    return std::to_string(std::llround(index));
}

} // namespace tickmeter
