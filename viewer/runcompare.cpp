/*
 * Compares two flat runs method by method and judges the comparison against a slowdown limit.
 * compareRuns pairs each method of the new run with the base method of the same name key and
 * occurrence rank, converts each side with its own run's clock, and orders the result by the size
 * of the change. judgeComparison then fails the total or any method that got slower by more than
 * the limit.
 */
#include "viewer/runcompare.h"

#include "viewer/messdaten.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tickmeter {

namespace {

// Signed with one decimal, so 12.34 gives "+12.3%" and -3 gives "-3.0%".
std::string percentText(double percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f%%", percent);
    return text;
}

} // namespace

RunComparison compareRuns(const FlatRun &base, const FlatRun &next)
{
    RunComparison result;
    result.baseTotalUs = base.microseconds(static_cast<double>(base.totalRT));
    result.newTotalUs = next.microseconds(static_cast<double>(next.totalRT));
    // Methods of the base run by name key and rank among equal names.
    std::map<std::pair<std::string, int>, std::size_t> baseIndex;
    std::map<std::string, int> seen;
    for (const FlatMethod &m : base.methods) {
        const std::string key = makeSortKey(m.unit, m.cls, m.method);
        // The count before incrementing is the rank: two overloads named Foo get ranks 0 and 1 and
        // pair with the first and second Foo of the other run.
        const int rank = seen[key]++;
        MethodChange change;
        change.unit = m.unit;
        change.cls = m.cls;
        change.method = m.method;
        change.inBase = true;
        change.baseUs = base.microseconds(static_cast<double>(m.rtSum));
        baseIndex.emplace(std::make_pair(key, rank), result.methods.size());
        result.methods.push_back(std::move(change));
    }
    // Ranks in the new run must restart at 0 to line up with the base ranks.
    seen.clear();
    for (const FlatMethod &m : next.methods) {
        const std::string key = makeSortKey(m.unit, m.cls, m.method);
        const int rank = seen[key]++;
        const auto found = baseIndex.find({key, rank});
        // The pointer is used only within this iteration, after any push_back, so growth of the
        // vector cannot move it underneath.
        MethodChange *change = nullptr;
        if (found != baseIndex.end()) {
            change = &result.methods[found->second];
        } else {
            result.methods.push_back(MethodChange{m.unit, m.cls, m.method, false, false, 0, 0});
            change = &result.methods.back();
        }
        change->inNew = true;
        change->newUs = next.microseconds(static_cast<double>(m.rtSum));
    }
    // Stable, so methods with equal change and key keep base-run order.
    std::stable_sort(result.methods.begin(), result.methods.end(),
                     [](const MethodChange &a, const MethodChange &b) {
                         const double da = std::fabs(a.changeUs()), db = std::fabs(b.changeUs());
                         if (da != db)
                             return da > db;
                         return makeSortKey(a.unit, a.cls, a.method) <
                                makeSortKey(b.unit, b.cls, b.method);
                     });
    return result;
}

GateVerdict judgeComparison(const RunComparison &comparison, double failAbovePercent,
                            double minTimeMs)
{
    GateVerdict verdict;
    char limit[32];
    // %g drops trailing zeros, so a limit of 10 prints as "10%".
    std::snprintf(limit, sizeof limit, "%g%%", failAbovePercent);
    // Only slowdowns fail: base 200 µs and new 230 µs give +15%, over a limit of 10.
    if (comparison.baseTotalUs > 0 && comparison.totalChangePercent() > failAbovePercent) {
        verdict.failed = true;
        verdict.reasons.push_back("total " + percentText(comparison.totalChangePercent()) +
                                  " (limit " + limit + ")");
    }
    const double minUs = minTimeMs * 1000.0;
    for (const MethodChange &m : comparison.methods) {
        // A minTimeMs of 0.5 skips methods under 500 µs in both runs.
        if (!m.hasPercent() || std::max(m.baseUs, m.newUs) < minUs)
            continue;
        if (m.changePercent() > failAbovePercent) {
            verdict.failed = true;
            verdict.reasons.push_back(methodTitle(m.unit, m.cls, m.method) + " " +
                                      percentText(m.changePercent()) + " (limit " + limit + ")");
        }
    }
    return verdict;
}

} // namespace tickmeter
