#pragma once

#include "instrument/conditionals.h"
#include "instrument/enginestate.h"

#include <string>

namespace tickmeter {

class RunObserver;

// What the main window hands to the run driver: the project's fields and
// the states of its option controls at the moment the run starts.
struct WindowRunValues
{
    RunMode mode = RunMode::Profile;
    std::string projectDir;
    std::string outputDir;
    std::string resultFilePath;
    std::string kylixDir;
    std::string definedSymbols; // "Defined compiler symbols:"
    SwitchTable switches;
    std::string searchPath;  // "DPR-dir.+units search path:"
    std::string excludeText; // "Exclude from profiling:"
    EngineOptions options;
    bool writeProtected = false;

    bool deleteResults = false;
    bool deleteHistory = false;
    bool deleteSettings = false;

    bool threads = false;
    bool mainThreadOnly = false;
    bool inherited = false;
    int activation = 1;
    bool deactivate = false;
    bool ascii = false;
    bool cycles = false;
    bool onTop = false;
    bool pmThreads = false;
};

// Run the driver on `values`, reporting through `observer`. True once the
// run got past its start (see RunDriver::Run).
bool RunFromWindow(RunObserver &observer, InstrumentRunState &runState,
                   const WindowRunValues &values);

} // namespace tickmeter
