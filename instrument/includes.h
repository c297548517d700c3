#pragma once

// Following {$I name} / {$INCLUDE name} for the conditional state of the file
// being instrumented: the included file is found the way the compiler finds
// it, and its directives are read into the including file's conditionals, so
// that a {$DEFINE} in a configuration include decides the {$IFDEF}s behind
// the directive.

#include "instrument/conditionals.h"

#include <set>
#include <string>
#include <vector>

namespace tickmeter {

class EngineObserver;

class IncludeFollower : public IncludeHandler
{
public:
    // `sourceDir`: the directory of the file being instrumented, searched
    // first; `searchDirs`: then these, in order. Warnings about include files
    // that are not found go to `observer` (may be null), once per name.
    IncludeFollower(std::string sourceDir, std::vector<std::string> searchDirs,
                    EngineObserver *observer);

    void Include(const std::string &name, Conditionals &conditionals) override;

    // The path of the file `name` names, as Include finds it; empty when no
    // such file exists. `fromDir` is the including file's directory.
    std::string Resolve(const std::string &name, const std::string &fromDir) const;

    // True when the file that `name` names begins, behind blanks, comments and
    // directives, with a uses clause.
    bool StartsWithUses(const std::string &name) const;

    // The log line for an include file that cannot be found.
    static std::string MissingWarning(const std::string &name);

private:
    std::string m_sourceDir;
    std::vector<std::string> m_searchDirs;
    EngineObserver *m_observer;
    std::set<std::string> m_warned;
    std::vector<std::string> m_open; // the files being read, innermost last
};

// The directory part of `path` without its last "/"; "." for a bare name.
std::string DirectoryOf(const std::string &path);

// The directories of a ":"-separated list, empty entries left out.
std::vector<std::string> SplitPathList(const std::string &list);

} // namespace tickmeter
