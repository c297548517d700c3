#include "instrument/rundriver.h"

#include "base/files.h"
#include "ini/inifile.h"
#include "instrument/dirlist.h"
#include "instrument/includes.h"
#include "instrument/instrumenter.h"
#include "instrument/linefilter.h"
#include "instrument/paths.h"
#include "instrument/runobserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tickmeter {

namespace {

constexpr const char *MethodListName = "proflst.asc";
constexpr const char *SourceLocationsName = "proflst.loc";
constexpr const char *MeasureFileName = "profile.ini";
constexpr const char *MeasureSection = "PROFILER";
constexpr const char *ProbeName = "R$R$R$";
constexpr std::size_t HeaderBytes = 80;
constexpr std::size_t ReadBlockBytes = 1 << 16;

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    if (from.empty())
        return text;
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

std::vector<std::string> splitColons(const std::string &text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        pieces.push_back(
            text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return pieces;
}

// Rename `from` to `to` (both relative to `dirFd`) unless `to` exists: 0, or
// -1 with errno set (EEXIST when `to` is in the way). The check and the move
// are one step where the file system supports it.
int renameNoReplace(int dirFd, const char *from, const char *to)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    struct stat info
    {
    };
    if (::fstatat(dirFd, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dirFd, from, dirFd, to);
}

// Lines of an open file descriptor, read in large blocks into `buffer` (of
// `capacity` bytes), whose first `filled` bytes were read from it already
// (all of it when `atEnd`).
class FdLineReader : public LineReader
{
public:
    FdLineReader(int fd, char *buffer, std::size_t capacity, std::size_t filled, bool atEnd)
        : m_fd(fd), m_buffer(buffer), m_capacity(capacity), m_end(filled), m_eof(atEnd)
    {
    }

    bool readLine(SourceLine &line) override
    {
        line.text.clear();
        line.eol.clear();
        for (;;) {
            if (m_pos == m_end) {
                if (m_eof || m_failed)
                    break;
                fill();
                continue;
            }
            const char *begin = m_buffer + m_pos;
            const void *lf = std::memchr(begin, '\n', m_end - m_pos);
            if (lf) {
                const std::size_t n =
                    static_cast<std::size_t>(static_cast<const char *>(lf) - begin);
                line.text.append(begin, n);
                m_pos += n + 1;
                line.eol.assign(1, '\n');
                splitLineEnd(line.text, line.eol);
                return true;
            }
            line.text.append(begin, m_end - m_pos);
            m_any = true;
            m_pos = m_end;
        }
        if (m_any) {
            m_any = false;
            splitLineEnd(line.text, line.eol);
            return !m_failed;
        }
        return false;
    }
    bool failed() const override { return m_failed; }

    // Read again from the start of the file.
    bool rewind()
    {
        m_pos = m_end = 0;
        m_eof = m_failed = m_any = false;
        return ::lseek(m_fd, 0, SEEK_SET) == 0;
    }

private:
    void fill()
    {
        m_pos = m_end = 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer, m_capacity);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                m_failed = true;
            else if (n == 0)
                m_eof = true;
            else
                m_end = static_cast<std::size_t>(n);
            return;
        }
    }

    int m_fd;
    char *m_buffer;
    std::size_t m_capacity;
    std::size_t m_pos = 0;
    std::size_t m_end;
    bool m_eof;
    bool m_failed = false;
    bool m_any = false; // text of an unfinished last line is pending
};

// A buffered sink over an open file descriptor; every write is checked.
// `buffer` is the one the driver keeps from file to file; a line longer than
// it is written on its own.
class FdLineWriter : public LineWriter
{
public:
    FdLineWriter(int fd, std::vector<char> &buffer) : m_fd(fd), m_buffer(buffer) {}

    void writeLine(std::string_view text, std::string_view eol) override
    {
        const std::size_t size = text.size() + eol.size();
        if (size > m_buffer.size() - m_used) {
            flush();
            if (size > m_buffer.size()) {
                put(text.data(), text.size());
                put(eol.data(), eol.size());
                return;
            }
        }
        char *at = m_buffer.data() + m_used;
        std::memcpy(at, text.data(), text.size());
        at += text.size();
        for (const char c : eol)
            *at++ = c;
        m_used += size;
    }
    bool failed() const override { return m_error != 0; }

    // Start the file over, empty.
    bool restart()
    {
        m_used = 0;
        m_error = 0;
        return ::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0;
    }

    // Write what is buffered; false once any write failed.
    bool flush()
    {
        put(m_buffer.data(), m_used);
        m_used = 0;
        return m_error == 0;
    }

private:
    void put(const char *data, std::size_t size)
    {
        if (m_error == 0 && size > 0 && !WriteAll(m_fd, data, size))
            m_error = errno > 0 ? errno : EIO;
    }

    int m_fd;
    std::vector<char> &m_buffer;
    std::size_t m_used = 0;
    int m_error = 0;
};

// The backup copy as input and the new file as output of the engine.
class FdChannels : public FileChannels
{
public:
    FdChannels(FdLineReader reader, int out, std::vector<char> &outBuffer)
        : m_reader(reader), m_writer(out, outBuffer)
    {
    }
    LineReader &input() override { return m_reader; }
    LineWriter &output() override { return m_writer; }
    bool restart() override { return m_reader.rewind() && m_writer.restart(); }
    bool flush() { return m_writer.flush(); }

private:
    FdLineReader m_reader;
    FdLineWriter m_writer;
};

// The start of a source file, read before the file is renamed.
struct FileStart
{
    struct stat info
    {
    };
    std::size_t bytes = 0; // read into the read buffer
    // The first HeaderBytes of them, zero-terminated: what the free-space
    // probe writes, and where "//PROFILE-NO" excludes the file.
    char header[HeaderBytes + 1] = {};
    int error = 0; // errno of a failed status query or read

    // The header, up to its first zero byte or CR, holds "//PROFILE-NO" in any case.
    bool excluded() const
    {
        std::string text(header);
        if (const auto cr = text.find('\r'); cr != std::string::npos)
            text.erase(cr);
        return UpperCase(text).find("//PROFILE-NO") != std::string::npos;
    }
};

// Query the status of `fd` and read at least HeaderBytes of it (all of a
// shorter file) into `buffer`; false, with start.error set, when that fails.
bool readFileStart(int fd, std::vector<char> &buffer, FileStart &start)
{
    char *const block = buffer.data();
    std::size_t got = 0;
    bool readOk = ::fstat(fd, &start.info) == 0;
    while (readOk && got < HeaderBytes) {
        const ssize_t n = ::read(fd, block + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            readOk = n == 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    start.error = errno;
    start.bytes = got;
    std::memcpy(start.header, block, std::min(got, HeaderBytes));
    return readOk;
}

// The text of a file name up to its first ".".
std::string nameUpToFirstDot(const std::string &path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

// A directory during its processing pass: a descriptor that the per-file
// steps name their files by (so that no call walks the whole path again), and
// the free-space probe, created at the first file that needs it and kept open
// for the directory's other files.
class RunDriver::OpenDirectory
{
public:
    explicit OpenDirectory(const std::string &dir)
        : m_path(dir), m_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenDirectory()
    {
        if (m_probe >= 0)
            ::close(m_probe);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenDirectory(const OpenDirectory &) = delete;
    OpenDirectory &operator=(const OpenDirectory &) = delete;

    const std::string &path() const { return m_path; }
    // The descriptor and the name to pass for a file of the directory (the
    // full path when the directory itself could not be opened).
    int fd() const { return m_fd >= 0 ? m_fd : AT_FDCWD; }
    std::string name(const std::string &file) const { return m_fd >= 0 ? file : m_path + file; }

    // Write `size` bytes at `offset` into the probe file "R$R$R$" of the
    // directory; false when that fails. `createError` is set when the
    // directory takes no new file for another reason than a full disk. The
    // probe is removed from the directory as soon as it is created: its
    // open descriptor serves the further writes, and no probe file is ever
    // left behind. A file of the user's that has the probe's name is never
    // touched: the probe then takes the name with a number behind it.
    bool probe(const char *data, std::size_t size, off_t offset, int &createError)
    {
        createError = 0;
        if (m_probe < 0) {
            std::string probeName;
            for (int attempt = 0; m_probe < 0 && attempt < 100; ++attempt) {
                probeName = name(attempt == 0 ? std::string(ProbeName)
                                              : ProbeName + std::to_string(attempt));
                m_probe = ::openat(fd(), probeName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                   0600);
                if (m_probe < 0 && errno != EEXIST)
                    break;
            }
            if (m_probe < 0) {
                if (errno != ENOSPC && errno != EDQUOT)
                    createError = errno;
                return false;
            }
            ::unlinkat(fd(), probeName.c_str(), 0);
        }
        return ::pwrite(m_probe, data, size, offset) == static_cast<ssize_t>(size);
    }

private:
    std::string m_path;
    int m_fd;
    int m_probe = -1;
};

// The engine's log lines go to the run's log; the driver remembers where the
// last warning about a header split over two lines stands.
class RunDriver::EngineLog : public EngineObserver
{
public:
    explicit EngineLog(RunDriver &driver) : m_driver(driver) {}
    void logLine(std::string_view line) override
    {
        if (line == SplitDeclarationWarning)
            m_driver.m_splitWarningLine = m_driver.m_logLines;
        m_driver.log(std::string(line));
    }

private:
    RunDriver &m_driver;
};

RunDriver::RunDriver(RunObserver &observer, InstrumentRunState &runState,
                     MethodListTable &previousList)
    : m_observer(observer), m_runState(runState), m_previousList(previousList),
      m_readBuffer(ReadBlockBytes), m_writeBuffer(ReadBlockBytes)
{
}

std::string RunDriver::BackupName(const std::string &path)
{
    if (path.empty())
        return "Y";
    return path.substr(0, path.size() - 1) + "Y";
}

void RunDriver::log(const std::string &text)
{
    m_observer.logLine(text);
    ++m_logLines;
}

void RunDriver::errorBox(const std::string &text)
{
    m_observer.AskUser(text, RunObserver::OkBox, RunObserver::CriticalIcon);
}

void RunDriver::stop(const std::string &text)
{
    m_observer.statusText(text);
    log(text);
    errorBox(text);
    m_outcome = Outcome::Stopped;
}

bool RunDriver::Run(const RunRequest &request)
{
    startRun(request);
    const bool instrumenting = request.mode != RunMode::Clean;

    TDirString projectFiles;
    if (projectFiles.List(m_projectDir, request.writeProtected) <= 0) {
        m_observer.statusText("No files found");
        if (!projectFiles.writeProtected().empty())
            m_observer.clearLog();
        for (const std::string &name : projectFiles.writeProtected())
            log("   Skipped, write-protected: " + name);
        return false;
    }
    m_observer.progressRange(0, 1);
    m_observer.progressPosition(0);

    const std::string searchPath = replaceAll(request.searchPath, "$(DELPHI)", request.kylixDir);
    listExcludedDirectories();
    m_listWriter.BeginRun();

    std::string outputDir = request.outputDir;
    while (!outputDir.empty() && outputDir.back() == ':')
        outputDir.pop_back();
    m_outputDir = outputDir + "/";
    bool madeOutputDir = false;
    if (instrumenting && !makeOutputDirectory(outputDir, madeOutputDir))
        return false;
    if (instrumenting && !startMethodList()) {
        m_outcome = Outcome::Stopped;
        return false;
    }

    m_outcome = Outcome::Ready;
    m_observer.clearLog();
    if (madeOutputDir)
        log("Output directory created: " + outputDir);

    if (!processSearchPath(searchPath)) {
        closeMethodList();
        return true;
    }
    finishRun(instrumenting);
    return true;
}

void RunDriver::startRun(const RunRequest &request)
{
    m_request = request;
    m_outcome = Outcome::NoFiles;
    m_splitWarningLine = -1;
    m_logLines = 0;
    m_progress = 0;
    m_uncleaned.clear();
    m_projectDir = request.projectDir;
    if (m_projectDir.empty() || m_projectDir.back() != '/')
        m_projectDir += '/';
}

void RunDriver::listExcludedDirectories()
{
    std::string excludeText = replaceAll(m_request.excludeText, "$(DELPHI)", m_request.kylixDir);
    ResolvePathList(excludeText, m_projectDir);
    excludeText = NormalizePathList(excludeText);
    m_excludeList.clear();
    for (const std::string &piece : splitColons(excludeText)) {
        if (piece.empty())
            continue; // an empty entry names no directory
        std::string dir = piece + "/";
        ResolvePath(dir, m_projectDir);
        m_excludeList.push_back(dir);
    }
}

bool RunDriver::makeOutputDirectory(const std::string &outputDir, bool &made)
{
    // An output directory that the project names but that no build has made
    // yet is made here: the method list and profile.ini go there. Whatever
    // stands in the way stops the run before a source is touched.
    made = false;
    if (outputDir.empty() || DirectoryExists(outputDir))
        return true;
    std::error_code ec;
    std::filesystem::create_directories(outputDir, ec);
    if (ec || !DirectoryExists(outputDir)) {
        stop("Cannot create the output directory " + outputDir + ": " +
             (ec ? ec.message() : std::string("not a directory")));
        return false;
    }
    made = true;
    return true;
}

bool RunDriver::startMethodList()
{
    m_runState.methodCounter = 0;
    m_sourceLocations.clear();
    const std::string listPath = m_outputDir + MethodListName;
    m_previousList.ClearMethodTable();
    // The previous list, with the user's "+" marks, stays in place until
    // the new one is complete: a stopped run leaves it as it was.
    m_hadPreviousList = NameExists(listPath);
    if (m_hadPreviousList) {
        m_previousList.LoadMethodList(listPath);
        m_previousList.UpperCaseNames();
    }
    return openMethodList();
}

bool RunDriver::processSearchPath(const std::string &searchPath)
{
    std::vector<std::string> dirs;
    int fileCount = 0;
    if (!listSearchDirectories(splitColons(searchPath), dirs, fileCount))
        return false;
    m_fileCount = fileCount;
    m_observer.progressRange(0, fileCount);
    for (const std::string &dir : dirs) {
        if (!processDirectory(dir)) {
            m_observer.progressPosition(0);
            return false;
        }
    }
    return true;
}

void RunDriver::finishRun(bool instrumenting)
{
    if (m_splitWarningLine >= 0)
        m_observer.showLogLineAtTop(m_splitWarningLine);
    m_observer.statusText("Finishing");
    if (instrumenting) {
        const bool listClosed = closeMethodList(true);
        if (!finishInstrumenting() || !listClosed) {
            m_outcome = Outcome::Stopped;
            m_observer.progressPosition(0);
            return;
        }
    } else {
        finishClean();
        if (!reportUncleanedFiles())
            return;
    }

    m_observer.statusText("Ready");
    log("");
    log("Ready !");
    if (m_splitWarningLine < 0)
        m_observer.showLastLogLines(5);
    m_observer.repaint();
    if (m_runState.optimisation && m_request.options.statements == StatementStyle::Kylix)
        errorBox(
            "Optimization is switched on in at least one unit, program might (silently) crash !!!");
    m_observer.progressPosition(0);
}

bool RunDriver::openMethodList()
{
    const std::string listPath = m_outputDir + MethodListName;
    // The new list is written under a name of its own beside the old one,
    // created here so that no file of the user's is overwritten.
    m_listTempPath = listPath + ".XXXXXX";
    int result = 0;
    const int fd = ::mkstemp(m_listTempPath.data());
    if (fd < 0) {
        result = -errno;
        m_listTempPath.clear();
    } else {
        // mkstemp makes the file private: the list gets the old list's
        // permissions, or those of any new file.
        struct stat old = {};
        ::fchmod(fd, ::stat(listPath.c_str(), &old) == 0 ? old.st_mode & 07777 : NewFileMode());
        ::close(fd);
        result = m_listFile.open(m_listTempPath);
        if (result < 0) {
            ::unlink(m_listTempPath.c_str());
            m_listTempPath.clear();
        }
    }
    if (result < 0) {
        m_observer.statusText("Error at: " + listPath);
        log("Error at: " + listPath + " (" + std::strerror(-result) + ")");
        errorBox("Error at: " + listPath + " (" + std::strerror(-result) +
                 "): the method list cannot be written, no source was changed");
        return false;
    }
    m_listWriter.setSink(&m_listFile);
    m_listWriter.setPreviousList(&m_previousList);
    return true;
}

bool RunDriver::closeMethodList(bool complete)
{
    if (!m_listFile.isOpen())
        return true;
    const std::string listPath = m_outputDir + MethodListName;
    int result = m_listFile.close();
    // An incomplete list replaces no list of an earlier run: its marks would be lost.
    const bool replace = result == 0 && (complete || !m_hadPreviousList);
    if (replace && ::rename(m_listTempPath.c_str(), listPath.c_str()) != 0)
        result = -errno;
    if (!replace || result < 0)
        ::unlink(m_listTempPath.c_str());
    m_listTempPath.clear();
    if (result < 0) {
        const std::string text = "Error at: " + listPath;
        m_observer.statusText(text);
        log(text + " (" + std::strerror(-result) + ")");
        errorBox(text);
        return false;
    }
    return true;
}

bool RunDriver::listSearchDirectories(const std::vector<std::string> &entries,
                                      std::vector<std::string> &dirs, int &fileCount)
{
    fileCount = 0;
    for (const std::string &entry : entries) {
        if (entry.empty())
            continue; // an empty entry names no directory (it would read as "/")
        const std::string directory = entry + "/";
        std::string resolved = directory;
        if (ResolvePath(resolved, m_projectDir) != 0) {
            m_observer.statusText("Cannnot resolve pathname: " + directory);
            log("Cannot resolve pathname: " + directory);
            errorBox("Cannot resolve pathname: " + directory);
            m_outcome = Outcome::Stopped;
            return false;
        }
        if (resolved.empty() || resolved.back() != '/')
            resolved += '/';
        // Each directory is visited once, the project directory included, however
        // often and however spelt the search path names it.
        bool seen = false;
        for (const std::string &dir : dirs)
            seen = seen || dir == resolved;
        if (seen)
            continue;
        bool excluded = false;
        for (const std::string &dir : m_excludeList)
            excluded = excluded || dir == resolved;
        if (excluded)
            continue;
        if (DirectoryExists(resolved)) {
            TDirString files;
            fileCount += std::max(0, files.List(resolved, m_request.writeProtected));
            // A backup left by a run that was stopped between a file's two names
            // may be the only copy of that file: nothing is touched until the
            // user has put it back.
            if (!files.backups().empty()) {
                for (const std::string &name : files.backups())
                    log("Backup file of an earlier run is in the way: " + resolved + name);
                const std::string text = "Error at: " + files.backups().front();
                m_observer.statusText(text);
                log(text);
                m_observer.showLastLogLines(2);
                m_outcome = Outcome::Stopped;
                return false;
            }
            dirs.push_back(resolved);
        } else if (resolved == directory) {
            continue;
        } else {
            stop("Cannot resolve pathname: " + directory + " (Debug: " + resolved + ")");
            return false;
        }
    }
    return true;
}

bool RunDriver::processDirectory(const std::string &dir)
{
    if (!DirectoryExists(dir)) {
        log("Directory does not exist: " + dir);
        return true;
    }
    log("Directory: " + dir);
    m_observer.repaint();
    TDirString files;
    if (const int listed = files.List(dir, m_request.writeProtected); listed < 0)
        log("Cannot read directory: " + dir + " (" + std::strerror(-listed) + ")");
    noteWriteProtected(dir, files.writeProtected());
    for (const std::string &name : files.links())
        log("   Skipped, symbolic link: " + name);
    OpenDirectory directory(dir);
    for (const std::string &name : files.names()) {
        if (m_observer.stopRequested()) {
            stoppedByUser();
            return false;
        }
        if (!processFileSteps(directory, name))
            return false;
    }
    return true;
}

void RunDriver::noteWriteProtected(const std::string &dir, const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        log("   Skipped, write-protected: " + name);
        if (m_request.mode != RunMode::Clean)
            continue;
        std::string text;
        if (!ReadWholeFile(dir + name, text))
            continue; // unreadable: nothing to tell
        StringLineReader reader(text);
        StringLineWriter cleaned;
        CleanFile(reader, cleaned);
        if (cleaned.text() != text)
            m_uncleaned.push_back(dir + name);
    }
}

bool RunDriver::reportUncleanedFiles()
{
    if (m_uncleaned.empty())
        return true;
    std::string names;
    for (const std::string &path : m_uncleaned) {
        log(path + ": write-protected, still holds inserted statements");
        names += (names.empty() ? "" : ", ") + path;
    }
    m_observer.statusText("Not cleaned: " + std::to_string(m_uncleaned.size()) +
                          " write-protected file(s)");
    m_observer.showLastLogLines(static_cast<int>(std::min<std::size_t>(m_uncleaned.size(), 10)));
    m_observer.progressPosition(0);
    errorBox("Write-protected files still hold inserted statements: " + names +
             ". Make them writable and clean again.");
    m_outcome = Outcome::Stopped;
    return false;
}

void RunDriver::stoppedByUser()
{
    m_observer.progressPosition(0);
    m_observer.statusText("Stopped");
    log("Stopped by the user after file " + std::to_string(m_progress) + " of " +
        std::to_string(m_fileCount) + "; each file is either done or untouched");
    if (m_request.mode != RunMode::Clean)
        log("Run again to profile the rest, or clean the sources");
    m_observer.showLastLogLines(2);
    m_outcome = Outcome::Stopped;
}

bool RunDriver::fileFailed(const std::string &name, const std::string &detail)
{
    m_observer.progressPosition(0);
    if (!detail.empty())
        log(detail);
    m_observer.statusText("Error at: " + name);
    log("Error at: " + name);
    m_observer.showLastLogLines(2);
    m_observer.repaint();
    m_outcome = Outcome::Stopped;
    return false;
}

bool RunDriver::processFileSteps(OpenDirectory &directory, const std::string &name)
{
    const std::string &dir = directory.path();
    const std::string path = dir + name;

    // Size and the first bytes, which may hold "//PROFILE-NO". They are read
    // as the start of the first block of the file, and the same descriptor
    // goes on reading it under its backup name.
    const int fd = ::openat(directory.fd(), directory.name(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fileFailed(name, path + ": " + std::strerror(errno));
    FdGuard input(fd);
    FileStart start;
    if (!readFileStart(fd, m_readBuffer, start))
        return fileFailed(name, path + ": " + std::strerror(start.error));

    // Free-space probe: a write at twice the file's size must succeed.
    const long long size = start.info.st_size;
    const long long offset = size > 1000000000LL ? size : 2 * size;
    int probeCreateError = 0;
    const bool probeOk = directory.probe(start.header, sizeof start.header,
                                         static_cast<off_t>(offset), probeCreateError);

    m_observer.progressPosition(++m_progress);
    if (start.excluded())
        return true;
    // A directory that takes no new file (read-only, no permission) is no
    // matter of disk space: the file cannot be rewritten there.
    if (probeCreateError != 0)
        return fileFailed(name,
                          "Cannot create files in " + dir + ": " + std::strerror(probeCreateError));
    if (!probeOk) {
        m_observer.statusText("Not enough free disk space");
        log("Not enough free disk space");
        errorBox("Not enough free disk space for profiling");
        m_outcome = Outcome::Stopped;
        return false;
    }

    m_observer.statusText("Processing " + name);
    log("   --- " + name);
    m_observer.showLastLogLines(10);
    m_observer.repaint();

    // A first read that came short of the buffer and of the size at hand read
    // the whole file: no read for its end follows.
    const Preloaded preloaded{start.bytes, start.bytes < m_readBuffer.size() &&
                                               static_cast<long long>(start.bytes) == size};
    m_runState.sourceLines.clear();
    const int result = processFileAt(directory.fd(), directory.name(name), path,
                                     static_cast<unsigned>(start.info.st_mode & 07777),
                                     m_request.mode, input.release(), preloaded);
    return fileProcessed(result, name, path);
}

bool RunDriver::fileProcessed(int result, const std::string &name, const std::string &path)
{
    if (result == ProcessOk && m_listWriter.failed())
        return fileFailed(name, "Cannot write " + m_outputDir + MethodListName);
    if (result == ProcessOk) {
        noteSourceLocations(path);
        return true;
    }
    switch (result) {
    case ProcessBackupExists:
        return fileFailed(name, "Backup file of an earlier run is in the way: " + BackupName(path));
    case ProcessCreateFailed:
        return fileFailed(name, "Cannot create " + path + ": " + std::strerror(errno));
    case ProcessWriteFailed:
        return fileFailed(name,
                          "Cannot write " + path + "; the original is kept as " + BackupName(path));
    default:
        return fileFailed(name, "Cannot move " + path + " to " + BackupName(path));
    }
}

int RunDriver::ProcessFile(const std::string &path, RunMode mode)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return NameExists(BackupName(path)) ? ProcessBackupExists : ProcessMoveFailed;
    return processFileAt(AT_FDCWD, path, path, static_cast<unsigned>(info.st_mode & 07777), mode,
                         -1, Preloaded{});
}

int RunDriver::processFileAt(int dirFd, const std::string &name, const std::string &path,
                             unsigned permissions, RunMode mode, int inFd, Preloaded preloaded)
{
    FdGuard opened(inFd);
    const std::string backup = BackupName(name);
    // A backup in the way (of an earlier, stopped run) may be the only copy
    // of a source: it is never replaced.
    if (renameNoReplace(dirFd, name.c_str(), backup.c_str()) != 0)
        return errno == EEXIST ? ProcessBackupExists : ProcessMoveFailed;
    // A descriptor opened under the file's own name reads the backup now.
    const int in =
        inFd >= 0 ? opened.release() : ::openat(dirFd, backup.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ::renameat(dirFd, backup.c_str(), dirFd, name.c_str());
        return ProcessMoveFailed;
    }
    const int out = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             static_cast<mode_t>(permissions | S_IWUSR));
    if (out < 0) {
        const int error = errno;
        ::close(in);
        // Nothing was written yet: give the source its own name back.
        ::renameat(dirFd, backup.c_str(), dirFd, name.c_str());
        errno = error;
        return ProcessCreateFailed;
    }

    int result = rewrite(in, out, path, mode, inFd >= 0 ? preloaded : Preloaded{});
    // The new file was made with the owner's write permission and under the
    // umask; it gets the original's permissions (checked first: a change of
    // mode is a logged inode update, a look at it is not).
    struct stat made
    {
    };
    if (::fstat(out, &made) != 0 || (made.st_mode & 07777) != permissions)
        ::fchmod(out, static_cast<mode_t>(permissions));
    ::close(in);
    if (::close(out) != 0)
        result = ProcessWriteFailed;
    if (result == ProcessOk)
        ::unlinkat(dirFd, backup.c_str(), 0);
    return result;
}

void RunDriver::noteSourceLocations(const std::string &path)
{
    if (m_request.mode == RunMode::Clean)
        return;
    std::string file = path;
    if (file.compare(0, m_projectDir.size(), m_projectDir) == 0)
        file = file.substr(m_projectDir.size());
    for (const auto &[number, line] : m_runState.sourceLines) {
        if (number < 0)
            continue;
        const auto n = static_cast<std::size_t>(number);
        if (m_sourceLocations.size() <= n)
            m_sourceLocations.resize(n + 1, "???;0");
        m_sourceLocations[n] = file + ";" + std::to_string(line);
    }
    m_runState.sourceLines.clear();
}

void RunDriver::writeSourceLocations()
{
    // Where each method stands, for the call graph export: not needed to run
    // the program, so a failure is logged and the run goes on.
    const std::string path = m_outputDir + SourceLocationsName;
    std::string text;
    const auto count = static_cast<std::size_t>(std::max(0, m_runState.methodCounter));
    for (std::size_t n = 0; n < count; ++n)
        text += (n < m_sourceLocations.size() ? m_sourceLocations[n] : std::string("???;0")) + "\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        log("Cannot write " + path + ": method source lines are not known to the export");
}

bool RunDriver::finishInstrumenting()
{
    writeSourceLocations();
    const RunRequest &request = m_request;
    const MeasureOptions &m = request.measure;
    const IniFile ini(m_outputDir + MeasureFileName);
    const bool profile = request.mode == RunMode::Profile;
    std::vector<std::pair<const char *, const char *>> keys;
    const auto flag = [](bool on) { return on ? "1" : "0"; };
    if (!ini.exists()) {
        keys.emplace_back("SCREEN-X", "-1");
        keys.emplace_back("SCREEN-Y", "-1");
    }
    if (profile) {
        keys.emplace_back("PMR", "0");
        keys.emplace_back("INHERITED", flag(m.inheritedCalls));
        keys.emplace_back("AUTOSTART", m.activation == ActivateAtStart  ? "1"
                                       : m.activation == ActivateByApi ? "0"
                                                                       : "2");
        keys.emplace_back("THREADS", flag(m.threads));
        keys.emplace_back("MAINTHREADONLY", flag(m.mainThreadOnly && m.threads));
        keys.emplace_back("DEACTIVATE", flag(m.deactivate));
        keys.emplace_back("ASCIIEXPORT", flag(m.asciiOutput));
        keys.emplace_back("SUMMARY", flag(m.asciiOutput));
        keys.emplace_back("DETAILS", flag(m.asciiOutput));
        keys.emplace_back("CYCLES", flag(m.asciiOutput && m.cycles));
        keys.emplace_back("ONTOP", flag(m.onTop));
    } else {
        keys.emplace_back("PMR", "1");
        keys.emplace_back("THREADS", flag(m.pmThreads));
        keys.emplace_back("INHERITED", "0");
        keys.emplace_back("AUTOSTART", "0");
        keys.emplace_back("SUMMARY", "0");
        keys.emplace_back("DETAILS", "0");
        keys.emplace_back("DEACTIVATE", "0");
    }
    keys.emplace_back("STATEMENTS", StatementStyleName(request.options.statements));
    // The keys go into the file as it stands, which is written back once:
    // the same file as when each key is written on its own, with one write
    // (and one flush to the disk) instead of one per key.
    IniDocument doc;
    bool written = ini.load(doc) == IniOk;
    if (written) {
        for (const auto &[key, value] : keys)
            doc.writeText(MeasureSection, key, value);
        written = ini.save(doc) == IniOk;
    }
    if (!written) {
        const std::string text = "Error at writing file " + ini.path();
        m_observer.statusText(text);
        log(text);
        errorBox(text);
        return false;
    }
    return true;
}

void RunDriver::finishClean()
{
    const RunRequest &request = m_request;
    const std::string &results = request.resultFilePath;
    const std::string stem =
        results.size() >= 3 ? results.substr(0, results.size() - 3) : std::string();
    const auto remove = [&](const std::string &path) {
        if (!NameExists(path))
            return;
        if (::unlink(path.c_str()) == 0)
            log("Delete " + path);
        else
            log("Cannot delete " + path + ": " + std::strerror(errno));
        m_observer.repaint();
    };
    if (request.deleteResults) {
        // The runtime's readable report (.rpt), post-mortem trace (.pmr) and call graph (.cgr) too.
        for (const char *ext : {"txt", "tx2", "nev", "swo", "rpt", "pmr", "cgr"})
            remove(stem + ext);
    }
    if (request.deleteSettings) {
        remove(m_projectDir + MethodListName);
        remove(m_projectDir + SourceLocationsName);
        remove(m_projectDir + MeasureFileName);
    }
    if (request.deleteHistory)
        remove(stem + "hst");
}

int RunDriver::rewrite(int inFd, int outFd, const std::string &path, RunMode mode,
                       Preloaded preloaded)
{
    const RunRequest &run = m_request;
    InstrumentRequest request;
    request.mode = mode;
    request.options = run.options;
    if (mode == RunMode::PostMortem)
        request.options.initFinal = true;
    request.definedSymbols = run.definedSymbols;
    request.switches = run.switches;
    request.sourceDir = DirectoryOf(path);
    request.includeDirs = SplitPathList(run.includePath);
    for (std::string &dir : SplitPathList(run.searchPath))
        request.includeDirs.push_back(std::move(dir));
    const std::string extension = UpperCase(path.size() >= 3 ? path.substr(path.size() - 3) : path);
    if (extension == "INC") {
        request.kind = FileKind::IncludeFile;
        request.unitName = nameUpToFirstDot(path);
    } else if (extension == "DPR" || extension == "LPR") {
        request.kind = FileKind::ProjectFile;
    } else {
        // A unit without a unit clause is instrumented as an include file.
        request.kind = FileKind::Unit;
        request.unitName = nameUpToFirstDot(path);
        request.retryAsInclude = true;
    }

    FdChannels channels(FdLineReader(inFd, m_readBuffer.data(), m_readBuffer.size(),
                                     preloaded.bytes, preloaded.whole),
                        outFd, m_writeBuffer);
    EngineLog engineLog(*this);
    const int result = InstrumentSource(channels, request, m_runState, m_listWriter, &engineLog);
    if (!channels.flush() || result != 0)
        return ProcessWriteFailed;
    return ProcessOk;
}

} // namespace tickmeter
