/*
 * Tests the run driver end to end on real files in a temporary directory. Each test writes Pascal
 * sources and side files into a per-process project directory, fills a RunRequest, and calls the
 * fixture's run(), which drives a RunDriver with a RecordingObserver. It then checks the outcome,
 * the bytes on disk and what the observer recorded. The fixture keeps its
 * InstrumentInstrumentRunState and MethodListTable across run() calls, so a profile run followed
 * by a clean run can be checked to give the sources back byte for byte. Some tests fork a child to
 * run as another user or to kill a run midway, and limit file sizes to imitate a full disk.
 */
#include "instrument/rundriver.h"

#include "instrument/fileengine.h"
#include "instrument/runobserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tickmeter {
namespace {

namespace fs = std::filesystem;

// Records everything the driver reports so tests can compare it with exact expected lists. It
// answers every question at once, Yes for a YesNoBox and Ok otherwise, so no run ever waits on a
// user.
class RecordingObserver : public RunObserver
{
public:
    void statusText(const std::string &text) override { statuses.push_back(text); }
    // Clears are counted as well as applied, so a test can check that a run which finds no files
    // leaves the previous log alone.
    void clearLog() override
    {
        log.clear();
        ++clears;
    }
    void logLine(const std::string &text) override { log.push_back(text); }
    void showLastLogLines(int) override {}
    void showLogLineAtTop(int index) override { topLine = index; }
    void progressRange(int, int maximum) override { progressMax = maximum; }
    // Only positive positions count as a step, so resetting the bar to 0 adds nothing. With four
    // files listed, the clean test expects exactly 4 steps.
    void progressPosition(int position) override
    {
        if (position > 0)
            ++progressSteps;
    }
    // The kind and style are appended as numbers, so expected questions end in "[kind/style]", for
    // example " [1/2]".
    int AskUser(const std::string &text, AskKind kind, AskStyle style) override
    {
        questions.push_back(text + " [" + std::to_string(kind) + "/" + std::to_string(style) + "]");
        return kind == YesNoBox ? AnswerYes : AnswerOk;
    }

    // Post-increment counts every call. With stopAfter = 1, the first call compares 0 >= 1 and
    // returns false, and the second compares 1 >= 1 and returns true. The run therefore stops
    // after its first file. With stopAfter = 0, the very first call stops it, and -1 never does.
    bool stopRequested() override { return stopAfter >= 0 && stopQuestions++ >= stopAfter; }

    // Matches whole log lines only; a line that merely contains the text does not count.
    bool logged(const std::string &line) const
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    std::vector<std::string> statuses, log, questions;
    int clears = 0;
    int progressMax = -1;
    int progressSteps = 0;
    int topLine = -1;
    int stopAfter = -1; // the run is asked to stop after this many files
    int stopQuestions = 0;
};

// Binary mode keeps "\r\n" pairs as they are, so line ends take part in every comparison.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent directories are made first, so tests can write straight into nested paths such as
// lib/b.pas. Binary mode writes the given line ends unchanged.
void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below `dir` with its contents.
std::map<std::string, std::string> snapshot(const fs::path &dir)
{
    // Keys are paths relative to `dir`, so two snapshots of the same directory compare equal entry
    // by entry, and any extra file left behind shows up as a difference.
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = readFile(entry.path());
    }
    return files;
}

// A unit as a profile run leaves it: the uses clause exists twice under IFNDEF/IFDEF PROFILE, and
// an entry statement sits under IFDEF PROFILE. Some lines end in LF and some in CR LF, which
// checks that cleaning keeps each line's own end.
const char *const InstrumentedUnit =
    "unit Util;\n"
    "interface\n"
    "{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}\n"
    "{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}\n"
    "implementation\n"
    "procedure Hello;\r\n"
    "begin\r\n"
    "{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfEnter; end; {$ENDIF}\r\n"
    "  WriteLn('hi');\r\n"
    "end;\n"
    "end.";
// What cleaning InstrumentedUnit must give, byte for byte. Tests that profile also use it as a
// clean starting source.
const char *const CleanUnit = "unit Util;\n"
                              "interface\n"
                              "uses SysUtils;\n"
                              "implementation\n"
                              "procedure Hello;\r\n"
                              "begin\r\n"
                              "  WriteLn('hi');\r\n"
                              "end;\n"
                              "end.";

// Each test gets its own root named after the process id under the temporary directory. An earlier
// leftover with the same name is removed first, so every test starts from an empty project.
class RunDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("rundriver_test_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        m_project = m_root / "prj";
        fs::create_directories(m_project);
        m_request.projectDir = m_project.string(); // the driver adds the "/"
        m_request.outputDir = m_project.string();
        m_request.resultFilePath = (m_project / "demo.txt").string();
        m_request.kylixDir = (m_root / "kylix").string();
        // By default only the project directory is searched; tests that need subdirectories or odd
        // entries set their own path.
        m_request.searchPath = m_project.string();
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A fresh observer per call means each check sees only this run's output. The run state and
    // method table are not reset, which later runs rely on. The bool from Run is not a success
    // flag: several runs that end Stopped return true, while NoFiles and an uncreatable output
    // directory return false.
    bool run(RunMode mode)
    {
        m_request.mode = mode;
        m_observer = RecordingObserver();
        // The stop counter starts again with the new observer, so m_stopAfter counts files from
        // the start of this run.
        m_observer.stopAfter = m_stopAfter;
        RunDriver driver(m_observer, m_runState, m_table);
        const bool result = driver.Run(m_request);
        m_outcome = driver.outcome();
        return result;
    }

    fs::path m_root, m_project;
    RunRequest m_request;
    RecordingObserver m_observer;
    InstrumentRunState m_runState;
    MethodListTable m_table;
    RunDriver::Outcome m_outcome = RunDriver::Outcome::NoFiles;
    int m_stopAfter = -1;
};

// Only lower-case extensions are listed, so this project has no source at all. The run returns
// false, shows one status, never clears the log and writes no method list.
TEST_F(RunDriverTest, NoSourceFilesTouchesNothing)
{
    writeFile(m_project / "UNIT1.PAS", "unit UNIT1;\n"); // upper-case extensions are not listed
    EXPECT_FALSE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::NoFiles);
    EXPECT_EQ(m_observer.statuses, std::vector<std::string>{"No files found"});
    EXPECT_EQ(m_observer.clears, 0);
    EXPECT_FALSE(fs::exists(m_project / "proflst.asc"));
}

TEST_F(RunDriverTest, CleanRestoresFilesVisitsEachDirectoryOnceAndSkipsExcluded)
{
    writeFile(m_project / "util.pas", InstrumentedUnit);
    writeFile(m_project / "lib" / "b.pas", InstrumentedUnit);
    writeFile(m_project / "lib" / "a.inc", "{$IFDEF PROFILE}x{$ENDIF}\nkeep\n");
    writeFile(m_project / "skip" / "s.pas", InstrumentedUnit);
    // The first line carries the "//profile-no" marker, so the file stays as it is although it
    // holds IFDEF PROFILE text. It is not listed in the log either.
    const std::string untouched = "// header //profile-no\n{$IFDEF PROFILE}stays{$ENDIF}\n";
    writeFile(m_project / "lib" / "z.pas", untouched);
    // With deleteResults, the .txt, .rpt, .pmr and .cgr results and proflst.loc are deleted, but
    // the .hst file is kept. With deleteSettings, profile.ini goes as well.
    writeFile(m_project / "demo.txt", "old results");
    writeFile(m_project / "demo.hst", "history");
    writeFile(m_project / "demo.rpt", "report");
    writeFile(m_project / "demo.pmr", "post-mortem trace");
    writeFile(m_project / "demo.cgr", "call graph");
    writeFile(m_project / "proflst.loc", "util.pas;5\n");
    writeFile(m_project / "profile.ini", "[PROFILER]\n");
    // The project directory three times, once as "." and once with "$(DELPHI)".
    m_request.searchPath = m_project.string() + ":./lib:.:" + m_project.string() +
                           "/skip:" + "$(DELPHI)/lib:" + m_project.string();
    // Search-path entries matching "skip" are left out, so skip/s.pas keeps its inserted
    // statements.
    m_request.excludeText = "skip";
    m_request.deleteResults = true;
    m_request.deleteSettings = true;

    ASSERT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(readFile(m_project / "util.pas"), CleanUnit);
    EXPECT_EQ(readFile(m_project / "lib" / "b.pas"), CleanUnit);
    EXPECT_EQ(readFile(m_project / "lib" / "a.inc"), "keep\n");
    EXPECT_EQ(readFile(m_project / "skip" / "s.pas"), InstrumentedUnit);
    EXPECT_EQ(readFile(m_project / "lib" / "z.pas"), untouched);
    EXPECT_FALSE(fs::exists(m_project / "demo.txt"));
    EXPECT_FALSE(fs::exists(m_project / "demo.rpt"));
    EXPECT_FALSE(fs::exists(m_project / "demo.pmr"));
    EXPECT_FALSE(fs::exists(m_project / "demo.cgr"));
    EXPECT_FALSE(fs::exists(m_project / "proflst.loc"));
    EXPECT_TRUE(fs::exists(m_project / "demo.hst"));
    EXPECT_FALSE(fs::exists(m_project / "profile.ini"));
    EXPECT_FALSE(fs::exists(m_project / "proflst.asc"));
    // Walks the whole root, so a backup, whose name ends in 'Y', or the free-space probe left in
    // any subdirectory fails the test.
    for (const auto &entry : fs::recursive_directory_iterator(m_root)) {
        EXPECT_NE(entry.path().filename().string().back(), 'Y') << entry.path();
        EXPECT_NE(entry.path().filename(), "R$R$R$") << "free-space probe left behind";
    }

    // Directory and delete lines use the project directory with a trailing "/". The project
    // appears once although it is on the path three times, and files come in name order (a.inc
    // before b.pas).
    const std::string p = m_project.string() + "/";
    const std::vector<std::string> expected{"Directory: " + p,
                                            "   --- util.pas",
                                            "Directory: " + p + "lib/",
                                            "   --- a.inc",
                                            "   --- b.pas",
                                            "Delete " + p + "demo.txt",
                                            "Delete " + p + "demo.rpt",
                                            "Delete " + p + "demo.pmr",
                                            "Delete " + p + "demo.cgr",
                                            "Delete " + p + "proflst.loc",
                                            "Delete " + p + "profile.ini",
                                            "",
                                            "Ready !"};
    // "$(DELPHI)/lib" does not exist and resolving left it as it was: skipped silently.
    EXPECT_EQ(m_observer.log, expected);
    // Four files are counted: util.pas, a.inc, b.pas and z.pas. The excluded skip/s.pas is not
    // counted.
    EXPECT_EQ(m_observer.progressMax, 4);
    EXPECT_EQ(m_observer.progressSteps, 4); // the "//PROFILE-NO" file advances it too
    EXPECT_EQ(m_observer.statuses.back(), "Ready");
    // A clean run that finishes normally asks the user nothing.
    EXPECT_TRUE(m_observer.questions.empty());
}

// A profile run that stops keeps the previous method list, with the user's
// "+" marks and line ends, and leaves no half-written list beside it.
TEST_F(RunDriverTest, StoppedProfileRunKeepsThePreviousMethodList)
{
    // The earlier list has CR LF ends and a "+" mark; a stopped run must leave these bytes
    // unchanged.
    const std::string previous = "0,Util-Hello\r\n+1,Util-TForm1.Click\r\n";
    // Each case prepares a different reason for the run to stop before any list is written.
    const struct
    {
        const char *name;
        std::function<void()> prepare;
    } cases[] = {
        {"unresolvable search path",
         [this] { m_request.searchPath = m_project.string() + ":../missing"; }},
        {"backup of an earlier run in the way",
         [this] { writeFile(m_project / "lib" / "c.paY", "old"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The project is rebuilt for each case, so the second case does not see files from the
        // first.
        fs::remove_all(m_project);
        writeFile(m_project / "util.pas", CleanUnit);
        writeFile(m_project / "proflst.asc", previous);
        // Reset before prepare(), so the first case's path replaces this one while the second case
        // keeps it and creates lib through its leftover backup.
        m_request.searchPath = m_project.string() + ":lib";
        c.prepare();
        // A stopped run still returns true; only the outcome tells it apart from a finished one.
        EXPECT_TRUE(run(RunMode::Profile));
        EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
        EXPECT_EQ(readFile(m_project / "proflst.asc"), previous);
        // rfind(..., 0) is a starts-with test: no temporary "proflst.asc." file may remain beside
        // the list.
        for (const auto &entry : fs::directory_iterator(m_project))
            EXPECT_EQ(entry.path().filename().string().rfind("proflst.asc.", 0),
                      std::string::npos)
                << entry.path();
    }

    // The run that goes through replaces the list and keeps the mark of the
    // method that still exists.
    fs::remove_all(m_project / "lib");
    // Without lib, only util.pas is searched. Its one method, Hello, becomes entry 0 and is
    // written with LF ends. TForm1.Click is gone, and its mark goes with it.
    m_request.searchPath = m_project.string();
    ASSERT_TRUE(run(RunMode::Profile));
    ASSERT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(readFile(m_project / "proflst.asc"), "0,Util-Hello\n");
    // Hello is marked by hand. The clean run in between gives a clean source to profile, and the
    // new list must carry the mark over.
    writeFile(m_project / "proflst.asc", "+0,Util-Hello\n");
    ASSERT_TRUE(run(RunMode::Clean));
    ASSERT_TRUE(run(RunMode::Profile));
    EXPECT_EQ(readFile(m_project / "proflst.asc"), "+0,Util-Hello\n");
}

// Ctrl-C on the command line: the run stops between two files, so that the
// files done are whole, the others untouched, and clean gives all back.
TEST_F(RunDriverTest, StopRequestBetweenFilesLeavesEachFileDoneOrUntouched)
{
    const std::string previous = "0,A-Hello\n";
    // Three units with one procedure each, so each profiled file changes visibly.
    for (const char *name : {"a", "b", "c"})
        writeFile(m_project / (std::string(name) + ".pas"),
                  "unit " + std::string(name) + ";\ninterface\nimplementation\n"
                  "procedure Hello;\nbegin\nend;\nend.\n");
    writeFile(m_project / "proflst.asc", previous);
    const auto before = snapshot(m_project);

    // Stop on the second stop question, that is, after a.pas and before b.pas.
    m_stopAfter = 1;
    EXPECT_TRUE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    EXPECT_TRUE(m_observer.logged(
        "Stopped by the user after file 1 of 3; each file is either done or untouched"));
    EXPECT_EQ(m_observer.statuses.back(), "Stopped");
    EXPECT_TRUE(m_observer.questions.empty());
    auto after = snapshot(m_project);
    // a.pas was profiled completely, while b.pas and c.pas are unchanged byte for byte.
    EXPECT_NE(after["a.pas"].find("{$IFDEF PROFILE}"), std::string::npos);
    EXPECT_EQ(after["b.pas"], before.at("b.pas"));
    EXPECT_EQ(after["c.pas"], before.at("c.pas"));
    // The list is written only when a run finishes, so the stopped run leaves the earlier one.
    EXPECT_EQ(after["proflst.asc"], previous);
    // With a.pas taken out of both snapshots, any other difference means a backup, list or probe
    // file was left.
    after.erase("a.pas");
    auto untouched = before;
    untouched.erase("a.pas");
    EXPECT_EQ(after, untouched) << "no backup, list or probe file left behind";

    m_stopAfter = -1;
    // Cleaning must give a.pas back exactly as it was before profiling.
    ASSERT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(readFile(m_project / "a.pas"), before.at("a.pas"));
}

// The new method list is made private by mkstemp; it gets the permissions of
// the list it replaces, or those the user's umask gives a new file.
TEST_F(RunDriverTest, NewMethodListTakesTheOldListsModeOrTheUmask)
{
    writeFile(m_project / "util.pas", CleanUnit);
    // With umask 027, a new file gets 0666 & ~027 = 0640, which the first run's list is expected
    // to have.
    const mode_t mask = ::umask(027);
    const bool first = run(RunMode::Profile);
    struct stat info = {};
    ::stat((m_project / "proflst.asc").c_str(), &info);
    const unsigned fromMask = info.st_mode & 07777;
    ::chmod((m_project / "proflst.asc").c_str(), 0604);
    const bool second = run(RunMode::Profile);
    ::stat((m_project / "proflst.asc").c_str(), &info);
    ::umask(mask);
    // Checked only after the umask is restored, so a failing assertion cannot return with 027
    // still set.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(fromMask, 0640u);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

// Write-protected files and links are left alone and said so; a clean run
// that leaves inserted statements in a write-protected file does not end
// "Ready".
TEST_F(RunDriverTest, WriteProtectedFilesOnlyOnRequestAndKeepTheirMode)
{
    writeFile(m_project / "ro.pas", InstrumentedUnit);
    writeFile(m_project / "rw.pas", InstrumentedUnit);
    writeFile(m_project / "plain.pas", CleanUnit);
    // The link points at rw.pas. It is reported as a symbolic link and not followed, so rw.pas is
    // processed only under its own name.
    fs::create_symlink(m_project / "rw.pas", m_project / "link.pas");
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(m_project / "ro.pas", readOnly);
    fs::permissions(m_project / "plain.pas", readOnly);
    // Beyond what the umask lets a new file have.
    const mode_t mask = ::umask(0022);
    // others_write is removed by a 0022 umask, so a rewritten rw.pas that still has it shows the
    // file kept its own mode.
    fs::permissions(m_project / "rw.pas",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
    // ro.pas still holds inserted statements, so the run ends Stopped although Run returns true.
    // plain.pas is write-protected too, but it is clean, so it only gets a skip line.
    ASSERT_TRUE(run(RunMode::Clean));
    ::umask(mask);
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    EXPECT_EQ(readFile(m_project / "ro.pas"), InstrumentedUnit);
    EXPECT_EQ(readFile(m_project / "rw.pas"), CleanUnit);
    EXPECT_EQ(fs::status(m_project / "rw.pas").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
    const std::string ro = (m_project / "ro.pas").string();
    for (const std::string &line : std::vector<std::string>{
             "   Skipped, write-protected: plain.pas", "   Skipped, write-protected: ro.pas",
             "   Skipped, symbolic link: link.pas",
             ro + ": write-protected, still holds inserted statements"})
        EXPECT_NE(std::find(m_observer.log.begin(), m_observer.log.end(), line),
                  m_observer.log.end())
            << line;
    // Only ro.pas is named in the question, since only it still holds inserted statements.
    EXPECT_EQ(m_observer.questions,
              std::vector<std::string>{"Write-protected files still hold inserted statements: " +
                                       ro + ". Make them writable and clean again. [1/2]"});
    EXPECT_EQ(m_observer.statuses.back(), "Not cleaned: 1 write-protected file(s)");

    // Writable again, it is cleaned. Profiling skips write-protected files
    // too and says so.
    fs::permissions(m_project / "ro.pas", fs::perms::owner_write, fs::perm_options::add);
    // With owner write added back, the same clean run goes through.
    ASSERT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(readFile(m_project / "ro.pas"), CleanUnit);
    // Profiling also skips the write-protected plain.pas, yet still ends Ready: a skip alone does
    // not stop a run.
    ASSERT_TRUE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(readFile(m_project / "plain.pas"), CleanUnit);
    EXPECT_NE(std::find(m_observer.log.begin(), m_observer.log.end(),
                        "   Skipped, write-protected: plain.pas"),
              m_observer.log.end());

    writeFile(m_project / "ro.pas", InstrumentedUnit);
    fs::permissions(m_project / "ro.pas", readOnly);

    // With writeProtected set, read-only files are processed. ro.pas ends clean with its read-only
    // mode back as before.
    m_request.writeProtected = true;
    ASSERT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(readFile(m_project / "ro.pas"), CleanUnit);
    EXPECT_EQ(fs::status(m_project / "ro.pas").permissions(),
              fs::perms::owner_read | fs::perms::group_read);
}

TEST_F(RunDriverTest, UnresolvableSearchPathStopsBeforeAnyFile)
{
    writeFile(m_project / "util.pas", InstrumentedUnit);
    // "../missing" resolves against the project to <root>/missing, which does not exist.
    m_request.searchPath = m_project.string() + ":../missing";
    EXPECT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    // The log line shows the entry as written, with a "/" added, followed by the resolved path.
    // The same text is also asked as a question.
    const std::string text =
        "Cannot resolve pathname: ../missing/ (Debug: " + m_root.string() + "/missing/)";
    EXPECT_EQ(m_observer.log, std::vector<std::string>{text});
    EXPECT_EQ(m_observer.questions, std::vector<std::string>{text + " [1/2]"});
    // The run stops before any source is opened.
    EXPECT_EQ(readFile(m_project / "util.pas"), InstrumentedUnit);
}

// A missing output directory is made and said so; one that cannot be made
// stops the run with its name and the reason before a source is touched.
TEST_F(RunDriverTest, OutputDirectoryIsMadeOrTheRunStopsBeforeAnyFile)
{
    writeFile(m_project / "util.pas", CleanUnit);
    // Two levels that do not exist yet; the run creates both and reports it as its first log line.
    m_request.outputDir = (m_root / "out" / "x86_64-linux").string();
    ASSERT_TRUE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_TRUE(fs::exists(m_root / "out" / "x86_64-linux" / "proflst.asc"));
    ASSERT_FALSE(m_observer.log.empty());
    EXPECT_EQ(m_observer.log.front(),
              "Output directory created: " + (m_root / "out" / "x86_64-linux").string());
    // Cleaning afterwards gives util.pas back unchanged.
    ASSERT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(readFile(m_project / "util.pas"), CleanUnit);

    // A regular file stands where a parent directory is needed, so the output directory cannot be
    // made.
    writeFile(m_root / "blocker", "a file where the directory should be");
    m_request.outputDir = (m_root / "blocker" / "bin").string();
    // Unlike most stopped runs, this one returns false.
    EXPECT_FALSE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    ASSERT_EQ(m_observer.log.size(), 1u);
    EXPECT_TRUE(m_observer.log[0].starts_with("Cannot create the output directory " +
                                              (m_root / "blocker" / "bin").string() + ": "))
        << m_observer.log[0];
    EXPECT_EQ(readFile(m_project / "util.pas"), CleanUnit);
    // No backup exists either, which shows no source was touched.
    EXPECT_FALSE(fs::exists(m_project / "util.paY"));
}

TEST_F(RunDriverTest, LeftoverBackupsStopTheRunBeforeAnyFile)
{
    writeFile(m_project / "a.pas", InstrumentedUnit);
    writeFile(m_project / "b.pas", InstrumentedUnit);
    // A backup name ends in 'Y' in place of the extension's last letter; this file stands for the
    // only copy of an original.
    writeFile(m_project / "b.paY", "the only copy of the original");
    // A leftover in another search-path directory counts as well.
    writeFile(m_project / "lib" / "c.inY", "a file caught between its two names");
    m_request.searchPath = m_project.string() + ":lib";
    const auto before = snapshot(m_project);
    EXPECT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    // a.pas comes before b.pas but is untouched too: leftover backups are checked before any file
    // is processed.
    EXPECT_EQ(snapshot(m_project), before);
    EXPECT_EQ(m_observer.statuses.back(), "Error at: b.paY");
    EXPECT_TRUE(m_observer.logged("Backup file of an earlier run is in the way: " +
                                  (m_project / "b.paY").string()));
    EXPECT_FALSE(m_observer.logged("Ready !"));

    // The same check guards each file, should a backup appear during a run.
    RunDriver driver(m_observer, m_runState, m_table);
    // Calling ProcessFile directly returns ProcessBackupExists and changes nothing.
    EXPECT_EQ(driver.ProcessFile((m_project / "b.pas").string(), RunMode::Clean),
              RunDriver::ProcessBackupExists);
    EXPECT_EQ(snapshot(m_project), before);
}

TEST_F(RunDriverTest, ImmutableFileIsReportedAndLeftAlone)
{
    writeFile(m_project / "a.pas", InstrumentedUnit);
    const int fd = ::open((m_project / "a.pas").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The comma expression adds FS_IMMUTABLE_FL to the flags read back and sets them. This needs
    // support from the file system and enough privilege, so the test is skipped without them.
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        ::close(fd);
        GTEST_SKIP() << "the file system or the user cannot make files immutable";
    }
    EXPECT_TRUE(run(RunMode::Clean));
    // The flag is cleared before any result is checked, so TearDown can remove the file.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    EXPECT_EQ(m_observer.statuses.back(), "Error at: a.pas");
    EXPECT_EQ(readFile(m_project / "a.pas"), InstrumentedUnit);
    EXPECT_FALSE(fs::exists(m_project / "a.paY"));
}

TEST_F(RunDriverTest, ReadOnlyDirectoryIsReportedAndLeftAlone)
{
    writeFile(m_project / "a.pas", InstrumentedUnit);
    // Root may write anywhere: the run then goes as an unprivileged user.
    const uid_t nobody = 65534;
    // When running as root, everything under the root is given to nobody, so the child can switch
    // users and still reach its files.
    if (::geteuid() == 0) {
        fs::permissions(m_root, fs::perms::all);
        for (const auto &entry : fs::recursive_directory_iterator(m_root))
            ASSERT_EQ(::chown(entry.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(m_root.c_str(), nobody, nobody), 0);
    }
    // The project becomes read and search only, so no new file can be created in it.
    fs::permissions(m_project, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    // The user switch happens in a child, so the test process keeps its own identity. The child
    // reports its result only through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status 99 means the switch failed, which the parent reports separately from a
        // failed check.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(99);
        run(RunMode::Clean);
        const bool reported = m_observer.statuses.back() == "Error at: a.pas" &&
                              m_observer.logged("Cannot create files in " + m_project.string() +
                                                "/: Permission denied");
        ::_exit(m_outcome == RunDriver::Outcome::Stopped && reported ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Owner rights are added back so the parent can read the files and TearDown can remove them.
    fs::permissions(m_project, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 99) << "cannot switch to an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(m_project / "a.pas"), InstrumentedUnit);
    EXPECT_FALSE(fs::exists(m_project / "a.paY"));
}

// Limits the size of files this process writes, for a full disk without a full disk.
class FileSizeLimit
{
public:
    // Lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ. A write past the limit then fails with an
    // error instead of killing the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the earlier limit and signal handler, so later tests write normally.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    sighandler_t m_handler;
};

TEST_F(RunDriverTest, FullDiskStopsBeforeTheFileOrKeepsItsBackup)
{
    // About 4000 bytes of blanks plus the unit. The file itself is under the 6000-byte limit, but
    // a probe twice its size is not.
    const std::string big = std::string(4000, ' ') + InstrumentedUnit;
    writeFile(m_project / "a.pas", big);
    {
        // The probe at twice the size cannot be written.
        FileSizeLimit limit(6000);
        EXPECT_TRUE(run(RunMode::Clean));
    }
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    // The shortage is both logged and asked as a question, and the file stays as it was.
    EXPECT_TRUE(m_observer.logged("Not enough free disk space"));
    EXPECT_EQ(m_observer.questions,
              std::vector<std::string>{"Not enough free disk space for profiling [1/2]"});
    EXPECT_EQ(readFile(m_project / "a.pas"), big);
    EXPECT_FALSE(fs::exists(m_project / "R$R$R$"));

    // The rewrite itself fails: the file's own name holds a partial copy, its backup the original.
    int result = 0;
    {
        // A limit far below the file's size. ProcessFile is called directly, so there is no probe
        // and the rewrite itself fails.
        FileSizeLimit limit(1000);
        RunDriver driver(m_observer, m_runState, m_table);
        result = driver.ProcessFile((m_project / "a.pas").string(), RunMode::Clean);
    }
    EXPECT_EQ(result, RunDriver::ProcessWriteFailed);
    // The backup holds the whole original, while the file's own name holds at most the 1000 bytes
    // that could be written.
    EXPECT_EQ(readFile(m_project / "a.paY"), big);
    EXPECT_LE(fs::file_size(m_project / "a.pas"), 1000u);
}

TEST_F(RunDriverTest, UserFilesNamedLikeTheProbeAreKept)
{
    // The free-space probe takes another name beside files of the user's
    // that carry its own, and leaves no file behind.
    writeFile(m_project / "a.pas", InstrumentedUnit);
    // The probe's own name and that name plus "1" already exist, so the probe must pick yet
    // another name.
    writeFile(m_project / "R$R$R$", "the user's own file\n");
    writeFile(m_project / "R$R$R$1", "and another\n");
    ASSERT_TRUE(run(RunMode::Clean));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(readFile(m_project / "a.pas"), CleanUnit);
    EXPECT_EQ(readFile(m_project / "R$R$R$"), "the user's own file\n");
    EXPECT_EQ(readFile(m_project / "R$R$R$1"), "and another\n");
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(m_project))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Afterwards, exactly these three names remain: no probe file and no backup.
    EXPECT_EQ(names, (std::vector<std::string>{"R$R$R$", "R$R$R$1", "a.pas"}));
}

TEST_F(RunDriverTest, MeasureSettingsKeysAndOrder)
{
    writeFile(m_project / "util.pas", CleanUnit);
    // mainThreadOnly is written as 0 because threads are off.
    m_request.measure.threads = false;
    m_request.measure.mainThreadOnly = true; // only with threads
    m_request.measure.asciiOutput = true;
    m_request.measure.cycles = true;
    m_request.measure.activation = ActivateByMethod;
    ASSERT_TRUE(run(RunMode::Profile));
    ASSERT_EQ(m_outcome, RunDriver::Outcome::Ready);
    // The expected text fixes both the keys and their order for a new profile-run file.
    EXPECT_EQ(readFile(m_project / "profile.ini"),
              "[PROFILER]\n"
              "SCREEN-X=-1\nSCREEN-Y=-1\nPMR=0\nINHERITED=0\n"
              "AUTOSTART=2\nTHREADS=0\nMAINTHREADONLY=0\n"
              "DEACTIVATE=0\nASCIIEXPORT=1\nSUMMARY=1\nDETAILS=1\n"
              "CYCLES=1\nONTOP=0\nSTATEMENTS=kylix\n\n");
    EXPECT_TRUE(fs::exists(m_project / "proflst.asc"));

    // A post-mortem run keeps the screen position and the profile-only keys.
    writeFile(m_project / "profile.ini", "[PROFILER]\nSCREEN-X=120\nSCREEN-Y=80\nONTOP=1\n");
    m_request.measure.pmThreads = true;
    ASSERT_TRUE(run(RunMode::PostMortem));
    EXPECT_EQ(readFile(m_project / "profile.ini"),
              "[PROFILER]\n"
              "SCREEN-X=120\nSCREEN-Y=80\nONTOP=1\nPMR=1\n"
              "THREADS=1\nINHERITED=0\nAUTOSTART=0\nSUMMARY=0\n"
              "DETAILS=0\nDEACTIVATE=0\nSTATEMENTS=kylix\n\n");

    // A new post-mortem file has its own order.
    fs::remove(m_project / "profile.ini");
    // The trailing colons are dropped from the output directory, and the settings and list land in
    // out.
    m_request.outputDir = (m_root / "out").string() + "::";
    fs::create_directories(m_root / "out");
    ASSERT_TRUE(run(RunMode::PostMortem));
    EXPECT_EQ(readFile(m_root / "out" / "profile.ini"),
              "[PROFILER]\n"
              "SCREEN-X=-1\nSCREEN-Y=-1\nPMR=1\nTHREADS=1\n"
              "INHERITED=0\nAUTOSTART=0\nSUMMARY=0\nDETAILS=0\n"
              "DEACTIVATE=0\nSTATEMENTS=kylix\n\n");
    EXPECT_TRUE(fs::exists(m_root / "out" / "proflst.asc"));

    // Settings that cannot be written stop the run at its end, with the file's name.
    fs::create_directories(m_root / "out" / "profile.ini.d");
    fs::remove(m_root / "out" / "profile.ini");
    fs::rename(m_root / "out" / "profile.ini.d", m_root / "out" / "profile.ini");
    // The sources are done, but the run ends Stopped with the file's name in both the status and
    // the log.
    ASSERT_TRUE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
    const std::string text = "Error at writing file " + (m_root / "out" / "profile.ini").string();
    EXPECT_EQ(m_observer.statuses.back(), text);
    EXPECT_TRUE(m_observer.logged(text));
}

TEST_F(RunDriverTest, ProfileNumbersFilesInListOrderAndCleanGivesThemBack)
{
    const std::map<std::string, std::string> sources{
        {"prj.dpr", "program prj;\n\nuses\n  Util;\n\nbegin\n  Hello;\nend.\n"},
        {"util.pas",
         "unit Util;\r\n\r\ninterface\r\n\r\nuses SysUtils;\r\n\r\nprocedure Hello;\r\n\r\n"
         "implementation\r\n\r\n//PROFILE-ACTIVATE\r\nfunction Max(a, b: Integer): Integer;\r\n"
         "begin\r\n  Result := a;\r\nend;\r\n\r\nfunction Max(a, b: Double): Double;\r\n"
         "begin\r\n  Result := a;\r\nend;\r\n\r\nprocedure Hello;\r\nbegin\r\n"
         "  WriteLn('hi');\r\nend;\r\n\r\nprocedure TForm1.\r\n  Click;\r\nbegin\r\n"
         "end;\r\n\r\nend.\r\n"},
        {"defs.inc", "procedure InInc;\nbegin\n  x := 1;\nend;\n"},
        {"noclause.pas", "procedure Loose;\nbegin\n  x := 2;\nend;"},
    };
    for (const auto &[name, text] : sources)
        writeFile(m_project / name, text);
    // The previous list marked Hello: the mark is carried over by name.
    writeFile(m_project / "proflst.asc", "0,UTIL-Max\n+1,Util-Hello\n");

    ASSERT_TRUE(run(RunMode::Profile));
    ASSERT_EQ(m_outcome, RunDriver::Outcome::Ready);
    // defs.inc, noclause.pas (no unit clause: numbered as an include file), prj.dpr, util.pas.
    EXPECT_EQ(readFile(m_project / "proflst.asc"), "0,defs-InInc\n"
                                                   "1,noclause-Loose\n"
                                                   "+2,Util-Max\n"
                                                   "3,Util-Max#2\n"
                                                   "+4,Util-Hello\n"
                                                   "5,Util-TForm1.??? 5 ???\n");
    // Every source changes, including the .dpr and the include file.
    for (const auto &[name, text] : sources)
        EXPECT_NE(readFile(m_project / name), text) << name;
    const auto warning =
        std::find(m_observer.log.begin(), m_observer.log.end(), SplitDeclarationWarning);
    ASSERT_NE(warning, m_observer.log.end());
    // The observer is scrolled so that the split-declaration warning is the top line.
    EXPECT_EQ(m_observer.topLine, warning - m_observer.log.begin());
    EXPECT_EQ(m_observer.log.back(), "Ready !");

    // Cleaning gives every source back byte for byte, CR LF ends included.
    ASSERT_TRUE(run(RunMode::Clean));
    for (const auto &[name, text] : sources)
        EXPECT_EQ(readFile(m_project / name), text) << name;
}

// The first block of a file is read along with its header; files shorter than
// the header, empty ones and ones over several read blocks (lines and CR LF
// pairs across block ends, no final line end, a line longer than a block)
// come back whole.
TEST_F(RunDriverTest, FilesOfAnySizeComeBackWhole)
{
    std::string big = "unit Big;\r\ninterface\r\nimplementation\r\n";
    int procedures = 0;
    // Grows past 300000 bytes. The comment lines have (procedures * 7) % 190 dashes, from 0 to
    // 189, so line ends fall at many different offsets from the read-block boundaries.
    while (big.size() < 300000) {
        const std::string n = std::to_string(procedures++);
        big += "procedure P" + n + ";\r\nbegin\r\n  x := " + n + "; // " +
               std::string(static_cast<std::size_t>(procedures * 7 % 190), '-') + "\r\nend;\r\n";
    }
    big += "end.";
    const std::map<std::string, std::string> sources{
        {"big.pas", big},
        {"tiny.pas", "unit T;\nend."},
        {"empty.inc", ""},
        {"short.inc", "procedure S;\nbegin\nend;\n"},
        {"long.inc", "procedure L;\nbegin\n  s := '" + std::string(150000, 'x') + "';\nend;\n"},
    };
    for (const auto &[name, text] : sources)
        writeFile(m_project / name, text);

    ASSERT_TRUE(run(RunMode::Profile));
    ASSERT_EQ(m_outcome, RunDriver::Outcome::Ready);
    const std::string profiled = readFile(m_project / "big.pas");
    // Counts ProfEnter occurrences: one entry statement per procedure is expected.
    int entries = 0;
    for (std::size_t at = profiled.find("ProfEnter"); at != std::string::npos;
         at = profiled.find("ProfEnter", at + 1))
        ++entries;
    EXPECT_EQ(entries, procedures);
    // The file still ends in "end." with no line end added after it.
    EXPECT_EQ(profiled.substr(profiled.size() - 6), "\r\nend.");

    ASSERT_TRUE(run(RunMode::Clean));
    ASSERT_EQ(m_outcome, RunDriver::Outcome::Ready);
    for (const auto &[name, text] : sources)
        EXPECT_EQ(readFile(m_project / name), text) << name;
}

TEST_F(RunDriverTest, WarnsWhenOptimisationIsLeftOn)
{
    const std::string text = "unit Fast;\ninterface\nimplementation\n{$O+}\nend.\n";
    writeFile(m_project / "fast.pas", text);
    ASSERT_TRUE(run(RunMode::Profile));
    EXPECT_EQ(m_outcome, RunDriver::Outcome::Ready);
    EXPECT_EQ(m_observer.questions,
              std::vector<std::string>{"Optimization is switched on in at least one unit, program "
                                       "might (silently) crash !!! [1/2]"});

    // Without the switch there is nothing to warn about.
    writeFile(m_project / "fast.pas", "unit Fast;\ninterface\nimplementation\nend.\n");
    // The flag is kept in the shared run state, which run() does not reset. It is cleared by hand
    // so that the second run shows only what that run finds.
    m_runState.optimisation = false;
    ASSERT_TRUE(run(RunMode::Profile));
    EXPECT_TRUE(m_observer.questions.empty());
}

// True if any name in `dir` ends in 'Y', the last letter of a backup's extension.
bool anyBackup(const fs::path &dir)
{
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().back() == 'Y')
            return true;
    }
    return false;
}

TEST_F(RunDriverTest, KilledRunLeavesEveryFileWholeUnderOneOfItsNames)
{
    // 200 files of 400 inserted blocks each, so a clean run lasts long enough to be killed midway.
    const int files = 200;
    std::map<std::string, std::string> originals;
    for (int i = 0; i < files; ++i) {
        std::string text = "unit U" + std::to_string(i) + ";\n";
        for (int line = 0; line < 400; ++line)
            text += "{$IFDEF PROFILE}inserted{$ENDIF}\n  x := " + std::to_string(line) + ";\n";
        const std::string name = "u" + std::to_string(i) + ".pas";
        originals[name] = text;
    }
    // Kill after a fixed time, or as soon as a file is between its two names.
    for (const int delayMicroseconds : {0, 3000, 30000, -1, -1, -1}) {
        for (const auto &[name, original] : originals)
            writeFile(m_project / name, original);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child cleans; its state is lost when it is killed or exits.
            run(RunMode::Clean);
            ::_exit(0);
        }
        int status = 0;
        bool ended = false;
        if (delayMicroseconds >= 0) {
            ::usleep(static_cast<useconds_t>(delayMicroseconds));
        } else {
            // Until a file stands under its backup name, or the run has ended.
            while (!anyBackup(m_project) && !ended)
                ended = ::waitpid(child, &status, WNOHANG) == child;
        }
        // A child that already ended has been reaped, so it is neither killed nor waited for
        // again.
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }

        bool leftover = false;
        for (const auto &[name, original] : originals) {
            const fs::path file = m_project / name;
            // "u5.pas" becomes "u5.paY": the last letter is replaced by 'Y'.
            const fs::path backup = m_project / (name.substr(0, name.size() - 1) + "Y");
            // Whole under its backup name, or whole (cleaned or not yet touched) under its own.
            if (fs::exists(backup)) {
                leftover = true;
                EXPECT_EQ(readFile(backup), original) << name;
            } else {
                const std::string now = readFile(file);
                // Otherwise the file is either untouched or fully cleaned: no "{$IFDEF" is left,
                // and the last line "x := 399;" is there.
                EXPECT_TRUE(now == original || (now.find("{$IFDEF") == std::string::npos &&
                                                now.find("x := 399;") != std::string::npos))
                    << name;
            }
        }
        // The next clean run must refuse to pass a leftover backup, stop with "Error at: ..." and
        // leave the backup in place.
        if (leftover) {
            // The next run refuses to go past a leftover backup.
            EXPECT_TRUE(run(RunMode::Clean));
            EXPECT_EQ(m_outcome, RunDriver::Outcome::Stopped);
            EXPECT_EQ(m_observer.statuses.back().rfind("Error at: ", 0), 0u);
            EXPECT_TRUE(anyBackup(m_project));
        }
        // Empties the project so the next round starts from fresh copies of every file.
        for (const auto &entry : fs::directory_iterator(m_project))
            fs::remove(entry.path());
    }
}

} // namespace
} // namespace tickmeter
