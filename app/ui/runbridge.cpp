/*
 * Copies the window's values field by field into a RunRequest, with the option-control states
 * going into its measure part. It then runs a RunDriver built on the caller's observer and run
 * state, and returns the driver's result.
 */
#include "app/ui/runbridge.h"

#include "instrument/rundriver.h"

namespace tickmeter {

bool RunFromWindow(RunObserver &observer, InstrumentRunState &runState,
                   const WindowRunValues &values)
{
    RunRequest request;
    request.mode = values.mode;
    request.projectDir = values.projectDir;
    request.outputDir = values.outputDir;
    request.resultFilePath = values.resultFilePath;
    request.kylixDir = values.kylixDir;
    request.definedSymbols = values.definedSymbols;
    request.switches = values.switches;
    request.searchPath = values.searchPath;
    request.excludeText = values.excludeText;
    request.options = values.options;
    request.writeProtected = values.writeProtected;
    request.deleteResults = values.deleteResults;
    request.deleteHistory = values.deleteHistory;
    request.deleteSettings = values.deleteSettings;

    // Several names differ between the two structs: inherited becomes inheritedCalls and ascii
    // becomes asciiOutput.
    MeasureOptions &m = request.measure;
    m.threads = values.threads;
    m.mainThreadOnly = values.mainThreadOnly;
    m.inheritedCalls = values.inherited;
    m.activation = values.activation;
    m.deactivate = values.deactivate;
    m.asciiOutput = values.ascii;
    m.cycles = values.cycles;
    m.onTop = values.onTop;
    m.pmThreads = values.pmThreads;

    // The driver lives only for this call; runState is the caller's and outlives it.
    RunDriver driver(observer, runState);
    return driver.Run(request);
}

} // namespace tickmeter
