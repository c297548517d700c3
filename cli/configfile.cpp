/*
 * Finds the profiler.cfi location from the running executable's directory, read through
 * /proc/self/exe; if that link cannot be read, the bare name is used.
 */
#include "cli/commands.h"

#include "app/installlayout.h"

#include <filesystem>
#include <system_error>

namespace tickmeter::cli {

std::string configFileBesideProgram()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "profiler.cfi";
    return ConfigFileLocation(self.parent_path().string(), UserConfigHome());
}

} // namespace tickmeter::cli
