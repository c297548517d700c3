#include "viewer/flatrun.h"

#include "viewer/resultfiles.h"
#include "viewer/runrecords.h"
#include "viewer/viewerstate.h"

#include <charconv>

namespace tickmeter {

std::string methodTitle(const std::string &unit, const std::string &cls, const std::string &method)
{
    if (cls == "---" || cls.empty())
        return unit + "." + method;
    return unit + "." + cls + "." + method;
}

double percentValue(const std::string &text)
{
    // Not strtod: a window program's locale may want a decimal comma.
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return 0;
    if (text[start] == '+')
        ++start;
    double value = 0;
    std::from_chars(text.data() + start, text.data() + text.size(), value);
    return value;
}

int readFlatRun(const std::string &resultFile, std::int32_t run, FlatRun &out, std::string &error)
{
    out = FlatRun();
    out.run = run;
    RunHeader header;
    const int headerStatus = readRunHeader(runHeaderPath(resultFile), run, header);
    if (headerStatus < 0) {
        error = runHeaderError(resultFile, run, headerStatus, errno);
        return headerStatus;
    }
    out.mhz = header.mhz;
    out.comment = header.comment;

    // The viewer's own reader, in cycles mode: the per-call runtimes stay
    // as the file gives them.
    ViewerState state;
    state.cyclesMode = true;
    // As after stepping through the runs before it: their records are
    // skipped, and the first record of a later run ends the reading.
    state.highestRunSeen = run - 1;
    RunRecordReader reader;
    const int status = reader.read(state, resultFile, run);
    if (status < 0) {
        error = state.loadError;
        return status;
    }
    if (state.measuredCount == 0) {
        error = resultFile + ": run " + std::to_string(run) + " has no records";
        return LoadFileEmpty;
    }
    out.totalRT = state.totalRT;
    out.methods.reserve(static_cast<std::size_t>(state.measuredCount));
    std::vector<std::int32_t> slots = reader.slotsInFileOrder();
    if (slots.size() != static_cast<std::size_t>(state.measuredCount)) {
        slots.clear();
        for (std::int32_t s = 1; s <= state.measuredCount; ++s)
            slots.push_back(s);
    }
    for (const std::int32_t slot : slots) {
        const TMessDaten &r = state.slot(slot);
        FlatMethod m;
        m.unit = r.UnitName;
        m.cls = r.ClassName;
        m.method = r.MethodName;
        m.percent = percentValue(r.PercentText);
        m.calls = r.CallsCount;
        m.rt = static_cast<std::int64_t>(r.RT);
        m.rtSum = r.RTSumCycles;
        m.rtChild = static_cast<std::int64_t>(r.RTChild);
        m.rtSumChild = r.RTSumChildCycles;
        m.percentChild = percentValue(r.PercentChildText);
        out.methods.push_back(std::move(m));
    }
    return LoadOk;
}

} // namespace tickmeter
