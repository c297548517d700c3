#pragma once

#include "viewer/flatrun.h"

#include <string>
#include <vector>

namespace tickmeter {

// One method of two runs compared by its own time (RT-Sum) in
// microseconds, each run converted with its own clock.
struct MethodChange
{
    std::string unit, cls, method;
    bool inBase = false, inNew = false;
    double baseUs = 0, newUs = 0;
    double changeUs() const { return newUs - baseUs; }
    // The change as a percentage of the base time; only meaningful when
    // the method is in both runs and took time in the base run.
    bool hasPercent() const { return inBase && inNew && baseUs > 0; }
    double changePercent() const { return hasPercent() ? changeUs() / baseUs * 100.0 : 0; }
};

struct RunComparison
{
    double baseTotalUs = 0, newTotalUs = 0;
    // Every method of either run, largest absolute change first (ties by
    // name); a method whose name occurs several times in a run (overloads)
    // is paired with the occurrence of the same rank in the other run.
    std::vector<MethodChange> methods;
    double totalChangePercent() const
    {
        return baseTotalUs > 0 ? (newTotalUs - baseTotalUs) / baseTotalUs * 100.0 : 0;
    }
};

RunComparison compareRuns(const FlatRun &base, const FlatRun &next);

// What a regression gate found: the total, or a method that took at least
// `minTimeMs` in one of the runs, got slower by more than `failAbovePercent`.
// Methods that are in one run only are not judged (the total covers them).
struct GateVerdict
{
    bool failed = false;
    std::vector<std::string> reasons; // one text per item over the limit
};

GateVerdict judgeComparison(const RunComparison &comparison, double failAbovePercent,
                            double minTimeMs);

} // namespace tickmeter
