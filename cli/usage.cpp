/*
 * Holds the help text shown for --help and after a usage error: a synopsis for each subcommand
 * with its options, then one sentence on what the tool does.
 */
#include "cli/commands.h"

namespace tickmeter::cli {

const char *usageText()
{
    // The adjacent literals are joined into one static string, so the returned pointer stays valid
    // for the whole run and must not be freed.
    return "Usage:\n"
           "  tickmeter info    PROJECT.dpr [--kylix-dir DIR]\n"
           "  tickmeter profile PROJECT.dpr [--local] [--init-final] [--asm] [--no-uses]\n"
           "                    [--exclude DIRS] [--threads] [--main-thread-only] [--inherited]\n"
           "                    [--deactivate] [--ascii] [--cycles] [--on-top]\n"
           "                    [--activation start|api|method] [--kylix-dir DIR]\n"
           "  tickmeter pm      PROJECT.dpr [--local] [--threads] [--asm] [--exclude DIRS]\n"
           "                    [--kylix-dir DIR]\n"
           "  tickmeter clean   PROJECT.dpr [--delete-results] [--delete-history]\n"
           "                    [--delete-settings] [--exclude DIRS] [--kylix-dir DIR]\n"
           "  tickmeter view    RESULTFILE [--run N] [--cycles] [--threshold US]\n"
           "                    [--emulate OTHERINDEX:LOCALINDEX:MHZ] [--page PAGE]\n"
           "                    [--sort \"MENU ITEM\"] [--marks]\n"
           "  tickmeter history RESULTFILE [--run N]\n"
           "  tickmeter --help\n"
           "\n"
           "Tickmeter instruments the Object Pascal sources of a project for execution-time\n"
           "measurement, removes the inserted statements again, and shows measured runs.\n";
}

} // namespace tickmeter::cli
