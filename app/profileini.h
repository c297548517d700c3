#pragma once

#include "instrument/enginestate.h"
#include "instrument/rundriver.h"

#include <optional>
#include <string>

namespace tickmeter {

class Settings;

// The measurement settings file that the runtime reads. Runs write it in
// full into their output directory (the run driver); the main window reads
// the copy in the project directory and updates single keys of it.

// File name of the measurement settings.
inline constexpr const char *MeasureFileName = "profile.ini";

// The mode stored as `number` (AUTOSTART, profiler.cfi's AUTO); nothing for
// any other number.
std::optional<ActivationMode> ActivationModeFromNumber(int number);

// The values the window reads back from a project's profile.ini.
struct StoredMeasureSettings
{
    bool threads = false;
    bool mainThreadOnly = false;
    bool deactivate = false;
    bool inherited = false;
    bool ascii = false;
    bool cycles = false;
    bool onTop = false;
    // Nothing when AUTOSTART holds a number other than 0, 1, 2: no radio button is selected.
    std::optional<ActivationMode> autostart = ActivateAtStart;
    std::string exclude;
    // STATEMENTS; nothing when not stored or neither "portable" nor "kylix".
    std::optional<StatementStyle> statements;
};

// The project's profile.ini: in the directory of `projectPath` (the .dpr).
std::string ProjectMeasureFile(const std::string &projectPath);

// Read the project's profile.ini in the order THREADS, MAINTHREADONLY,
// DEACTIVATE, INHERITED, ASCIIEXPORT, CYCLES, ONTOP, AUTOSTART, EXCLUDE; a
// box value counts as checked exactly when it is 1. Nothing (and no file
// selected) when the project has no profile.ini.
std::optional<StoredMeasureSettings> LoadMeasureSettings(Settings &settings,
                                                         const std::string &projectPath);

// Single-key updates after a click in the window. Each writes only when the
// project's profile.ini already exists: 0 written, 1 no file (only the window
// changes), negative when the write failed.
int StoreInherited(Settings &settings, const std::string &projectPath, bool checked);
int StoreThreads(Settings &settings, const std::string &projectPath, bool checked);
int StoreDeactivate(Settings &settings, const std::string &projectPath, bool checked);
// ASCIIEXPORT, SUMMARY and DETAILS, all three the same value.
int StoreAsciiExport(Settings &settings, const std::string &projectPath, bool checked);
int StoreCycles(Settings &settings, const std::string &projectPath, bool checked);
int StoreOnTop(Settings &settings, const std::string &projectPath, bool checked);
// AUTOSTART: "1", "0" or "2".
int StoreActivationMode(Settings &settings, const std::string &projectPath,
                        ActivationMode activation);
// STATEMENTS: "portable" or "kylix", the style the next run inserts.
int StoreStatements(Settings &settings, const std::string &projectPath, StatementStyle style);
// EXCLUDE: the text of "Exclude from profiling:", written at each tab change.
int StoreExclude(Settings &settings, const std::string &projectPath, const std::string &text);

} // namespace tickmeter
