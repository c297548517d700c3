#include "installer/installer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/rcdocument.h"
#include "installer/saferewrite.h"
#include "installer/shellquote.h"

namespace tickmeter {

namespace {

constexpr std::size_t kCopyBlockSize = 3072;
constexpr const char *kTransfer = "Transfer";

bool pathExists(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

bool entryExists(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directoryPart(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string upperCase(std::string s)
{
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// A decimal number with an optional sign, as the IDE writes "Count".
bool parseDecimal(const std::string &text, int &value)
{
    if (text.empty())
        return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > 1000000000LL)
            return false;
    }
    value = static_cast<int>(text[0] == '-' ? -v : v);
    return true;
}

// Names of the entries of `dir`, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

const char *const kToolKeys[] = {"Title", "Path", "WorkingDir", "Params"};

} // namespace

Installer::Installer(InstallObserver &observer, std::string homeRoot, std::string rootConfigDir)
    : m_observer(observer), m_homeRoot(std::move(homeRoot)),
      m_rootConfigDir(std::move(rootConfigDir))
{
    while (m_homeRoot.size() > 1 && m_homeRoot.back() == '/')
        m_homeRoot.pop_back();
    if (!m_rootConfigDir.empty() && m_rootConfigDir.back() != '/')
        m_rootConfigDir += '/';
}

Installer::~Installer()
{
    closeCreateLog();
}

// ---------------------------------------------------------------- start

int Installer::ReadArguments(const std::vector<std::string> &args, const std::string &programPath)
{
    if (args.empty() || args[0].empty()) {
        m_observer.information("No Kylix path named ! (Usage: sh startsetup kylixpath) ");
        return InstallNoKylixPath;
    }

    int index = kDefaultVersionIndex;
    if (args.size() >= 2) {
        int generation = 0;
        const std::string &g = args[1];
        const bool digits =
            !g.empty() && g.size() <= 3 &&
            std::all_of(g.begin(), g.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits)
            generation = std::stoi(g);
        if (generation != 1 && generation != 2) {
            m_observer.information("Wrong Kylix version \"" + g +
                                   "\" named ! (Usage: sh startsetup kylixpath [1|2]) ");
            return InstallBadVersion;
        }
        index = generation - 1;
    }

    // Paths go line by line into create.log, the scripts and the IDE's
    // configuration; a line end inside one would split it into two entries.
    const std::string &dir = args[0];
    if (std::any_of(dir.begin(), dir.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        m_observer.information(
            "The Kylix path must not contain line ends or control characters ! ");
        return InstallBadKylixPath;
    }

    std::string kylix = dir;
    while (!kylix.empty() && kylix.back() == '/')
        kylix.pop_back();
    // create.log, the scripts and the Tools-menu entry need absolute paths; a
    // relative argument is taken from the current directory.
    if (dir[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) {
            std::string base = cwd;
            if (base.empty() || base.back() != '/')
                base += '/';
            kylix = base + kylix;
            while (kylix.size() > 1 && kylix.back() == '/')
                kylix.pop_back();
        }
    }

    m_kylixDir = kylix;
    m_sourceDir = directoryPart(programPath);
    m_versionIndex = index;
    WorkOutPaths();
    return InstallOk;
}

void Installer::SetVersionIndex(int index)
{
    m_versionIndex = index == 0 ? 0 : 1;
    WorkOutPaths();
}

void Installer::WorkOutPaths()
{
    m_installDir = m_kylixDir + "/" + "tickmeter";
    m_rcName = m_versionIndex == 0 ? "delphi60rc" : "delphi65rc";
    std::string dirPart = directoryPart(m_kylixDir);
    if (dirPart.empty())
        dirPart = m_kylixDir;
    m_rcPath = dirPart + ".borland/" + m_rcName;
    if (!pathExists(m_rcPath)) {
        m_rcPath = m_rootConfigDir + m_rcName;
        if (!pathExists(m_rcPath))
            m_rcPath.clear();
    }
}

const std::vector<std::string> &Installer::DocumentationPatterns()
{
    static const std::vector<std::string> patterns = {"news.txt", "install.txt", "license.txt",
                                                      "order.txt", "readme*.pdf"};
    return patterns;
}

const std::vector<std::string> &Installer::ExamplePatterns(const std::string &exampleDir)
{
    // The two example projects lie in subdirectories of the same names in the
    // distribution, since they share their file names.
    static const std::vector<std::string> dontProfile = {
        "DONT-PROFILE/*.dpr", "DONT-PROFILE/*.pas", "DONT-PROFILE/*.xfm", "DONT-PROFILE/*.kof"};
    static const std::vector<std::string> profileMe = {"PROFILE-ME/*.dpr", "PROFILE-ME/*.pas",
                                                       "PROFILE-ME/*.xfm", "PROFILE-ME/*.kof"};
    return exampleDir == "DONT-PROFILE" ? dontProfile : profileMe;
}

// ---------------------------------------------------------------- files

int Installer::fail(const std::string &path, const std::string &what)
{
    m_observer.fileError(what + " \"" + path + "\". " + std::strerror(errno));
    return InstallFileFailed;
}

int Installer::writeTextFile(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(path, "Cannot create file");
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return fail(path, "Error writing file");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return fail(path, "Error writing file");
    return InstallOk;
}

int Installer::openCreateLog()
{
    closeCreateLog();
    m_createLogPath = m_installDir + "/create.log";
    m_createLog = std::fopen(m_createLogPath.c_str(), "w");
    if (!m_createLog)
        return fail(m_createLogPath, "Cannot create file");
    return InstallOk;
}

void Installer::closeCreateLog()
{
    if (m_createLog)
        std::fclose(m_createLog);
    m_createLog = nullptr;
    m_logCopies = false;
}

void Installer::appendToCreateLog(const std::string &line)
{
    if (!m_createLog)
        return;
    std::fputs(line.c_str(), m_createLog);
    std::fputc('\n', m_createLog);
    std::fflush(m_createLog);
}

int Installer::CopyFile(const std::string &source, const std::string &destination)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(source, "Cannot open file");
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            errno = EISDIR;
        const int saved = errno;
        ::close(in);
        errno = saved;
        return fail(source, "Cannot open file");
    }

    // Installing from the installed copy (started by "startsetup") copies
    // files onto themselves; truncating the destination would empty them.
    struct stat target {};
    if (::stat(destination.c_str(), &target) == 0 && target.st_dev == st.st_dev
        && target.st_ino == st.st_ino) {
        ::close(in);
        if (m_logCopies)
            appendToCreateLog(destination);
        return InstallOk;
    }

    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 && errno == ETXTBSY) {
        // A program that is running cannot be overwritten, but its directory
        // entry can be replaced by a new file.
        ::unlink(destination.c_str());
        out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return fail(destination, "Cannot create file");
    }

    char buffer[kCopyBlockSize];
    long long remaining = st.st_size;
    while (remaining > 0) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<long long>(remaining, static_cast<long long>(kCopyBlockSize)));
        const ssize_t got = ::read(in, buffer, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // the file became shorter while it was copied
            const int saved = errno;
            ::close(in);
            ::close(out);
            errno = saved;
            return fail(source, "Error reading file");
        }
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t n =
                ::write(out, buffer + written, static_cast<std::size_t>(got) - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int saved = errno;
                ::close(in);
                ::close(out);
                errno = saved;
                return fail(destination, "Error writing file");
            }
            written += static_cast<std::size_t>(n);
        }
        remaining -= got;
    }
    ::close(in);
    if (::close(out) != 0)
        return fail(destination, "Error writing file");
    if (m_logCopies)
        appendToCreateLog(destination);
    return InstallOk;
}

int Installer::CopyFileToDir(const std::string &source, const std::string &directory)
{
    std::string target = directory;
    if (target.empty() || target.back() != '/')
        target += '/';
    return CopyFile(source, target + namePart(source));
}

int Installer::CopyMatching(const std::string &pattern, const std::string &directory, bool &matched)
{
    matched = false;
    const std::string dir = directoryPart(pattern);
    const std::string mask = namePart(pattern);
    for (const std::string &name : listDirectory(dir)) {
        if (::fnmatch(mask.c_str(), name.c_str(), 0) != 0)
            continue;
        struct stat st
        {
        };
        const std::string source = dir + name;
        // Subdirectories match a pattern as well, but only files are copied.
        if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        matched = true;
        const int rc = CopyFileToDir(source, directory);
        if (rc < 0)
            return rc;
    }
    return InstallOk;
}

int Installer::CopyPatterns(const std::vector<std::string> &patterns, const std::string &sourceDir,
                            const std::string &destinationDir)
{
    for (const std::string &pattern : patterns) {
        bool matched = false;
        const int rc = CopyMatching(sourceDir + pattern, destinationDir, matched);
        if (rc < 0)
            return rc;
    }
    return InstallOk;
}

int Installer::CopyRuntimeUnits()
{
    const std::string lib = m_kylixDir + "/" + "lib";
    m_observer.logLine("   " + lib);
    const std::string v = VersionDigit();
    const std::pair<std::string, std::string> units[] = {
        {"Meascalib.dc" + v, "Meascalib.dcu"}, {"Measaux.dc" + v, "Measaux.dcu"},
        {"Meascore.dc" + v, "Meascore.dcu"},   {"Measinit.dc" + v, "Measinit.dcu"},
        {"Measlive.dc" + v, "Measlive.dcu"},   {"Measlive.xf" + v, "Measlive.xfm"},
    };
    for (const auto &[from, to] : units) {
        const int rc = CopyFile(m_sourceDir + from, lib + "/" + to);
        if (rc < 0)
            return rc;
    }
    return InstallOk;
}

int Installer::PrepareInstallDir()
{
    while (m_installDir.size() >= 3 && m_installDir.back() == '/')
        m_installDir.pop_back();

    // Walk the path from the root; repeated "/" count as one. The last
    // component, InstallDir itself, is created by the installation step.
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= m_installDir.size()) {
        auto slash = m_installDir.find('/', pos);
        if (slash == std::string::npos)
            slash = m_installDir.size();
        if (slash > pos)
            parts.push_back(m_installDir.substr(pos, slash - pos));
        pos = slash + 1;
    }
    if (parts.empty())
        return InstallWrongDirectory;

    std::string path = (!m_installDir.empty() && m_installDir[0] == '/') ? "/" : "";
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path += parts[i];
        if (!isDirectory(path)) {
            if (entryExists(path) || ::mkdir(path.c_str(), 0755) != 0)
                return InstallWrongDirectory;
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
    const std::string v = VersionDigit();
    m_observer.installStarting();

    if (PrepareInstallDir() < 0) {
        m_observer.statusText("   Wrong Directory name, abort");
        return InstallWrongDirectory;
    }

    m_observer.statusText("Processing files ...");
    if (!pathExists(m_installDir + "/.")) {
        if (::mkdir(m_installDir.c_str(), 0755) != 0)
            return fail(m_installDir, "Cannot create directory");
        m_observer.logLine("Creating directory for Tickmeter:");
        m_observer.logLine("   " + m_installDir);
    }

    const std::string sourceLine = "source " + QuoteForShell(m_kylixDir + "/bin/kylixpath") + " " +
                                   QuoteForShell(m_kylixDir) + " >/dev/null";
    int rc = writeTextFile(m_installDir + "/startprofiler",
                           "#!/bin/bash\n" + sourceLine + "\n" +
                               QuoteForShell(m_installDir + "/Profiler") + "\n");
    if (rc < 0)
        return rc;
    rc = writeTextFile(m_installDir + "/startsetup",
                       "#!/bin/bash\n" + sourceLine + "\n" +
                           QuoteForShell(m_installDir + "/installer") + " " +
                           QuoteForShell(m_kylixDir) + " " + v + "\n");
    if (rc < 0)
        return rc;

    // create.log stays open from here to step 13; every return below closes it.
    struct LogCloser
    {
        Installer *self;
        ~LogCloser() { self->closeCreateLog(); }
    } closer{this};

    rc = openCreateLog();
    if (rc < 0)
        return rc;
    m_logCopies = true;
    m_observer.logLine("Copying files to installation directory:");
    m_observer.logLine("   " + m_installDir);
    rc = CopyPatterns(DocumentationPatterns(), m_sourceDir, m_installDir);
    if (rc < 0)
        return rc;

    appendToCreateLog(m_installDir + "/profiler.cfi");
    appendToCreateLog(m_installDir + "/startprofiler");
    appendToCreateLog(m_installDir + "/startsetup");

    rc = CopyFile(m_sourceDir + "Profiler" + v, m_installDir + "/Profiler");
    if (rc < 0)
        return rc;
    rc = CopyFile(m_sourceDir + "installer" + v, m_installDir + "/installer");
    if (rc < 0)
        return rc;

    const std::pair<std::string, std::string> examples[] = {
        {"DONT-PROFILE", "Copying example application #1 to:"},
        {"PROFILE-ME", "Copying example application #2 to:"},
    };
    for (const auto &[sub, heading] : examples) {
        const std::string dir = m_installDir + "/" + sub;
        if (!isDirectory(dir) && ::mkdir(dir.c_str(), 0755) != 0)
            return fail(dir, "Cannot create directory");
        m_observer.logLine(heading);
        m_observer.logLine("   " + dir);
        rc = CopyPatterns(ExamplePatterns(sub), m_sourceDir, dir);
        if (rc < 0)
            return rc;
    }

    m_observer.logLine("Copying Meascalib.dcu, Measaux.dcu, Measinit.dcu,");
    m_observer.logLine("        Meascore.dcu, Measlive.dcu and Measlive.xfm to:");
    rc = CopyRuntimeUnits();
    if (rc < 0)
        return rc;

    IntegrateIntoToolsMenu();

    for (const char *name : {"Profiler", "installer", "startsetup", "startprofiler"}) {
        const std::string path = m_installDir + "/" + name;
        if (::chmod(path.c_str(), 0755) != 0)
            return fail(path, "Cannot change the permissions of");
    }

    if (!m_rcPath.empty())
        appendToCreateLog("-" + v);
    const bool logWritten = m_createLog && std::ferror(m_createLog) == 0;
    closeCreateLog();
    if (!logWritten) {
        errno = EIO;
        return fail(m_createLogPath, "Error writing file");
    }

    const std::string cfi = m_installDir + "/profiler.cfi";
    rc = writeTextFile(cfi, "[PROFILER]\nDLIB=" + m_kylixDir + "\n");
    if (rc < 0)
        return rc;
    // Every user of the profiler saves settings in this one file.
    if (::chmod(cfi.c_str(), 0766) != 0)
        return fail(cfi, "Cannot change the permissions of");

    for (const char *line :
         {"   ", "Installation finished", "   ",
          "In the installation directory the file create.log",
          "is stored. It contents the names of all files that", "have been copied to your system"})
        m_observer.logLine(line);
    m_observer.statusText(" Installation finished ");

    if (!m_integrationDone) {
        m_observer.information("     File " + m_rcName + " not found !\n" +
                               "    See Install-Log for details !\n" +
                               "The rest of the installation is O.K. !");
    }
    return InstallOk;
}

// ---------------------------------------------------------------- Tools menu

std::string Installer::editConfig(const std::string &base, const std::vector<std::string> &below,
                                  const std::string &name, const std::string &shownPath,
                                  const std::string &versionDigit, bool doRegister)
{
    SafeRewrite file;
    std::string text;
    std::string error;
    if (file.load(base, below, name, text, error) < 0) {
        m_observer.logLine("Skipped " + shownPath + ": " + error);
        return {};
    }

    RcDocument doc = RcDocument::parse(text);
    int count = 0;
    if (!parseDecimal(doc.readText(kTransfer, "Count", "0"), count) || count < 0) {
        if (doRegister) {
            m_observer.logLine("Skipped " + shownPath + ": the Tools menu count is not a number");
            return {};
        }
        count = 0;
    }
    auto key = [](const char *k, int i) { return std::string(k) + std::to_string(i); };

    if (doRegister) {
        int index = count;
        bool isNew = true;
        for (int i = 0; i < count; ++i) {
            if (upperCase(doc.readText(kTransfer, key("Title", i), "0")) == "TICKMETER") {
                index = i;
                isNew = false;
                break;
            }
        }
        if (isNew) {
            for (int i = 0; i < count; ++i) {
                bool empty = true;
                for (const char *k : kToolKeys)
                    empty = empty && doc.readText(kTransfer, key(k, i), "").empty();
                if (empty) {
                    index = i;
                    isNew = false;
                    break;
                }
            }
        }
        doc.writeText(kTransfer, key("Title", index), "Tickmeter");
        doc.writeText(kTransfer, key("Path", index), m_installDir + "/" + "Profiler");
        doc.writeText(kTransfer, key("WorkingDir", index), m_installDir + "/");
        doc.writeText(kTransfer, key("Params", index), "$SAVEALL $EXENAME /D" + versionDigit);
        if (isNew)
            doc.writeText(kTransfer, "Count", std::to_string(count + 1));
    } else {
        if (count <= 0)
            return shownPath;
        int index = -1;
        for (int i = 0; i < count && index < 0; ++i) {
            if (upperCase(doc.readText(kTransfer, key("Title", i), "")) == "TICKMETER")
                index = i;
        }
        if (index < 0)
            return shownPath;
        for (int j = index; j <= count - 2; ++j) {
            for (const char *k : kToolKeys) {
                // A key the later entry lacks is taken away, not written empty.
                const std::string later = key(k, j + 1);
                if (doc.hasKey(kTransfer, later))
                    doc.writeText(kTransfer, key(k, j), doc.readText(kTransfer, later, ""));
                else
                    doc.deleteKey(kTransfer, key(k, j));
            }
        }
        do {
            --count;
            for (const char *k : {"Params", "Path", "WorkingDir", "Title"})
                doc.deleteKey(kTransfer, key(k, count));
            if (count == 0)
                break;
            bool anySet = false;
            for (const char *k : kToolKeys)
                anySet = anySet || !doc.readText(kTransfer, key(k, count - 1), "").empty();
            if (anySet)
                break;
        } while (true);
        doc.writeText(kTransfer, "Count", std::to_string(count));
    }

    if (file.save(doc.serialize(), error) < 0) {
        m_observer.logLine("Skipped " + shownPath + ": " + error);
        return {};
    }
    return shownPath;
}

std::string Installer::RegisterTool(const std::string &versionDigit, const std::string &path)
{
    std::string dir = directoryPart(path);
    if (dir.size() > 1)
        dir.pop_back();
    return editConfig(dir.empty() ? "." : dir, {}, namePart(path), path, versionDigit, true);
}

std::string Installer::UnregisterTool(const std::string &path)
{
    std::string dir = directoryPart(path);
    if (dir.size() > 1)
        dir.pop_back();
    return editConfig(dir.empty() ? "." : dir, {}, namePart(path), path, VersionDigit(), false);
}

bool Installer::ForEachHomeConfig(const std::string &versionDigit, bool doRegister)
{
    bool any = false;
    const std::string root = m_homeRoot == "/" ? "" : m_homeRoot;
    for (const std::string &name : listDirectory(m_homeRoot)) {
        struct stat st
        {
        };
        // A link in the home root is no home directory of its own.
        if (::lstat((root + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const std::string candidate = root + "/" + name + "/" + ".borland/" + m_rcName;
        if (candidate == m_rcPath || !entryExists(candidate))
            continue;
        const std::string done = editConfig(m_homeRoot, {name, ".borland"}, m_rcName, candidate,
                                            versionDigit, doRegister);
        any = any || !done.empty();
    }
    return any;
}

void Installer::IntegrateIntoToolsMenu()
{
    const std::string v = VersionDigit();
    m_integrationDone = false;
    if (!m_rcPath.empty()) {
        m_rcPath = RegisterTool(v, m_rcPath);
        if (!m_rcPath.empty())
            m_integrationDone = true;
    }
    if (ForEachHomeConfig(v, true))
        m_integrationDone = true;

    if (m_integrationDone) {
        m_observer.logLine("Installing Tickmeter in the Tools menu of Delphi");
        return;
    }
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

int Installer::StartUnInst()
{
    const std::string logPath = m_sourceDir + "create.log";
    std::FILE *log = std::fopen(logPath.c_str(), "r");
    if (!log) {
        m_observer.information("File " + logPath + " not found, uninstall manually");
        return UninstallNoLog;
    }
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0)
        text.append(buffer, n);
    std::fclose(log);

    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        if (line[0] == '-') {
            if (!m_rcPath.empty())
                m_rcPath = UnregisterTool(m_rcPath);
            ForEachHomeConfig(VersionDigit(), false);
            continue;
        }
        // A file that is already gone or cannot be deleted is passed over.
        ::unlink(line.c_str());
    }
    ::unlink(logPath.c_str());
    return InstallOk;
}

} // namespace tickmeter
