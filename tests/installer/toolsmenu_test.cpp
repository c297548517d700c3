// The profiler's entry in the IDE's Tools-menu configuration: added,
// refreshed and removed by the ini rules, every other line kept, and the
// users' files handled without following links.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "installer/installer.h"
#include "installer/rcdocument.h"
#include "installtree.h"

using namespace tickmeter;
using namespace tickmeter::testing;

namespace {

class ToolsMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from an installer that accepted the Kylix directory and the argument
        // "2". The configuration under test lies in root/cfg, outside both the Kylix and the home
        // directories.
        ASSERT_EQ(inst.ReadArguments({tree.kylix, "2"}, tree.installerProgram()), InstallOk);
        rc = tree.root + "/cfg/delphi65rc";
    }
    // The four keys of the profiler's entry number n, in writing order.
    std::string entry(int n) const
    {
        // For example, entry(0) is Title0=Tickmeter, Path0 the installed Profiler, WorkingDir0 the
        // install directory with a trailing slash, then Params0, each line ending in a newline.
        const std::string i = std::to_string(n);
        return "Title" + i + "=Tickmeter\nPath" + i + "=" + tree.installDir() +
               "/Profiler\nWorkingDir" + i + "=" + tree.installDir() + "/\nParams" + i +
               "=$SAVEALL $EXENAME /D2\n";
    }

    InstallTree tree;
    RecordingObserver obs;
    // Declared after tree and obs, so both already exist when inst is built from them.
    Installer inst{obs, tree.homes, tree.rootHome};
    std::string rc;
};

// Three foreign tools fill slots 0 to 2, so a new profiler entry must take slot 3.
const std::string kThreeTools = "[Transfer]\nCount=3\n"
                                "Title0=Grep\nPath0=/bin/grep\nWorkingDir0=/srv\nParams0=-r\n"
                                "Title1=Make\nPath1=/usr/bin/make\nWorkingDir1=\nParams1=\n"
                                "Title2=Diff\nPath2=/usr/bin/diff\nWorkingDir2=\nParams2=-u\n";

} // namespace

TEST_F(ToolsMenu, RegisterTable)
{
    struct Case
    {
        const char *name;
        std::string before;
        std::string after;
    };
    // With no Transfer section, one is appended after a blank line, with the entry first and
    // Count=1 after it. With three tools, Count is rewritten in place to 4 and entry 3 follows the
    // last key, before the blank line. A title matched regardless of case is refreshed in slot 1:
    // its keys are rewritten where they stand and the missing WorkingDir1 is appended. An empty
    // Title1 is reused with Count left at 3. CR LF endings and an unterminated last line stay, but
    // "Count = 0" loses its spaces.
    const Case cases[] = {
        {"no Transfer section", "; IDE settings\n[Editor]\nTabs=8\n",
         "; IDE settings\n[Editor]\nTabs=8\n\n[Transfer]\n" + entry(0) + "Count=1\n"},
        {"empty file", "", "[Transfer]\n" + entry(0) + "Count=1\n"},
        {"three other tools", kThreeTools + "\n[Editor]\nTabs=8\n",
         "[Transfer]\nCount=4\n" + kThreeTools.substr(std::string("[Transfer]\nCount=3\n").size()) +
             entry(3) + "\n[Editor]\nTabs=8\n"},
        {"lower-case title refreshed in place",
         "[Transfer]\nCount=2\nTitle0=Grep\nTitle1=tickmeter\nPath1=/old/"
         "Profiler\nParams1=$EXENAME\n",
         "[Transfer]\nCount=2\nTitle0=Grep\nTitle1=Tickmeter\nPath1=" + tree.installDir() +
             "/Profiler\nParams1=$SAVEALL $EXENAME /D2\nWorkingDir1=" + tree.installDir() + "/\n"},
        {"empty slot reused", "[Transfer]\nCount=3\nTitle0=Grep\nTitle1=\nTitle2=Make\n",
         "[Transfer]\nCount=3\nTitle0=Grep\nTitle1=Tickmeter\nTitle2=Make\nPath1=" +
             tree.installDir() + "/Profiler\nWorkingDir1=" + tree.installDir() +
             "/\nParams1=$SAVEALL $EXENAME /D2\n"},
        {"CR LF and comments kept", "[Transfer]\r\n;tools\r\nCount = 0\r\n[Other]\r\nA=1",
         "[Transfer]\r\n;tools\r\nCount=1\r\nTitle0=Tickmeter\r\nPath0=" + tree.installDir() +
             "/Profiler\r\nWorkingDir0=" + tree.installDir() +
             "/\r\nParams0=$SAVEALL $EXENAME /D2\r\n[Other]\r\nA=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(rc, c.before);
        EXPECT_EQ(inst.RegisterTool("2", rc), rc);
        EXPECT_EQ(readFile(rc), c.after);
        // Registering again changes nothing: one entry, same count.
        EXPECT_EQ(inst.RegisterTool("2", rc), rc);
        EXPECT_EQ(readFile(rc), c.after);
    }
}

TEST_F(ToolsMenu, RegisterFailures)
{
    // A missing file and a non-numeric Count both give an empty answer, and the unreadable count
    // leaves the file untouched.
    EXPECT_EQ(inst.RegisterTool("2", rc), ""); // missing file
    writeFile(rc, "[Transfer]\nCount=many\n");
    EXPECT_EQ(inst.RegisterTool("2", rc), "");
    EXPECT_EQ(readFile(rc), "[Transfer]\nCount=many\n");
}

TEST_F(ToolsMenu, UnregisterTable)
{
    struct Case
    {
        const char *name;
        std::string before;
        std::string after;
    };
    // With no profiler entry, even the spaced "Count = 2" and the comment come back unchanged, so
    // nothing is rewritten when there is nothing to remove.
    const std::string untouched = "; keep\n[Transfer]\nCount = 2\nTitle0=Grep\nTitle1=Make\n";
    // Removing slot 1 of 4 moves slots 2 and 3 down to 1 and 2 and lowers Count to 3. Empty
    // entries left at the end are dropped as well, so the second case ends with Count=1. With
    // Count=0, a Title0 beyond the count is left alone.
    const Case cases[] = {
        {"later entries move down",
         "[Transfer]\nCount=4\nTitle0=A\nPath0=/a\nTitle1=TICKMETER\nPath1=/p\nWorkingDir1=/w\n"
         "Params1=x\nTitle2=B\nPath2=/b\nWorkingDir2=/wb\nParams2=-b\nTitle3=C\nPath3=/c\n",
         "[Transfer]\nCount=3\nTitle0=A\nPath0=/a\nTitle1=B\nPath1=/b\nWorkingDir1=/wb\n"
         "Params1=-b\nTitle2=C\nPath2=/c\n"},
        {"empty trailing entries go as well",
         "[Transfer]\nCount=4\nTitle0=A\nTitle1=Tickmeter\nPath1=/p\nTitle2=\nPath2=\nTitle3=\n"
         "[Editor]\nTabs=8\n",
         "[Transfer]\nCount=1\nTitle0=A\n[Editor]\nTabs=8\n"},
        {"the only entry", "[Transfer]\nCount=1\n" + entry(0), "[Transfer]\nCount=0\n"},
        {"no profiler entry", untouched, untouched},
        {"count zero", "[Transfer]\nCount=0\nTitle0=Tickmeter\n",
         "[Transfer]\nCount=0\nTitle0=Tickmeter\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(rc, c.before);
        EXPECT_EQ(inst.UnregisterTool(rc), rc);
        EXPECT_EQ(readFile(rc), c.after);
    }
}

// Only alice's file may change. The others reach their configuration through a link at the file,
// at .borland or at the home itself, and none of them is written through.
TEST_F(ToolsMenu, HomeConfigurationsAreFoundButLinksNeverFollowed)
{
    const std::string plain = "[Transfer]\n";
    writeFile(tree.homeRc("alice"), plain);
    std::filesystem::create_directories(tree.homes + "/bob/.borland"); // no rc file: passed over
    // carol's file is a link to a file she may not change.
    writeFile(tree.root + "/secret", plain);
    std::filesystem::create_directories(tree.homes + "/carol/.borland");
    std::filesystem::create_symlink(tree.root + "/secret", tree.homeRc("carol"));
    // dave's .borland directory is a link.
    writeFile(tree.root + "/davecfg/delphi65rc", plain);
    std::filesystem::create_directories(tree.homes + "/dave");
    std::filesystem::create_directory_symlink(tree.root + "/davecfg",
                                              tree.homes + "/dave/.borland");
    // erin's home directory itself is a link in the home root.
    writeFile(tree.root + "/erinhome/.borland/delphi65rc", plain);
    std::filesystem::create_directory_symlink(tree.root + "/erinhome", tree.homes + "/erin");

    EXPECT_TRUE(inst.ForEachHomeConfig("2", true));
    EXPECT_EQ(readFile(tree.homeRc("alice")), plain + entry(0) + "Count=1\n");
    EXPECT_EQ(readFile(tree.root + "/secret"), plain);
    EXPECT_EQ(readFile(tree.root + "/davecfg/delphi65rc"), plain);
    EXPECT_EQ(readFile(tree.root + "/erinhome/.borland/delphi65rc"), plain);
    EXPECT_TRUE(std::filesystem::is_symlink(tree.homeRc("carol")));
    // No log line is written for erin's linked home.
    EXPECT_EQ(obs.log.size(), 2u); // carol's and dave's files skipped, with a line each
    for (const std::string &line : obs.log)
        EXPECT_EQ(line.rfind("Skipped ", 0), 0u) << line;

    // The same walk with false removes the entry, leaving alice's file with Count=0.
    EXPECT_TRUE(inst.ForEachHomeConfig("2", false));
    EXPECT_EQ(readFile(tree.homeRc("alice")), plain + "Count=0\n");
}

TEST_F(ToolsMenu, RewriteKeepsOwnerAndMode)
{
    // Only root can give the file an owner and group other than the test's own.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    writeFile(tree.homeRc("frank"), "[Transfer]\n");
    ASSERT_EQ(::chown(tree.homeRc("frank").c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(tree.homeRc("frank").c_str(), 0640), 0);
    EXPECT_TRUE(inst.ForEachHomeConfig("2", true));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(tree.homeRc("frank").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    // The rewrite keeps the owner, group and mode 0640 that the file had before.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(readFile(tree.homeRc("frank")).find("Title0=Tickmeter"), std::string::npos);
    // No temporary file is left behind.
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(tree.homes + "/frank/.borland")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Keys before any section belong to no section. Values are trimmed, so "  Count = 7  " reads as 7.
// Comment lines are skipped, and the first of two equal keys wins. Section and key names match
// case-sensitively, and a repeated section continues the first one.
TEST(RcDocument, ReadsByTheIniRules)
{
    const RcDocument doc = RcDocument::parse("Title0=before any section\n[Transfer]\n"
                                             "  Count = 7  \n;Title0=comment\nTitle0=first\n"
                                             "Title0=second\n[transfer]\nCount=9\n[Transfer]\n"
                                             "Path0=/continued\n");
    EXPECT_EQ(doc.readText("Transfer", "Count", "0"), "7");
    EXPECT_EQ(doc.readText("Transfer", "Title0", ""), "first");
    EXPECT_EQ(doc.readText("transfer", "Count", "0"), "9");
    EXPECT_EQ(doc.readText("Transfer", "Path0", ""), "/continued");
    EXPECT_EQ(doc.readText("Transfer", "count", "none"), "none");
}
