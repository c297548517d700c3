// tickmeter: the headless face of the profiler, for scripts, CI and tests.
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

const char *const usageText =
    "Usage:\n"
    "  tickmeter info    PROJECT.dpr [--kylix-dir DIR]\n"
    "  tickmeter profile PROJECT.dpr [--local] [--init-final] [--asm] [--no-uses]\n"
    "                    [--exclude DIRS] [--threads] [--main-thread-only] [--inherited]\n"
    "                    [--deactivate] [--ascii] [--cycles] [--on-top]\n"
    "                    [--activation start|api|method] [--kylix-dir DIR]\n"
    "  tickmeter pm      PROJECT.dpr [--local] [--threads] [--asm] [--exclude DIRS]\n"
    "                    [--kylix-dir DIR]\n"
    "  tickmeter clean   PROJECT.dpr [--delete-results] [--delete-history]\n"
    "                    [--delete-settings] [--exclude DIRS] [--kylix-dir DIR]\n"
    "  tickmeter --help\n"
    "\n"
    "Tickmeter instruments the Object Pascal sources of a project for execution-time\n"
    "measurement, removes the inserted statements again, and shows measured runs.\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usageText;
        return 0;
    }
    std::cerr << usageText;
    return 2;
}
