/*
 * Installs and removes Tickmeter in a Kylix directory. ReadArguments fixes the Kylix directory,
 * the source directory and the IDE generation, and WorkOutPaths derives the installation
 * directory, the rc file name and where the IDE configuration files lie. StartInstall creates
 * missing parent directories, opens the Kylix and "tickmeter" directories as SafeDirectory handles
 * and copies program files, examples and runtime sources. Each step is recorded in an InstallLog
 * that is saved as create.log after every change; the Kylix and Lazarus Tools menus are then
 * edited and recorded. StartUnInst finds and checks create.log, removes only unchanged recorded
 * files, takes the tool entries out and removes empty directories last. m_installHandle is shared
 * by both runs and is reset when each run returns.
 */
#include "installer/installer.h"

#include "base/ascii.h"
#include "base/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/installpath.h"
#include "installer/lazarusconfig.h"
#include "installer/rcdocument.h"
#include "installer/saferewrite.h"
#include "installer/sha256.h"
#include "installer/shellquote.h"

namespace tickmeter {

namespace {

// The rc file section that holds the Tools menu: keys Title0, Path0, WorkingDir0, Params0, Title1,
// and so on, plus Count.
constexpr const char *kTransfer = "Transfer";
constexpr const char *kLazarusFile = "environmentoptions.xml";
// Most entries a Kylix Tools menu is taken to have; a larger Count is refused.
constexpr int kMaxToolEntries = 1000;

// stat follows links, so a link to a directory counts as a directory.
bool isDirectory(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lone "/" is kept so the root stays the root; "/home//" becomes "/home".
std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "Count" as the IDE writes it: a decimal number from 0 to kMaxToolEntries.
bool parseCount(const std::string &text, int &value)
{
    // At most 9 digits, so v * 10 cannot overflow int before the range check. A sign, blanks or
    // "0x" are refused; "0012" gives 12.
    if (text.empty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > kMaxToolEntries)
        return false;
    value = v;
    return true;
}

// Names of the entries of `dir`, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string &dir)
{
    std::vector<std::string> names;
    // An empty name means the current directory. A directory that cannot be opened gives an empty
    // list, so callers treat it as having no entries.
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    // Sorting fixes the order of copying and of home-directory edits, whatever order readdir
    // returns.
    std::sort(names.begin(), names.end());
    return names;
}

// The four keys of one Tools menu entry. An entry counts as empty only when all four are missing
// or empty.
const char *const kToolKeys[] = {"Title", "Path", "WorkingDir", "Params"};
// Besides naming the example subdirectories, these decide which logged directories belong to an
// installation.
const char *const kExampleDirs[] = {"DONT-PROFILE", "PROFILE-ME"};

} // namespace

// Trailing slashes are dropped so that appending "/" + name later gives single separators.
Installer::Installer(InstallObserver &observer, std::string homeRoot, std::string rootHome)
    : m_observer(observer), m_homeRoot(withoutSlash(std::move(homeRoot))),
      m_rootHome(withoutSlash(std::move(rootHome)))
{
}

// ---------------------------------------------------------------- start

int Installer::ReadArguments(const std::vector<std::string> &args, const std::string &programPath)
{
    if (args.empty() || args[0].empty()) {
        m_observer.information("No Kylix path named ! (Usage: sh startsetup kylixpath) ");
        return InstallNoKylixPath;
    }

    // The distribution holds one build per IDE generation, "installer1" and
    // "installer2"; the name tells which one is running.
    const std::string programName = NamePart(programPath);
    // The build's own name sets the default: a program name ending in '1' (for example
    // "installer1") means Kylix1. A second argument overrides it.
    KylixGeneration generation = kDefaultGeneration;
    if (!programName.empty() && programName.back() == '1')
        generation = KylixGeneration::Kylix1;
    if (args.size() >= 2) {
        const std::string &g = args[1];
        if (g != "1" && g != "2") {
            m_observer.information("Wrong Kylix version \"" + g +
                                   "\" named ! (Usage: sh startsetup kylixpath [1|2]) ");
            return InstallBadVersion;
        }
        generation = g == "1" ? KylixGeneration::Kylix1 : KylixGeneration::Kylix2And3;
    }

    const std::string cwd = CurrentDirectory();
    // Both the Kylix argument and the program path are made absolute against the current
    // directory, so without one both must already be absolute.
    if (cwd.empty() && (args[0][0] != '/' || programPath.empty() || programPath[0] != '/')) {
        m_observer.information("The current directory cannot be read; name the Kylix directory "
                               "by its absolute path ! ");
        return InstallBadKylixPath;
    }
    // Every check below is made on the absolute, normalised path: a relative
    // argument takes the current directory in, with whatever it holds.
    const std::string kylix = NormalizedAbsolutePath(args[0], cwd);
    // The Kylix path is written as one line into profiler.cfi and the start scripts, so a line end
    // inside it would split those lines.
    if (HasControlCharacter(kylix)) {
        m_observer.information("The Kylix path must not contain line ends or control characters ! ");
        return InstallBadKylixPath;
    }
    const std::string programDir = DirectoryPart(programPath);
    // The running program's directory, absolute and ending in "/", so distribution file names can
    // be appended directly.
    m_sourceDir = NormalizedAbsolutePath(programDir.empty() ? "." : programDir, cwd);
    if (m_sourceDir.back() != '/')
        m_sourceDir += '/';
    m_kylixDir = kylix;
    m_generation = generation;
    WorkOutPaths();
    return InstallOk;
}

void Installer::SetGeneration(KylixGeneration generation)
{
    m_generation = generation;
    WorkOutPaths();
}

void Installer::WorkOutPaths()
{
    // For the root as Kylix directory this gives "/tickmeter", not "//tickmeter".
    m_installDir = (m_kylixDir == "/" ? "" : m_kylixDir) + "/" + "tickmeter";
    m_rcName = m_generation == KylixGeneration::Kylix1 ? "delphi60rc" : "delphi65rc";
    // The rc and Lazarus files are looked for first in .borland or .lazarus beside the Kylix
    // directory, then in the super-user's home. When neither exists the path stays empty and that
    // editing step is passed over.
    std::string dirPart = DirectoryPart(m_kylixDir);
    if (dirPart.empty())
        dirPart = m_kylixDir;
    // A link or another entry at these names counts as there: editing it is
    // then refused with a message instead of passing it over in silence.
    m_rcPath = dirPart + ".borland/" + m_rcName;
    if (!NameExists(m_rcPath)) {
        m_rcPath = m_rootHome + "/.borland/" + m_rcName;
        if (!NameExists(m_rcPath))
            m_rcPath.clear();
    }
    m_lazarusPath = dirPart + ".lazarus/" + kLazarusFile;
    if (!NameExists(m_lazarusPath)) {
        m_lazarusPath = m_rootHome + "/.lazarus/" + kLazarusFile;
        if (!NameExists(m_lazarusPath))
            m_lazarusPath.clear();
    }
}

// Masks are relative to the source directory and matched with fnmatch.
const std::vector<std::string> &Installer::DocumentationPatterns()
{
    static const std::vector<std::string> patterns = {"news.txt", "install.txt", "license.txt",
                                                      "order.txt", "readme*.pdf"};
    return patterns;
}

const std::vector<std::string> &Installer::ExamplePatterns(const std::string &exampleDir)
{
    // The two example projects lie in subdirectories of the same names in the
    // distribution, since they share their file names. They are console
    // programs: project file, units and the IDE's option file.
    static const std::vector<std::string> dontProfile = {"DONT-PROFILE/*.dpr",
                                                         "DONT-PROFILE/*.pas",
                                                         "DONT-PROFILE/*.kof"};
    static const std::vector<std::string> profileMe = {"PROFILE-ME/*.dpr", "PROFILE-ME/*.pas",
                                                       "PROFILE-ME/*.kof"};
    // Any name other than "DONT-PROFILE" gets the PROFILE-ME list.
    return exampleDir == "DONT-PROFILE" ? dontProfile : profileMe;
}

const std::vector<std::string> &Installer::RuntimeFiles()
{
    // The runtime goes out as its Object Pascal sources, which the compiler
    // builds with the measured program, and the form file of Measlive.
    static const std::vector<std::string> files = {"meascalib.pas", "measaux.pas",
                                                   "meascore.pas",  "measinit.pas",
                                                   "measlive.pas",  "Measlive.xfm"};
    return files;
}

// ---------------------------------------------------------------- files

int Installer::refuse(const std::string &text)
{
    // Every file error goes to fileError and yields a negative code, so each caller stops at the
    // first failure.
    m_observer.fileError(text);
    return InstallFileFailed;
}

int Installer::saveLog()
{
    std::string error;
    // create.log is replaced as a whole each time, so it always matches what m_log holds at that
    // moment.
    if (m_installHandle.writeFile("create.log", m_log.text(), 0644, error) < 0)
        return refuse(error);
    return InstallOk;
}

int Installer::writeInto(const SafeDirectory &dir, const std::string &name,
                         const std::string &data, mode_t mode)
{
    const std::string path = dir.pathOf(name);
    // The name is checked before anything is written; the path is built only for messages and the
    // log.
    if (HasControlCharacter(name))
        return refuse(path + ": a file name with a line end or control character is not installed");
    std::string error;
    if (dir.writeFile(name, data, mode, error) < 0)
        return refuse(error);
    // The log entry is taken from the data just written. Removal later compares the file on disk
    // with it by size and SHA-256.
    m_log.addFile(path, data);
    // Saving after each file means a run that stops part-way still leaves a log that names
    // everything it wrote.
    return saveLog();
}

int Installer::copyInto(const SafeDirectory &dir, const std::string &source,
                        const std::string &name, mode_t mode)
{
    // O_NONBLOCK keeps open from waiting on a FIFO; the fstat check that follows refuses anything
    // that is not a regular file.
    const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse("Cannot open file \"" + source + "\". " + std::strerror(errno));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("Cannot open file \"" + source + "\". It is no regular file.");
    }
    // The whole file is read before the target is replaced, so a file copied
    // onto itself (an installation started from the installed copy) survives.
    std::string data;
    if (!ReadAll(fd, data)) {
        // errno is saved because close could overwrite it before the message is built.
        const int saved = errno;
        ::close(fd);
        return refuse("Error reading file \"" + source + "\". " + std::strerror(saved));
    }
    ::close(fd);
    return writeInto(dir, name, data, mode);
}

int Installer::copyPatterns(const std::vector<std::string> &patterns, const SafeDirectory &dir)
{
    for (const std::string &pattern : patterns) {
        const std::string sourceDir = m_sourceDir + DirectoryPart(pattern);
        const std::string mask = NamePart(pattern);
        for (const std::string &name : listDirectory(sourceDir)) {
            // With flags 0, "*" also matches names that begin with a dot.
            if (::fnmatch(mask.c_str(), name.c_str(), 0) != 0)
                continue;
            // Subdirectories match a pattern as well, but only files are copied.
            if (!NameExists(sourceDir + name) || isDirectory(sourceDir + name))
                continue;
            // The file keeps its source name in the target directory and gets mode 0644.
            const int rc = copyInto(dir, sourceDir + name, name, 0644);
            if (rc < 0)
                return rc;
        }
    }
    return InstallOk;
}

int Installer::openInstallSub(const SafeDirectory &parent, const std::string &name,
                              SafeDirectory &sub)
{
    bool created = false;
    std::string error;
    if (parent.openSub(name, true, sub, created, error) < 0)
        return refuse(error);
    // A directory is logged only when this run created it or an earlier log recorded it. A
    // directory that already existed and was not recorded is left out of the log, so a removal
    // leaves it.
    if (created || isCarriedDirectory(sub.path())) {
        m_log.addDirectory(sub.path());
        return saveLog();
    }
    return InstallOk;
}

void Installer::carryOverDirectories()
{
    // Directories that an earlier installation made stay its own: the new
    // log names them again, so that a removal takes them away too.
    m_carriedDirectories.clear();
    std::string text;
    std::string error;
    struct stat st
    {
    };
    bool missing = false;
    InstallLog old;
    if (m_installHandle.readFile("create.log", text, st, missing, error) < 0 ||
        old.parse(text, error) < 0)
        return;
    const std::string dir = m_installHandle.path();
    for (const InstallLog::Entry &e : old.entries()) {
        if (e.kind != InstallLog::Entry::Directory)
            continue;
        // Only the installation directory and its two example directories are carried over; any
        // other directory entry in the old log is dropped.
        bool ours = e.file.path == dir;
        for (const char *sub : kExampleDirs)
            ours = ours || e.file.path == dir + "/" + sub;
        if (ours)
            m_carriedDirectories.push_back(e.file.path);
    }
}

bool Installer::isCarriedDirectory(const std::string &path) const
{
    return std::find(m_carriedDirectories.begin(), m_carriedDirectories.end(), path) !=
           m_carriedDirectories.end();
}

int Installer::PrepareInstallDir()
{
    // Trailing slashes are trimmed but at least two characters are kept: "/a/" becomes "/a".
    while (m_installDir.size() >= 3 && m_installDir.back() == '/')
        m_installDir.pop_back();

    // Walk the path from the root; repeated "/" count as one. The last
    // component, InstallDir itself, is created by the installation step.
    const std::vector<std::string> parts = PathComponents(m_installDir);
    // A relative installation directory is refused.
    if (parts.empty() || m_installDir[0] != '/')
        return InstallWrongDirectory;
    std::string path = "/";
    // Every component except the last is checked. stat follows links, so a link to a directory is
    // accepted as a component. A missing component is created with mode 0755. Any other
    // non-directory entry stops the step with a message.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path += parts[i];
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            const int why = errno;
            if (NameExists(path) || ::mkdir(path.c_str(), 0755) != 0) {
                m_prepareError = "Cannot create directory " + path + ": " +
                                 std::strerror(NameExists(path) ? (why ? why : ENOTDIR) : errno);
                return InstallWrongDirectory;
            }
        }
        path += '/';
    }
    return InstallOk;
}

// ---------------------------------------------------------------- install

int Installer::StartInstall(bool accepted)
{
    if (!accepted) {
        m_observer.statusText(" You have to accept the license conditions !");
        return InstallNotAccepted;
    }
    // The counters and the log are reset, so each run's create.log lists only what this run did or
    // carried over.
    m_observer.installStarting();
    m_configFailures = 0;
    m_log = InstallLog();

    if (PrepareInstallDir() < 0) {
        m_observer.statusText("   Wrong Directory name, abort");
        if (!m_prepareError.empty())
            m_observer.fileError(m_prepareError);
        return InstallWrongDirectory;
    }

    m_observer.statusText("Processing files ...");
    // The Kylix directory is the one the user named; below it every step
    // goes through directory handles and never follows a link.
    SafeDirectory kylix;
    std::string error;
    if (kylix.openChosen(m_kylixDir, error) < 0)
        return refuse(error);
    bool created = false;
    // "tickmeter" is opened below the named directory and created when missing; `created` tells
    // whether this run made it.
    if (kylix.openSub("tickmeter", true, m_installHandle, created, error) < 0)
        return refuse(error);
    // Resets m_installHandle on every return path, so the directory handle never outlives the run.
    struct HandleCloser
    {
        SafeDirectory &handle;
        ~HandleCloser() { handle = SafeDirectory(); }
    } closer{m_installHandle};

    // Must come before the saveLog at the next step, which replaces the old create.log.
    carryOverDirectories();
    if (created) {
        m_observer.logLine("Creating directory for Tickmeter:");
        m_observer.logLine("   " + m_installDir);
    }
    if (created || isCarriedDirectory(m_installHandle.path()))
        m_log.addDirectory(m_installHandle.path());

    // create.log is written anew at once and again after every file, so an
    // installation that stops half-way can still be removed.
    int rc = saveLog();
    if (rc >= 0)
        rc = installProgramFiles();
    if (rc >= 0)
        rc = installExamples();
    if (rc >= 0)
        rc = installRuntime(kylix);
    // A failed file step ends the run here: the Tools menus stay untouched, and create.log already
    // names what was copied.
    if (rc < 0)
        return rc;

    // Tools menu problems do not abort the run; they are counted in m_configFailures and lead to
    // InstallToolsIncomplete.
    IntegrateIntoToolsMenu();
    for (const auto &[kind, path] : m_registered)
        m_log.addConfig(kind, path);
    // Records that the Kylix rc step succeeded; IntegrateIntoToolsMenu empties m_rcPath when that
    // edit failed. Removal passes over this entry, since each edited file has its own config line.
    if (!m_rcPath.empty())
        m_log.addKylixTools(VersionDigit());
    rc = saveLog();
    if (rc < 0)
        return rc;

    for (const char *line :
         {"   ", "Installation finished", "   ",
          "In the installation directory the file create.log",
          "is stored. It contents the names of all files that", "have been copied to your system"})
        m_observer.logLine(line);
    m_observer.statusText(" Installation finished ");

    // m_integrationDone stays false when no Kylix rc file, neither the main one nor one in a home
    // directory, was edited.
    if (!m_integrationDone) {
        m_observer.information("     File " + m_rcName + " not found !\n" +
                               "    See Install-Log for details !\n" +
                               "The rest of the installation is O.K. !");
    }
    return m_configFailures > 0 ? InstallToolsIncomplete : InstallOk;
}

int Installer::installProgramFiles()
{
    // The distribution holds builds named with this digit as a suffix ("Profiler" + v); they are
    // installed without it.
    const std::string v = VersionDigit();
    m_observer.logLine("Copying files to installation directory:");
    m_observer.logLine("   " + m_installDir);
    int rc = copyPatterns(DocumentationPatterns(), m_installHandle);
    if (rc < 0)
        return rc;

    // Every user of the profiler saves settings in profiler.cfi.
    rc = writeInto(m_installHandle, "profiler.cfi", "[PROFILER]\nDLIB=" + m_kylixDir + "\n", 0766);
    if (rc < 0)
        return rc;
    // Every path is shell-quoted. The Kylix kylixpath script is sourced with the Kylix directory
    // as its argument, and its output is discarded.
    const std::string sourceLine = "source " + QuoteForShell(m_kylixDir + "/bin/kylixpath") + " " +
                                   QuoteForShell(m_kylixDir) + " >/dev/null";
    rc = writeInto(m_installHandle, "startprofiler",
                   "#!/bin/bash\n" + sourceLine + "\n" +
                       QuoteForShell(m_installDir + "/Profiler") + "\n",
                   0755);
    if (rc < 0)
        return rc;
    // startsetup reruns the installed installer with "KYLIXDIR digit", the form ReadArguments
    // expects.
    rc = writeInto(m_installHandle, "startsetup",
                   "#!/bin/bash\n" + sourceLine + "\n" +
                       QuoteForShell(m_installDir + "/installer") + " " +
                       QuoteForShell(m_kylixDir) + " " + v + "\n",
                   0755);
    if (rc < 0)
        return rc;

    // copyInto reads the whole source before writing, so this works when the run was started from
    // the installed copy itself.
    rc = copyInto(m_installHandle, m_sourceDir + "Profiler" + v, "Profiler", 0755);
    if (rc < 0)
        return rc;
    return copyInto(m_installHandle, m_sourceDir + "installer" + v, "installer", 0755);
}

int Installer::installExamples()
{
    const std::pair<std::string, std::string> examples[] = {
        {kExampleDirs[0], "Copying example application #1 to:"},
        {kExampleDirs[1], "Copying example application #2 to:"},
    };
    for (const auto &[sub, heading] : examples) {
        SafeDirectory dir;
        // Each example directory is opened below the installation handle, created when missing,
        // and logged according to openInstallSub's rule.
        int rc = openInstallSub(m_installHandle, sub, dir);
        if (rc < 0)
            return rc;
        m_observer.logLine(heading);
        m_observer.logLine("   " + dir.path());
        rc = copyPatterns(ExamplePatterns(sub), dir);
        if (rc < 0)
            return rc;
    }
    return InstallOk;
}

int Installer::installRuntime(const SafeDirectory &kylix)
{
    m_observer.logLine("Copying meascalib.pas, measaux.pas, measinit.pas,");
    m_observer.logLine("        meascore.pas, measlive.pas and Measlive.xfm to:");
    SafeDirectory lib;
    bool created = false;
    std::string error;
    // lib is not created: an installation whose Kylix directory has no lib fails at this step.
    if (kylix.openSub("lib", false, lib, created, error) < 0)
        return refuse(error);
    m_observer.logLine("   " + lib.path());
    for (const std::string &name : RuntimeFiles()) {
        const int rc = copyInto(lib, m_sourceDir + name, name, 0644);
        if (rc < 0)
            return rc;
    }
    return InstallOk;
}

// ---------------------------------------------------------------- Tools menu

namespace {

// Splits a configuration path into the directory it is reached from (as
// named: the Kylix directory's parent, the super-user's home or the root of
// the home directories) and the components below it, which are opened
// without following links.
void splitConfigPath(const std::string &path, const std::vector<std::string> &roots,
                     std::string &base, std::vector<std::string> &below, std::string &name)
{
    // The first root that is a prefix wins. For roots {"/opt/", "/root", "/home"} and the path
    // "/home/user/.borland/delphi65rc", base is "/home", below is {"user", ".borland"} and name is
    // "delphi65rc". A path under no root falls back to its parent directory with nothing below it.
    for (const std::string &root : roots) {
        // The slash is added before comparing, so root "/home" does not match "/homes/...".
        const std::string prefix = root.empty() || root.back() != '/' ? root + "/" : root;
        if (root.empty() || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        base = withoutSlash(prefix);
        below = PathComponents(path.substr(prefix.size()));
        name = below.empty() ? std::string() : below.back();
        if (!below.empty())
            below.pop_back();
        return;
    }
    base = withoutSlash(DirectoryPart(path));
    if (base.empty())
        base = ".";
    below.clear();
    name = NamePart(path);
}

} // namespace

namespace {

// The key `name` of Tools-menu entry `index`: "Title0", "Path3", ...
std::string toolKey(const char *name, int index)
{
    return std::string(name) + std::to_string(index);
}

// Refresh the entry titled "Tickmeter", else fill the first empty entry,
// else add one at the end.
void registerKylixTool(RcDocument &doc, int count, const std::string &installDir,
                       const std::string &versionDigit)
{
    // index starts at count, the append position, and is kept when neither search finds a slot.
    int index = count;
    bool isNew = true;
    for (int i = 0; i < count; ++i) {
        // Titles are compared in upper case. The default "0" for a missing title can never equal
        // "TICKMETER".
        if (UpperCase(doc.readText(kTransfer, toolKey("Title", i), "0")) == "TICKMETER") {
            index = i;
            isNew = false;
            break;
        }
    }
    if (isNew) {
        for (int i = 0; i < count; ++i) {
            bool empty = true;
            for (const char *k : kToolKeys)
                empty = empty && doc.readText(kTransfer, toolKey(k, i), "").empty();
            if (empty) {
                index = i;
                isNew = false;
                break;
            }
        }
    }
    doc.writeText(kTransfer, toolKey("Title", index), "Tickmeter");
    doc.writeText(kTransfer, toolKey("Path", index), installDir + "/" + "Profiler");
    doc.writeText(kTransfer, toolKey("WorkingDir", index), installDir + "/");
    doc.writeText(kTransfer, toolKey("Params", index), "$SAVEALL $EXENAME /D" + versionDigit);
    // Count grows only when an entry is appended. For example, with count 3, no Tickmeter entry
    // and entry 1 empty, index becomes 1 and Count stays 3.
    if (isNew)
        doc.writeText(kTransfer, "Count", std::to_string(count + 1));
}

// Take the entry titled "Tickmeter" out: later entries move down one number
// and empty entries at the end go. False when there is no such entry.
bool unregisterKylixTool(RcDocument &doc, int count)
{
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
        if (UpperCase(doc.readText(kTransfer, toolKey("Title", i), "")) == "TICKMETER")
            index = i;
    }
    if (index < 0)
        return false;
    // Each entry from `index` on takes the keys of the next one. For count 4 and index 1, entry 1
    // takes entry 2's keys and entry 2 takes entry 3's, so the last slot is left for deletion.
    for (int j = index; j <= count - 2; ++j) {
        for (const char *k : kToolKeys) {
            // A key the later entry lacks is taken away, not written empty.
            const std::string later = toolKey(k, j + 1);
            if (doc.hasKey(kTransfer, later))
                doc.writeText(kTransfer, toolKey(k, j), doc.readText(kTransfer, later, ""));
            else
                doc.deleteKey(kTransfer, toolKey(k, j));
        }
    }
    // The last slot is deleted, then trimming continues while the new last entry has all four keys
    // empty, stopping at 0. Count ends as the number of entries up to the last one that is not
    // empty.
    do {
        --count;
        for (const char *k : {"Params", "Path", "WorkingDir", "Title"})
            doc.deleteKey(kTransfer, toolKey(k, count));
        if (count == 0)
            break;
        bool anySet = false;
        for (const char *k : kToolKeys)
            anySet = anySet || !doc.readText(kTransfer, toolKey(k, count - 1), "").empty();
        if (anySet)
            break;
    } while (true);
    doc.writeText(kTransfer, "Count", std::to_string(count));
    return true;
}

} // namespace

// Returns shownPath when the file was edited, or when there was no entry to take out (nothing is
// written then). Returns empty on any failure; each failure is logged and adds to
// m_configFailures.
std::string Installer::editKylixConfig(const std::string &base,
                                       const std::vector<std::string> &below,
                                       const std::string &name, const std::string &shownPath,
                                       const std::string &versionDigit, bool doRegister)
{
    SafeRewrite file;
    std::string text;
    std::string error;
    if (file.load(base, below, name, text, error) < 0) {
        m_observer.logLine("Skipped " + shownPath + ": " + error);
        ++m_configFailures;
        return {};
    }

    RcDocument doc = RcDocument::parse(text);
    int count = 0;
    const std::string countText = doc.readText(kTransfer, "Count", "0");
    // A file whose Count is not a plain number in range is left unchanged rather than rewritten.
    if (!parseCount(countText, count)) {
        m_observer.logLine("Skipped " + shownPath + ": its Tools menu count \"" + countText +
                           "\" is not a number from 0 to " + std::to_string(kMaxToolEntries));
        ++m_configFailures;
        return {};
    }
    if (doRegister)
        registerKylixTool(doc, count, m_installDir, versionDigit);
    else if (!unregisterKylixTool(doc, count))
        return shownPath;

    if (file.save(doc.serialize(), error) < 0) {
        m_observer.logLine("Skipped " + shownPath + ": " + error);
        ++m_configFailures;
        return {};
    }
    // Only registrations are recorded; they become KylixConfig lines in create.log.
    if (doRegister)
        m_registered.emplace_back(InstallLog::Entry::KylixConfig, shownPath);
    return shownPath;
}

std::string Installer::RegisterTool(const std::string &versionDigit, const std::string &path)
{
    std::string base, name;
    std::vector<std::string> below;
    // The roots are tried in this order: the Kylix directory's parent, the super-user's home, then
    // the home root.
    splitConfigPath(path, {DirectoryPart(m_kylixDir), m_rootHome, m_homeRoot}, base, below, name);
    return editKylixConfig(base, below, name, path, versionDigit, true);
}

std::string Installer::UnregisterTool(const std::string &path)
{
    std::string base, name;
    std::vector<std::string> below;
    splitConfigPath(path, {DirectoryPart(m_kylixDir), m_rootHome, m_homeRoot}, base, below, name);
    return editKylixConfig(base, below, name, path, VersionDigit(), false);
}

bool Installer::ForEachHomeConfig(const std::string &versionDigit, bool doRegister)
{
    bool any = false;
    // For home root "/" this gives "/name", not "//name".
    const std::string root = m_homeRoot == "/" ? "" : m_homeRoot;
    for (const std::string &name : listDirectory(m_homeRoot)) {
        struct stat st
        {
        };
        // A link in the home root is no home directory of its own.
        if (::lstat((root + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const std::string candidate = root + "/" + name + "/" + ".borland/" + m_rcName;
        // The file already edited through m_rcPath is passed over, as are homes without an rc
        // file.
        if (candidate == m_rcPath || !NameExists(candidate))
            continue;
        // The file is reached from the home root through the user and .borland components, not
        // through the full path string.
        const std::string done = editKylixConfig(m_homeRoot, {name, ".borland"}, m_rcName,
                                                 candidate, versionDigit, doRegister);
        any = any || !done.empty();
    }
    return any;
}

bool Installer::editLazarusConfig(const std::string &base, const std::vector<std::string> &below,
                                  const std::string &shownPath, bool doRegister)
{
    SafeRewrite file;
    std::string text;
    std::string error;
    LazarusConfig config;
    if (file.load(base, below, kLazarusFile, text, error) < 0 || config.parse(text, error) < 0) {
        m_observer.logLine("Skipped " + shownPath + ": " + error);
        ++m_configFailures;
        return false;
    }
    // Lazarus gets its own macro spelling for the parameters ("$SaveAll()", "$(TargetFile)"). The
    // tool is given a title, program path, parameters and working directory.
    const std::string changed =
        doRegister ? config.registerTool({"Tickmeter", m_installDir + "/" + "Profiler",
                                          "$SaveAll() $(TargetFile) /D" + VersionDigit(),
                                          m_installDir + "/"})
                   : config.unregisterTool();
    // An edit that leaves the text as it was is not written back; it still counts as success and
    // is recorded.
    if (changed != text && file.save(changed, error) < 0) {
        m_observer.logLine("Skipped " + shownPath + ": " + error);
        ++m_configFailures;
        return false;
    }
    if (doRegister)
        m_registered.emplace_back(InstallLog::Entry::LazarusConfig, shownPath);
    return true;
}

bool Installer::ForEachLazarusConfig(bool doRegister)
{
    bool any = false;
    if (!m_lazarusPath.empty()) {
        std::string base, name;
        std::vector<std::string> below;
        // The home root is not among the roots here, so a file in it is reached from its parent
        // directory.
        splitConfigPath(m_lazarusPath, {DirectoryPart(m_kylixDir), m_rootHome}, base, below, name);
        any = editLazarusConfig(base, below, m_lazarusPath, doRegister);
    }
    const std::string root = m_homeRoot == "/" ? "" : m_homeRoot;
    for (const std::string &name : listDirectory(m_homeRoot)) {
        struct stat st
        {
        };
        if (::lstat((root + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const std::string candidate = root + "/" + name + "/.lazarus/" + kLazarusFile;
        if (candidate == m_lazarusPath || !NameExists(candidate))
            continue;
        // The edit is on the left of ||, so every home is edited even after an earlier one
        // succeeded.
        any = editLazarusConfig(m_homeRoot, {name, ".lazarus"}, candidate, doRegister) || any;
    }
    return any;
}

void Installer::IntegrateIntoToolsMenu()
{
    const std::string v = VersionDigit();
    m_integrationDone = false;
    m_registered.clear();
    if (!m_rcPath.empty()) {
        // m_rcPath becomes empty when the edit failed, so the check at StartInstall's
        // addKylixTools step reflects the result.
        m_rcPath = RegisterTool(v, m_rcPath);
        if (!m_rcPath.empty())
            m_integrationDone = true;
    }
    if (ForEachHomeConfig(v, true))
        m_integrationDone = true;
    m_lazarusDone = ForEachLazarusConfig(true);
    if (m_lazarusDone)
        m_observer.logLine("Installing Tickmeter in the Tools menu of Lazarus");

    if (m_integrationDone) {
        m_observer.logLine("Installing Tickmeter in the Tools menu of Delphi");
        return;
    }
    // Without any edited Kylix rc file, the log gets step-by-step instructions for adding the tool
    // by hand.
    const std::string lines[] = {
        "File " + m_rcName + " not found !",
        "Tickmeter can not be integrated into Kylix Tools menu!",
        "You need to do this manually:",
        " - Click Tools in the Kylix menu",
        " - Select  ConfigureTools",
        " - Select  Add",
        " - enter  Tickmeter  as Title",
        " - enter " + m_installDir + "/startprofiler  as program",
        " - enter " + m_installDir + "/  as working directory",
        " - enter  $SAVEALL $EXENAME /D" + v + "  as Parameters",
        " - Click  Okay",
    };
    for (const std::string &line : lines)
        m_observer.logLine(line);
}

// ---------------------------------------------------------------- removal

bool Installer::isInstallationPath(const std::string &path, bool directory) const
{
    // The log's directory is the installation directory: only its files, the
    // files of its two example directories and the runtime files in the lib
    // directory beside it can be an installation's.
    const std::string dir = withoutSlash(m_installHandle.path());
    if (directory) {
        bool ours = path == dir;
        for (const char *sub : kExampleDirs)
            ours = ours || path == dir + "/" + sub;
        return ours;
    }
    const std::string name = NamePart(path);
    // create.log can never be named as a file to remove; removal deletes it separately, at the
    // end.
    if (name.empty() || name == "create.log")
        return false;
    const std::string parent = withoutSlash(DirectoryPart(path));
    bool ours = parent == dir;
    for (const char *sub : kExampleDirs)
        ours = ours || parent == dir + "/" + sub;
    const auto &runtime = RuntimeFiles();
    // Runtime files count only in the lib directory beside a directory named "tickmeter". For
    // "/opt/kylix3/tickmeter", that is "/opt/kylix3/lib" with one of the RuntimeFiles names.
    return ours || (NamePart(dir) == "tickmeter" && parent == DirectoryPart(dir) + "lib" &&
                    std::find(runtime.begin(), runtime.end(), name) != runtime.end());
}

bool Installer::isConfigPath(InstallLog::Entry::Kind kind, const std::string &path) const
{
    const std::string name = NamePart(path);
    const std::string dir = DirectoryPart(path);
    auto endsWith = [&](const std::string &tail) {
        return dir.size() >= tail.size() && dir.compare(dir.size() - tail.size(), tail.size(), tail) == 0;
    };
    // A config entry must name an rc file or environmentoptions.xml directly inside a .borland or
    // .lazarus directory.
    if (kind == InstallLog::Entry::KylixConfig)
        return (name == "delphi60rc" || name == "delphi65rc") && endsWith("/.borland/");
    return name == kLazarusFile && endsWith("/.lazarus/");
}

// The directories the removal deletes from: each opened once, from the
// installation directory or the Kylix directory beside it, without following
// links.
class Installer::RemovalDirectories
{
public:
    // The Kylix directory is taken as the parent of the log's directory.
    RemovalDirectories(SafeDirectory &installHandle, const std::string &logDir)
        : m_install(installHandle), m_logDir(logDir),
          m_kylixDir(withoutSlash(DirectoryPart(logDir)))
    {
    }

    // The opened directory that holds `path`, or null with `why` set.
    const SafeDirectory *holderOf(const std::string &path, std::string &why)
    {
        // Handles are cached per parent directory. checkInstallLog has already limited parents to
        // the log directory, its example directories and the lib beside it, so NamePart(parent) is
        // an example directory name.
        const std::string parent = withoutSlash(DirectoryPart(path));
        if (parent == m_logDir)
            return &m_install;
        for (auto &[p, d] : m_opened) {
            if (p == parent)
                return &d;
        }
        bool made = false;
        SafeDirectory sub;
        int rc = 0;
        if (parent == m_kylixDir + "/lib") {
            if (!m_kylix.isOpen())
                rc = m_kylix.openChosen(m_kylixDir, why);
            if (rc == 0)
                rc = m_kylix.openSub("lib", false, sub, made, why);
        } else {
            rc = m_install.openSub(NamePart(parent), false, sub, made, why);
        }
        if (rc < 0)
            return nullptr;
        m_opened.emplace_back(parent, std::move(sub));
        return &m_opened.back().second;
    }

    // Remove the directory `path` if it is empty; false when it stays
    // because it holds other files.
    bool removeIfEmpty(const std::string &path)
    {
        // Cached subdirectory handles are dropped before any directory is removed.
        m_opened.clear();
        const std::string parent = withoutSlash(DirectoryPart(path));
        std::string why;
        const bool inKylix = parent == m_kylixDir;
        // If the Kylix directory cannot be opened, true is returned, so no "kept" message is
        // logged for this directory.
        if (inKylix && !m_kylix.isOpen() && m_kylix.openChosen(m_kylixDir, why) < 0)
            return true;
        const SafeDirectory &from = inKylix ? m_kylix : m_install;
        // ENOENT counts as removed, since the directory is already gone. Any other failure, such
        // as the directory still holding files, returns false.
        return from.removeDirectory(NamePart(path), why) == 0 || errno == ENOENT;
    }

private:
    SafeDirectory &m_install;
    std::string m_logDir;
    std::string m_kylixDir;
    SafeDirectory m_kylix;
    std::vector<std::pair<std::string, SafeDirectory>> m_opened;
};

// What the removal did so far.
struct Installer::RemovalTally
{
    // kept lists files changed since installation, with the reason; failed lists why a file could
    // not be removed.
    std::vector<std::string> kept;   // files changed since installation, with the reason
    std::vector<std::string> failed; // why a file could not be removed
    std::vector<std::string> directories;
    // removed counts deleted files, not counting create.log.
    int removed = 0;
};

bool Installer::openInstallLog(std::string &logDir, std::string &logPath, std::string &text,
                               struct stat &st, std::string &error)
{
    // The log lies beside the running program; an installer started from
    // elsewhere (the distribution) removes the installation in KylixDir.
    logDir = withoutSlash(m_sourceDir);
    logPath = m_sourceDir + "create.log";
    bool missing = true;
    if (m_installHandle.openChosen(logDir, error) == 0)
        m_installHandle.readFile("create.log", text, st, missing, error);
    SafeDirectory kylixOfArguments;
    bool created = false;
    // That installation directory is reached from the Kylix directory
    // without following a link, as at installation.
    if (missing && !m_installDir.empty() && m_installDir != logDir &&
        kylixOfArguments.openChosen(m_kylixDir, error) == 0 &&
        kylixOfArguments.openSub("tickmeter", false, m_installHandle, created, error) == 0) {
        // logPath also points to the Kylix copy when that log exists but could not be read, so the
        // refusal message names the right file.
        if (m_installHandle.readFile("create.log", text, st, missing, error) == 0) {
            logDir = m_installDir;
            logPath = m_installDir + "/create.log";
        } else if (!missing) {
            logPath = m_installDir + "/create.log";
        }
    }
    // True when a create.log was present in either place, even if reading it failed;
    // checkInstallLog then refuses with the read error.
    return !missing;
}

int Installer::checkInstallLog(const std::string &logPath, const std::string &text,
                               const struct stat &st, std::string error, InstallLog &log)
{
    const std::string refused = "; nothing was removed, uninstall manually";
    // A read error is refused here only when the entry is not a regular file; other read errors
    // fall through to the owner and mode checks.
    if (!error.empty() && !S_ISREG(st.st_mode)) {
        m_observer.information(error + refused);
        return UninstallRefused;
    }
    // The log must belong to the effective user or to root.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        m_observer.information("File " + logPath + " belongs to another user" + refused);
        return UninstallRefused;
    }
    // 022 masks the group and other write bits; either one set means another user could have
    // changed the log.
    if ((st.st_mode & 022) != 0) {
        m_observer.information("File " + logPath + " can be changed by other users" + refused);
        return UninstallRefused;
    }
    if (log.parse(text, error) < 0) {
        m_observer.information("File " + logPath + " cannot be trusted: " + error + refused);
        return UninstallRefused;
    }
    // Every entry is checked before anything is touched, so one foreign path leaves the whole
    // installation in place.
    for (const InstallLog::Entry &e : log.entries()) {
        const bool dir = e.kind == InstallLog::Entry::Directory;
        const bool config = e.kind == InstallLog::Entry::KylixConfig ||
                            e.kind == InstallLog::Entry::LazarusConfig;
        if ((config && !isConfigPath(e.kind, e.file.path)) ||
            ((dir || e.kind == InstallLog::Entry::FileEntry) &&
             !isInstallationPath(e.file.path, dir))) {
            m_observer.information("File " + logPath + " names " + e.file.path +
                                   ", which is no file of this installation" + refused);
            return UninstallRefused;
        }
    }
    return InstallOk;
}

void Installer::removeRecordedFile(const InstallLog::Entry &e, RemovalDirectories &dirs,
                                   RemovalTally &tally)
{
    std::string why;
    const SafeDirectory *dir = dirs.holderOf(e.file.path, why);
    // When the holding directory is already gone (ENOENT), the file counts as gone and is not
    // reported.
    if (!dir) {
        if (errno != ENOENT)
            tally.failed.push_back(why);
        return;
    }
    const std::string name = NamePart(e.file.path);
    struct stat now
    {
    };
    if (!dir->entryStatus(name, now))
        return; // already gone
    // A file replaced by a link or another kind of entry is kept and listed with what it is now.
    if (!S_ISREG(now.st_mode)) {
        tally.kept.push_back(e.file.path + " (now " +
                             (S_ISLNK(now.st_mode) ? "a symbolic link" : "no regular file") + ")");
        return;
    }
    std::string content;
    bool gone = false;
    // The size is compared first, and the file is read and hashed only when the size matches.
    if (now.st_size != e.file.size || dir->readFile(name, content, now, gone, why) < 0 ||
        Sha256Hex(content) != e.file.sha256) {
        tally.kept.push_back(e.file.path + " (changed since installation)");
        return;
    }
    if (dir->removeFile(name, why) < 0)
        tally.failed.push_back(why);
    else
        ++tally.removed;
}

void Installer::removeEntry(const InstallLog::Entry &e, RemovalDirectories &dirs,
                            RemovalTally &tally)
{
    // Entries are handled in log order; directories are only collected here, to be removed after
    // every file.
    switch (e.kind) {
    case InstallLog::Entry::Directory:
        tally.directories.push_back(e.file.path);
        break;
    case InstallLog::Entry::KylixTools:
        break; // the files are named by their own lines
    case InstallLog::Entry::KylixConfig:
        // The result is not needed: failures are logged and counted in m_configFailures by
        // editKylixConfig.
        UnregisterTool(e.file.path);
        break;
    case InstallLog::Entry::LazarusConfig: {
        std::string base, name;
        std::vector<std::string> below;
        splitConfigPath(e.file.path, {DirectoryPart(m_kylixDir), m_rootHome, m_homeRoot}, base,
                        below, name);
        editLazarusConfig(base, below, e.file.path, false);
        break;
    }
    case InstallLog::Entry::FileEntry:
        removeRecordedFile(e, dirs, tally);
        break;
    }
}

int Installer::StartUnInst()
{
    m_configFailures = 0;
    std::string logDir, logPath, text, error;
    struct stat st
    {
    };
    const bool found = openInstallLog(logDir, logPath, text, st, error);
    struct HandleCloser
    {
        SafeDirectory &handle;
        ~HandleCloser() { handle = SafeDirectory(); }
    } closer{m_installHandle};
    // The message names the log beside the program, even when the Kylix directory's copy was also
    // tried.
    if (!found) {
        m_observer.information("File " + m_sourceDir + "create.log" +
                               " not found, uninstall manually");
        return UninstallNoLog;
    }
    InstallLog log;
    if (const int rc = checkInstallLog(logPath, text, st, error, log); rc < 0)
        return rc;

    m_observer.logLine("Removing Tickmeter from:");
    m_observer.logLine("   " + logDir);
    RemovalDirectories dirs(m_installHandle, logDir);
    RemovalTally tally;
    for (const InstallLog::Entry &e : log.entries())
        removeEntry(e, dirs, tally);

    for (const std::string &k : tally.kept)
        m_observer.logLine("Kept " + k);
    for (const std::string &f : tally.failed)
        m_observer.logLine(f);
    // After any failure create.log and the directories stay, so another attempt can run from the
    // same log.
    if (!tally.failed.empty() || m_configFailures > 0) {
        m_observer.logLine("Files removed: " + std::to_string(tally.removed));
        m_observer.information("Tickmeter could not be removed completely (see the log); " +
                               logPath + " is kept for another attempt");
        return UninstallIncomplete;
    }
    // The log goes only after every other step succeeded.
    if (m_installHandle.removeFile("create.log", error) < 0) {
        m_observer.logLine(error);
        m_observer.information(error);
        return UninstallIncomplete;
    }
    // Directories the installation made go last, deepest first, and only
    // when they are empty: anything the user put there stays.
    std::reverse(tally.directories.begin(), tally.directories.end());
    for (const std::string &d : tally.directories) {
        if (!dirs.removeIfEmpty(d))
            m_observer.logLine("Kept directory " + d + ": it holds other files");
    }
    // The + 1 counts create.log.
    m_observer.logLine("Files removed: " + std::to_string(tally.removed + 1));
    // Files kept because they changed turn the result into UninstallKeptFiles, which RunHeadless
    // still treats as success.
    if (!tally.kept.empty()) {
        std::string keptText = "Tickmeter is removed. These files were changed after "
                               "installation and are kept:";
        for (const std::string &k : tally.kept)
            keptText += "\n" + k;
        m_observer.information(keptText);
        return UninstallKeptFiles;
    }
    return InstallOk;
}

} // namespace tickmeter
