#pragma once

#include <string>
#include <vector>

#include "installer/installobserver.h"

namespace tickmeter::testing {

// A temporary directory tree with a distribution, a Kylix directory and
// home directories, removed again at destruction.
class InstallTree
{
public:
    InstallTree();
    ~InstallTree();
    InstallTree(const InstallTree &) = delete;
    InstallTree &operator=(const InstallTree &) = delete;

    std::string root;    // the tree itself
    std::string dist;    // distribution directory, ends with "/"
    std::string kylix;   // Kylix directory, no trailing "/"
    std::string homes;   // holds the home directories
    std::string rootHome; // the super-user's home directory
    std::string rootCfg;  // fall-back IDE configuration directory, ends with "/"

    std::string installerProgram() const { return dist + "installer2"; }
    std::string installDir() const { return kylix + "/tickmeter"; }
    // The main IDE configuration beside the Kylix directory.
    std::string mainRc(const std::string &rcName = "delphi65rc") const;
    std::string homeRc(const std::string &user, const std::string &rcName = "delphi65rc") const;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);
bool exists(const std::string &path);
unsigned fileMode(const std::string &path);
std::vector<std::string> splitLines(const std::string &text);

// Collects everything the installer reports.
class RecordingObserver : public InstallObserver
{
public:
    void statusText(const std::string &text) override { statuses.push_back(text); }
    void logLine(const std::string &line) override { log.push_back(line); }
    void installStarting() override { ++starts; }
    void information(const std::string &text) override { infos.push_back(text); }
    void fileError(const std::string &text) override { errors.push_back(text); }

    std::vector<std::string> statuses;
    std::vector<std::string> log;
    std::vector<std::string> infos;
    std::vector<std::string> errors;
    int starts = 0;
};

} // namespace tickmeter::testing
