/*
 * Path helpers for the installer: splitting a path into components, making a path absolute and
 * normalised with the system resolving whatever part exists, reading the working directory, and
 * splitting off the directory and name parts. NormalizedAbsolutePath builds on PathComponents and
 * realpath.
 */
#include "installer/installpath.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace tickmeter {

namespace {

} // namespace

std::vector<std::string> PathComponents(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // Running until pos passes the size handles the component after the last slash; empty pieces
    // from "//" or a leading or trailing "/" are dropped, so "/a//b/" gives {"a","b"} and "" gives
    // none.
    while (pos <= path.size()) {
        auto slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > pos)
            parts.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return parts;
}

namespace {

std::string realPath(const std::string &path)
{
    // With a null buffer realpath allocates the result with malloc, hence the free below; a path
    // that does not exist gives an empty string.
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

} // namespace

std::string NormalizedAbsolutePath(const std::string &path, const std::string &currentDir)
{
    if (path.empty())
        return {};
    const std::string absolute = path[0] == '/' ? path : currentDir + "/" + path;
    const std::vector<std::string> parts = PathComponents(absolute);

    // The longest existing front part is resolved by the system; what is
    // left does not exist, so it holds no links and ".." is taken lexically.
    std::string base = "/";
    std::size_t done = 0;
    // Prefixes are tried longest first, so the first that resolves is the longest existing one;
    // when none does, base stays "/" and every component is taken lexically.
    for (std::size_t k = parts.size(); k > 0; --k) {
        std::string prefix;
        for (std::size_t i = 0; i < k; ++i)
            prefix += "/" + parts[i];
        const std::string resolved = realPath(prefix);
        if (!resolved.empty()) {
            base = resolved;
            done = k;
            break;
        }
    }
    std::vector<std::string> result = PathComponents(base);
    for (std::size_t i = done; i < parts.size(); ++i) {
        if (parts[i] == ".")
            continue;
        // A lexical ".." may remove a component of the resolved base: with /tmp existing and
        // /tmp/x not, "/tmp/x/../y" becomes the real path of /tmp plus "/y". At the root it
        // removes nothing.
        if (parts[i] == "..") {
            if (!result.empty())
                result.pop_back();
            continue;
        }
        result.push_back(parts[i]);
    }
    std::string joined;
    for (const std::string &part : result)
        joined += "/" + part;
    return joined.empty() ? "/" : joined;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    // getcwd fails, for example, when the directory name does not fit in PATH_MAX bytes.
    if (!::getcwd(buffer.data(), buffer.size()))
        return {};
    return buffer.data();
}

bool HasControlCharacter(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Bytes from 0x80 up are not counted, so UTF-8 names pass.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

std::string DirectoryPart(const std::string &path)
{
    // For "/usr/bin/tm" this gives "/usr/bin/", and NamePart gives "tm".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace tickmeter
