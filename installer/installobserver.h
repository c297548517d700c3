#pragma once

#include <string>

namespace tickmeter {

// What the installation core reports to its window (or to a test). The core
// never opens a window itself; every text it shows goes through here.
class InstallObserver
{
public:
    virtual ~InstallObserver() = default;

    // Replace the one-line status text ("Comments:").
    virtual void statusText(const std::string &text) = 0;
    // Append one line to the setup log.
    virtual void logLine(const std::string &line) = 0;
    // The installation proper begins: show the log, hide the licence terms.
    virtual void installStarting() = 0;
    // An information message with an OK button.
    virtual void information(const std::string &text) = 0;
    // A file operation failed; the operation that called it stops.
    virtual void fileError(const std::string &text) = 0;
};

} // namespace tickmeter
