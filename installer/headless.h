#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tickmeter {

// True when the command line (without the program name) asks for the
// installer's headless form: it holds "--install" or "--uninstall".
bool IsHeadlessCommandLine(const std::vector<std::string> &args);

// The installer without windows, for scripts and tests:
//   installer KYLIXDIR [GENERATION] --install|--uninstall
//             [--home-root DIR] [--root-home DIR]
// It runs the same steps as the window's "Start" and "Uninstall" buttons,
// accepts the licence conditions, prints the log lines and status texts to
// `out` and messages to `err`. The exit status is 0 only when every step
// succeeded, 1 when one failed or was refused, 2 for a wrong command line.
int RunHeadless(const std::vector<std::string> &args, const std::string &programPath,
                std::ostream &out, std::ostream &err);

} // namespace tickmeter
