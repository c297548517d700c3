// Installation and removal on a temporary tree: arguments, every step's
// files and texts, create.log, scripts, and uninstall from create.log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "installer/installer.h"
#include "installer/installlog.h"
#include "installer/sha256.h"
#include "installer/shellquote.h"
#include "installtree.h"

using namespace tickmeter;
using namespace tickmeter::testing;

namespace {

// Matches whole lines exactly, not substrings.
bool contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The runtime files in the order create.log records them; Measlive.xfm keeps its capital M.
const std::vector<std::string> kRuntimeFiles = {"meascalib.pas", "measaux.pas",  "meascore.pas",
                                                "measinit.pas",  "measlive.pas", "Measlive.xfm"};

// The entries of create.log as text: files by path, directories with their
// "/", the Tools-menu lines as they are; the check line left out.
std::vector<std::string> logEntries(const std::string &logPath)
{
    // A parse failure returns a single "unreadable:" entry, so the comparison fails and shows the
    // parse error.
    InstallLog log;
    std::string error;
    if (log.parse(readFile(logPath), error) < 0)
        return {"unreadable: " + error};
    std::vector<std::string> entries;
    for (const InstallLog::Entry &e : log.entries()) {
        // Each kind gets its own text form so that one vector of strings can be compared: a
        // trailing "/" for directories, "-" plus the version digit for the tools line, and "-kylix
        // " or "-lazarus " before a configuration file's path.
        switch (e.kind) {
        case InstallLog::Entry::FileEntry: entries.push_back(e.file.path); break;
        case InstallLog::Entry::Directory: entries.push_back(e.file.path + "/"); break;
        case InstallLog::Entry::KylixTools: entries.push_back("-" + e.digit); break;
        case InstallLog::Entry::KylixConfig: entries.push_back("-kylix " + e.file.path); break;
        case InstallLog::Entry::LazarusConfig: entries.push_back("-lazarus " + e.file.path); break;
        }
    }
    return entries;
}

} // namespace

TEST(InstallerArguments, KylixDirectoryWithTrailingSlash)
{
    InstallTree tree;
    writeFile(tree.mainRc(), "[Transfer]\n");
    writeFile(tree.rootCfg + "delphi65rc", "[Transfer]\n");
    RecordingObserver obs;
    Installer inst(obs, tree.homes, tree.rootHome);

    // The doubled trailing slash is stripped from the directory argument. Without a version
    // argument the digit defaults to "2".
    ASSERT_EQ(inst.ReadArguments({tree.kylix + "//"}, tree.installerProgram()), InstallOk);
    EXPECT_EQ(inst.KylixDir(), tree.kylix);
    EXPECT_EQ(inst.InstallDir(), tree.kylix + "/tickmeter");
    EXPECT_EQ(inst.SourceDir(), tree.dist);
    EXPECT_EQ(inst.VersionDigit(), "2"); // this build serves Kylix 3
    // Digit 2 pairs with the rc name delphi65rc and digit 1 with delphi60rc, as the next test
    // shows.
    EXPECT_EQ(inst.RcName(), "delphi65rc");
    // Looked up first beside the Kylix directory, in <parent>/.borland/.
    EXPECT_EQ(inst.RcPath(), tree.root + "/opt/.borland/delphi65rc");

    // WorkOutPaths recomputes RcPath from what exists now. With the first file gone it falls back
    // to the rootCfg copy, and with neither present it becomes empty.
    std::filesystem::remove(tree.mainRc());
    inst.WorkOutPaths();
    EXPECT_EQ(inst.RcPath(), tree.rootCfg + "delphi65rc");
    std::filesystem::remove(tree.rootCfg + "delphi65rc");
    inst.WorkOutPaths();
    EXPECT_EQ(inst.RcPath(), "");
}

TEST(InstallerArguments, VersionArgument)
{
    InstallTree tree;
    writeFile(tree.mainRc("delphi60rc"), "");
    struct Case
    {
        std::vector<std::string> args;
        int result;
        std::string digit;
        std::string rcName;
    };
    // Only digits 1 and 2 are accepted. No arguments gives InstallNoKylixPath, and a path holding
    // a newline gives InstallBadKylixPath.
    const Case cases[] = {
        {{tree.kylix, "1"}, InstallOk, "1", "delphi60rc"},
        {{tree.kylix, "2"}, InstallOk, "2", "delphi65rc"},
        {{tree.kylix, "3"}, InstallBadVersion, "", ""},
        {{tree.kylix, "0"}, InstallBadVersion, "", ""},
        {{tree.kylix, "x"}, InstallBadVersion, "", ""},
        {{}, InstallNoKylixPath, "", ""},
        {{tree.kylix + "\n/etc"}, InstallBadKylixPath, "", ""},
    };
    for (const Case &c : cases) {
        RecordingObserver obs;
        Installer inst(obs, tree.homes, tree.rootHome);
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.back());
        EXPECT_EQ(inst.ReadArguments(c.args, tree.installerProgram()), c.result);
        if (c.result == InstallOk) {
            EXPECT_EQ(inst.VersionDigit(), c.digit);
            EXPECT_EQ(inst.RcName(), c.rcName);
            EXPECT_TRUE(obs.infos.empty());
        } else {
            // Each rejection reports exactly one info message through the observer.
            ASSERT_EQ(obs.infos.size(), 1u);
        }
    }
    RecordingObserver obs;
    Installer inst(obs, tree.homes, tree.rootHome);
    inst.ReadArguments({}, tree.installerProgram());
    // The expected text ends with a space, so the comparison is exact, including that space.
    EXPECT_EQ(obs.infos.at(0), "No Kylix path named ! (Usage: sh startsetup kylixpath) ");
    // The version radio group works the configuration path out again.
    ASSERT_EQ(inst.ReadArguments({tree.kylix}, tree.installerProgram()), InstallOk);
    // Only delphi60rc exists and the default digit is 2, so no rc path is found. SetGeneration
    // then switches the name and recomputes the path.
    EXPECT_EQ(inst.RcPath(), "");
    inst.SetGeneration(KylixGeneration::Kylix1);
    EXPECT_EQ(inst.RcPath(), tree.mainRc("delphi60rc"));
}

TEST(InstallerArguments, RelativeKylixDirectoryBecomesAbsolute)
{
    InstallTree tree;
    // The working directory is process-wide. Every check that could end the test comes after it is
    // restored.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir((tree.root + "/opt").c_str()), 0);
    RecordingObserver obs;
    Installer inst(obs, tree.homes, tree.rootHome);
    const int rc = inst.ReadArguments({"kylix3/"}, tree.installerProgram());
    const std::string kylixDir = inst.KylixDir();
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(rc, InstallOk);
    // Compared through canonical because the stored form may differ in slashes; the next check
    // requires only that it be absolute.
    EXPECT_EQ(std::filesystem::canonical(kylixDir), std::filesystem::canonical(tree.kylix));
    EXPECT_EQ(kylixDir[0], '/');
}

class InstallerRun : public ::testing::Test
{
protected:
    // A failing ASSERT inside this void helper returns only from the helper, not from the calling
    // test.
    void start(const std::string &version = "2")
    {
        ASSERT_EQ(inst.ReadArguments({tree.kylix + "/", version}, tree.installerProgram()),
                  InstallOk);
    }
    std::string in(const std::string &name) const { return tree.installDir() + "/" + name; }

    InstallTree tree;
    RecordingObserver obs;
    // Declared after tree and obs, which it uses; members are initialized in declaration order.
    Installer inst{obs, tree.homes, tree.rootHome};
};

TEST_F(InstallerRun, RefusedWithoutLicenceChangesNothing)
{
    start();
    // Passing false means the licence was not accepted. No start is signalled and neither the
    // install directory nor lib is touched.
    EXPECT_EQ(inst.StartInstall(false), InstallNotAccepted);
    EXPECT_EQ(obs.statuses,
              std::vector<std::string>{" You have to accept the license conditions !"});
    EXPECT_EQ(obs.starts, 0);
    EXPECT_FALSE(exists(tree.installDir()));
    EXPECT_TRUE(std::filesystem::is_empty(tree.kylix + "/lib"));
}

TEST_F(InstallerRun, CompleteInstallationOfVersionTwo)
{
    // The main rc has Count=0, one home has an rc with only [Transfer], and a second home has the
    // directory but no rc file.
    writeFile(tree.mainRc(), "[Transfer]\nCount=0\n");
    writeFile(tree.homeRc("alice"), "[Transfer]\n");
    std::filesystem::create_directories(tree.homes + "/bob/.borland"); // holds no rc file
    start();
    ASSERT_EQ(inst.StartInstall(true), InstallOk);
    EXPECT_TRUE(obs.errors.empty());
    EXPECT_TRUE(obs.infos.empty());
    EXPECT_EQ(obs.starts, 1);
    EXPECT_EQ(obs.statuses,
              (std::vector<std::string>{"Processing files ...", " Installation finished "}));

    const std::string d = tree.installDir();
    const std::string k = tree.kylix;
    // startprofiler sources the kylixpath script with the directory and then runs Profiler.
    // startsetup reruns the installer with the same directory and version digit.
    EXPECT_EQ(readFile(in("startprofiler")), "#!/bin/bash\nsource " + k + "/bin/kylixpath " + k +
                                                 " >/dev/null\n" + d + "/Profiler\n");
    EXPECT_EQ(readFile(in("startsetup")), "#!/bin/bash\nsource " + k + "/bin/kylixpath " + k +
                                              " >/dev/null\n" + d + "/installer " + k + " 2\n");
    EXPECT_EQ(readFile(in("profiler.cfi")), "[PROFILER]\nDLIB=" + k + "\n");
    // profiler.cfi is expected with mode 0766, and the programs and scripts with 0755.
    EXPECT_EQ(fileMode(in("profiler.cfi")), 0766u);
    for (const char *exe : {"Profiler", "installer", "startsetup", "startprofiler"})
        EXPECT_EQ(fileMode(in(exe)), 0755u) << exe;
    EXPECT_EQ(readFile(in("Profiler")), "profiler build 2\n");
    EXPECT_EQ(readFile(in("installer")), "installer build 2\n");
    EXPECT_EQ(readFile(k + "/lib/meascore.pas"), "unit meascore;\n");
    EXPECT_EQ(readFile(k + "/lib/Measlive.xfm"), "object OnlineForm\n");
    // The backup file present in the example source must not be copied.
    EXPECT_FALSE(exists(in("DONT-PROFILE/notes.bak")));

    // create.log: the directory it made, documentation, the three written
    // files, the programs, the examples (pattern order, then name order), the
    // runtime in table order, and the "-" line because the main configuration
    // got the entry.
    std::vector<std::string> expected = {d + "/"};
    for (const char *doc : {"news.txt", "install.txt", "license.txt", "order.txt", "readme.pdf"})
        expected.push_back(in(doc));
    for (const char *f : {"profiler.cfi", "startprofiler", "startsetup", "Profiler", "installer"})
        expected.push_back(in(f));
    for (const char *ex : {"DONT-PROFILE", "PROFILE-ME"}) {
        expected.push_back(in(ex) + "/");
        for (const char *f : {"demo.dpr", "demomain.pas", "demowork.pas", "demo.kof"})
            expected.push_back(in(std::string(ex) + "/" + f));
    }
    for (const std::string &f : kRuntimeFiles)
        expected.push_back(k + "/lib/" + f);
    // Every configuration file that got the entry, then "-" with the digit.
    expected.push_back("-kylix " + tree.mainRc());
    expected.push_back("-kylix " + tree.homeRc("alice"));
    expected.push_back("-2");
    EXPECT_EQ(logEntries(in("create.log")), expected);
    // Each file is recorded with its size and SHA-256.
    const std::string cfi = readFile(in("profiler.cfi"));
    // Each file line of create.log is tab-separated: path, byte size and the SHA-256 hex of the
    // content.
    EXPECT_NE(readFile(in("create.log"))
                  .find(in("profiler.cfi") + "\t" + std::to_string(cfi.size()) + "\t" +
                        Sha256Hex(cfi) + "\n"),
              std::string::npos);

    const std::vector<std::string> expectedLog = {
        "Creating directory for Tickmeter:",
        "   " + d,
        "Copying files to installation directory:",
        "   " + d,
        "Copying example application #1 to:",
        "   " + d + "/DONT-PROFILE",
        "Copying example application #2 to:",
        "   " + d + "/PROFILE-ME",
        "Copying meascalib.pas, measaux.pas, measinit.pas,",
        "        meascore.pas, measlive.pas and Measlive.xfm to:",
        "   " + k + "/lib",
        "Installing Tickmeter in the Tools menu of Delphi",
        "   ",
        "Installation finished",
        "   ",
        "In the installation directory the file create.log",
        "is stored. It contents the names of all files that",
        "have been copied to your system",
    };
    EXPECT_EQ(obs.log, expectedLog);

    // The entry takes index 0 because Count was 0, and Params carries "/D" plus the digit. In the
    // main rc, Count is rewritten in place and the entry appended. In the home rc, which had no
    // Count line, the entry comes first and Count=1 is appended.
    const std::string entry = "Title0=Tickmeter\nPath0=" + d + "/Profiler\nWorkingDir0=" + d +
                              "/\nParams0=$SAVEALL $EXENAME /D2\n";
    EXPECT_EQ(readFile(tree.mainRc()), "[Transfer]\nCount=1\n" + entry);
    EXPECT_EQ(readFile(tree.homeRc("alice")), "[Transfer]\n" + entry + "Count=1\n");
    // A home without an rc file does not get one created.
    EXPECT_FALSE(exists(tree.homeRc("bob")));
}

TEST_F(InstallerRun, VersionOneCopiesTheFilesEndingInOne)
{
    // Both rc files exist; version 1 must edit only delphi60rc.
    writeFile(tree.mainRc("delphi60rc"), "");
    writeFile(tree.mainRc("delphi65rc"), "");
    start("1");
    ASSERT_EQ(inst.StartInstall(true), InstallOk);
    EXPECT_EQ(readFile(in("Profiler")), "profiler build 1\n");
    EXPECT_EQ(readFile(in("installer")), "installer build 1\n");
    EXPECT_NE(readFile(tree.mainRc("delphi60rc")).find("Params0=$SAVEALL $EXENAME /D1"),
              std::string::npos);
    EXPECT_EQ(readFile(tree.mainRc("delphi65rc")), "");
    EXPECT_EQ(logEntries(in("create.log")).back(), "-1");
    EXPECT_NE(readFile(in("startsetup")).find("/installer " + tree.kylix + " 1\n"),
              std::string::npos);
}

TEST_F(InstallerRun, InstallingTwiceReplacesEverythingAndKeepsOneToolsEntry)
{
    // An existing Grep entry holds index 0, so the Tickmeter entry becomes index 1 and Count
    // becomes 2.
    writeFile(tree.mainRc(), "[Transfer]\nCount=1\nTitle0=Grep\nPath0=/bin/grep\n");
    start();
    ASSERT_EQ(inst.StartInstall(true), InstallOk);
    const auto firstLog = logEntries(in("create.log"));
    const std::string firstRc = readFile(tree.mainRc());

    // Hand edits and a newer distribution file; the second install must overwrite them all.
    writeFile(in("profiler.cfi"), "[PROFILER]\nDLIB=/elsewhere\nPATH=/p\n");
    writeFile(in("news.txt"), "changed by hand\n");
    writeFile(tree.dist + "Profiler2", "profiler build 2, newer\n");

    RecordingObserver obs2;
    Installer again(obs2, tree.homes, tree.rootHome);
    ASSERT_EQ(again.ReadArguments({tree.kylix, "2"}, tree.installerProgram()), InstallOk);
    ASSERT_EQ(again.StartInstall(true), InstallOk);
    // The same entries; the directories the first installation made stay
    // recorded as its own.
    EXPECT_EQ(logEntries(in("create.log")), firstLog);
    EXPECT_EQ(firstLog.at(0), tree.installDir() + "/");
    // The rc is byte-identical after the second run, so no second Tickmeter entry was added.
    EXPECT_EQ(readFile(tree.mainRc()), firstRc);
    EXPECT_NE(firstRc.find("Count=2"), std::string::npos);
    EXPECT_EQ(readFile(in("profiler.cfi")), "[PROFILER]\nDLIB=" + tree.kylix + "\n");
    EXPECT_EQ(readFile(in("news.txt")), "text of news.txt\n");
    EXPECT_EQ(readFile(in("Profiler")), "profiler build 2, newer\n");
    // The directory existed: no "Creating directory" lines the second time.
    EXPECT_FALSE(contains(obs2.log, "Creating directory for Tickmeter:"));
}

TEST_F(InstallerRun, WithoutAnyConfigurationTheLogExplainsTheManualWay)
{
    std::filesystem::remove(tree.dist + "readme.pdf"); // a pattern without match is skipped
    start();
    ASSERT_EQ(inst.StartInstall(true), InstallOk);
    EXPECT_FALSE(inst.IntegrationDone());
    EXPECT_TRUE(obs.errors.empty());
    const std::string d = tree.installDir();
    const std::vector<std::string> manual = {
        "File delphi65rc not found !",
        "Tickmeter can not be integrated into Kylix Tools menu!",
        "You need to do this manually:",
        " - Click Tools in the Kylix menu",
        " - Select  ConfigureTools",
        " - Select  Add",
        " - enter  Tickmeter  as Title",
        " - enter " + d + "/startprofiler  as program",
        " - enter " + d + "/  as working directory",
        " - enter  $SAVEALL $EXENAME /D2  as Parameters",
        " - Click  Okay",
    };
    // The manual instructions must appear as one contiguous run of log lines.
    auto at = std::search(obs.log.begin(), obs.log.end(), manual.begin(), manual.end());
    EXPECT_NE(at, obs.log.end());
    ASSERT_EQ(obs.infos.size(), 1u);
    EXPECT_EQ(obs.infos[0], "     File delphi65rc not found !\n    See Install-Log for details !\n"
                            "The rest of the installation is O.K. !");
    const auto lines = logEntries(in("create.log"));
    // Entry 0 is the install directory, so news.txt comes next. With no configuration edited there
    // is no "-" line, and the last runtime file ends the list.
    EXPECT_EQ(lines.at(1), in("news.txt"));
    EXPECT_EQ(lines.back(), tree.kylix + "/lib/Measlive.xfm");
    EXPECT_FALSE(contains(lines, in("readme.pdf")));
}

TEST_F(InstallerRun, MissingDistributionFileStopsAtThatStep)
{
    // meascore.pas is the third runtime file in table order.
    std::filesystem::remove(tree.dist + "meascore.pas");
    writeFile(tree.mainRc(), "[Transfer]\n");
    start();
    EXPECT_EQ(inst.StartInstall(true), InstallFileFailed);
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_NE(obs.errors[0].find(tree.dist + "meascore.pas"), std::string::npos);
    // Done so far stays and is recorded; later steps did not run.
    EXPECT_TRUE(exists(tree.kylix + "/lib/measaux.pas"));
    EXPECT_FALSE(exists(tree.kylix + "/lib/measinit.pas"));
    EXPECT_EQ(readFile(tree.mainRc()), "[Transfer]\n");
    // create.log is still written and ends at the last file copied before the failure.
    EXPECT_EQ(logEntries(in("create.log")).back(), tree.kylix + "/lib/measaux.pas");
}

TEST_F(InstallerRun, InstallingFromTheInstalledCopyLosesNoFile)
{
    start();
    ASSERT_EQ(inst.StartInstall(true), InstallOk);
    RecordingObserver obs2;
    Installer installed(obs2, tree.homes, tree.rootHome);
    ASSERT_EQ(installed.ReadArguments({tree.kylix, "2"}, in("installer")), InstallOk);
    // The installed directory holds no "Profiler2": the copy stops there,
    // after the documentation was copied onto itself.
    EXPECT_EQ(installed.StartInstall(true), InstallFileFailed);
    // The documentation copied onto itself reads back unchanged.
    EXPECT_EQ(readFile(in("news.txt")), "text of news.txt\n");
    EXPECT_EQ(readFile(in("readme.pdf")), "text of readme.pdf\n");
}

TEST_F(InstallerRun, UnpreparableDirectoryIsRefused)
{
    writeFile(tree.root + "/plainfile", "x");
    // ReadArguments accepts a path beneath a regular file; only StartInstall finds that the
    // directory cannot be made.
    ASSERT_EQ(inst.ReadArguments({tree.root + "/plainfile/kylix"}, tree.installerProgram()),
              InstallOk);
    EXPECT_EQ(inst.StartInstall(true), InstallWrongDirectory);
    EXPECT_EQ(obs.statuses.back(), "   Wrong Directory name, abort");
}

TEST_F(InstallerRun, MissingAncestorsAreCreated)
{
    // The path has a doubled slash and ancestors that will not exist.
    const std::string kylix = tree.root + "/new//deep/kylix";
    ASSERT_EQ(inst.ReadArguments({kylix}, tree.installerProgram()), InstallOk);
    std::filesystem::create_directories(kylix + "/lib"); // the Kylix lib directory must exist
    // Removing the whole new/ tree takes lib with it. The install directories are then recreated,
    // and the runtime copy into lib fails.
    std::filesystem::remove_all(tree.root + "/new");
    EXPECT_EQ(inst.StartInstall(true), InstallFileFailed); // lib is gone with it
    // The example directory is created together with every missing parent.
    EXPECT_TRUE(std::filesystem::is_directory(kylix + "/tickmeter/PROFILE-ME"));
}

// The scripts keep a hostile Kylix directory name as data: bash runs the
// kylixpath script and the profiler of that directory, and nothing else.
TEST_F(InstallerRun, ScriptsQuoteEveryPath)
{
    // The name holds a single quote, command substitution, backticks, double quotes and a
    // semicolon.
    const std::string kylix = tree.root + "/it's a $(touch PWNED) `id` \"dir\"; echo";
    std::filesystem::create_directories(kylix + "/lib");
    // This kylixpath script appends its first argument to a trace file one level above its bin
    // directory.
    writeFile(kylix + "/bin/kylixpath",
              "echo \"kylixpath got: $1\" >> \"$(dirname \"$0\")/../trace\"\n");
    ASSERT_EQ(inst.ReadArguments({kylix, "2"}, tree.installerProgram()), InstallOk);
    ASSERT_EQ(inst.StartInstall(true), InstallOk);
    // The installed programs are replaced by scripts that record that they ran and the arguments
    // they received.
    writeFile(kylix + "/tickmeter/Profiler",
              "#!/bin/bash\necho \"profiler ran\" >> \"$(dirname \"$0\")/../trace\"\n");
    writeFile(kylix + "/tickmeter/installer",
              "#!/bin/bash\necho \"installer got: $1|$2\" >> \"$(dirname \"$0\")/../trace\"\n");
    ::chmod((kylix + "/tickmeter/Profiler").c_str(), 0755);
    ::chmod((kylix + "/tickmeter/installer").c_str(), 0755);

    const std::string run = "cd " + QuoteForShell(tree.root) + " && bash " +
                            QuoteForShell(kylix + "/tickmeter/startprofiler") + " && bash " +
                            QuoteForShell(kylix + "/tickmeter/startsetup");
    ASSERT_EQ(std::system(run.c_str()), 0);
    // Each argument arrives as a single word equal to the full directory name.
    EXPECT_EQ(readFile(kylix + "/trace"), "kylixpath got: " + kylix + "\nprofiler ran\n" +
                                              "kylixpath got: " + kylix +
                                              "\ninstaller got: " + kylix + "|2\n");
    // No PWNED file means the $(touch …) inside the name was never executed.
    EXPECT_FALSE(exists(tree.root + "/PWNED"));
}

TEST(ShellQuote, Words)
{
    // Plain path characters pass bare. Anything else is wrapped in single quotes, with an embedded
    // quote written as '\''. Even "a=b" is quoted, and the empty word becomes ''.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/kylix3/bin/kylixpath", "/opt/kylix3/bin/kylixpath"},
        {"/opt/my kylix", "'/opt/my kylix'"},
        {"/opt/it's", "'/opt/it'\\''s'"},
        {"$(id)", "'$(id)'"},
        {"", "''"},
        {"a=b", "'a=b'"},
    };
    for (const auto &[word, quoted] : cases)
        EXPECT_EQ(QuoteForShell(word), quoted) << word;
}

class UninstallRun : public InstallerRun
{
protected:
    // Install, then make a second program start from the installed copy, as
    // "startsetup" does.
    void installThenRestart(const std::string &version = "2")
    {
        start(version);
        ASSERT_EQ(inst.StartInstall(true), InstallOk);
        // The second Installer is given the installed installer's path, so it works from the
        // install directory.
        ASSERT_EQ(installed.ReadArguments({tree.kylix, version}, in("installer")), InstallOk);
    }
    RecordingObserver obs2;
    Installer installed{obs2, tree.homes, tree.rootHome};
};

TEST_F(UninstallRun, RemovesEveryListedFileAndTheToolsEntries)
{
    const std::string other = "[Transfer]\nCount=1\nTitle0=Grep\nPath0=/bin/grep\n";
    // Besides [Transfer], the main rc holds a comment line and another section; all of it must
    // survive uninstall.
    writeFile(tree.mainRc(), "; the IDE's own file\n" + other + "\n[Editor]\nTabs=8\n");
    writeFile(tree.homeRc("alice"), other);
    installThenRestart();
    const auto listed = logEntries(in("create.log"));
    writeFile(in("PROFILE-ME/mine.pas"), "the user's own file\n");

    ASSERT_EQ(installed.StartUnInst(), InstallOk);
    for (const std::string &path : listed) {
        // Only absolute file entries are checked; directory entries end in "/", and tools and
        // configuration lines start with "-".
        if (path[0] == '/' && path.back() != '/') {
            EXPECT_FALSE(exists(path)) << path;
        }
    }
    EXPECT_FALSE(exists(in("create.log")));
    // Directories the installation made go when they are empty.
    EXPECT_FALSE(exists(in("DONT-PROFILE")));
    EXPECT_TRUE(exists(in("PROFILE-ME/mine.pas")));
    // Both rc files return byte for byte to their pre-install content.
    EXPECT_EQ(readFile(tree.mainRc()), "; the IDE's own file\n" + other + "\n[Editor]\nTabs=8\n");
    EXPECT_EQ(readFile(tree.homeRc("alice")), other);

    // A second uninstall in a new start finds no log.
    RecordingObserver obs3;
    Installer third(obs3, tree.homes, tree.rootHome);
    ASSERT_EQ(third.ReadArguments({tree.kylix, "2"}, in("installer")), InstallOk);
    // The uninstall deleted create.log, so a fresh run reports UninstallNoLog along with one info
    // message.
    EXPECT_EQ(third.StartUnInst(), UninstallNoLog);
    EXPECT_EQ(obs3.infos, std::vector<std::string>{"File " + in("create.log") +
                                                   " not found, uninstall manually"});
}

TEST_F(UninstallRun, EntriesGoFromExactlyTheFilesThatGotThem)
{
    writeFile(tree.homeRc("alice"), "[Transfer]\n");
    installThenRestart(); // no main configuration: no "-" line, alice's file has the entry
    EXPECT_NE(readFile(tree.homeRc("alice")).find("Title0=Tickmeter"), std::string::npos);
    // bob's entry was made by hand after the installation: it stays.
    const std::string bob = "[Transfer]\nCount=1\nTitle0=Tickmeter\nPath0=/opt/mine\n";
    // The second home's rc gets a matching entry that create.log does not list.
    writeFile(tree.homeRc("bob"), bob);
    std::filesystem::remove(in("news.txt")); // a file already gone is passed over

    ASSERT_EQ(installed.StartUnInst(), InstallOk);
    // The recorded entry is removed and Count rewritten to 0, so the text differs from the
    // original "[Transfer]\n".
    EXPECT_EQ(readFile(tree.homeRc("alice")), "[Transfer]\nCount=0\n");
    EXPECT_EQ(readFile(tree.homeRc("bob")), bob);
    EXPECT_FALSE(exists(in("Profiler")));
    EXPECT_FALSE(exists(in("create.log")));
}
