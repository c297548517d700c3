#pragma once

#include <string>
#include <vector>

namespace tickmeter {

// The source files of one directory that a run visits: the names (without
// directory) of the regular files that match "*.dpr", "*.pas" or "*.inc"
// (lower case only), in the order that fixes every method number.
class TDirString
{
public:
    // List `dir` (with or without a trailing "/"). Files without the owner's
    // write permission are taken only when `includeReadOnly` is set. Returns
    // the number of names, or the negated errno when the directory cannot be
    // read (the list is then empty).
    int List(const std::string &dir, bool includeReadOnly);

    const std::vector<std::string> &names() const { return m_names; }
    // Backup copies of source files found by the last List ("unit1.paY"): what a
    // run that was stopped between a file's two names leaves behind.
    const std::vector<std::string> &backups() const { return m_backups; }
    // Source files that the last List left out for lacking the owner's write
    // permission, in list order.
    const std::vector<std::string> &writeProtected() const { return m_writeProtected; }
    // Symbolic links with a source file's name, which List leaves out, in list order.
    const std::vector<std::string> &links() const { return m_links; }
    int count() const { return static_cast<int>(m_names.size()); }
    bool empty() const { return m_names.empty(); }

    // The list order: byte by byte with the ASCII letters folded to upper case
    // (so "_" sorts after the letters, a proper prefix first); names equal but
    // for case in plain byte order.
    static bool lessThan(const std::string &a, const std::string &b);
    // True for a name that ends in ".dpr", ".pas", ".inc", ".lpr" or ".pp".
    static bool isSourceName(const std::string &name);
    // True for a name that ends in ".dpY", ".paY", ".inY", ".lpY" or ".pY".
    static bool isBackupName(const std::string &name);

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_backups;
    std::vector<std::string> m_writeProtected;
    std::vector<std::string> m_links;
};

} // namespace tickmeter
