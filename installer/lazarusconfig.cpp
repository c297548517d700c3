/*
 * Reads a Lazarus environment options XML file just far enough to find its Tools menu entries, and
 * produces edited copies of the text that add, replace or remove the TICKMETER entry. parse()
 * walks the text once, recording each element's name, attributes, parent, children and byte
 * offsets in a flat vector, then locates CONFIG, EnvironmentOptions and ExternalTools and reads
 * the ToolN children. registerTool() and unregisterTool() do not rebuild the document: they
 * compute splices at the recorded offsets and apply them to a copy of the parsed text, so all
 * other bytes stay as they were. Both rely on the state left by the last successful parse().
 */
#include "installer/lazarusconfig.h"

#include "base/ascii.h"

#include <algorithm>
#include <cstring>

namespace tickmeter {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names are read whole.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string unescape(const std::string &raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // An "&" without a later ";", or with an entity that is not recognised, is kept as a
        // literal "&" and scanning goes on with the next character.
        const auto semi = raw.find(';', i);
        if (semi == std::string::npos) {
            out += raw[i];
            continue;
        }
        const std::string entity = raw.substr(i + 1, semi - i - 1);
        static const std::pair<const char *, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto &[n, c] : named) {
            if (entity == n) {
                out += c;
                done = true;
            }
        }
        if (!done && entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            unsigned long code = 0;
            // Fewer than ten entity characters allow at most seven hex or eight decimal digits, so
            // code stays below 2^28 and cannot overflow.
            bool ok = entity.size() > (hex ? 2u : 1u) && entity.size() < 10;
            for (std::size_t k = hex ? 2 : 1; ok && k < entity.size(); ++k) {
                const char c = entity[k];
                const int digit = (c >= '0' && c <= '9')   ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                ok = digit >= 0;
                // A bad digit adds 0 here, but ok is already false, so the loop stops and the
                // reference is kept as written.
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(std::max(digit, 0));
            }
            // Lazarus writes UTF-8; a character reference becomes its UTF-8 bytes.
            if (ok && code > 0 && code < 0x110000) {
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xF0 | (code >> 18));
                    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                done = true;
            }
        }
        if (!done) {
            out += raw[i];
            continue;
        }
        // Scanning resumes after the ";" of the decoded entity.
        i = semi;
    }
    return out;
}

std::string escape(const std::string &text)
{
    std::string out;
    // Values are always written between double quotes, so an apostrophe needs no escaping.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string indent(int depth)
{
    return std::string(static_cast<std::size_t>(2 * depth), ' ');
}

// The element ToolN at `depth`, without leading blanks or final line end.
std::string toolElement(long long number, const LazarusConfig::Tool &tool, int depth)
{
    // Number 2 at depth 3 gives "<Tool2>", its four value elements on their own lines eight spaces
    // in, and "</Tool2>" six spaces in; the caller supplies the indent before "<Tool2>".
    const std::string name = "Tool" + std::to_string(number);
    const std::string in = "\n" + indent(depth + 1);
    return "<" + name + ">" + in + "<Title Value=\"" + escape(tool.title) + "\"/>" + in +
           "<Filename Value=\"" + escape(tool.filename) + "\"/>" + in + "<CmdLineParams Value=\"" +
           escape(tool.params) + "\"/>" + in + "<WorkingDirectory Value=\"" +
           escape(tool.workingDir) + "\"/>\n" + indent(depth) + "</" + name + ">";
}

struct Splice
{
    std::size_t pos;
    std::size_t length;
    std::string text;
};

std::string applySplices(std::string text, std::vector<Splice> splices)
{
    // Applying from the highest offset down keeps every lower offset valid, since a replacement
    // only shifts the text after it; splices are given as offsets into the original text and must
    // not overlap.
    std::sort(splices.begin(), splices.end(),
              [](const Splice &a, const Splice &b) { return a.pos > b.pos; });
    for (const Splice &s : splices)
        text.replace(s.pos, s.length, s.text);
    return text;
}

// Where a new last child of an element goes: at the start of the line of its
// end tag when only blanks precede the tag there, else just before the tag.
std::size_t childInsertPoint(const std::string &text, std::size_t endStart, bool &atLineStart)
{
    std::size_t p = endStart;
    while (p > 0 && (text[p - 1] == ' ' || text[p - 1] == '\t'))
        --p;
    atLineStart = p == 0 || text[p - 1] == '\n';
    // For an end tag alone on its line, such as "    </ExternalTools>", the point is before its
    // blanks, so inserted text that ends in a line feed lands on lines of its own and the tag
    // keeps its indent.
    return atLineStart ? p : endStart;
}

} // namespace

namespace {

constexpr const char *EndsInside = "it is no well-formed XML (it ends inside a tag or an element)";

} // namespace

int LazarusConfig::parse(const std::string &text, std::string &error)
{
    // All state is reset first, so no index from an earlier text is used with this one.
    m_text = text;
    m_elements.clear();
    m_tools.clear();
    m_toolElements.clear();
    m_config = m_environment = m_externalTools = -1;
    m_count = 0;

    std::vector<int> topLevel;
    if (readElements(topLevel, error) < 0)
        return -1;
    for (int top : topLevel) {
        if (m_elements[top].name == "CONFIG")
            m_config = top;
    }
    // Exactly one top-level element, named CONFIG, is required; a missing EnvironmentOptions or
    // ExternalTools is no error and leaves the Tools menu empty.
    if (m_config < 0 || topLevel.size() != 1) {
        error = "it is no Lazarus configuration (no single CONFIG element)";
        return -1;
    }
    m_environment = child(m_config, "EnvironmentOptions");
    if (m_environment >= 0)
        m_externalTools = child(m_environment, "ExternalTools");
    if (m_externalTools < 0)
        return 0;
    return readTools(error);
}

int LazarusConfig::readElements(std::vector<int> &topLevel, std::string &error)
{
    const std::string &text = m_text;
    // current is the index of the innermost open element, -1 at the top level; text between tags
    // is passed over byte by byte.
    int current = -1;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const int skipped = skipMarkup(i, error);
        if (skipped < 0)
            return -1;
        // A positive result means a comment, CDATA section, processing instruction or declaration
        // was skipped and i is already past it.
        if (skipped > 0)
            continue;
        const int rc = text.compare(i, 2, "</") == 0 ? readEndTag(i, current, error)
                                                     : readStartTag(i, current, topLevel, error);
        if (rc < 0)
            return -1;
    }
    // An element still open at the end of the text has no end tag.
    if (current >= 0) {
        error = EndsInside;
        return -1;
    }
    return 0;
}

int LazarusConfig::skipMarkup(std::size_t &i, std::string &error) const
{
    // Returns 1 after skipping a construct, 0 when i starts an ordinary tag, and -1 on error.
    const std::string &text = m_text;
    const auto skipPast = [&](const char *terminator) {
        const auto at = text.find(terminator, i);
        if (at == std::string::npos) {
            error = EndsInside;
            return -1;
        }
        i = at + std::strlen(terminator);
        return 1;
    };
    if (text.compare(i, 4, "<!--") == 0)
        return skipPast("-->");
    if (text.compare(i, 9, "<![CDATA[") == 0)
        return skipPast("]]>");
    if (text.compare(i, 2, "<?") == 0)
        return skipPast("?>");
    if (text.compare(i, 2, "<!") == 0) {
        const auto close = text.find('>', i);
        // A declaration with "[" before its ">" has an internal subset, which is refused rather
        // than skipped.
        if (close == std::string::npos || text.find('[', i) < close) {
            error = "it holds a document type declaration this installer does not read";
            return -1;
        }
        i = close + 1;
        return 1;
    }
    return 0;
}

int LazarusConfig::readEndTag(std::size_t &i, int &current, std::string &error)
{
    const std::string &text = m_text;
    const std::size_t n = text.size();
    std::size_t p = i + 2;
    while (p < n && isNameChar(text[p]))
        ++p;
    const std::string name = text.substr(i + 2, p - i - 2);
    while (p < n && isBlank(text[p]))
        ++p;
    // The end tag must close the innermost open element by the same name; blanks may come before
    // ">".
    if (p >= n || text[p] != '>' || current < 0 || m_elements[current].name != name) {
        error = "it is no well-formed XML (end tag </" + name + "> out of place)";
        return -1;
    }
    // endStart is the offset of "</" and end the offset just past ">"; registration inserts before
    // endStart and renumbering renames just after it.
    m_elements[current].endStart = i;
    m_elements[current].end = p + 1;
    current = m_elements[current].parent;
    i = p + 1;
    return 0;
}

int LazarusConfig::readStartTag(std::size_t &i, int &current, std::vector<int> &topLevel,
                                std::string &error)
{
    const std::string &text = m_text;
    Element e;
    e.start = i;
    std::size_t p = i + 1;
    while (p < text.size() && isNameChar(text[p]))
        ++p;
    e.name = text.substr(i + 1, p - i - 1);
    if (e.name.empty()) {
        error = "it is no well-formed XML (a \"<\" that starts no tag)";
        return -1;
    }
    if (readAttributes(p, e, error) < 0)
        return -1;
    // tagEnd is just past ">" or "/>"; for a self-closing element endStart and end equal it, so
    // the element spans start to tagEnd.
    e.tagEnd = p;
    e.parent = current;
    // The index is taken before the push so that the parent's child list or topLevel can name it.
    const int index = static_cast<int>(m_elements.size());
    if (current >= 0)
        m_elements[current].children.push_back(index);
    else
        topLevel.push_back(index);
    if (e.selfClosing) {
        e.endStart = e.tagEnd;
        e.end = e.tagEnd;
    }
    const bool open = !e.selfClosing;
    m_elements.push_back(std::move(e));
    if (open)
        current = index;
    i = p;
    return 0;
}

int LazarusConfig::readAttributes(std::size_t &p, Element &e, std::string &error) const
{
    const std::string &text = m_text;
    const std::size_t n = text.size();
    for (;;) {
        while (p < n && isBlank(text[p]))
            ++p;
        if (p >= n) {
            error = "it is no well-formed XML (the tag <" + e.name + "> is not closed)";
            return -1;
        }
        if (text[p] == '>') {
            ++p;
            return 0;
        }
        if (text.compare(p, 2, "/>") == 0) {
            e.selfClosing = true;
            p += 2;
            return 0;
        }
        const std::size_t nameStart = p;
        while (p < n && isNameChar(text[p]))
            ++p;
        const std::string attr = text.substr(nameStart, p - nameStart);
        while (p < n && isBlank(text[p]))
            ++p;
        if (attr.empty() || p >= n || text[p] != '=') {
            error = "it is no well-formed XML (a bad attribute in <" + e.name + ">)";
            return -1;
        }
        ++p;
        while (p < n && isBlank(text[p]))
            ++p;
        if (p >= n || (text[p] != '"' && text[p] != '\'')) {
            error = "it is no well-formed XML (an unquoted attribute in <" + e.name + ">)";
            return -1;
        }
        const char quote = text[p];
        // The value ends at the next matching quote, so a ">" or the other quote inside it does
        // not end the tag; it is stored raw, entities included.
        const auto close = text.find(quote, p + 1);
        if (close == std::string::npos) {
            error = "it is no well-formed XML (an attribute of <" + e.name + "> is not closed)";
            return -1;
        }
        e.attributes.emplace_back(attr, text.substr(p + 1, close - p - 1));
        p = close + 1;
    }
}

int LazarusConfig::readTools(std::string &error)
{
    // A missing Count reads as empty and gives zero tools. value is checked after every digit, so
    // it cannot grow past kMaxTools*10+9 before the check fails.
    const std::string count = unescape(attribute(m_externalTools, "Count"));
    long long value = 0;
    bool ok = count.size() <= 19;
    for (std::size_t k = 0; ok && k < count.size(); ++k) {
        ok = count[k] >= '0' && count[k] <= '9';
        value = value * 10 + (count[k] - '0');
        ok = ok && value <= kMaxTools;
    }
    if (!ok) {
        error = "its Tools menu count \"" + count + "\" is not a number from 0 to " +
                std::to_string(kMaxTools);
        return -1;
    }
    m_count = value;
    // m_tools and m_toolElements stay parallel: index k-1 holds ToolK, with -1 and an empty Tool
    // when that child is missing.
    for (long long k = 1; k <= m_count; ++k) {
        const int tool = child(m_externalTools, "Tool" + std::to_string(k));
        m_toolElements.push_back(tool);
        Tool t;
        if (tool >= 0) {
            auto read = [&](const char *key) {
                const int c = child(tool, key);
                return c < 0 ? std::string() : unescape(attribute(c, "Value"));
            };
            t = {read("Title"), read("Filename"), read("CmdLineParams"), read("WorkingDirectory")};
        }
        m_tools.push_back(t);
    }
    return 0;
}

int LazarusConfig::child(int parent, const std::string &name) const
{
    // Only the first child with that name is found.
    for (int c : m_elements[parent].children) {
        if (m_elements[c].name == name)
            return c;
    }
    return -1;
}

std::string LazarusConfig::attribute(int element, const std::string &name) const
{
    for (const auto &[key, value] : m_elements[element].attributes) {
        if (key == name)
            return value;
    }
    // A missing attribute and an empty one both give an empty string; values come back raw, so
    // callers unescape them.
    return {};
}

int LazarusConfig::findTickmeter() const
{
    for (std::size_t k = 0; k < m_tools.size(); ++k) {
        // Titles are compared after UpperCase, so any letter case matches; the result is a
        // zero-based index, one below the N of ToolN.
        if (m_toolElements[k] >= 0 && UpperCase(m_tools[k].title) == "TICKMETER")
            return static_cast<int>(k);
    }
    return -1;
}

std::string LazarusConfig::registerTool(const Tool &tool) const
{
    const int found = findTickmeter();
    if (found >= 0) {
        const Element &e = m_elements[m_toolElements[found]];
        // An existing entry is replaced in place and keeps its number, found + 1.
        return applySplices(m_text, {{e.start, e.end - e.start, toolElement(found + 1, tool, 3)}});
    }

    // A new entry at the end: as the last child of ExternalTools, which is
    // itself made (with EnvironmentOptions) when missing.
    int parent = m_externalTools;
    int depth = 3;
    // The new entry gets number m_count + 1. content is wrapped outward as elements are missing,
    // and depth tracks the level of the element that will receive it.
    std::string content = indent(3) + toolElement(m_count + 1, tool, 3) + "\n";
    if (parent < 0) {
        // A new ExternalTools holds only this entry, so its Count is 1.
        content = indent(2) + "<ExternalTools Count=\"1\" Version=\"3\">\n" + content + indent(2) +
                  "</ExternalTools>\n";
        depth = 2;
        parent = m_environment;
        if (parent < 0) {
            content = indent(1) + "<EnvironmentOptions>\n" + content + indent(1) +
                      "</EnvironmentOptions>\n";
            depth = 1;
            parent = m_config;
        }
    }
    const Element &p = m_elements[parent];
    std::vector<Splice> splices;
    std::string startTag;
    // Only the ExternalTools start tag is rebuilt; its attribute values were stored raw and are
    // written back between double quotes.
    if (parent == m_externalTools) {
        // The start tag again, with Count one higher (added when missing).
        startTag = "<" + p.name;
        bool hasCount = false;
        for (const auto &[key, value] : p.attributes) {
            const bool isCount = key == "Count";
            hasCount = hasCount || isCount;
            startTag += " " + key + "=\"" + (isCount ? std::to_string(m_count + 1) : value) + "\"";
        }
        if (!hasCount)
            startTag += " Count=\"" + std::to_string(m_count + 1) + "\"";
    } else {
        // Other parents keep their start tag text, minus the closing ">" or "/>" and the blanks
        // before "/>", so ">" can be added below.
        startTag = m_text.substr(p.start, p.tagEnd - p.start);
        if (p.selfClosing) {
            startTag.resize(startTag.size() - 2);
            while (!startTag.empty() && isBlank(startTag.back()))
                startTag.pop_back();
        } else {
            startTag.pop_back();
        }
    }
    startTag += ">";
    if (p.selfClosing) {
        // A self-closing parent becomes an open element holding the content, with its end tag
        // indented one level less than the content's elements.
        splices.push_back({p.start, p.end - p.start,
                           startTag + "\n" + content + indent(depth - 1) + "</" + p.name + ">"});
    } else {
        if (parent == m_externalTools)
            splices.push_back({p.start, p.tagEnd - p.start, startTag});
        bool atLineStart = false;
        const std::size_t at = childInsertPoint(m_text, p.endStart, atLineStart);
        splices.push_back(
            {at, 0, atLineStart ? content : "\n" + content + indent(depth - 1)});
    }
    return applySplices(m_text, std::move(splices));
}

std::string LazarusConfig::unregisterTool() const
{
    const int found = findTickmeter();
    if (found < 0)
        return m_text;
    std::vector<Splice> splices;
    const Element &e = m_elements[m_toolElements[found]];
    // The element goes with the blanks before it and its line end when it
    // stands on lines of its own.
    std::size_t from = e.start;
    while (from > 0 && (m_text[from - 1] == ' ' || m_text[from - 1] == '\t'))
        --from;
    std::size_t to = e.end;
    // The whole line goes only when blanks alone precede the element and a line feed follows it,
    // after an optional carriage return; otherwise only the element's own bytes are removed.
    if (from == 0 || m_text[from - 1] == '\n') {
        if (to < m_text.size() && m_text[to] == '\r')
            ++to;
        if (to < m_text.size() && m_text[to] == '\n')
            ++to;
        else
            from = e.start;
    } else {
        from = e.start;
    }
    splices.push_back({from, to - from, ""});

    // Later entries move down one number: only their tag names change.
    for (std::size_t k = static_cast<std::size_t>(found) + 1; k < m_toolElements.size(); ++k) {
        if (m_toolElements[k] < 0)
            continue;
        const Element &later = m_elements[m_toolElements[k]];
        const std::string name = "Tool" + std::to_string(k);
        splices.push_back({later.start + 1, later.name.size(), name});
        if (!later.selfClosing)
            splices.push_back({later.endStart + 2, later.name.size(), name});
    }
    // A found entry means Count read as at least 1, so ExternalTools exists and the Count
    // rewritten here is present.
    const Element &tools = m_elements[m_externalTools];
    std::string startTag = "<" + tools.name;
    for (const auto &[key, value] : tools.attributes)
        startTag += " " + key + "=\"" + (key == "Count" ? std::to_string(m_count - 1) : value) + "\"";
    startTag += tools.selfClosing ? "/>" : ">";
    splices.push_back({tools.start, tools.tagEnd - tools.start, startTag});
    return applySplices(m_text, std::move(splices));
}

} // namespace tickmeter
