/*
 * Tests ReadLazarusProject against a copy of a Lazarus fixture. Each test builds a fresh Fixture
 * and may change its LazarusOptions or spoil copied files. It then reads the project and checks
 * the resolved build mode, directories, defines, packages and warnings. A read that fails must
 * return -1 with a message that starts with the offending file's path. The last test goes through
 * ChooseProject and LoadProject instead and checks the ProjectState fields they fill. It also
 * checks what those fields become once the project file is unreadable.
 */
#include "app/lazarusproject.h"
#include "app/project.h"
#include "app/settings.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace tickmeter;
using tickmeter::test::readFile;
using tickmeter::test::TempDir;
using tickmeter::test::writeFile;

namespace fs = std::filesystem;

namespace {

// A copy of the fixture tests/data/app/lazarus: prj/demo.lpi (modes Default
// and Release, the active one), packages MathPkg (by its default file name,
// written with "\"), OtherPkg (in extra/, found only when named), GhostPkg
// (nowhere) and an FPMake package. No Lazarus installation or configuration
// of the machine takes part.
struct Fixture
{
    TempDir dir;
    LazarusOptions options;

    Fixture()
    {
        // The copy is made before the options point into it. Rows that delete or rewrite files
        // therefore act on their own Fixture's copy.
        fs::copy(TICKMETER_TEST_DATA "/app/lazarus", dir.path(), fs::copy_options::recursive);
        options.configDir = dir / "config";
        options.lazarusDir = dir / "lazarus";
    }
    std::string lpi() const { return dir / "prj/demo.lpi"; }
    std::string at(const std::string &relative) const { return dir / relative; }

    // With an error pointer the return code is left unchecked and the message is handed back.
    // Without one, a nonzero code fails the test and shows the message. Either way the possibly
    // partial project is returned.
    LazarusProject read(std::string *error = nullptr)
    {
        LazarusProject project;
        std::string text;
        const int rc = ReadLazarusProject(lpi(), options, project, text);
        if (error)
            *error = text;
        else
            EXPECT_EQ(rc, 0) << text;
        return project;
    }
};

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Returns the first package whose name matches exactly, or nullptr. The pointer points into
// p.packages, so it is only valid while p lives.
const LazarusPackage *package(const LazarusProject &p, const std::string &name)
{
    for (const LazarusPackage &pkg : p.packages)
        if (pkg.name == name)
            return &pkg;
    return nullptr;
}

} // namespace

// An empty mode must resolve to the active mode, Release. Naming "default" in lower case must
// still select the mode written "Default".
TEST(LazarusProject, BuildModesGiveTheirPathsDefinesAndTarget)
{
    struct Row
    {
        const char *mode; // as asked for; empty: the project's active mode
        const char *read;
        // the project's (its build matrix's too) and the packages' usage defines
        std::vector<std::string> defines;
        std::vector<std::string> sourceDirs, includeDirs;
        const char *target, *unitOutput;
        bool rangeChecks, assertions;
    } rows[] = {
        {"", "Release", {"RELEASE", "USE_FAST_PATH", "FROM_MATRIX", "HAS_MATHPKG"},
         {"prj", "prj/src"}, {"prj", "prj/inc", "prj/lib/x86_64-linux-Release"},
         "prj/bin/x86_64-linux/demo", "prj/lib/x86_64-linux-Release", true, false},
        {"default", "Default", {"DEBUG", "HAS_MATHPKG"}, {"prj", "prj/src"},
         {"prj", "prj/lib/x86_64-linux"}, "prj/demo", "prj/lib/x86_64-linux", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.read);
        Fixture f;
        f.options.buildMode = row.mode;
        // read() without an error pointer also requires a return code of 0.
        const LazarusProject p = f.read();
        EXPECT_EQ(p.buildMode, row.read);
        EXPECT_EQ(p.buildModes, (std::vector<std::string>{"Default", "Release"}));
        EXPECT_EQ(p.mainSource, f.at("prj/demo.lpr"));
        EXPECT_EQ(p.defines, row.defines);
        // The size is asserted before indexing, so a length mismatch ends the whole test instead
        // of indexing past the shorter vector.
        ASSERT_EQ(p.sourceDirs.size(), row.sourceDirs.size());
        // Expected paths are relative, and f.at anchors them in the copy: "prj/src" becomes
        // dir/prj/src.
        for (std::size_t i = 0; i < row.sourceDirs.size(); ++i)
            EXPECT_EQ(p.sourceDirs[i], f.at(row.sourceDirs[i]));
        ASSERT_EQ(p.includeDirs.size(), row.includeDirs.size());
        for (std::size_t i = 0; i < row.includeDirs.size(); ++i)
            EXPECT_EQ(p.includeDirs[i], f.at(row.includeDirs[i]));
        EXPECT_EQ(p.targetFile, f.at(row.target));
        EXPECT_EQ(p.unitOutputDir, f.at(row.unitOutput));
        EXPECT_EQ(p.rangeChecks, row.rangeChecks);
        EXPECT_EQ(p.assertions, row.assertions);
    }
}

TEST(LazarusProject, UnknownMacrosAreReportedNotGuessed)
{
    Fixture f;
    const LazarusProject p = f.read();
    // «src;$(UserDir)\lib»: the second entry is left out and named.
    EXPECT_TRUE(contains(p.warnings, "Unresolved macro $(UserDir) in \"$(UserDir)\\lib\" (" +
                                         f.lpi() + ")"));
    // No surviving source directory may still hold an unexpanded "$(" macro.
    for (const std::string &d : p.sourceDirs)
        EXPECT_EQ(d.find("$("), std::string::npos) << d;
}

// A file of the project that is gone is named; its directory still counts.
TEST(LazarusProject, MissingProjectFilesAreReported)
{
    Fixture f;
    const std::string calc = f.at("prj/src/calc.pas");
    // Reading first without the removal shows that the warning comes from the missing file, not
    // from the fixture itself.
    EXPECT_FALSE(contains(f.read().warnings, "Project file not found: " + calc));
    fs::remove(calc);
    const LazarusProject p = f.read();
    EXPECT_TRUE(contains(p.warnings, "Project file not found: " + calc));
    // The directory stays on the search path although its file is gone.
    EXPECT_TRUE(contains(p.sourceDirs, f.at("prj/src")));
}

TEST(LazarusProject, PackagesAreFoundTheWayLazarusFindsThem)
{
    struct Row
    {
        const char *name;
        std::function<void(Fixture &)> setUp;
        const char *otherPkg; // where OtherPkg is found; empty: not found
    } rows[] = {
        {"only by its default file name", [](Fixture &) {}, ""},
        {"in a directory the user names",
         [](Fixture &f) { f.options.packageDirs.push_back(f.at("extra")); },
         "extra/otherpkg/otherpkg.lpk"},
        {"by a link in the user's configuration",
         [](Fixture &f) {
             // A user package link: packagefiles.xml maps the name otherpkg to the absolute path
             // of the .lpk in extra.
             writeFile(f.at("config/packagefiles.xml"),
                       "<?xml version=\"1.0\"?>\n<CONFIG>\n  <UserPkgLinks Count=\"1\">\n"
                       "    <Item1>\n      <Name Value=\"otherpkg\"/>\n      <Filename Value=\"" +
                           f.at("extra/otherpkg/otherpkg.lpk") +
                           "\"/>\n    </Item1>\n  </UserPkgLinks>\n</CONFIG>\n");
         },
         "extra/otherpkg/otherpkg.lpk"},
        {"by a link file of the Lazarus installation",
         [](Fixture &f) {
             // The global link file gives a $(LazarusDir)-relative path. The package is therefore
             // copied under lazarus/components so that the expanded path exists.
             fs::create_directories(f.at("lazarus/components/other"));
             fs::copy(f.at("extra/otherpkg/otherpkg.lpk"),
                      f.at("lazarus/components/other/otherpkg.lpk"));
             writeFile(f.at("lazarus/packager/globallinks/otherpkg-1.0.lpl"),
                       "$(LazarusDir)/components/other/otherpkg.lpk\n");
         },
         "lazarus/components/other/otherpkg.lpk"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        row.setUp(f);
        const LazarusProject p = f.read();
        // In every row MathPkg resolves to pkgs/mathpkg and is not instrumented unless chosen.
        const LazarusPackage *math = package(p, "MathPkg");
        ASSERT_NE(math, nullptr);
        EXPECT_EQ(math->lpkFile, f.at("pkgs/mathpkg/mathpkg.lpk"));
        EXPECT_FALSE(math->instrumented);
        EXPECT_EQ(math->usageDefines, std::vector<std::string>{"HAS_MATHPKG"});
        // The ghost is warned about; Free Pascal's own packages are not Lazarus's business.
        EXPECT_TRUE(contains(p.warnings, "Required package \"GhostPkg\" not found"));
        EXPECT_EQ(package(p, "fcl-json"), nullptr);
        const LazarusPackage *other = package(p, "OtherPkg");
        ASSERT_NE(other, nullptr);
        // An empty expected path means OtherPkg stays listed with an empty lpkFile. The not-found
        // warning must appear exactly in that case.
        EXPECT_EQ(other->lpkFile, *row.otherPkg ? f.at(row.otherPkg) : std::string());
        EXPECT_EQ(contains(p.warnings, "Required package \"OtherPkg\" not found"),
                  !*row.otherPkg);
    }
}

// Choosing a package must add its directories and defines to the project's, not only mark it
// instrumented.
TEST(LazarusProject, ChosenPackagesAreInstrumentedWithTheirPathsAndDefines)
{
    for (const char *choice : {"mathpkg", "all"}) {
        SCOPED_TRACE(choice);
        Fixture f;
        f.options.buildMode = "Default";
        // Naming extra lets OtherPkg be found, so the "all" row can show it instrumented too.
        f.options.packageDirs.push_back(f.at("extra"));
        // The choice is written into the options, so it must come before read().
        ParsePackageChoice(choice, f.options);
        const LazarusProject p = f.read();
        const LazarusPackage *math = package(p, "MathPkg");
        ASSERT_NE(math, nullptr);
        EXPECT_TRUE(math->instrumented);
        EXPECT_TRUE(contains(p.sourceDirs, f.at("pkgs/mathpkg")));
        EXPECT_TRUE(contains(p.sourceDirs, f.at("pkgs/mathpkg/core")));
        EXPECT_TRUE(contains(p.defines, "MATHPKG_BUILD"));
        // OtherPkg is instrumented under "all" only, not when just mathpkg is named.
        EXPECT_EQ(package(p, "OtherPkg")->instrumented, std::string(choice) == "all");
        // The project's own directories stay first.
        EXPECT_EQ(p.sourceDirs.front(), f.at("prj"));
    }
    Fixture f;
    // A comma-separated list naming a package the project does not require gives a warning, not an
    // error.
    ParsePackageChoice("MathPkg, Nonesuch", f.options);
    EXPECT_TRUE(contains(f.read().warnings,
                         "Package \"Nonesuch\" to be profiled is not required by the project"));
}

// Each row spoils exactly one input and checks both the file the message names and its reason.
TEST(LazarusProject, BadInputNamesTheFileAndTheReason)
{
    struct Row
    {
        const char *name;
        std::function<void(Fixture &)> spoil;
        const char *file; // the file the message must name
        const char *reason;
    } rows[] = {
        {"malformed",
         [](Fixture &f) {
             std::string text = readFile(f.lpi());
             // Replacing the ten-character "</General>" with a misspelt closing tag leaves the
             // open tag unmatched.
             text.replace(text.find("</General>"), 10, "</Genral>");
             writeFile(f.lpi(), text);
         },
         "prj/demo.lpi", "not well-formed XML at line"},
        {"truncated",
         [](Fixture &f) {
             const std::string text = readFile(f.lpi());
             // Keeping the first half of the bytes cuts the document off mid-element.
             writeFile(f.lpi(), text.substr(0, text.size() / 2));
         },
         "prj/demo.lpi", "not well-formed XML at line"},
        {"another kind of XML", [](Fixture &f) { writeFile(f.lpi(), "<html/>\n"); },
         "prj/demo.lpi", "its root element is <html>"},
        {"main source missing", [](Fixture &f) { fs::remove(f.at("prj/demo.lpr")); },
         "prj/demo.lpi", "demo.lpr does not exist"},
        {"unknown build mode", [](Fixture &f) { f.options.buildMode = "Debug"; },
         "prj/demo.lpi", "no build mode \"Debug\" (the project has: Default, Release)"},
        {"unreadable package",
         [](Fixture &f) {
             // The package file opens <CONFIG> but never closes it, so the failure lies in the
             // .lpk while the .lpi is intact.
             writeFile(f.at("pkgs/mathpkg/mathpkg.lpk"), "<?xml version=\"1.0\"?>\n<CONFIG>\n");
         },
         "pkgs/mathpkg/mathpkg.lpk", "not well-formed XML"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        row.spoil(f);
        LazarusProject p;
        std::string error;
        EXPECT_EQ(ReadLazarusProject(f.lpi(), f.options, p, error), -1);
        // rfind with position 0 is a starts-with test: the message must begin with the absolute
        // file path followed by ": ".
        EXPECT_EQ(error.rfind(f.at(row.file) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
}

TEST(LazarusProject, FillsTheProjectStateThatRunsAndTheWindowRead)
{
    Fixture f;
    // An empty configuration file gives Settings a file to read without adding settings of its
    // own.
    writeFile(f.at("profiler.cfi"), "");
    Settings settings;
    settings.SetConfigFile(f.at("profiler.cfi"));
    ProjectState state;
    state.lazarusOptions = f.options;
    // The main source stands for the .lpi beside it.
    ChooseProject(state, f.at("prj/demo.lpr"));
    EXPECT_TRUE(state.lazarus);
    EXPECT_EQ(state.ProjectPath, f.lpi());
    EXPECT_EQ(state.ProjectName, "demo");
    // No build mode is set in the options, so the active Release mode supplies the paths and
    // defines checked below.
    LoadProject(state, settings);
    EXPECT_EQ(state.loadError, "");
    EXPECT_EQ(state.LabProject, f.lpi());
    EXPECT_EQ(state.statements, StatementStyle::Portable);
    // The search path joins the project's source directories in order with ":".
    EXPECT_EQ(state.Suchpfad, f.at("prj") + ":" + f.at("prj/src"));
    EXPECT_EQ(state.IncludePath,
              f.at("prj") + ":" + f.at("prj/inc") + ":" + f.at("prj/lib/x86_64-linux-Release"));
    EXPECT_EQ(state.OutputDir, f.at("prj/bin/x86_64-linux"));
    // The result file is the target's name plus ".txt", placed in the target's directory.
    EXPECT_EQ(state.ResultFilePath, f.at("prj/bin/x86_64-linux/demo.txt"));
    // Only the start is checked: the project's defines, then PROFILE and FPC; more may follow.
    EXPECT_EQ(state.AlleDefinitionen.rfind("RELEASE USE_FAST_PATH FROM_MATRIX HAS_MATHPKG PROFILE FPC ", 0),
              0u)
        << state.AlleDefinitionen;
    EXPECT_EQ(state.AlleOptionen, "D+ H+ R+ X+ ");
    EXPECT_EQ(state.switches.state('R'), SwitchTable::On);
    EXPECT_EQ(state.switches.state('C'), SwitchTable::Off);
    EXPECT_TRUE(state.runButtonsEnabled);
    EXPECT_FALSE(state.warnings.DefineSymbolWarning);
    EXPECT_FALSE(state.warnings.NoOptionFileWarning);

    // A project that cannot be read keeps the run buttons off and says why.
    writeFile(f.lpi(), "<CONFIG>");
    // The unclosed "<CONFIG>" makes this reload fail on the same state that loaded successfully
    // above.
    LoadProject(state, settings);
    EXPECT_NE(state.loadError.find(f.lpi()), std::string::npos);
    EXPECT_FALSE(state.runButtonsEnabled);
    // The search path filled by the previous load is emptied when the reload fails.
    EXPECT_EQ(state.Suchpfad, "");
}
