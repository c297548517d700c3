#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tickmeter {

// Result codes of the ini layer: 0 success, negative failure.
enum IniResult : int {
    IniOk = 0,
    IniReadFailed = -1,  // the file exists but could not be read
    IniWriteFailed = -2, // the new text could not be written or put in place
};

// How key names are compared on reading. Files written by this system and
// the IDE's Tools-menu file are matched exactly; the IDE's project option
// files are read without regard to letter case, since the IDE spells their
// keys its own way ("OutputDir").
enum class KeyMatch { Exact, IgnoreCase };

// Parse an ini integer value: decimal digits with an optional sign, or "0x"
// followed by hexadecimal digits. Anything else (blanks, "yes", an empty
// text, a value outside int) gives no value.
std::optional<int> parseIniInt(const std::string &text);

// One ini text in memory.
//
// Parsing: every line is trimmed of surrounding blanks; empty lines and lines
// beginning with ";" are skipped; "[name]" starts a section; "key = value"
// sets a key of the current section with the blanks around key and value
// removed. Lines before the first section, lines inside a section that hold
// no "=" and a UTF-8 byte order mark at the start are skipped. A section
// named twice continues the first one. Names match exactly, case included;
// of two equal keys the first counts.
//
// Serializing writes, per section in order, "[name]", one "key=value" line
// per key and one empty line. Skipped lines are not written back.
class IniDocument
{
public:
    struct Entry
    {
        std::string key;
        std::string value;
    };
    struct Section
    {
        std::string name;
        std::vector<Entry> entries;
    };

    // Parse `text` (LF or CR LF line ends).
    static IniDocument parse(const std::string &text);
    // The text of the whole document in the write-back layout.
    std::string serialize() const;

    bool hasSection(const std::string &section) const;
    bool hasKey(const std::string &section, const std::string &key) const;
    // The value of `key` in `section`, or `defaultValue` when missing.
    std::string readText(const std::string &section, const std::string &key,
                         const std::string &defaultValue, KeyMatch match = KeyMatch::Exact) const;
    // The integer value of `key`, or `defaultValue` when missing or not an integer.
    int readInt(const std::string &section, const std::string &key, int defaultValue,
                KeyMatch match = KeyMatch::Exact) const;
    // Replace the value of an existing key in place; a new key is appended at
    // the end of its section, a new section at the end of the document.
    void writeText(const std::string &section, const std::string &key, const std::string &value);
    // Remove every occurrence of `key` from `section`; true when one was there.
    bool deleteKey(const std::string &section, const std::string &key);

    const std::vector<Section> &sections() const { return m_sections; }

private:
    Section *findSection(const std::string &name);
    const Section *findSection(const std::string &name) const;
    const Entry *findEntry(const std::string &section, const std::string &key,
                           KeyMatch match) const;

    std::vector<Section> m_sections;
};

// An ini file on disk, addressed by path. Nothing is cached: every call opens
// the file, does one read or one write and closes it again, so changes made by
// other programs are seen at the next call.
//
// A write puts the new text into a temporary file in the same directory and
// renames it over the old file, so a failed write never leaves a half-written
// file behind. A missing file reads as empty; the first write creates it.
class IniFile
{
public:
    explicit IniFile(std::string path);

    const std::string &path() const { return m_path; }
    bool exists() const;

    // The value of `key` in `section`, or `defaultValue` when the file or the
    // key is missing or the file cannot be read.
    std::string readText(const std::string &section, const std::string &key,
                         const std::string &defaultValue, KeyMatch match = KeyMatch::Exact) const;
    // As readText, parsed by parseIniInt; `defaultValue` when not an integer.
    int readInt(const std::string &section, const std::string &key, int defaultValue,
                KeyMatch match = KeyMatch::Exact) const;
    // Set one key and write the whole file back. IniOk, IniReadFailed (an
    // existing file that cannot be read is left alone) or IniWriteFailed.
    int writeText(const std::string &section, const std::string &key,
                  const std::string &value) const;

    // Load the whole file into `doc` (empty when the file is missing).
    // IniOk or IniReadFailed.
    int load(IniDocument &doc) const;
    // Write `doc` as the whole file. IniOk or IniWriteFailed.
    int save(const IniDocument &doc) const;

private:
    std::string m_path;
};

} // namespace tickmeter
