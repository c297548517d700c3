#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

namespace tickmeter {

// One configuration file opened without following symbolic links, and
// written back through a temporary file that is renamed over it.
//
// The directory is reached from `base` (followed as given) through the
// `below` components, each opened with O_NOFOLLOW; the file itself must be a
// regular file and no link. So a user who owns a home directory cannot make
// the installer, running as root, read or replace a file elsewhere. The
// replacement keeps the owner, group and mode of the old file.
class SafeRewrite
{
public:
    SafeRewrite() = default;
    ~SafeRewrite();
    SafeRewrite(const SafeRewrite &) = delete;
    SafeRewrite &operator=(const SafeRewrite &) = delete;

    // Open `base`/`below...`/`name` and read it into `text`. 0, or negative
    // with `error` set.
    int load(const std::string &base, const std::vector<std::string> &below,
             const std::string &name, std::string &text, std::string &error);
    // Replace the loaded file by `text`. 0, or negative with `error` set; the
    // old file is then unchanged.
    int save(const std::string &text, std::string &error);

private:
    void closeAll();

    int m_dirFd = -1;
    std::string m_name;
    std::string m_where; // the directory, for messages
    struct stat m_stat
    {
    };
    bool m_loaded = false;
};

} // namespace tickmeter
