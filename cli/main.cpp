// tickmeter: the headless face of the profiler, for scripts, CI and tests.
#include "cli/commands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    using namespace tickmeter::cli;
    // Standard output gets a buffer of its own: a table of many lines goes out
    // in large pieces, not one system call per line.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << usageText();
        return 0;
    }
    if (args.empty()) {
        std::cerr << usageText();
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "info")
        return infoCommand(args);
    if (command == "profile")
        return profileCommand(args);
    if (command == "pm")
        return postMortemCommand(args);
    if (command == "clean")
        return cleanCommand(args);
    if (command == "view")
        return viewCommand(args);
    if (command == "history")
        return historyCommand(args);
    if (command == "export")
        return exportCommand(args);
    if (command == "compare")
        return compareCommand(args);
    std::cerr << "tickmeter: unknown command \"" << command << "\"\n" << usageText();
    return 2;
}
