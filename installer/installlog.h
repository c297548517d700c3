#pragma once

#include <string>
#include <vector>

namespace tickmeter {

// The installation log create.log: what one installation put on the disk,
// so that its removal deletes only that and only while it is unchanged.
//
// One entry per line, each line ended by a line feed:
//   path TAB size TAB sha256   a file the installation wrote (size in bytes,
//                              SHA-256 of its content in hexadecimal)
//   path "/"                   a directory the installation created
//   "-kylix" TAB path          the Kylix Tools-menu entry went into this
//                              IDE configuration file
//   "-lazarus" TAB path        the Lazarus Tools-menu entry went into this
//                              environment options file
//   "-" digit                  the entry went into the main IDE configuration
//                              file (the digit is the IDE generation's
//                              VersionDigit)
//   "#" TAB sha256             last line: SHA-256 of every byte above it
// Paths are absolute and hold no control characters, so no path can spread
// over two lines or hide a field.
class InstallLog
{
public:
    struct File
    {
        std::string path;
        long long size = 0;
        std::string sha256;
    };
    struct Entry
    {
        enum Kind { FileEntry, Directory, KylixConfig, LazarusConfig, KylixTools };
        Kind kind = FileEntry;
        File file;         // FileEntry; `file.path` also for the others with a path
        std::string digit; // KylixTools
    };

    // Largest log that is read, in bytes; a longer one is refused.
    static constexpr long long kMaxBytes = 1 << 20;
    // Largest file size a line may state.
    static constexpr long long kMaxFileSize = 1LL << 40;

    void addFile(const std::string &path, const std::string &content);
    void addDirectory(const std::string &path);
    void addKylixTools(const std::string &digit);
    void addConfig(Entry::Kind kind, const std::string &path);

    const std::vector<Entry> &entries() const { return m_entries; }
    // The text of create.log, sealed by its last line.
    std::string text() const;
    // Read a log. 0, or negative with `error` saying what is wrong: a log
    // that is too long, a line that is none of the above, a number out of
    // bounds, or a seal that is missing or does not match (the log was cut
    // short, emptied or edited).
    int parse(const std::string &text, std::string &error);

private:
    std::vector<Entry> m_entries;
};

} // namespace tickmeter
