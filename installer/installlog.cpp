/*
 * Builds and reads the sealed text of create.log. The add methods append entries to a vector in
 * call order. text() writes one line per entry in that order and ends with a line holding the
 * SHA-256 of all bytes before it. parse() first checks the size, the final line feed and that seal
 * against the body, and only then splits the body into lines and rebuilds the entries, so a cut,
 * emptied or edited log is refused before any of its lines is read. On a failure parse() returns a
 * negative value and keeps only the entries read before the failing line.
 */
#include "installer/installlog.h"

#include "installer/installpath.h"
#include "installer/sha256.h"

namespace tickmeter {

namespace {

// Accepts exactly 64 lowercase hexadecimal characters, the length of a hex SHA-256; an uppercase
// digest is refused.
bool isHexDigest(const std::string &text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A decimal number of at most `max`, digits only.
bool parseBounded(const std::string &text, long long max, long long &value)
{
    // Twenty or more digits are refused at once. Since v is checked against max after every digit,
    // with max at kMaxFileSize v never exceeds max*10+9 and cannot overflow. Leading zeros pass
    // ("0042" gives 42), while "1099511627777" (2^40+1) fails on its last digit.
    if (text.empty() || text.size() > 19)
        return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > max)
            return false;
    }
    value = v;
    return true;
}

bool isAbsolutePath(const std::string &path)
{
    // Only a leading "/" is required; "." and ".." components are not looked at here.
    return !path.empty() && path[0] == '/' && !HasControlCharacter(path);
}

} // namespace

void InstallLog::addFile(const std::string &path, const std::string &content)
{
    Entry e;
    // Size and digest come from `content` as given, not from the file on disk.
    e.file = {path, static_cast<long long>(content.size()), Sha256Hex(content)};
    m_entries.push_back(std::move(e));
}

void InstallLog::addDirectory(const std::string &path)
{
    Entry e;
    e.kind = Entry::Directory;
    e.file.path = path;
    m_entries.push_back(std::move(e));
}

void InstallLog::addKylixTools(const std::string &digit)
{
    Entry e;
    e.kind = Entry::KylixTools;
    e.digit = digit;
    m_entries.push_back(std::move(e));
}

void InstallLog::addConfig(Entry::Kind kind, const std::string &path)
{
    Entry e;
    e.kind = kind;
    e.file.path = path;
    m_entries.push_back(std::move(e));
}

std::string InstallLog::text() const
{
    std::string body;
    for (const Entry &e : m_entries) {
        switch (e.kind) {
        case Entry::FileEntry:
            body += e.file.path + "\t" + std::to_string(e.file.size) + "\t" + e.file.sha256 + "\n";
            break;
        case Entry::Directory:
            body += e.file.path + "/\n";
            break;
        case Entry::KylixTools:
            body += "-" + e.digit + "\n";
            break;
        case Entry::KylixConfig:
            body += "-kylix\t" + e.file.path + "\n";
            break;
        case Entry::LazarusConfig:
            body += "-lazarus\t" + e.file.path + "\n";
            break;
        }
    }
    // The seal hashes exactly the body bytes, each line with its line feed, which is what parse()
    // recomputes from everything before the last line.
    return body + "#\t" + Sha256Hex(body) + "\n";
}

int InstallLog::parse(const std::string &text, std::string &error)
{
    m_entries.clear();
    if (static_cast<long long>(text.size()) > kMaxBytes) {
        error = "it is longer than any installation writes";
        return -1;
    }
    // The seal is the last line; everything before it must hash to it.
    if (text.empty() || text.back() != '\n') {
        error = "it does not end with its check line (it was cut short or emptied)";
        return -1;
    }
    // Searching back from the byte before the final line feed finds the line feed that ends the
    // body; with none, the whole text is the seal and the body is empty.
    const auto sealStart = text.rfind('\n', text.size() - 2);
    const std::size_t bodyEnd = sealStart == std::string::npos ? 0 : sealStart + 1;
    const std::string seal = text.substr(bodyEnd, text.size() - 1 - bodyEnd);
    const std::string body = text.substr(0, bodyEnd);
    // 66 is "#" and a tab followed by 64 hex characters.
    if (seal.size() != 66 || seal.compare(0, 2, "#\t") != 0 || !isHexDigest(seal.substr(2))) {
        error = "it does not end with its check line (it was cut short or emptied)";
        return -1;
    }
    if (seal.substr(2) != Sha256Hex(body)) {
        error = "its content does not match its check line (it was changed after installation)";
        return -1;
    }

    // The body is either empty or ends with a line feed, so find() below never returns npos.
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < body.size()) {
        const std::size_t end = body.find('\n', pos);
        const std::string line = body.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        Entry e;
        // Only the digits 1 and 2 are accepted; any other "-x" line has no tab and fails as a
        // directory line.
        if (line.size() == 2 && line[0] == '-' && (line[1] == '1' || line[1] == '2')) {
            e.kind = Entry::KylixTools;
            e.digit = line.substr(1);
        } else if (line.compare(0, 7, "-kylix\t") == 0 || line.compare(0, 9, "-lazarus\t") == 0) {
            e.kind = line[1] == 'k' ? Entry::KylixConfig : Entry::LazarusConfig;
            // The path starts after the first tab; isAbsolutePath refuses any further tab or
            // control character in it.
            e.file.path = line.substr(line.find('\t') + 1);
            if (!isAbsolutePath(e.file.path)) {
                error = where + "not a configuration file path";
                return -1;
            }
        } else if (line.find('\t') == std::string::npos) {
            // A directory line is its path plus a trailing "/"; the stored path drops that slash,
            // so "/opt/tm/" becomes "/opt/tm" and text() writes it back the same.
            if (line.size() < 2 || line.back() != '/' || !isAbsolutePath(line)) {
                error = where + "not a file or directory of an installation";
                return -1;
            }
            e.kind = Entry::Directory;
            e.file.path = line.substr(0, line.size() - 1);
        } else {
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            // A file line needs exactly two tabs, separating path, size and digest.
            if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos) {
                error = where + "not a file or directory of an installation";
                return -1;
            }
            e.file.path = line.substr(0, tab1);
            e.file.sha256 = line.substr(tab2 + 1);
            // The size field is the text between the two tabs, bounded by kMaxFileSize.
            if (!isAbsolutePath(e.file.path) || !isHexDigest(e.file.sha256) ||
                !parseBounded(line.substr(tab1 + 1, tab2 - tab1 - 1), kMaxFileSize, e.file.size)) {
                error = where + "not a file or directory of an installation";
                return -1;
            }
        }
        m_entries.push_back(std::move(e));
    }
    return 0;
}

} // namespace tickmeter
