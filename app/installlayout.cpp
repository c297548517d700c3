/*
 * Decides where a program keeps profiler.cfi. InstallPrefix recognizes a program directory that is
 * <prefix>/bin with a <prefix>/share/tickmeter next to it, and UserConfigHome takes the user's
 * configuration directory from the environment. ConfigFileLocation combines the two and otherwise
 * falls back to the program's own directory. MakeParentDirectories then creates any missing
 * directories above the chosen file.
 */
#include "app/installlayout.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace tickmeter {

namespace {

bool isDirectory(const std::string &path)
{
    struct stat info
    {
    };
    // A failing stat, for a missing path or one that cannot be reached, counts as not a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept so the root stays a path; "/usr/bin//" becomes "/usr/bin".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string InstallPrefix(const std::string &programDir)
{
    const std::string dir = withoutTrailingSlashes(programDir);
    const std::size_t slash = dir.rfind('/');
    // Only a last component of exactly "bin" qualifies. For "/usr/bin/" the slash is at 4 and the
    // prefix is "/usr". A directory with no slash at all, such as "bin", is refused.
    if (slash == std::string::npos || dir.compare(slash + 1, std::string::npos, "bin") != 0)
        return {};
    const std::string prefix = dir.substr(0, slash);
    if (!isDirectory(prefix + "/share/tickmeter"))
        return {};
    // For "/bin" the prefix is empty, so "/share/tickmeter" is checked and "/" is returned.
    return prefix.empty() ? "/" : prefix;
}

std::string UserConfigHome()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return withoutTrailingSlashes(xdg);
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return withoutTrailingSlashes(home) + (std::strcmp(home, "/") == 0 ? ".config" : "/.config");
    return {};
}

std::string ConfigFileLocation(const std::string &programDir, const std::string &configHome)
{
    if (!configHome.empty() && !InstallPrefix(programDir).empty())
        return withoutTrailingSlashes(configHome) + "/tickmeter/profiler.cfi";
    if (programDir.empty())
        return "profiler.cfi";
    return programDir.back() == '/' ? programDir + "profiler.cfi" : programDir + "/profiler.cfi";
}

int MakeParentDirectories(const std::string &file, std::string &error)
{
    const std::size_t last = file.rfind('/');
    // A file with no directory part, or one directly under the root, needs nothing made.
    if (last == std::string::npos || last == 0)
        return 0;
    const std::string parent = file.substr(0, last);
    // Walks the parent one component at a time: for "/a/b/c" the prefixes are "/a", "/a/b" and
    // "/a/b/c". Starting the search at 1 skips a leading slash, and the npos pass takes the whole
    // parent.
    for (std::size_t end = parent.find('/', 1);; end = parent.find('/', end + 1)) {
        const std::string dir = parent.substr(0, end);
        // A directory made meanwhile by another process is as good as ours.
        if (!isDirectory(dir) && ::mkdir(dir.c_str(), 0700) != 0) {
            const int saved = errno;
            if (saved != EEXIST || !isDirectory(dir)) {
                error = dir + ": " + std::strerror(saved);
                return -1;
            }
        }
        if (end == std::string::npos)
            return 0;
    }
}

} // namespace tickmeter
