/*
 * Wraps one open directory descriptor together with its display path. openChosen() opens the root
 * the user named by path. openSub() descends one name at a time with fstatat and openat, never
 * following a link. File writes go through ReplaceFileAt(), which fills a fresh temporary file in
 * the same directory and renames it over the target. ReadAll() and ReplaceFileAt() are also used
 * on their own with raw descriptors. Moving transfers the descriptor and leaves -1 behind, so only
 * one object closes it.
 */
#include "installer/safedirectory.h"

#include "base/files.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tickmeter {

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

const char *kindOf(mode_t mode)
{
    // Describes why an entry is refused, in words that complete an error message such as "/x/y is
    // a symbolic link".
    if (S_ISLNK(mode))
        return "is a symbolic link";
    if (S_ISDIR(mode))
        return "is a directory";
    return "is no regular file";
}

} // namespace

SafeDirectory::~SafeDirectory()
{
    close();
}

SafeDirectory::SafeDirectory(SafeDirectory &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

// Closes any descriptor it already holds before taking the other's, so no descriptor leaks.
SafeDirectory &SafeDirectory::operator=(SafeDirectory &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void SafeDirectory::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string SafeDirectory::pathOf(const std::string &name) const
{
    // The root gets no doubled slash: "/" with "etc" gives "/etc", and "/opt/k" with "lib" gives
    // "/opt/k/lib".
    return m_path == "/" ? "/" + name : m_path + "/" + name;
}

int SafeDirectory::openChosen(const std::string &path, std::string &error)
{
    close();
    // Only this open follows links in `path`, because the user named it. The object is left closed
    // on failure.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open directory " + path + ": " + reason(errno);
        return -1;
    }
    m_fd = fd;
    m_path = path;
    // Trailing slashes are dropped but a lone "/" stays: "/opt/kylix//" becomes "/opt/kylix".
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
    return 0;
}

int SafeDirectory::openSub(const std::string &name, bool create, SafeDirectory &sub, bool &created,
                           std::string &error) const
{
    created = false;
    const std::string shown = pathOf(name);
    struct stat st
    {
    };
    // This inspects the entry itself (AT_SYMLINK_NOFOLLOW), so a link to a directory fails the
    // S_ISDIR check below.
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !create) {
            error = "Cannot open directory " + shown + ": " + reason(errno);
            return -1;
        }
        // Only a missing entry is created. `created` then stays true even if the open below fails,
        // and the new directory is left in place.
        if (::mkdirat(m_fd, name.c_str(), 0755) != 0) {
            error = "Cannot create directory " + shown + ": " + reason(errno);
            return -1;
        }
        created = true;
    } else if (!S_ISDIR(st.st_mode)) {
        error = shown + " " + kindOf(st.st_mode) + "; the installer only uses a real directory there";
        return -1;
    }
    // The open refuses links again with O_NOFOLLOW and O_DIRECTORY, because the entry may have
    // been swapped after the fstatat check.
    const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Replaced by a link between the check and the open.
        error = "Cannot open directory " + shown + ": " +
                (errno == ELOOP ? std::string("it is a symbolic link") : reason(errno));
        return -1;
    }
    // `sub` gives up its old descriptor only once the new one is open. After a failure it keeps
    // what it held.
    sub.close();
    sub.m_fd = fd;
    sub.m_path = shown;
    return 0;
}

bool ReadAll(int fd, std::string &data)
{
    data.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried. Any other error returns false with errno
        // intact, and `data` then holds what was read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

int ReplaceFileAt(int dirFd, const std::string &shownDir, const std::string &name,
                  const std::string &data, mode_t mode, uid_t uid, gid_t gid, std::string &error)
{
    const std::string shown = shownDir + "/" + name;
    std::random_device random;
    std::string tempName;
    int fd = -1;
    // The temporary name is hidden beside the target, for example ".x.conf.tm123456". Up to 16
    // random names are tried, and only a name collision (EEXIST) moves on to the next one.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = "." + name + ".tm" + std::to_string(random() % 1000000u);
        // O_EXCL guarantees a newly created file, so an existing file or link at that name is
        // never opened. Mode 0600 keeps the file private until fchmod sets the final mode.
        fd = ::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "Cannot create a temporary file beside " + shown + ": " + reason(errno);
        return -1;
    }
    bool ok = WriteAll(fd, data);
    // The owner first and the mode after, since changing the owner may clear
    // set-id bits.
    if (ok && (uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1))) {
        struct stat now
        {
        };
        ok = ::fstat(fd, &now) == 0;
        // fchown is called only when owner or group differ from what the file already has. A -1
        // passed to fchown leaves that id unchanged.
        if (ok && (now.st_uid != uid || now.st_gid != gid))
            ok = ::fchown(fd, uid, gid) == 0;
    }
    ok = ok && ::fchmod(fd, mode) == 0;
    // The data reaches the disk before the rename, so the target name never points at a file whose
    // content was not yet written.
    ok = ok && ::fsync(fd) == 0;
    if (!ok) {
        error = "Error writing file " + shown + ": " + reason(errno);
        ::close(fd);
        ::unlinkat(dirFd, tempName.c_str(), 0);
        return -1;
    }
    ::close(fd);
    // Rename within one directory replaces the target in one step: readers see either the old or
    // the new file. On failure the temporary file is removed and the target is untouched.
    if (::renameat(dirFd, tempName.c_str(), dirFd, name.c_str()) != 0) {
        error = "Cannot replace file " + shown + ": " + reason(errno);
        ::unlinkat(dirFd, tempName.c_str(), 0);
        return -1;
    }
    return 0;
}

int SafeDirectory::writeFile(const std::string &name, const std::string &data, mode_t mode,
                             std::string &error) const
{
    struct stat st
    {
    };
    // A missing entry passes this check and is created. An existing entry must be a regular file.
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        error = pathOf(name) + " " + kindOf(st.st_mode) + "; the installer does not write through it";
        return -1;
    }
    // Passing -1 for owner and group leaves the new file owned by the running process. For the
    // root directory the display prefix is "", so messages read "/name".
    return ReplaceFileAt(m_fd, m_path == "/" ? "" : m_path, name, data, mode,
                         static_cast<uid_t>(-1), static_cast<gid_t>(-1), error);
}

int SafeDirectory::readFile(const std::string &name, std::string &data, struct stat &status,
                            bool &missing, std::string &error) const
{
    missing = false;
    const std::string shown = pathOf(name);
    // O_NONBLOCK keeps the open from hanging on a FIFO. The fstat below then refuses anything that
    // is not a regular file.
    const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing. A link (ELOOP) or a permission error is a real failure.
        missing = errno == ENOENT;
        error = "Cannot open file " + shown + ": " +
                (errno == ELOOP ? std::string("it is a symbolic link") : reason(errno));
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = shown + " " + kindOf(status.st_mode);
        ::close(fd);
        return -1;
    }
    if (!ReadAll(fd, data)) {
        error = "Error reading file " + shown + ": " + reason(errno);
        ::close(fd);
        return -1;
    }
    ::close(fd);
    return 0;
}

bool SafeDirectory::entryStatus(const std::string &name, struct stat &status) const
{
    return ::fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int SafeDirectory::removeFile(const std::string &name, std::string &error) const
{
    // With flags 0, unlinkat removes a link itself, not its target, and fails on a directory.
    if (::unlinkat(m_fd, name.c_str(), 0) != 0) {
        error = "Cannot delete " + pathOf(name) + ": " + reason(errno);
        return -1;
    }
    return 0;
}

int SafeDirectory::removeDirectory(const std::string &name, std::string &error) const
{
    // AT_REMOVEDIR removes only an empty directory. A non-empty one fails with an error message.
    if (::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) != 0) {
        error = "Cannot remove directory " + pathOf(name) + ": " + reason(errno);
        return -1;
    }
    return 0;
}

} // namespace tickmeter
