#pragma once

#include "app/ui/startup.h"

#include <memory>

namespace tickmeter {

class Settings;
class TActForm;
class TLogForm;
class TSaveForm;
class TStepForm;
class TTickwatch;
class TViewForm;

// Every window of the profiler, created once at start and kept to the end.
struct ProfilerWindows
{
    std::unique_ptr<TTickwatch> main;
    std::unique_ptr<TViewForm> viewForm;
    std::unique_ptr<TStepForm> stepForm;
    std::unique_ptr<TActForm> actForm;
    std::unique_ptr<TLogForm> logForm;
    std::unique_ptr<TSaveForm> saveForm;

    ProfilerWindows();
    ~ProfilerWindows();
    ProfilerWindows(ProfilerWindows &&) noexcept;
    ProfilerWindows &operator=(ProfilerWindows &&) noexcept;
};

// Create the windows in the program's start-up order; the main window shows
// as soon as it exists.
ProfilerWindows CreateProfilerWindows(Settings &settings, const StartupProject &start);

} // namespace tickmeter
