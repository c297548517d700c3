/*
 * Collects the Pascal source files of one directory into sorted name lists. List reads each entry
 * once and keeps only names with a source or backup suffix. It inspects each kept entry without
 * following links and files it under names, backups, write-protected or links. The static helpers
 * isSourceName, isBackupName and lessThan choose and order those names. Each call replaces the
 * previous results, and a read error leaves all four lists empty.
 */
#include "instrument/dirlist.h"

#include "base/ascii.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace tickmeter {

namespace {

// The size test keeps substr from starting past the end, so a name shorter than the suffix is
// simply false.
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

// Suffixes match case-sensitively, so "UNIT1.PAS" is neither a source nor a backup name.
bool TDirString::isSourceName(const std::string &name)
{
    // Free Pascal projects add the Lazarus main program (.lpr) and ".pp" units.
    return endsWith(name, ".dpr") || endsWith(name, ".pas") || endsWith(name, ".inc") ||
           endsWith(name, ".lpr") || endsWith(name, ".pp");
}

bool TDirString::isBackupName(const std::string &name)
{
    return endsWith(name, ".dpY") || endsWith(name, ".paY") || endsWith(name, ".inY") ||
           endsWith(name, ".lpY") || endsWith(name, ".pY");
}

bool TDirString::lessThan(const std::string &a, const std::string &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Example: "aB" sorts before "a_b", since folded 'B' (0x42) is below '_' (0x5F).
        const unsigned char ca = static_cast<unsigned char>(UpperChar(a[i]));
        const unsigned char cb = static_cast<unsigned char>(UpperChar(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Only reached for names equal but for case: "AB" sorts before "ab" because 'A' is below 'a'.
    return a < b; // std::string compares bytes as unsigned char
}

int TDirString::List(const std::string &dir, bool includeReadOnly)
{
    m_names.clear();
    m_backups.clear();
    m_writeProtected.clear();
    m_links.clear();
    std::string base = dir;
    if (base.empty() || base.back() != '/')
        base += '/';
    DIR *handle = ::opendir(base.c_str());
    // An opendir failure that leaves errno unset still yields a negative result, -1.
    if (!handle)
        return errno > 0 ? -errno : -1;
    int readError = 0;
    for (;;) {
        // readdir returns null both at the end and on error; errno, cleared before each call,
        // tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(handle);
        if (!entry) {
            readError = errno;
            break;
        }
        std::string name = entry->d_name;
        const bool backup = isBackupName(name);
        if (!backup && !isSourceName(name))
            continue;
        // Regular files only: a symbolic link is not rewritten through its backup
        // name, since the rename would replace the link and leave its target alone.
        struct stat info
        {
        };
        // With AT_SYMLINK_NOFOLLOW a link reports itself rather than its target; entries that
        // cannot be inspected are dropped.
        if (::fstatat(::dirfd(handle), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A link with a backup name is recorded in no list.
        if (S_ISLNK(info.st_mode) && !backup)
            m_links.push_back(name);
        if (!S_ISREG(info.st_mode))
            continue;
        if (backup) {
            m_backups.push_back(std::move(name));
            continue;
        }
        if (!includeReadOnly && (info.st_mode & S_IWUSR) == 0) {
            m_writeProtected.push_back(std::move(name));
            continue;
        }
        m_names.push_back(std::move(name));
    }
    ::closedir(handle);
    // A partial listing is discarded, so callers never see an incomplete directory.
    if (readError != 0) {
        m_names.clear();
        m_backups.clear();
        m_writeProtected.clear();
        m_links.clear();
        return -readError;
    }
    std::sort(m_names.begin(), m_names.end(), lessThan);
    std::sort(m_writeProtected.begin(), m_writeProtected.end(), lessThan);
    // std::unique removes only adjacent equal names, and the sort has already placed equal strings
    // together.
    m_writeProtected.erase(std::unique(m_writeProtected.begin(), m_writeProtected.end()),
                           m_writeProtected.end());
    std::sort(m_links.begin(), m_links.end(), lessThan);
    m_names.erase(std::unique(m_names.begin(), m_names.end()), m_names.end());
    std::sort(m_backups.begin(), m_backups.end(), lessThan);
    return count();
}

} // namespace tickmeter
