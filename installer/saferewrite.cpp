#include "installer/saferewrite.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace tickmeter {

namespace {

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

SafeRewrite::~SafeRewrite()
{
    closeAll();
}

void SafeRewrite::closeAll()
{
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    m_loaded = false;
}

int SafeRewrite::load(const std::string &base, const std::vector<std::string> &below,
                      const std::string &name, std::string &text, std::string &error)
{
    closeAll();
    int dirFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = systemError(base);
        return -1;
    }
    std::string where = base;
    for (const std::string &component : below) {
        where += "/" + component;
        const int next =
            ::openat(dirFd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            error = systemError(where);
            ::close(dirFd);
            return -1;
        }
        ::close(dirFd);
        dirFd = next;
    }
    where += "/" + name;

    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(where);
        ::close(dirFd);
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = where + ": not a regular file";
        ::close(fd);
        ::close(dirFd);
        return -1;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = systemError(where);
            ::close(fd);
            ::close(dirFd);
            return -1;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    m_dirFd = dirFd;
    m_name = name;
    m_stat = st;
    m_loaded = true;
    return 0;
}

int SafeRewrite::save(const std::string &text, std::string &error)
{
    if (!m_loaded) {
        error = "no file loaded";
        return -1;
    }
    std::random_device random;
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = "." + m_name + ".tm" + std::to_string(random() % 1000000u);
        fd = ::openat(m_dirFd, tempName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = systemError(m_name + ": temporary file");
        return -1;
    }

    bool ok = writeAll(fd, text);
    // The new file takes the old one's owner first and its mode after, since
    // changing the owner may clear set-id bits.
    struct stat now
    {
    };
    ok = ok && ::fstat(fd, &now) == 0;
    if (ok && (now.st_uid != m_stat.st_uid || now.st_gid != m_stat.st_gid))
        ok = ::fchown(fd, m_stat.st_uid, m_stat.st_gid) == 0;
    ok = ok && ::fchmod(fd, m_stat.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    if (!ok) {
        error = systemError(m_name);
        ::close(fd);
        ::unlinkat(m_dirFd, tempName.c_str(), 0);
        return -1;
    }
    ::close(fd);
    if (::renameat(m_dirFd, tempName.c_str(), m_dirFd, m_name.c_str()) != 0) {
        error = systemError(m_name);
        ::unlinkat(m_dirFd, tempName.c_str(), 0);
        return -1;
    }
    return 0;
}

} // namespace tickmeter
