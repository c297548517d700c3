#pragma once

#include "app/lazarusproject.h"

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

} // namespace tickmeter::cli
