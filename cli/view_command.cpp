#include "cli/commands.h"

#include <iostream>

namespace tickmeter::cli {

int viewCommand(const std::vector<std::string> &)
{
    std::cerr << "tickmeter: this command is not built yet\n";
    return 2;
}

int historyCommand(const std::vector<std::string> &)
{
    std::cerr << "tickmeter: this command is not built yet\n";
    return 2;
}

} // namespace tickmeter::cli
