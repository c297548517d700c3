/*
 * Keeps the configuration text as a vector of lines, each with its original text and its own line
 * ending, so that serialize() rebuilds every unchanged byte. parse() classifies each line once
 * through makeLine(), carrying the current section forward, and records whether the first line
 * used CR LF and whether the text ended with a line end. readText(), writeText() and deleteKey()
 * work on the classified lines through findKey(). Edits update the classification fields together
 * with the text, so a later lookup sees the new key without parsing again.
 */
#include "installer/rcdocument.h"

namespace tickmeter {

namespace {

// Strips blanks from both ends: for "  ab " first is 2 and last is 3, so the result is substr(2,
// 2) == "ab". A string of only blanks gives "".
std::string trimmed(const std::string &s)
{
    const char *blanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

} // namespace

RcDocument::Line RcDocument::makeLine(const std::string &raw, bool cr,
                                      const std::string &currentSection, bool inSection)
{
    Line line;
    line.text = raw;
    line.cr = cr;
    const std::string t = trimmed(raw);
    // Blank lines and ";" comments stay Kind::Other and are written back exactly as they came.
    if (t.empty() || t[0] == ';')
        return line;
    // The header test comes before the "=" test, so "[a=b]" is a section named "a=b", not a key.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        line.kind = Kind::Section;
        line.name = t.substr(1, t.size() - 2);
        return line;
    }
    const auto eq = t.find('=');
    // Before the first header, and on lines without "=", a line stays Other. It is still kept
    // verbatim.
    if (!inSection || eq == std::string::npos)
        return line;
    line.kind = Kind::Key;
    // Inside a section, "  Path =  /usr/lib " gives the name "Path" and the value "/usr/lib". Only
    // the first "=" splits, so "a=b=c" has the value "b=c".
    line.name = trimmed(t.substr(0, eq));
    line.value = trimmed(t.substr(eq + 1));
    line.section = currentSection;
    return line;
}

RcDocument RcDocument::parse(const std::string &text)
{
    RcDocument doc;
    std::string section;
    bool inSection = false;
    std::size_t pos = 0;
    // Empty text counts as ending with a line end, so it parses to no lines and serializes back to
    // "".
    doc.m_finalLineEnd = text.empty() || text.back() == '\n';
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        const bool hasEnd = end != std::string::npos;
        if (!hasEnd)
            end = text.size();
        std::string raw = text.substr(pos, end - pos);
        bool cr = false;
        // A CR is stripped only when an LF follows it. An unterminated last line keeps its
        // trailing CR inside `text` and is written back unchanged.
        if (hasEnd && !raw.empty() && raw.back() == '\r') {
            raw.pop_back();
            cr = true;
        }
        // The first line's ending decides the ending that writeText() gives to new lines.
        if (doc.m_lines.empty())
            doc.m_crlf = cr;
        Line line = makeLine(raw, cr, section, inSection);
        if (line.kind == Kind::Section) {
            section = line.name;
            inSection = true;
        }
        doc.m_lines.push_back(std::move(line));
        pos = end + 1;
    }
    return doc;
}

std::string RcDocument::serialize() const
{
    std::string out;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].text;
        const bool last = i + 1 == m_lines.size();
        // Only the very last line can go without a line end, and only when the parsed text had
        // none. For example "a\r\nb" gives the lines "a" (cr) and "b", and serializes back to
        // "a\r\nb".
        if (last && !m_finalLineEnd)
            break;
        if (m_lines[i].cr)
            out += '\r';
        out += '\n';
    }
    return out;
}

int RcDocument::findKey(const std::string &section, const std::string &key) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.kind == Kind::Key && l.section == section && l.name == key)
            return static_cast<int>(i);
    }
    return -1;
}

std::string RcDocument::readText(const std::string &section, const std::string &key,
                                 const std::string &defaultValue) const
{
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : m_lines[static_cast<std::size_t>(i)].value;
}

void RcDocument::writeText(const std::string &section, const std::string &key,
                           const std::string &value)
{
    Line line;
    line.text = key + "=" + value;
    line.cr = m_crlf;
    line.kind = Kind::Key;
    line.name = key;
    line.value = value;
    line.section = section;

    const int existing = findKey(section, key);
    if (existing >= 0) {
        Line &old = m_lines[static_cast<std::size_t>(existing)];
        // The replaced line keeps the ending of the line it replaces, not the document's default.
        line.cr = old.cr;
        old = std::move(line);
        return;
    }

    // The section ends at the next section header (a section named twice
    // continues in its later block, so the last block is the one to extend).
    int insertAfter = -1;
    std::string current;
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.kind == Kind::Section) {
            current = l.name;
            inSection = true;
            if (current == section)
                insertAfter = static_cast<int>(i);
            continue;
        }
        // Blank lines and comments after a section's last key stay where
        // they are, separating it from the next section.
        if (inSection && current == section && !trimmed(l.text).empty() &&
            trimmed(l.text)[0] != ';')
            insertAfter = static_cast<int>(i);
    }

    if (insertAfter >= 0) {
        // The new key becomes the last line. The text then ends with a line end after it, while
        // the line before it gets its line end as a non-last line.
        if (insertAfter + 1 == static_cast<int>(m_lines.size()) && !m_finalLineEnd)
            m_finalLineEnd = true;
        m_lines.insert(m_lines.begin() + insertAfter + 1, std::move(line));
        return;
    }

    // A new section is appended at the end, after a blank separator line unless the text already
    // ends in one. The last line then always gets a line end.
    m_finalLineEnd = true;
    if (!m_lines.empty() && !trimmed(m_lines.back().text).empty()) {
        Line blank;
        blank.cr = m_crlf;
        m_lines.push_back(blank);
    }
    Line header;
    header.text = "[" + section + "]";
    header.cr = m_crlf;
    header.kind = Kind::Section;
    header.name = section;
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(line));
}

bool RcDocument::deleteKey(const std::string &section, const std::string &key)
{
    bool found = false;
    // The loop walks backwards, so erasing index i never shifts a line that is still to be
    // visited.
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        const Line &l = m_lines[i];
        if (l.kind == Kind::Key && l.section == section && l.name == key) {
            // When the erased line was the unterminated last one, the line before it becomes last.
            // It had a line end, so the flag is set to keep it.
            if (i + 1 == m_lines.size() && !m_finalLineEnd)
                m_finalLineEnd = true;
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
    }
    return found;
}

} // namespace tickmeter
