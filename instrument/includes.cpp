/*
 * Finds include files and scans their text so that its conditional directives act on the including
 * file's symbols. IncludeFollower keeps a stack of the include paths being read (m_open). Include
 * resolves a name relative to the innermost of them, refuses self-inclusion and depth past a
 * limit, and pushes the path while a fresh Scanner reads the text over the caller's Conditionals.
 * A missing or unreadable file is logged at most once per written name. StartsWithUses checks,
 * with throwaway conditionals, whether an include file's first code word is USES.
 */
#include "instrument/includes.h"

#include "base/files.h"
#include "instrument/fileengine.h"
#include "instrument/scanner.h"

#include <sys/stat.h>

namespace tickmeter {

namespace {

// Include files within include files are followed this deep.
constexpr std::size_t MaxIncludeDepth = 32;

bool isFile(const std::string &path)
{
    struct stat st
    {
    };
    // True only for an existing regular file; a directory or a failing stat gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Lower-cases ASCII letters only; every other byte stays as written.
std::string lowerAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Scan the lines of `text` (LF or CR LF ends) one after the other until
// `done` returns true for a scanned line.
template <typename Done> void scanLines(const std::string &text, Scanner &scanner, Done done)
{
    std::string scanned;
    std::size_t start = 0;
    // A trailing LF yields no extra empty line, since start then equals text.size(); "a\n\nb"
    // gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        scanner.ScanLine(line, scanned);
        if (done(scanned))
            return;
        start = end + 1;
    }
}

} // namespace

std::string DirectoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // A path without a slash gives "."; "src/a.pas" gives "src".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::vector<std::string> SplitPathList(const std::string &list)
{
    std::vector<std::string> dirs;
    std::size_t start = 0;
    // Empty entries are skipped: "a::b:" gives "a" and "b".
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            dirs.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

IncludeFollower::IncludeFollower(std::string sourceDir, std::vector<std::string> searchDirs,
                                 EngineObserver *observer)
    : m_sourceDir(std::move(sourceDir)), m_searchDirs(std::move(searchDirs)), m_observer(observer)
{
}

std::string IncludeFollower::MissingWarning(const std::string &name)
{
    return "Include file " + name +
           " not found (beside the file or in the search path): its conditional symbols are "
           "not seen";
}

std::string IncludeFollower::Resolve(const std::string &name, const std::string &fromDir) const
{
    std::string written = name;
    for (char &c : written)
        if (c == '\\')
            c = '/';
    // A name without an extension may stand for one with the usual ones.
    std::vector<std::string> names{written};
    const std::size_t slash = written.rfind('/');
    const std::size_t dot = written.rfind('.');
    // Only a dot in the last component counts as an extension: "x/defs" tries defs, defs.inc,
    // defs.pp and defs.pas, in that order.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        for (const char *extension : {".inc", ".pp", ".pas"})
            names.push_back(written + extension);
    }
    // Free Pascal on a case-sensitive file system also tries the name in lower case.
    const std::size_t count = names.size();
    // The loop is bounded by the count taken beforehand, so lowered names are not lowered again,
    // and every lowered variant comes after every written form, so the exact spelling wins.
    for (std::size_t i = 0; i < count; ++i)
        if (lowerAscii(names[i]) != names[i])
            names.push_back(lowerAscii(names[i]));

    // An absolute name is tried as it stands and never against the directories.
    if (!written.empty() && written.front() == '/') {
        for (const std::string &n : names)
            if (isFile(n))
                return n;
        return {};
    }
    // Search order is the including file's directory, then the source directory (unless the same),
    // then the search path; the first hit wins.
    std::vector<std::string> dirs{fromDir};
    if (fromDir != m_sourceDir)
        dirs.push_back(m_sourceDir);
    dirs.insert(dirs.end(), m_searchDirs.begin(), m_searchDirs.end());
    for (const std::string &dir : dirs) {
        for (const std::string &n : names) {
            const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + n;
            if (isFile(path))
                return path;
        }
    }
    return {};
}

void IncludeFollower::Include(const std::string &name, Conditionals &conditionals)
{
    // At top level names resolve from the source directory, inside an include from that include's
    // directory.
    const std::string fromDir = m_open.empty() ? m_sourceDir : DirectoryOf(m_open.back());
    const std::string path = Resolve(name, fromDir);
    if (path.empty()) {
        if (m_observer && m_warned.insert(name).second)
            m_observer->logLine(MissingWarning(name));
        return;
    }
    // Too deep or cyclic includes are dropped silently, without a log line.
    if (m_open.size() >= MaxIncludeDepth)
        return;
    for (const std::string &open : m_open)
        if (open == path)
            return; // a file that includes itself
    std::string text;
    if (!ReadWholeFile(path, text)) {
        if (m_observer && m_warned.insert(name).second)
            m_observer->logLine("Include file " + path + " cannot be read: its conditional "
                                "symbols are not seen");
        return;
    }
    m_open.push_back(path);
    // The included text is scanned on its own comment state, on the
    // including file's symbols and open regions.
    Scanner scanner(conditionals);
    // The lines matter only for their effect on the shared conditionals, so scanning never stops
    // early.
    scanLines(text, scanner, [](const std::string &) { return false; });
    // Popped so that the next include of the same file resolves from the including file's
    // directory again.
    m_open.pop_back();
}

bool IncludeFollower::StartsWithUses(const std::string &name) const
{
    // Resolved from the source directory only, not from an open include.
    const std::string path = Resolve(name, m_sourceDir);
    std::string text;
    if (path.empty() || !ReadWholeFile(path, text))
        return false;
    // Comments and directives are skipped with a scanner of its own, whose
    // symbols do not matter here.
    bool optimisation = false;
    Conditionals conditionals(optimisation);
    Scanner scanner(conditionals);
    bool uses = false;
    scanLines(text, scanner, [&uses](const std::string &scanned) {
        // Blank scanned lines are skipped; the first line with code decides.
        const std::size_t first = scanned.find_first_not_of(' ');
        if (first == std::string::npos)
            return false;
        const std::string word = UpperCase(std::string_view(scanned).substr(first, 5));
        // "uses SysUtils" gives "USES " and true; "usesX" is false, as is a bare "uses" followed
        // by another word glued to it.
        uses = word.substr(0, 4) == "USES" && (word.size() == 4 || word[4] == ' ');
        return true;
    });
    // False also when the file is missing, unreadable or holds no code.
    return uses;
}

} // namespace tickmeter
