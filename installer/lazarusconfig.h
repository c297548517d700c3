#pragma once

#include <string>
#include <vector>

namespace tickmeter {

// The Tools-menu entries of the Lazarus IDE in its environment options
// (~/.lazarus/environmentoptions.xml), edited in place.
//
// Lazarus keeps them under CONFIG/EnvironmentOptions/ExternalTools: the
// element's attribute Count gives the number of entries, the entries are the
// child elements Tool1 to ToolCount, and each has the children Title,
// Filename, CmdLineParams and WorkingDirectory whose attribute Value holds
// the text. Only the entries' part of the file changes; every other byte
// stays as it was.
class LazarusConfig
{
public:
    // Most entries a Tools menu is taken to have; a larger Count is refused.
    static constexpr long long kMaxTools = 1000;

    struct Tool
    {
        std::string title;
        std::string filename;
        std::string params;
        std::string workingDir;
    };

    // Read `text`. 0, or negative with `error` set when the file is no
    // document of the kind Lazarus writes or its Count is out of bounds.
    int parse(const std::string &text, std::string &error);
    const std::vector<Tool> &tools() const { return m_tools; }

    // Refresh the first entry titled "Tickmeter" (in any case) or add one at
    // the end. The changed text.
    std::string registerTool(const Tool &tool) const;
    // Remove the first entry titled "Tickmeter"; later entries move down one
    // number. The changed text, or the text as it was without such an entry.
    std::string unregisterTool() const;

private:
    struct Element
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes; // raw values
        std::size_t start = 0;    // "<" of the start tag
        std::size_t tagEnd = 0;   // after the start tag's ">"
        std::size_t endStart = 0; // "<" of the end tag (tagEnd when self-closing)
        std::size_t end = 0;      // after the element
        bool selfClosing = false;
        int parent = -1;
        std::vector<int> children;
    };

    // The steps of parse: the elements of the whole text, then the Tools-menu
    // entries. Each returns 0 or negative with the error set; `i` moves past
    // what was read, `current` is the open element (-1 at the top level).
    int readElements(std::vector<int> &topLevel, std::string &error);
    // 1 when `i` is at a comment, CDATA section, processing instruction or
    // declaration (skipped), 0 when it is not.
    int skipMarkup(std::size_t &i, std::string &error) const;
    int readEndTag(std::size_t &i, int &current, std::string &error);
    int readStartTag(std::size_t &i, int &current, std::vector<int> &topLevel, std::string &error);
    int readAttributes(std::size_t &p, Element &e, std::string &error) const;
    int readTools(std::string &error);

    int child(int parent, const std::string &name) const;
    std::string attribute(int element, const std::string &name) const;
    int findTickmeter() const;

    std::string m_text;
    std::vector<Element> m_elements;
    int m_config = -1;
    int m_environment = -1;
    int m_externalTools = -1;
    long long m_count = 0;
    std::vector<int> m_toolElements;
    std::vector<Tool> m_tools;
};

} // namespace tickmeter
