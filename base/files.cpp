#include "base/files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tickmeter {

bool WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileExists(const std::string &path)
{
    struct stat info
    {
    };
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool NameExists(const std::string &path)
{
    struct stat info
    {
    };
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

FdGuard::~FdGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tickmeter
