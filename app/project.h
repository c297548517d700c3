#pragma once

#include "app/lazarusproject.h"
#include "app/profileini.h"
#include "instrument/conditionals.h"
#include "instrument/enginestate.h"

#include <optional>
#include <string>
#include <vector>

namespace tickmeter {

class Settings;

// Symbols every project has defined: the processor and the compiler.
inline constexpr const char *PredefinedSymbols = "CPU386 LINUX VER140 ConditionalExpressions ";
// Switch text without a usable option file.
inline constexpr const char *DefaultSwitchText = "A+ C+ D+ H+ I+ J+ O+ P+ V+ X+";

// What the main window's tabs work on: "Profiling" and "PM Review" insert
// statements and need the compiler settings, "Clean sources" needs the
// project only, "View results" a result file.
enum class TabMode : int {
    Instrument = 1,  // "Profiling" and "PM Review"
    Clean = 2,       // "Clean sources"
    ViewResults = 3, // "View results"
};

// The warning labels of the main window; true means shown, false greyed.
struct ProjectWarnings
{
    bool NoOptionFileWarning = false;  // "Project has no kof-file !"
    bool CompileWarning = false;       // "Please compile !!!"
    bool NoSelect = false;             // "No project selected ! !"
    bool DefineSymbolWarning = false;  // "Please define the symbol"
    bool ProfileSymbolWarning = false; // "PROFILE for your project !"
    bool SaveProjectWarning = false;   // "After that save the project !"
    bool WarnLab = false;              // "Warnings :"
};

// The selected project and everything derived from its option file: one
// instance for the program, filled by the calls below and read by the main
// window, the run driver and the command line.
struct ProjectState
{
    std::string ProjectPath;    // the chosen .dpr; empty: no project selected
    std::string ProjectDir;     // its directory, without a trailing "/"
    std::string ProjectName;    // file name up to its first "."
    std::string OptionFilePath; // ProjectDir + "/" + ProjectName + ".kof"
    std::string OutputDir;      // where the executable and its result files live
    std::string ResultFilePath; // OutputDir + "/" + ProjectName + ".txt"
    std::string KylixDir;       // IDE installation directory

    // The window's read-only fields.
    std::string LabProject;       // project (or result file) shown in the project row
    std::string AlleDefinitionen; // defined symbols
    std::string AlleOptionen;     // switches that are on, "X+ " each
    std::string Suchpfad;         // directories a run visits, project directory first
    std::string ExeAusgabe;       // output directory as shown on the instrumenting tabs

    // What the active tab works on.
    TabMode WindowMode = TabMode::Instrument;

    // The statements a run inserts: stored in profile.ini by the last run or
    // the window, else the default of the project's kind (kylix for .dpr).
    StatementStyle statements = StatementStyle::Kylix;

    SwitchTable switches;
    // The instrumenter's run-wide state, handed to every run: the method
    // counter and the record of code optimisation switched on in some unit,
    // which reading an option file resets.
    InstrumentRunState run;
    // True when the last refresh read a usable option file.
    bool optionFileUsable = false;
    // The project's profile.ini as read by the last refresh, if it has one.
    std::optional<StoredMeasureSettings> measureSettings;

    ProjectWarnings warnings;
    // Profile, PM Review's Run and Clean's Run, and the project field.
    bool runButtonsEnabled = false;

    // A Lazarus project: ProjectPath is its .lpi, OptionFilePath too. The
    // choices for reading it stay with the project; the rest is what the
    // last refresh read.
    bool lazarus = false;
    LazarusOptions lazarusOptions;
    LazarusProject lazarusProject;
    // ":"-separated directories where {$I} files are looked for.
    std::string IncludePath;
    // Why the project file could not be read; empty when it could. A project
    // that cannot be read is not run.
    std::string loadError;
    // Notes from reading the project that do not stop a run (a required
    // package not found, a macro not known).
    std::vector<std::string> projectWarnings;
};

// What the window and `tickmeter info` say about a statement style.
const char *StatementStyleDescription(StatementStyle style);

// Take `dprPath` as the chosen project file: ProjectPath, ProjectName (the
// file name up to its first ".", empty without one) and ProjectDir (up to the
// last "/"). A Lazarus main source (.lpr) stands for the .lpi beside it.
void ChooseProject(ProjectState &state, const std::string &dprPath);

// The window's project selection after the file dialog: ChooseProject,
// LoadProject, then PATH and PROJECT into profiler.cfi and ClearProjectFields.
// Returns 0, or the negative result of a failed profiler.cfi write.
int SelectProjectFile(ProjectState &state, Settings &settings, const std::string &dprPath);

// Make ProjectDir/ProjectName the current project: the project row, the
// option file path, RefreshProject and UpdateWarnings.
void LoadProject(ProjectState &state, Settings &settings);

// Re-read profile.ini and the option file and refill the derived fields:
// symbols, switch text and table, search path, output directory, result file.
// The main window follows it with its activation controls.
void RefreshProject(ProjectState &state, Settings &settings);

// Decide which warning labels show and whether the run buttons are enabled.
void UpdateWarnings(ProjectState &state, Settings &settings);

// Blank the fields the current window mode does not use (cleaning: symbols and switches).
void ClearProjectFields(ProjectState &state);

// `list` without the entries that contain `entry` (a plain substring test);
// the separator in front of a removed entry stays: «a:$(DELPHI)/lib» less
// «$(DELPHI)/lib» is «a:».
std::string RemovePathEntries(std::string list, const std::string &entry);

// Replace the IDE's directory macros: "$(DELPHI)" by `kylixDir`, "$(HOME)"
// and "$HOME" (as a whole name) by `homeDir`.
std::string ExpandDirectoryMacros(const std::string &text, const std::string &kylixDir,
                                  const std::string &homeDir);

// The user's home directory as the password database names it (the
// environment is not consulted); empty when there is no entry.
std::string UserHomeDirectory();

} // namespace tickmeter
