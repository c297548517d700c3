#pragma once

#include <string>

#include <sys/stat.h>

namespace tickmeter {

// An open directory below which the installer creates, replaces, reads and
// deletes entries without ever following a symbolic link.
//
// Only the directory opened by openChosen() is reached by its path as given:
// that is the directory the user named. Everything below is reached from its
// handle, one component at a time, with O_NOFOLLOW; a link found there is
// refused, since nobody chose it. Files are written to a new temporary file
// beside the target and renamed over it, so a link or a file planted at the
// target's name is never written through. Every error text names the full
// path and the reason.
class SafeDirectory
{
public:
    SafeDirectory() = default;
    ~SafeDirectory();
    SafeDirectory(SafeDirectory &&other) noexcept;
    SafeDirectory &operator=(SafeDirectory &&other) noexcept;
    SafeDirectory(const SafeDirectory &) = delete;
    SafeDirectory &operator=(const SafeDirectory &) = delete;

    // Open the directory `path` as the user named it. 0 or negative.
    int openChosen(const std::string &path, std::string &error);
    // Open the subdirectory `name`; when it is missing and `create` is set,
    // make it (mode 0755) and set `created`. A link is refused. 0 or negative.
    int openSub(const std::string &name, bool create, SafeDirectory &sub, bool &created,
                std::string &error) const;

    // Replace (or create) the regular file `name` by `data` with `mode`. A
    // link or anything else but a regular file at `name` is refused and left
    // as it is. 0 or negative.
    int writeFile(const std::string &name, const std::string &data, mode_t mode,
                  std::string &error) const;
    // Read the regular file `name` (no link) and its status. 0 or negative;
    // a missing file sets `missing`.
    int readFile(const std::string &name, std::string &data, struct stat &status, bool &missing,
                 std::string &error) const;
    // The entry `name` itself, links not followed. False when there is none.
    bool entryStatus(const std::string &name, struct stat &status) const;
    // Delete the file or link `name`, or the empty directory `name`.
    int removeFile(const std::string &name, std::string &error) const;
    int removeDirectory(const std::string &name, std::string &error) const;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The directory's path, without trailing "/".
    const std::string &path() const { return m_path; }
    std::string pathOf(const std::string &name) const;

private:
    void close();

    int m_fd = -1;
    std::string m_path;
};

// Read everything from `fd` into `data`. False on a read error (errno set).
bool ReadAll(int fd, std::string &data);

// Write `data` into a new temporary file in the directory `dirFd` and rename
// it over `name`. The file gets `mode`, and `uid`/`gid` when they are not -1.
// 0, or negative with `error` set; then `name` is unchanged.
int ReplaceFileAt(int dirFd, const std::string &shownDir, const std::string &name,
                  const std::string &data, mode_t mode, uid_t uid, gid_t gid, std::string &error);

} // namespace tickmeter
