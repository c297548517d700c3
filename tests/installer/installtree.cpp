/*
 * Builds a temporary directory tree for installer tests and removes it again, alongside small file
 * helpers. The constructor has mkdtemp create a uniquely named root and derives every path member
 * from it. It then fills the distribution directory with small placeholder sources, documents and
 * examples, and creates empty Kylix, home and fall-back configuration directories. mainRc and
 * homeRc only compose paths; nothing here creates those files.
 */
#include "installtree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace tickmeter::testing {

// A file that cannot be opened reads as an empty string, since the stream has nothing to copy.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string &path)
{
    struct stat st
    {
    };
    // lstat does not follow a final symbolic link, so a link counts as existing even when its
    // target is missing.
    return ::lstat(path.c_str(), &st) == 0;
}

unsigned fileMode(const std::string &path)
{
    struct stat st
    {
    };
    ::stat(path.c_str(), &st);
    // Keeps the permission, set-id and sticky bits and drops the file type; for example, a regular
    // file with mode 0100640 gives 0640.
    return st.st_mode & 07777;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline strips each newline, so a trailing newline adds no empty last line, while a last
    // line without one is still kept.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

InstallTree::InstallTree()
{
    // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable
    // string.
    std::string pattern = (fs::temp_directory_path() / "tickmeter-installer-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
    dist = root + "/dist/";
    kylix = root + "/opt/kylix3";
    homes = root + "/home";
    rootHome = root + "/root";
    rootCfg = rootHome + "/.borland/";

    // Both builds of every compiled file; the content names the build so a
    // test sees which one was copied.
    for (const char *v : {"1", "2"}) {
        writeFile(dist + "Profiler" + v, std::string("profiler build ") + v + "\n");
        writeFile(dist + "installer" + v, std::string("installer build ") + v + "\n");
    }
    for (const char *unit : {"meascalib", "measaux", "meascore", "measinit", "measlive"})
        writeFile(dist + unit + ".pas", std::string("unit ") + unit + ";\n");
    writeFile(dist + "Measlive.xfm", "object OnlineForm\n");
    for (const char *doc : {"news.txt", "install.txt", "license.txt", "order.txt", "readme.pdf"})
        writeFile(dist + doc, std::string("text of ") + doc + "\n");
    for (const char *example : {"DONT-PROFILE", "PROFILE-ME"}) {
        const std::string dir = dist + example + "/";
        writeFile(dir + "demo.dpr", "program demo;\n");
        writeFile(dir + "demomain.pas", "unit demomain;\n");
        writeFile(dir + "demo.kof", "[Directories]\n");
        writeFile(dir + "demowork.pas", "unit demowork;\n");
        writeFile(dir + "notes.bak", "not an example file\n");
    }
    fs::create_directories(kylix + "/lib");
    fs::create_directories(kylix + "/bin");
    fs::create_directories(homes);
    fs::create_directories(rootCfg);
}

InstallTree::~InstallTree()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string InstallTree::mainRc(const std::string &rcName) const
{
    return root + "/opt/.borland/" + rcName;
}

std::string InstallTree::homeRc(const std::string &user, const std::string &rcName) const
{
    return homes + "/" + user + "/.borland/" + rcName;
}

} // namespace tickmeter::testing
