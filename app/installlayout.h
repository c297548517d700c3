#pragma once

#include <string>

namespace tickmeter {

// Where the programs are. In a build tree or a Kylix installation a program
// keeps profiler.cfi beside itself. Installed under a prefix (the program in
// <prefix>/bin, its files in <prefix>/share/tickmeter) its directory belongs
// to the system, so each user's profiler.cfi lives in the user's
// configuration directory instead.

// The install prefix of a program in `programDir`: the directory above it
// when `programDir` is <prefix>/bin and <prefix>/share/tickmeter exists;
// empty for a program anywhere else.
std::string InstallPrefix(const std::string &programDir);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config; empty when neither is known.
std::string UserConfigHome();

// profiler.cfi for a program in `programDir`: <configHome>/tickmeter/
// profiler.cfi for an installed program (when `configHome` is known), else
// beside the program.
std::string ConfigFileLocation(const std::string &programDir, const std::string &configHome);

// Make the directories above `file` that are missing (0700 for a new
// configuration home, as the desktop makes it). 0 on success, -1 when one
// cannot be made; `error` then names it with the reason.
int MakeParentDirectories(const std::string &file, std::string &error);

} // namespace tickmeter
