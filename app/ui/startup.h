#pragma once

#include <string>
#include <vector>

namespace tickmeter {

class Settings;

// The project the program starts with: a directory that exists (without a
// trailing "/") and the name of a .dpr file in it; either may be empty.
struct StartupProject
{
    std::string dir;
    std::string name;
};

// Work out the project from the command line `args` (without the program
// itself). The IDE passes two: the project's executable path and "/D" with
// its version digit. When the executable has a .dpr of the same name beside
// it, that project is taken and PATH and PROJECT are written to profiler.cfi
// at once; otherwise the stored PATH and PROJECT are reopened. Either way the
// directory must exist and the .dpr must be there, or it is dropped.
StartupProject ResolveStartupProject(const std::vector<std::string> &args, Settings &settings);

} // namespace tickmeter
