/*
 * Tests how a chosen project becomes derived state. ChooseProject splits the path; LoadProject
 * reads the .kof option file and DLIB from profiler.cfi through Settings. From these it fills the
 * defined symbols, the switch table and its text, the search path, the output directory, the
 * result file path and the warning flags. Each Fixture builds a new project in its own temporary
 * directory, so no test sees another's files. RemovePathEntries and ExpandDirectoryMacros are also
 * checked directly against tables of inputs.
 */
#include "app/project.h"
#include "app/settings.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

using namespace tickmeter;
using tickmeter::test::readFile;
using tickmeter::test::TempDir;
using tickmeter::test::writeFile;

namespace {

// Replace every "@" of `pattern` by `root`.
std::string at(const std::string &pattern, const std::string &root)
{
    // Example: at("@/u/prj", "/tmp/x") gives "/tmp/x/u/prj". A pattern with no '@' comes back
    // unchanged.
    std::string out;
    for (char c : pattern) {
        if (c == '@')
            out += root;
        else
            out += c;
    }
    return out;
}

// A project «@/u/prj/prj.dpr» with the option file `kof` (none when null;
// "@" stands for the test's directory)
// and a profiler.cfi whose DLIB is `dlib` (no key when null).
struct Fixture
{
    TempDir dir;
    Settings settings;
    ProjectState state;

    // The files are written before SetConfigFile, ChooseProject and LoadProject, so loading sees
    // them at once. A null dlib leaves profiler.cfi empty. An empty dlib writes the key with no
    // value.
    Fixture(const char *kof, const char *dlib = "/opt/kylix")
    {
        writeFile(dir / "u/prj/prj.dpr", "program prj;\nbegin\nend.\n");
        if (kof)
            writeFile(dir / "u/prj/prj.kof", at(kof, dir.path()));
        writeFile(dir / "profiler.cfi", dlib ? std::string("[PROFILER]\nDLIB=") + dlib + "\n" : "");
        settings.SetConfigFile(dir / "profiler.cfi");
        ChooseProject(state, dir / "u/prj/prj.dpr");
        LoadProject(state, settings);
    }
};

std::string switchLetters(const SwitchTable &t)
{
    // One digit per letter from A to Y, 25 in all, each being '0' plus the letter's state. The
    // table strings in the rows read the same way, so the fourteenth digit is N.
    std::string s;
    for (char letter = 'A'; letter <= 'Y'; ++letter)
        s += char('0' + t.state(letter));
    return s;
}

} // namespace

// '@' in the expected paths is replaced per row by that row's own directory. The rows show the
// search path rules. The project directory comes first and only once, and a trailing '/' does not
// make it a new entry. Relative entries are resolved against the project directory, and $(DELPHI)
// becomes DLIB. Any entry containing DLIB's lib or source directory is dropped whole; with an
// empty DLIB, every entry containing /lib or /source is dropped.
TEST(Project, OptionFileGivesSymbolsSwitchesAndPaths)
{
    const std::string pre = PredefinedSymbols;
    struct Row
    {
        const char *name;
        const char *kof;
        const char *dlib;
        std::string symbols, switchText, searchPath, outputDir;
    } rows[] = {
        {"switch letters", "[Compiler]\nA=8\nC=1\nD=0\nO=1\n", "/opt/kylix", pre, "A+ C+ O+ ",
         "@/u/prj", "@/u/prj"},
        {"byte alignment", "[Compiler]\nA=1\n", "/opt/kylix", pre, "", "@/u/prj", "@/u/prj"},
        {"conditionals", "[Compiler]\nA=8\n[Directories]\nConditionals=PROFILE;DEBUG\n",
         "/opt/kylix", "PROFILE;DEBUG " + pre, "A+ ", "@/u/prj", "@/u/prj"},
        {"ide lib removed, relative entry resolved",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=$(DELPHI)/lib:../common\n", "/opt/kylix", pre,
         "A+ ", "@/u/prj:@/u/common", "@/u/prj"},
        {"project directory named already",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=/x:@/u/prj/\n", "/opt/kylix", pre, "A+ ",
         "/x:@/u/prj", "@/u/prj"},
        {"a longer name ending in the project directory is another directory",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=/copy@/u/prj\n", "/opt/kylix", pre, "A+ ",
         "@/u/prj:/copy@/u/prj", "@/u/prj"},
        {"only ide directories",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=$(DELPHI)/lib/debug:/opt/kylix/source/rtl\n",
         "/opt/kylix", pre, "A+ ", "@/u/prj", "@/u/prj"},
        {"empty DLIB drops every /lib and /source entry",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=/a/lib/x:/b:/c/source\n", "", pre, "A+ ",
         "@/u/prj:/b", "@/u/prj"},
        {"an IDE directory inside an entry takes the whole entry",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=/mine/opt/kylix/lib/x:/b\n", "/opt/kylix", pre,
         "A+ ", "@/u/prj:/b", "@/u/prj"},
        {"$(DELPHI) elsewhere is expanded",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=$(DELPHI)/demos/common\n", "/opt/kylix", pre,
         "A+ ", "@/u/prj:/opt/kylix/demos/common", "@/u/prj"},
        {"plain relative names live in the project",
         "[Compiler]\nA=8\n[Directories]\nSearchPath=units:inc/\n", "/opt/kylix", pre, "A+ ",
         "@/u/prj:@/u/prj/units:@/u/prj/inc", "@/u/prj"},
        {"output directory relative", "[Compiler]\nA=8\n[Directories]\nOutPutDir=../bin\n",
         "/opt/kylix", pre, "A+ ", "@/u/prj", "@/u/bin"},
        {"output directory as the IDE spells its key",
         "[Compiler]\nA=8\n[Directories]\nOutputDir=/srv/out/:\n", "/opt/kylix", pre, "A+ ",
         "@/u/prj", "/srv/out"},
    };
    // OutputDir, ExeAusgabe and ResultFilePath all follow the same directory. The result file is
    // the project name with .txt inside it.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f(r.kof, r.dlib);
        const std::string root = f.dir.path();
        EXPECT_TRUE(f.state.optionFileUsable);
        EXPECT_EQ(f.state.KylixDir, r.dlib);
        EXPECT_EQ(f.state.AlleDefinitionen, r.symbols);
        EXPECT_EQ(f.state.AlleOptionen, r.switchText);
        EXPECT_EQ(f.state.Suchpfad, at(r.searchPath, root));
        EXPECT_EQ(f.state.OutputDir, at(r.outputDir, root));
        EXPECT_EQ(f.state.ExeAusgabe, at(r.outputDir, root));
        EXPECT_EQ(f.state.ResultFilePath, at(r.outputDir, root) + "/prj.txt");
        EXPECT_FALSE(f.state.warnings.NoOptionFileWarning);
    }
}

TEST(Project, SwitchTable)
{
    struct Row
    {
        const char *kof;
        const char *table; // A..Y, one digit per letter
        const char *text;
    } rows[] = {
        // No usable option file: the IDE's defaults, E F K N no switches.
        {nullptr, "1011220111200211000001010", "A+ C+ D+ H+ I+ J+ O+ P+ V+ X+"},
        {"[Directories]\nConditionals=PROFILE\n", "1011220111200211000001010",
         "A+ C+ D+ H+ I+ J+ O+ P+ V+ X+"},
        {"[Compiler]\nA=9\nC=1\n", "1011220111200211000001010", "A+ C+ D+ H+ I+ J+ O+ P+ V+ X+"},
        {"[Compiler]\nA=8\nC=1\nD=0\nO=1\nE=1\nN=1\n", "1010220000200210000000000", "A+ C+ O+ "},
        // Values that do not fit a switch byte: negative is off, too large is on;
        // other values in the byte are kept.
        {"[Compiler]\nA=2\nB=5\nQ=300\nR=-4\n", "1500220000200200100000000", "A+ B+ Q+ "},
    };
    for (const Row &r : rows) {
        Fixture f(r.kof);
        EXPECT_EQ(switchLetters(f.state.switches), r.table) << (r.kof ? r.kof : "no kof");
        EXPECT_EQ(f.state.AlleOptionen, r.text) << (r.kof ? r.kof : "no kof");
    }
}

TEST(Project, WithoutOptionFile)
{
    // Without a .kof every warning except NoSelect is on. The run buttons still stay enabled, and
    // the search path and result file fall back to the project directory.
    Fixture f(nullptr);
    const std::string root = f.dir.path();
    EXPECT_FALSE(f.state.optionFileUsable);
    EXPECT_EQ(f.state.AlleDefinitionen, PredefinedSymbols);
    EXPECT_EQ(f.state.Suchpfad, root + "/u/prj");
    EXPECT_EQ(f.state.ResultFilePath, root + "/u/prj/prj.txt");
    const ProjectWarnings &w = f.state.warnings;
    EXPECT_TRUE(w.NoOptionFileWarning && w.CompileWarning && w.DefineSymbolWarning &&
                w.ProfileSymbolWarning && w.SaveProjectWarning && w.WarnLab);
    EXPECT_FALSE(w.NoSelect);
    EXPECT_TRUE(f.state.runButtonsEnabled);
}

TEST(Project, Warnings)
{
    struct Row
    {
        const char *kof;
        bool noPro;
    } rows[] = {
        {"[Compiler]\nA=8\n[Directories]\nConditionals=DEBUG\n", true},
        {"[Compiler]\nA=8\n[Directories]\nConditionals=profile\n", false},
        {"[Compiler]\nA=8\n[Directories]\nConditionals=NOPROFILE\n",
         false}, // a plain substring test
    };
    for (const Row &r : rows) {
        Fixture f(r.kof);
        const ProjectWarnings &w = f.state.warnings;
        EXPECT_FALSE(w.NoOptionFileWarning || w.CompileWarning || w.NoSelect) << r.kof;
        EXPECT_EQ(w.DefineSymbolWarning && w.ProfileSymbolWarning && w.SaveProjectWarning, r.noPro)
            << r.kof;
        EXPECT_EQ(w.WarnLab, r.noPro) << r.kof;
    }

    // No project: NoSelect, the run buttons off, nothing derived.
    Fixture f("[Compiler]\nA=8\n");
    // Clearing the path and name is enough to imitate having no project. RefreshProject then
    // empties the derived fields, and UpdateWarnings recomputes the flags from that state.
    f.state.ProjectPath.clear();
    f.state.ProjectName.clear();
    RefreshProject(f.state, f.settings);
    UpdateWarnings(f.state, f.settings);
    EXPECT_TRUE(f.state.warnings.NoSelect && f.state.warnings.WarnLab);
    // No option file and no symbols to warn about.
    EXPECT_FALSE(f.state.warnings.NoOptionFileWarning || f.state.warnings.DefineSymbolWarning);
    EXPECT_FALSE(f.state.runButtonsEnabled);
    EXPECT_EQ(f.state.AlleDefinitionen, "");
    EXPECT_EQ(f.state.Suchpfad, "");
    EXPECT_EQ(f.state.ResultFilePath, "");
}

TEST(Project, RealOptionFiles)
{
    // Both option files come from the test data, so the expected switch texts and paths follow
    // those files. The first one's output directory lands under UserHomeDirectory().
    const std::string data = TICKMETER_TEST_DATA;
    {
        Fixture f(readFile(data + "/kof/xpde.kof").c_str(), "/usr/local/kylix3");
        EXPECT_EQ(f.state.AlleOptionen, "A+ C+ D+ G+ H+ I+ L+ O+ P+ V+ X+ Y+ ");
        EXPECT_EQ(f.state.OutputDir, UserHomeDirectory() + "/xpde/bin");
        EXPECT_EQ(f.state.ResultFilePath, UserHomeDirectory() + "/xpde/bin/prj.txt");
        EXPECT_EQ(f.state.Suchpfad, f.dir / "u/prj");
        EXPECT_EQ(f.state.switches.state('N'), SwitchTable::Unknown); // N=1 is no switch
    }
    {
        Fixture f(readFile(data + "/kof/Inhunmi.kof").c_str(), "/usr/local/kylix3");
        EXPECT_EQ(f.state.AlleOptionen, "A+ B+ C+ D+ G+ H+ I+ L+ O+ P+ Q+ R+ V+ X+ Y+ ");
        EXPECT_EQ(f.state.Suchpfad, f.dir / "u/prj"); // only the IDE's debug library was named
        EXPECT_EQ(f.state.OutputDir, f.dir / "u/prj");
        EXPECT_TRUE(f.state.warnings.DefineSymbolWarning);
    }
}

TEST(Project, ChoosingAFile)
{
    ProjectState state;
    // ProjectName is the file name up to its first dot, so "my.app.dpr" gives "my". A file without
    // any extension gives no name.
    ChooseProject(state, "/home/u/prj/my.app.dpr");
    EXPECT_EQ(state.ProjectName, "my");
    EXPECT_EQ(state.ProjectDir, "/home/u/prj");
    ChooseProject(state, "/home/u/prj/noext");
    EXPECT_EQ(state.ProjectName, "");

    Fixture f("[Compiler]\nA=8\n");
    writeFile(f.dir / "u/prj/my.app.dpr", "program my;\nend.\n");
    // Clean mode and a set optimisation flag are prepared first, to show what SelectProjectFile
    // leaves alone and what it resets.
    f.state.WindowMode = TabMode::Clean;
    f.state.run.optimisation = true;
    // The label and option file path are rebuilt from directory and name, so my.app.dpr is shown
    // as my.dpr and my.kof is looked for. The choice is stored as PATH and PROJECT in profiler.cfi
    // without touching DLIB.
    ASSERT_EQ(SelectProjectFile(f.state, f.settings, f.dir / "u/prj/my.app.dpr"), 0);
    EXPECT_EQ(f.state.LabProject, f.dir / "u/prj/my.dpr"); // rebuilt from its parts
    EXPECT_EQ(f.state.OptionFilePath, f.dir / "u/prj/my.kof");
    EXPECT_EQ(f.state.AlleDefinitionen, ""); // cleared in the clean mode
    EXPECT_TRUE(f.state.warnings.NoOptionFileWarning); // my.kof does not exist
    EXPECT_TRUE(f.state.run.optimisation);   // no option file read: left alone
    EXPECT_EQ(f.settings.ReadConfigText("PATH", ""), f.dir / "u/prj");
    EXPECT_EQ(f.settings.ReadConfigText("PROJECT", ""), "my");
    EXPECT_EQ(f.settings.GetKylixDir(), "/opt/kylix"); // DLIB kept

    // prj.dpr has its prj.kof, so this selection reads an option file and clears run.optimisation.
    ASSERT_EQ(SelectProjectFile(f.state, f.settings, f.dir / "u/prj/prj.dpr"), 0);
    EXPECT_FALSE(f.state.run.optimisation); // reading an option file resets it
}

TEST(Project, RefreshReadsTheProjectsProfileIni)
{
    Fixture f("[Compiler]\nA=8\n");
    // measureSettings stays empty until a profile.ini exists. RefreshProject rereads it, and
    // AUTOSTART=0 is read as ActivateByApi.
    EXPECT_FALSE(f.state.measureSettings.has_value());
    writeFile(f.dir / "u/prj/profile.ini", "[PROFILER]\nTHREADS=1\nAUTOSTART=0\n");
    RefreshProject(f.state, f.settings);
    ASSERT_TRUE(f.state.measureSettings.has_value());
    EXPECT_TRUE(f.state.measureSettings->threads);
    EXPECT_EQ(f.state.measureSettings->autostart, ActivateByApi);
}

TEST(Project, RemovePathEntries)
{
    struct Row
    {
        const char *list, *entry, *out;
    } rows[] = {
        {"a:$(DELPHI)/lib/x:b", "$(DELPHI)/lib", "a:b"},
        {"a:$(DELPHI)/lib", "$(DELPHI)/lib", "a:"}, // the colon in front stays
        {"$(DELPHI)/lib:b", "$(DELPHI)/lib", "b"},
        {"$(DELPHI)/lib", "$(DELPHI)/lib", ""},
        {"$(DELPHI)/lib/a $(DELPHI)/lib/b:c", "$(DELPHI)/lib", "c"}, // a blank separates too
        {"x/lib:y/lib:z", "/lib", "z"}, // whole entries, never a part of one
        {"a:b/lib/c", "/lib", "a:"},
        {"", "/lib", ""},
        {"a:b", "", "a:b"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(RemovePathEntries(r.list, r.entry), r.out) << r.list << " less " << r.entry;
}

TEST(Project, DirectoryMacros)
{
    struct Row
    {
        const char *in, *out;
    } rows[] = {
        {"$(HOME)/bin", "/home/u/bin"}, {"$HOME/bin:$(DELPHI)/x", "/home/u/bin:/k/x"},
        {"$HOME", "/home/u"},           {"$HOMEPAGE/x", "$HOMEPAGE/x"},
        {"/plain", "/plain"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ExpandDirectoryMacros(r.in, "/k", "/home/u"), r.out) << r.in;
}
