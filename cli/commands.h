#pragma once

#include "app/lazarusproject.h"
#include "app/project.h"

#include <optional>
#include <string>
#include <vector>

namespace tickmeter::cli {

// Each command gets the words after its name and returns the process exit
// status: 0 success, 1 the job stopped or found nothing, 2 a usage error.
int infoCommand(const std::vector<std::string> &args);
int profileCommand(const std::vector<std::string> &args); // "profile", mode 0
int postMortemCommand(const std::vector<std::string> &args); // "pm", mode 2
int cleanCommand(const std::vector<std::string> &args);   // "clean", mode 1
int viewCommand(const std::vector<std::string> &args);
int historyCommand(const std::vector<std::string> &args);
int exportCommand(const std::vector<std::string> &args);
int compareCommand(const std::vector<std::string> &args); // 1 when the gate fails

// The full usage text, printed by --help and on usage errors.
const char *usageText();

// The options that say how a Lazarus project is read: --build-mode,
// --packages-dir (repeatable), --with-packages, --lazarus-dir and
// --lazarus-config. `i` indexes `args` and moves past a taken value.
enum class LazarusOptionResult { NotMine, Taken, Error };
LazarusOptionResult parseLazarusOption(const std::vector<std::string> &args, std::size_t &i,
                                       LazarusOptions &options, std::string &error);

// The profiler.cfi the window program in this program's directory keeps.
std::string configFileBesideProgram();

// Print "tickmeter COMMAND: MESSAGE" and the usage text to standard error;
// returns the exit status 2.
int usageError(const std::string &command, const std::string &message);

// The project a command works on, as its command line names it.
struct ProjectChoice
{
    std::optional<std::string> project; // the .dpr (or Lazarus project) file
    std::optional<std::string> kylixDir;
    LazarusOptions lazarus;
};

// Load the chosen project as the main window does once its file is chosen:
// 0, or the exit status 2 once the reason is on standard error (no project
// given, no such file, a project that cannot be read).
int loadChosenProject(const std::string &command, const ProjectChoice &choice, ProjectState &state);

} // namespace tickmeter::cli
