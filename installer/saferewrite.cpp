/*
 * Remembers one file so that it can be replaced later. load() walks from `base` through each
 * `below` component with O_NOFOLLOW, reads the regular file, and keeps the directory descriptor,
 * the name and the file's fstat result. save() hands these to ReplaceFileAt(), so the write lands
 * in the same directory that was read. A save is only possible after a successful load.
 */
#include "installer/saferewrite.h"

#include "installer/safedirectory.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tickmeter {

namespace {

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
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
    // Every load starts with closeAll(), so a failed load leaves nothing loaded and save()
    // refuses.
    int dirFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = systemError(base);
        return -1;
    }
    std::string where = base;
    // Each step opens the next component relative to the previous descriptor and then closes the
    // old one, so exactly one directory descriptor is held at a time.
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
    if (!ReadAll(fd, text)) {
        error = systemError(where);
        ::close(fd);
        ::close(dirFd);
        return -1;
    }
    ::close(fd);
    m_dirFd = dirFd;
    m_name = name;
    // Strips "/" plus the name: "/home/u/.kylix/x.conf" with the name "x.conf" gives
    // "/home/u/.kylix".
    m_where = where.substr(0, where.size() - name.size() - 1);
    m_stat = st;
    m_loaded = true;
    return 0;
}

int SafeRewrite::save(const std::string &text, std::string &error)
{
    // The mask 07777 keeps the permission, set-id and sticky bits and drops the file-type bits of
    // st_mode.
    if (!m_loaded) {
        error = "no file loaded";
        return -1;
    }
    // The replacement keeps the old file's owner, group and mode.
    return ReplaceFileAt(m_dirFd, m_where, m_name, text, m_stat.st_mode & 07777, m_stat.st_uid,
                         m_stat.st_gid, error);
}

} // namespace tickmeter
