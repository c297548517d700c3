#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tickmeter {

// Write all `size` bytes at `data` to `fd`, going on after short writes and
// interrupted calls; false with errno set on failure.
bool WriteAll(int fd, const char *data, std::size_t size);
inline bool WriteAll(int fd, std::string_view data)
{
    return WriteAll(fd, data.data(), data.size());
}

// Reads the whole file at `path` into `text`; false when it cannot be opened
// or a read fails.
bool ReadWholeFile(const std::string &path, std::string &text);

// Whether `path` names something that exists, following symbolic links.
bool FileExists(const std::string &path);
// Whether the name `path` itself exists: a symbolic link counts even when
// what it points to does not (a backup name taken by a dangling link is taken).
bool NameExists(const std::string &path);

// The permissions that a new file of this process gets when it is created
// for everyone to read and write (0666 less the file mode creation mask).
unsigned NewFileMode();

// Closes a file descriptor at the end of its scope unless it was released.
class FdGuard
{
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard();
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;

    // Hand the descriptor over: the guard no longer closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace tickmeter
