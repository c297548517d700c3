#pragma once

#include <string>
#include <vector>

namespace tickmeter {

// The IDE's per-user configuration file, edited in memory line by line.
//
// Keys are found by the ini rules: every line is trimmed; empty lines and
// lines beginning with ";" are no keys; "[name]" starts a section; "key=value"
// sets a key of the current section with the blanks around key and value
// removed; lines before the first section and lines without "=" are no keys.
// Names match exactly, case included; of two equal keys the first counts.
//
// Unlike a plain ini rewrite, every line the installer does not change is
// written back as it was: comments, blank lines, the IDE's other sections
// and keys, CR LF line ends and a missing final line end.
class RcDocument
{
public:
    static RcDocument parse(const std::string &text);
    std::string serialize() const;

    // The value of `key` in `section`, or `defaultValue` when missing.
    std::string readText(const std::string &section, const std::string &key,
                         const std::string &defaultValue) const;
    bool hasKey(const std::string &section, const std::string &key) const
    {
        return findKey(section, key) >= 0;
    }
    // Replace the first occurrence of `key` in place; a new key goes after
    // the last line of its section, a new section at the end of the text.
    void writeText(const std::string &section, const std::string &key, const std::string &value);
    // Remove every occurrence of `key` from `section`; true when one was there.
    bool deleteKey(const std::string &section, const std::string &key);

private:
    enum class Kind { Other, Section, Key };
    struct Line
    {
        std::string text; // without the line end
        bool cr = false;  // the line ended in CR LF
        Kind kind = Kind::Other;
        std::string name;    // section name or key
        std::string value;   // value of a key line
        std::string section; // section the line belongs to (key lines)
    };

    static Line makeLine(const std::string &raw, bool cr, const std::string &currentSection,
                         bool inSection);
    int findKey(const std::string &section, const std::string &key) const;

    std::vector<Line> m_lines;
    bool m_finalLineEnd = true;
    bool m_crlf = false;
};

} // namespace tickmeter
