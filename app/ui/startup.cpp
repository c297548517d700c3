/*
 * Chooses the start-up project from an IDE-style command line, or else from PATH and PROJECT in
 * profiler.cfi. It then drops a directory or name that does not check out on disk.
 */
#include "app/ui/startup.h"

#include "app/settings.h"
#include "base/files.h"
#include "instrument/paths.h"

#include <sys/stat.h>

namespace tickmeter {

namespace {

constexpr const char *Unknown = "???";

} // namespace

StartupProject ResolveStartupProject(const std::vector<std::string> &args, Settings &settings)
{
    std::string dir;
    std::string name;
    bool fromCommandLine = false;
    // Only exactly two arguments are tried. For "/home/u/proj/demo" the directory is
    // "/home/u/proj" and the name is "demo", and "/home/u/proj/demo.dpr" must exist.
    if (args.size() == 2) {
        // "$SAVEALL $EXENAME /D<digit>": $SAVEALL expands to nothing. A path
        // with no "/" names no directory and falls back to the stored project.
        const std::string &exe = args[0];
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos) {
            const std::string candidateName = exe.substr(slash + 1);
            const std::string candidateDir = exe.substr(0, slash);
            if (!candidateName.empty() && FileExists(candidateDir + "/" + candidateName + ".dpr")) {
                dir = candidateDir;
                name = candidateName;
                fromCommandLine = true;
                // PROJECT is written only after PATH was written, so a failed write cannot pair a
                // new name with the old directory.
                if (settings.WriteConfigText("PATH", dir) >= 0)
                    settings.WriteConfigText("PROJECT", name);
            }
        }
    }
    if (!fromCommandLine) {
        dir = settings.ReadConfigText("PATH", Unknown);
        name = settings.ReadConfigText("PROJECT", Unknown);
    }

    StartupProject project;
    if (dir.empty() || dir == Unknown || !DirectoryExists(dir))
        return project;
    project.dir = dir;
    // A stored project is also accepted with a .lpi file, whereas the command line needs a .dpr.
    if (!name.empty() && name != Unknown &&
        (FileExists(dir + "/" + name + ".dpr") || FileExists(dir + "/" + name + ".lpi")))
        project.name = name;
    return project;
}

} // namespace tickmeter
