#include "ini/inifile.h"

#include "base/ascii.h"
#include "base/files.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tickmeter {

namespace {

bool isBlank(char c)
{
    // Blanks are spaces and control characters, as the trimming of the
    // original Pascal string routines treats them.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string trimmed(const std::string &s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

} // namespace

std::optional<int> parseIniInt(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    const char *first = text.data();
    const char *last = text.data() + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
        // from_chars would accept a second sign here ("0x-1"); a hex value
        // has none.
        if (*first == '-' || *first == '+')
            return std::nullopt;
    } else if (*first == '+') {
        ++first; // from_chars takes "-" but not "+"
        if (first == last || *first == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

IniDocument IniDocument::parse(const std::string &text)
{
    IniDocument doc;
    Section *current = nullptr;
    // A byte order mark that an editor put in front of the first section
    // would otherwise hide that section, and a write-back would drop it.
    std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        const std::string line = trimmed(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            current = doc.findSection(name);
            if (!current) {
                doc.m_sections.push_back(Section{name, {}});
                current = &doc.m_sections.back();
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        current->entries.push_back(
            Entry{trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1))});
    }
    return doc;
}

std::string IniDocument::serialize() const
{
    std::string out;
    for (const Section &section : m_sections) {
        out += '[';
        out += section.name;
        out += "]\n";
        for (const Entry &entry : section.entries) {
            out += entry.key;
            out += '=';
            out += entry.value;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

IniDocument::Section *IniDocument::findSection(const std::string &name)
{
    for (Section &section : m_sections)
        if (section.name == name)
            return &section;
    return nullptr;
}

const IniDocument::Section *IniDocument::findSection(const std::string &name) const
{
    for (const Section &section : m_sections)
        if (section.name == name)
            return &section;
    return nullptr;
}

bool IniDocument::hasSection(const std::string &section) const
{
    return findSection(section) != nullptr;
}

const IniDocument::Entry *IniDocument::findEntry(const std::string &section, const std::string &key,
                                                 KeyMatch match) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry &entry : s->entries)
        if (match == KeyMatch::Exact ? entry.key == key : SameTextIgnoringCase(entry.key, key))
            return &entry;
    return nullptr;
}

bool IniDocument::hasKey(const std::string &section, const std::string &key) const
{
    return findEntry(section, key, KeyMatch::Exact) != nullptr;
}

std::string IniDocument::readText(const std::string &section, const std::string &key,
                                  const std::string &defaultValue, KeyMatch match) const
{
    const Entry *entry = findEntry(section, key, match);
    return entry ? entry->value : defaultValue;
}

int IniDocument::readInt(const std::string &section, const std::string &key, int defaultValue,
                         KeyMatch match) const
{
    const Entry *entry = findEntry(section, key, match);
    return entry ? parseIniInt(entry->value).value_or(defaultValue) : defaultValue;
}

void IniDocument::writeText(const std::string &section, const std::string &key,
                            const std::string &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    for (Entry &entry : s->entries) {
        if (entry.key == key) {
            entry.value = value;
            return;
        }
    }
    s->entries.push_back(Entry{key, value});
}

bool IniDocument::deleteKey(const std::string &section, const std::string &key)
{
    Section *s = findSection(section);
    if (!s)
        return false;
    const auto removed = std::erase_if(s->entries, [&](const Entry &e) { return e.key == key; });
    return removed > 0;
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

bool IniFile::exists() const
{
    struct stat st
    {
    };
    return ::stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int IniFile::load(IniDocument &doc) const
{
    doc = IniDocument();
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        // A file that is not there reads as empty; one that is there but
        // cannot be opened is an error, so that a write does not replace it.
        struct stat st
        {
        };
        if (::stat(m_path.c_str(), &st) != 0 && errno == ENOENT)
            return IniOk;
        return IniReadFailed;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return IniReadFailed;
    doc = IniDocument::parse(text.str());
    return IniOk;
}

int IniFile::save(const IniDocument &doc) const
{
    const std::string text = doc.serialize();
    // A link is followed, so that the file it names is replaced and the link
    // itself stays.
    std::string target = m_path;
    if (char *real = ::realpath(m_path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    // The temporary file lives beside the target so that the rename stays on
    // one file system and replaces the old file in one step. It is created
    // with the usual permissions (less the umask); a file it replaces hands
    // on its own permissions and owner.
    std::string tmp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tmp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return IniWriteFailed;
    bool ok = WriteAll(fd, text);
    struct stat st
    {
    };
    if (ok && ::stat(target.c_str(), &st) == 0) {
        if (::fchmod(fd, st.st_mode & 07777) != 0)
            ok = false;
        // Only a privileged writer can hand the file back to another owner;
        // otherwise it stays the writer's, which is no failure.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::remove(tmp.c_str());
        return IniWriteFailed;
    }
    return IniOk;
}

std::string IniFile::readText(const std::string &section, const std::string &key,
                              const std::string &defaultValue, KeyMatch match) const
{
    IniDocument doc;
    if (load(doc) != IniOk)
        return defaultValue;
    return doc.readText(section, key, defaultValue, match);
}

int IniFile::readInt(const std::string &section, const std::string &key, int defaultValue,
                     KeyMatch match) const
{
    IniDocument doc;
    if (load(doc) != IniOk)
        return defaultValue;
    return doc.readInt(section, key, defaultValue, match);
}

int IniFile::writeText(const std::string &section, const std::string &key,
                       const std::string &value) const
{
    IniDocument doc;
    if (const int rc = load(doc); rc != IniOk)
        return rc;
    doc.writeText(section, key, value);
    return save(doc);
}

} // namespace tickmeter
