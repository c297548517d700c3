#pragma once

#include <string>
#include <vector>

#include "installer/installlog.h"
#include "installer/installobserver.h"
#include "installer/safedirectory.h"

namespace tickmeter {

// Result codes of the installer's operations: 0 success, positive success
// with something left for the user to do, negative failure.
enum InstallResult : int {
    InstallOk = 0,
    InstallToolsIncomplete = 1, // installed, but an IDE configuration could not be updated
    UninstallKeptFiles = 2,     // removed, but files changed since installation were kept
    InstallNoKylixPath = -1,    // argument 1 missing
    InstallBadVersion = -2,     // argument 2 neither 1 nor 2
    InstallBadKylixPath = -3,   // the Kylix path holds a line end or other control character
    InstallNotAccepted = -4,    // the licence conditions are not accepted
    InstallWrongDirectory = -5, // the installation directory cannot be prepared
    InstallFileFailed = -6,     // a script, log, copy or profiler.cfi failed or was refused
    UninstallNoLog = -7,        // no create.log beside the program
    UninstallRefused = -8,      // create.log cannot be trusted; nothing was removed
    UninstallIncomplete = -9,   // some files could not be removed; create.log is kept
};

// The IDE generation an installation serves. Kylix 1 keeps its settings in
// delphi60rc, Kylix 2 and 3 in delphi65rc; the Tools-menu entry passes the
// generation's digit ("/D1", "/D2"). The values index the window's buttons.
enum class KylixGeneration : int {
    Kylix1 = 0,
    Kylix2And3 = 1,
};

// The generation taken when neither the command line nor the program's name
// tells it.
inline constexpr KylixGeneration kDefaultGeneration = KylixGeneration::Kylix2And3;

// Installation, IDE Tools-menu integration (Kylix and Lazarus) and removal of
// the profiler for one Kylix installation. Holds the installer's state: the
// paths worked out from the command line and the record of an installation.
//
// Every path is absolute and normalised before it is checked or used. Below
// the Kylix directory the user named, nothing is written or deleted through
// a symbolic link; a link in the way stops the step with a message naming
// it. The removal deletes only files that create.log records and that still
// have the recorded size and SHA-256; changed files are kept and listed.
//
// The directory that holds the users' home directories and the super-user's
// home are parameters so that tests and scripts can point them elsewhere.
class Installer
{
public:
    explicit Installer(InstallObserver &observer, std::string homeRoot = "/home",
                       std::string rootHome = "/root");
    Installer(const Installer &) = delete;
    Installer &operator=(const Installer &) = delete;

    // --- start --------------------------------------------------------------

    // Take the command line (`args` without the program name) and the path of
    // the running program; work out every path. Without a generation argument
    // the program's name decides: "installer1" serves Kylix 1, "installer2"
    // Kylix 2 and 3. The texts of a refusal go to the observer's
    // information(). InstallOk or a negative code.
    int ReadArguments(const std::vector<std::string> &args, const std::string &programPath);
    // Choose the IDE generation and work the configuration file paths out again.
    void SetGeneration(KylixGeneration generation);
    // Work out InstallDir, RcName, RcPath and LazarusPath from KylixDir and
    // the generation.
    void WorkOutPaths();

    // --- installation -------------------------------------------------------

    // The "Start" button. `accepted` is the state of the licence acceptance
    // box. InstallOk, InstallToolsIncomplete or a negative code.
    int StartInstall(bool accepted);
    // Create every missing ancestor directory of InstallDir. 0 or negative.
    int PrepareInstallDir();

    // --- Tools menu ---------------------------------------------------------

    // Add or refresh the profiler's entry in the Kylix configuration file
    // `path`. The path, or empty when anything failed.
    std::string RegisterTool(const std::string &versionDigit, const std::string &path);
    // Remove the profiler's entry from `path`. The path, or empty on failure.
    std::string UnregisterTool(const std::string &path);
    // Register or unregister in every home directory's Kylix configuration
    // file other than RcPath; true when that succeeded for at least one file.
    bool ForEachHomeConfig(const std::string &versionDigit, bool doRegister);
    void IntegrateIntoToolsMenu();
    // Register or unregister in the main Lazarus configuration and in every
    // home directory's; true when that succeeded for at least one file.
    bool ForEachLazarusConfig(bool doRegister);

    // --- removal ------------------------------------------------------------

    // The "Uninstall" button: delete what create.log records and can still be
    // verified, take the Tools-menu entries out, delete the log.
    int StartUnInst();

    // --- state --------------------------------------------------------------

    const std::string &KylixDir() const { return m_kylixDir; }
    const std::string &SourceDir() const { return m_sourceDir; }
    const std::string &InstallDir() const { return m_installDir; }
    const std::string &RcName() const { return m_rcName; }
    const std::string &RcPath() const { return m_rcPath; }
    const std::string &LazarusPath() const { return m_lazarusPath; }
    // "1" for Kylix 1, "2" for Kylix 2 and 3.
    std::string VersionDigit() const
    {
        return m_generation == KylixGeneration::Kylix1 ? "1" : "2";
    }
    KylixGeneration Generation() const { return m_generation; }
    bool IntegrationDone() const { return m_integrationDone; }
    // Configuration files that exist but could not be updated in this run.
    int ConfigFailures() const { return m_configFailures; }

    // The documentation and example file patterns, relative to SourceDir.
    static const std::vector<std::string> &DocumentationPatterns();
    static const std::vector<std::string> &ExamplePatterns(const std::string &exampleDir);
    // The runtime files: their names in the distribution and in Kylix's lib.
    static const std::vector<std::string> &RuntimeFiles();

private:
    int copyInto(const SafeDirectory &dir, const std::string &source, const std::string &name,
                 mode_t mode);
    int writeInto(const SafeDirectory &dir, const std::string &name, const std::string &data,
                  mode_t mode);
    int copyPatterns(const std::vector<std::string> &patterns, const SafeDirectory &dir);
    int openInstallSub(const SafeDirectory &parent, const std::string &name, SafeDirectory &sub);
    int saveLog();
    // The steps of StartInstall after the installation directory is open:
    // documentation, profiler.cfi, start scripts and programs; the example
    // projects; the runtime units into Kylix's lib. 0 or a negative code.
    int installProgramFiles();
    int installExamples();
    int installRuntime(const SafeDirectory &kylix);
    void carryOverDirectories();
    bool isCarriedDirectory(const std::string &path) const;
    int refuse(const std::string &text);
    std::string editKylixConfig(const std::string &base, const std::vector<std::string> &below,
                                const std::string &name, const std::string &shownPath,
                                const std::string &versionDigit, bool doRegister);
    bool editLazarusConfig(const std::string &base, const std::vector<std::string> &below,
                           const std::string &shownPath, bool doRegister);
    bool isInstallationPath(const std::string &path, bool directory) const;
    bool isConfigPath(InstallLog::Entry::Kind kind, const std::string &path) const;
    // The steps of StartUnInst.
    class RemovalDirectories;
    struct RemovalTally;
    // Find and read create.log; false when there is none.
    bool openInstallLog(std::string &logDir, std::string &logPath, std::string &text,
                        struct stat &st, std::string &error);
    // InstallOk when the log may be followed, else UninstallRefused (said to the user).
    int checkInstallLog(const std::string &logPath, const std::string &text, const struct stat &st,
                        std::string error, InstallLog &log);
    void removeEntry(const InstallLog::Entry &e, RemovalDirectories &dirs, RemovalTally &tally);
    void removeRecordedFile(const InstallLog::Entry &e, RemovalDirectories &dirs,
                            RemovalTally &tally);

    InstallObserver &m_observer;
    std::string m_homeRoot;
    std::string m_rootHome;

    std::string m_kylixDir;
    std::string m_sourceDir;
    std::string m_installDir;
    std::string m_rcName;
    std::string m_rcPath;
    std::string m_lazarusPath;
    KylixGeneration m_generation = kDefaultGeneration;

    bool m_integrationDone = false;
    bool m_lazarusDone = false;
    // The configuration files that received the entry in this run.
    std::vector<std::pair<InstallLog::Entry::Kind, std::string>> m_registered;
    int m_configFailures = 0;
    std::string m_prepareError;

    // The installation in progress: its directory and its record.
    SafeDirectory m_installHandle;
    InstallLog m_log;
    std::vector<std::string> m_carriedDirectories;
};

} // namespace tickmeter
