#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "installer/installobserver.h"

namespace tickmeter {

// Result codes of the installer's operations: 0 success, negative failure.
enum InstallResult : int {
    InstallOk = 0,
    InstallNoKylixPath = -1,    // argument 1 missing
    InstallBadVersion = -2,     // argument 2 neither 1 nor 2
    InstallBadKylixPath = -3,   // argument 1 holds a line end or other control character
    InstallNotAccepted = -4,    // the licence conditions are not accepted
    InstallWrongDirectory = -5, // the installation directory cannot be prepared
    InstallFileFailed = -6,     // a script, log, copy or profiler.cfi failed
    UninstallNoLog = -7,        // no create.log beside the program
};

// The version index taken when the command line names no IDE generation:
// 1, the build for Kylix 3 (the build for Kylix 1 and 2 uses 0).
inline constexpr int kDefaultVersionIndex = 1;

// Installation, IDE Tools-menu integration and removal of the profiler for
// one Kylix installation. Holds the installer's program-wide state: the paths
// worked out from the command line and the flags of a running installation.
//
// The directory that holds the users' home directories and the fall-back
// directory of the IDE configuration are parameters so that tests can point
// them into a temporary tree.
class Installer
{
public:
    explicit Installer(InstallObserver &observer, std::string homeRoot = "/home",
                       std::string rootConfigDir = "/root/.borland/");
    ~Installer();
    Installer(const Installer &) = delete;
    Installer &operator=(const Installer &) = delete;

    // --- start --------------------------------------------------------------

    // Take the command line (`args` without the program name) and the path of
    // the running program; work out every path. The texts of a refusal go to
    // the observer's information(). InstallOk or a negative code.
    int ReadArguments(const std::vector<std::string> &args, const std::string &programPath);
    // Choose the IDE generation (0 Kylix 1, 1 Kylix 2 and 3) and work the
    // configuration file paths out again.
    void SetVersionIndex(int index);
    // Work out InstallDir, RcName and RcPath from KylixDir and the version index.
    void WorkOutPaths();

    // --- installation -------------------------------------------------------

    // The "Start" button: steps 1 to 16 of an installation. `accepted` is the
    // state of the licence acceptance box.
    int StartInstall(bool accepted);

    // Create every missing ancestor directory of InstallDir. 0 or negative.
    int PrepareInstallDir();
    // Copy `source` to `destination` (replacing it); log the destination in
    // create.log while LogCopies is on. 0 or negative (reported to the observer).
    int CopyFile(const std::string &source, const std::string &destination);
    int CopyFileToDir(const std::string &source, const std::string &directory);
    // Copy every regular file matching the wildcard `pattern` into `directory`.
    // Sets `matched` when any entry matched. 0 or negative.
    int CopyMatching(const std::string &pattern, const std::string &directory, bool &matched);
    // CopyMatching of `sourceDir` + each pattern; a pattern without match is skipped.
    int CopyPatterns(const std::vector<std::string> &patterns, const std::string &sourceDir,
                     const std::string &destinationDir);
    int CopyRuntimeUnits();

    // --- Tools menu ---------------------------------------------------------

    // Add or refresh the profiler's entry in the configuration file `path`.
    // The path, or empty when anything failed.
    std::string RegisterTool(const std::string &versionDigit, const std::string &path);
    // Remove the profiler's entry from `path`. The path, or empty on failure.
    std::string UnregisterTool(const std::string &path);
    // Register or unregister in every home directory's configuration file
    // other than RcPath; true when that succeeded for at least one file.
    bool ForEachHomeConfig(const std::string &versionDigit, bool doRegister);
    void IntegrateIntoToolsMenu();

    // --- removal ------------------------------------------------------------

    // The "Uninstall" button: delete every file create.log names, take the
    // Tools-menu entries out, delete the log.
    int StartUnInst();

    // --- state --------------------------------------------------------------

    const std::string &KylixDir() const { return m_kylixDir; }
    const std::string &SourceDir() const { return m_sourceDir; }
    const std::string &InstallDir() const { return m_installDir; }
    const std::string &RcName() const { return m_rcName; }
    const std::string &RcPath() const { return m_rcPath; }
    std::string VersionDigit() const { return std::string(1, char('1' + m_versionIndex)); }
    int VersionIndex() const { return m_versionIndex; }
    bool IntegrationDone() const { return m_integrationDone; }

    // The documentation and example file patterns, relative to SourceDir.
    static const std::vector<std::string> &DocumentationPatterns();
    static const std::vector<std::string> &ExamplePatterns(const std::string &exampleDir);

private:
    int writeTextFile(const std::string &path, const std::string &text);
    void appendToCreateLog(const std::string &line);
    int openCreateLog();
    void closeCreateLog();
    int fail(const std::string &path, const std::string &what);
    std::string editConfig(const std::string &base, const std::vector<std::string> &below,
                           const std::string &name, const std::string &shownPath,
                           const std::string &versionDigit, bool doRegister);

    InstallObserver &m_observer;
    std::string m_homeRoot;
    std::string m_rootConfigDir;

    std::string m_kylixDir;
    std::string m_sourceDir;
    std::string m_installDir;
    std::string m_rcName;
    std::string m_rcPath;
    int m_versionIndex = kDefaultVersionIndex;

    bool m_integrationDone = false;
    bool m_logCopies = false;
    std::FILE *m_createLog = nullptr;
    std::string m_createLogPath;
};

} // namespace tickmeter
