#pragma once

#include <string>
#include <vector>

namespace tickmeter {

// What the user chooses beside the project file itself.
struct LazarusOptions
{
    std::string buildMode;                // empty: the mode the project builds by default
    std::vector<std::string> packageDirs; // further directories that hold .lpk files
    std::vector<std::string> withPackages; // packages whose sources are instrumented too
    bool withAllPackages = false;          // every required package is instrumented
    std::string configDir;  // Lazarus's primary configuration directory; empty: ~/.lazarus
    std::string lazarusDir; // Lazarus's installation; empty: as its configuration names it
};

// A required package, found or not, and what it adds to a build.
struct LazarusPackage
{
    std::string name;    // as the package file names itself (as required when not found)
    std::string lpkFile; // absolute; empty when the package was not found
    bool instrumented = false;
    // Directories of its sources: the package directory, its other unit
    // directories and the directories of its files.
    std::vector<std::string> sourceDirs;
    std::vector<std::string> includeDirs;
    std::vector<std::string> defines;      // from its own custom options
    std::vector<std::string> usageDefines; // what it adds to every package or project using it
};

// A Lazarus project (.lpi) for one build mode, with its required packages.
struct LazarusProject
{
    std::string lpiFile;       // absolute
    std::string projectDir;    // without a trailing "/"
    std::string mainSource;    // absolute path of the main program file (.lpr)
    std::string targetFile;    // the executable, absolute
    std::string unitOutputDir; // absolute, $(ProjOutDir)
    std::string buildMode;     // the mode read
    std::vector<std::string> buildModes; // every mode of the project
    std::string targetCPU;
    std::string targetOS;
    std::string lazarusDir; // empty when no Lazarus installation was found
    std::string syntaxMode; // "ObjFPC", "Delphi", ...

    // Directories whose sources belong to the project: the project directory
    // first, then the other unit directories and the directories of the
    // project's files; then those of the instrumented packages.
    std::vector<std::string> sourceDirs;
    std::vector<std::string> includeDirs;
    // Symbols the compiler gets defined: the project's -d options, then those
    // of the packages (their usage options, and their own when instrumented).
    std::vector<std::string> defines;

    // Compiler checks of the build mode, for the switch table.
    bool ioChecks = false;
    bool rangeChecks = false;
    bool overflowChecks = false;
    bool stackChecks = false;
    bool assertions = false;
    bool ansiStrings = true;
    int optimizationLevel = 1;

    std::vector<LazarusPackage> packages; // in the order they were first required
    // Things worth telling that do not stop a run: packages not found,
    // macros not known.
    std::vector<std::string> warnings;
};

// "unit1.lpr" and "project.lpi" name a Lazarus project; ".dpr" does not.
bool IsLazarusProjectFile(const std::string &path);

// The .lpi that belongs to `path`: `path` itself for an .lpi, the .lpi beside
// it with the same name for any other file.
std::string LazarusInfoFile(const std::string &path);

// Read the project `lpiPath` (absolute) for `options`. Returns 0, or -1 with
// `error` naming the file and the reason (a malformed or truncated file, a
// missing main source, an unknown build mode, a package that cannot be read).
int ReadLazarusProject(const std::string &lpiPath, const LazarusOptions &options,
                       LazarusProject &project, std::string &error);

// The symbols Free Pascal defines itself for `cpu` and `os`, blank-separated
// with a trailing blank.
std::string FreePascalSymbols(const std::string &cpu, const std::string &os);

// Split a "--with-packages" value: "all", or names separated by ",".
void ParsePackageChoice(const std::string &text, LazarusOptions &options);

} // namespace tickmeter
