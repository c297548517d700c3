/*
 * Runs the installer from a command line with no windows. IsHeadlessCommandLine tells the caller
 * to take this path when "--install" or "--uninstall" appears. RunHeadless parses options and
 * positional arguments, then builds an Installer around a ConsoleObserver, which sends status
 * texts and log lines to `out` and messages and file errors to `err`. It calls ReadArguments and
 * then either StartInstall or StartUnInst, and turns the installer's result code into the exit
 * status.
 */
#include "installer/headless.h"

#include <algorithm>
#include <ostream>

#include "installer/installer.h"

namespace tickmeter {

namespace {

constexpr const char *kUsage =
    "Usage: installer KYLIXDIR [1|2] --install|--uninstall [--home-root DIR] [--root-home DIR]\n"
    "  --install      install Tickmeter into KYLIXDIR/tickmeter and the Tools menus\n"
    "  --uninstall    remove that installation again\n"
    "  --home-root    the directory of the users' home directories (default /home)\n"
    "  --root-home    the super-user's home directory (default /root)\n";

// Strips only spaces, not tabs; an all-space text gives an empty string. For example, "
// Installation finished " becomes "Installation finished".
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class ConsoleObserver : public InstallObserver
{
public:
    ConsoleObserver(std::ostream &out, std::ostream &err) : m_out(out), m_err(err) {}
    // The installer pads its status texts with spaces for the window, so they are trimmed here,
    // and a text that is only padding prints nothing.
    void statusText(const std::string &text) override
    {
        const std::string t = trimmed(text);
        if (!t.empty())
            m_out << t << '\n';
    }
    void logLine(const std::string &line) override { m_out << line << '\n'; }
    // Nothing in the console view needs resetting when a run begins.
    void installStarting() override {}
    void information(const std::string &text) override { m_err << text << '\n'; }
    void fileError(const std::string &text) override { m_err << "installer: " << text << '\n'; }

private:
    std::ostream &m_out;
    std::ostream &m_err;
};

} // namespace

bool IsHeadlessCommandLine(const std::vector<std::string> &args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string &a) {
        return a == "--install" || a == "--uninstall";
    });
}

int RunHeadless(const std::vector<std::string> &args, const std::string &programPath,
                std::ostream &out, std::ostream &err)
{
    std::vector<std::string> positional;
    std::string homeRoot = "/home";
    std::string rootHome = "/root";
    int install = 0;
    int uninstall = 0;
    // An option value is taken with ++i, so it is never seen as a positional. If "--home-root" or
    // "--root-home" is the last argument, it has no value and falls through to the unknown-option
    // branch, which exits with 2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--install") {
            ++install;
        } else if (a == "--uninstall") {
            ++uninstall;
        } else if ((a == "--home-root" || a == "--root-home") && i + 1 < args.size()) {
            (a == "--home-root" ? homeRoot : rootHome) = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            err << "installer: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    // Exactly one mode flag is needed; "--install --install" counts 2 and is refused. The
    // positionals are KYLIXDIR and an optional generation digit.
    if (install + uninstall != 1 || positional.empty() || positional.size() > 2) {
        err << kUsage;
        return 2;
    }

    ConsoleObserver observer(out, err);
    Installer installer(observer, homeRoot, rootHome);
    // ReadArguments reports its own reason through observer.information, so only the exit code is
    // set here.
    if (installer.ReadArguments(positional, programPath) < 0)
        return 2;
    // The window's one question, the licence conditions, is answered yes.
    const int rc = install ? installer.StartInstall(true) : installer.StartUnInst();
    // UninstallKeptFiles means the removal finished and left changed files in place, so it still
    // exits 0. InstallToolsIncomplete and every refusal exit 1.
    return rc == InstallOk || rc == UninstallKeptFiles ? 0 : 1;
}

} // namespace tickmeter
