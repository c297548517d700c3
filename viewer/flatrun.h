#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tickmeter {

// One method of a run as the result file gives it, numbers unformatted.
// Runtimes are CPU cycles.
struct FlatMethod
{
    std::string unit, cls, method;
    double percent = 0;      // share of the run's time in the method itself
    std::int64_t calls = 0;
    std::int64_t rt = 0;     // one call without called methods, as the file gives it
    std::int64_t rtSum = 0;  // all calls without called methods
    std::int64_t rtChild = 0;
    std::int64_t rtSumChild = 0;
    double percentChild = 0; // share including called methods
};

// One run of a result file: its header and its records in the order of the
// file (records of run 0 included, as the viewer takes them into every run).
struct FlatRun
{
    std::int32_t run = 0;
    double mhz = 0; // clock of the measuring computer
    std::string comment;
    std::int64_t totalRT = 0; // sum of rtSum
    std::vector<FlatMethod> methods;

    // Cycles as microseconds with this run's clock; the cycles themselves
    // when the clock is unknown (0).
    double microseconds(double cycles) const { return mhz > 0 ? cycles / mhz : cycles; }
};

// Reads run `run` of a result file and its run header line by the viewer's
// reading rules. Returns a load status (0 or more success; LoadAccessError,
// LoadFileEmpty); `error` then says what failed, naming the file.
int readFlatRun(const std::string &resultFile, std::int32_t run, FlatRun &out,
                std::string &error);

// "Unit.Class.Method", or "Unit.Method" for a routine outside a class
// (class "---").
std::string methodTitle(const std::string &unit, const std::string &cls, const std::string &method);

// The percentage text of a result record as a number: "12.5" is 12.5;
// text after the number is ignored, no number gives 0.
double percentValue(const std::string &text);

} // namespace tickmeter
