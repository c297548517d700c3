/*
 * Recognises the options that say how a Lazarus project is read and stores their values in
 * LazarusOptions. Each option takes the next word through a shared lambda, which moves the
 * caller's index past it. A missing value sets `error` and gives Error; any other word gives
 * NotMine, so the caller can try its own options.
 */
#include "cli/commands.h"

#include <filesystem>
#include <system_error>

namespace tickmeter::cli {

LazarusOptionResult parseLazarusOption(const std::vector<std::string> &args, std::size_t &i,
                                       LazarusOptions &options, std::string &error)
{
    const std::string &arg = args[i];
    const auto value = [&](std::string &into, const char *what) {
        if (i + 1 >= args.size()) {
            error = arg + " needs " + what;
            return false;
        }
        into = args[++i];
        return true;
    };
    std::string text;
    if (arg == "--build-mode") {
        if (!value(options.buildMode, "a build mode name"))
            return LazarusOptionResult::Error;
    } else if (arg == "--packages-dir") {
        if (!value(text, "a directory"))
            return LazarusOptionResult::Error;
        // Relative to where the command runs, as the user typed it.
        std::error_code ec;
        // A relative directory becomes absolute against the current directory, e.g. "pkgs/../lib"
        // run in /work gives /work/lib. If that fails, the text is kept as typed.
        const std::filesystem::path dir = std::filesystem::absolute(text, ec);
        options.packageDirs.push_back(ec ? text : dir.lexically_normal().string());
    } else if (arg == "--with-packages") {
        if (!value(text, "package names separated by \",\", or all"))
            return LazarusOptionResult::Error;
        ParsePackageChoice(text, options);
    } else if (arg == "--lazarus-dir") {
        if (!value(options.lazarusDir, "a directory"))
            return LazarusOptionResult::Error;
    } else if (arg == "--lazarus-config") {
        if (!value(options.configDir, "a directory"))
            return LazarusOptionResult::Error;
    } else {
        return LazarusOptionResult::NotMine;
    }
    return LazarusOptionResult::Taken;
}

} // namespace tickmeter::cli
