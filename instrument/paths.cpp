#include "instrument/paths.h"

#include <stdexcept>
#include <sys/stat.h>

namespace tickmeter {

namespace {

// Replace every occurrence of `from` by `to` in one left-to-right pass; the
// replaced text is not searched again.
std::string replaceAll(const std::string &text, const std::string &from, const std::string &to)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// Position of the first `part` ("./" or "../") that forms a whole path
// element: at the start or right after a "/". A directory called «v1.» is
// thereby never mistaken for a "./".
std::size_t findElement(const std::string &path, const std::string &part)
{
    std::size_t pos = path.find(part);
    while (pos != std::string::npos && pos > 0 && path[pos - 1] != '/')
        pos = path.find(part, pos + 1);
    return pos;
}

// Everything up to the last "/", or the whole text when there is none.
std::string parentOf(const std::string &dir)
{
    const std::size_t slash = dir.rfind('/');
    return slash == std::string::npos ? dir : dir.substr(0, slash);
}

} // namespace

std::string NormalizePathList(std::string text)
{
    std::size_t begin = text.find_first_not_of(' ');
    text.erase(0, begin == std::string::npos ? text.size() : begin);
    begin = text.find_first_not_of(':');
    text.erase(0, begin == std::string::npos ? text.size() : begin);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (text.find(";;") != std::string::npos)
        text = replaceAll(text, ";;", ";");
    text = replaceAll(text, "/:", ":");
    while (!text.empty() && text.back() == ':')
        text.pop_back();
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return replaceAll(text, "/:", ":");
}

int ResolvePath(std::string &path, const std::string &projectDir)
{
    std::string p = projectDir;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    try {
        std::string s = path;
        if (s.starts_with("../"))
            s = parentOf(p) + s.substr(2);
        else if (s.starts_with("./"))
            s = p + s.substr(1);
        else if (!s.empty() && s[0] != '/' && s != "." && s != ".." && !p.empty())
            s = p + "/" + s; // «lib» means the project's own subdirectory

        // «a/bb/../c»: drop the "../" and, from two characters before it
        // backwards, the directory name in front of it with its "/".
        for (std::size_t i = findElement(s, "../"); i != std::string::npos;
             i = findElement(s, "../")) {
            s.erase(i, 3);
            if (i < 2)
                continue;
            for (std::size_t j = i - 2;; --j) {
                const char c = s.at(j);
                s.erase(j, 1);
                if (c == '/' || j == 0)
                    break;
            }
        }
        for (std::size_t i = findElement(s, "./"); i != std::string::npos; i = findElement(s, "./"))
            s.erase(i, 2);

        if (s == "..")
            s = parentOf(p);
        else if (s == ".")
            s = p;
        path = std::move(s);
        return 0;
    } catch (const std::out_of_range &) {
        return -1;
    }
}

int ResolvePathList(std::string &text, const std::string &projectDir)
{
    if (text.find(':') == std::string::npos)
        return ResolvePath(text, projectDir);
    std::string out;
    std::string rest = text;
    for (bool first = true;; first = false) {
        const std::size_t colon = rest.find(':');
        std::string piece = rest.substr(0, colon);
        if (ResolvePath(piece, projectDir) != 0)
            return -1;
        if (!first)
            out += ':';
        out += piece;
        if (colon == std::string::npos)
            break;
        rest.erase(0, colon + 1);
        const std::size_t begin = rest.find_first_not_of(' ');
        rest.erase(0, begin == std::string::npos ? rest.size() : begin);
    }
    text = std::move(out);
    return 0;
}

bool DirectoryExists(const std::string &dir)
{
    struct stat st
    {
    };
    return ::stat((dir + "/.").c_str(), &st) == 0;
}

} // namespace tickmeter
