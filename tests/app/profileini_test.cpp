#include "app/profileini.h"
#include "app/settings.h"

#include "tempdir.h"

#include <gtest/gtest.h>

using namespace tickmeter;
using tickmeter::test::readFile;
using tickmeter::test::TempDir;
using tickmeter::test::writeFile;

TEST(ProfileIni, RunsWriteTheirKeysInOrder)
{
    TempDir dir;
    Settings settings;
    const std::string work = dir.path() + "/";
    MeasureOptions options;
    options.threads = true;
    options.mainThreadOnly = true;
    options.ascii = true;
    options.cycles = true;
    options.activation = ActivateByMethod;

    ASSERT_EQ(WriteRunMeasureSettings(settings, work, 0, options), 0);
    EXPECT_EQ(settings.MeasureFile(), work + "profile.ini");
    EXPECT_EQ(readFile(work + "profile.ini"), "[PROFILER]\n"
                                              "SCREEN-X=-1\nSCREEN-Y=-1\nPMR=0\nINHERITED=0\n"
                                              "AUTOSTART=2\nTHREADS=1\nMAINTHREADONLY=1\n"
                                              "DEACTIVATE=0\nASCIIEXPORT=1\nSUMMARY=1\nDETAILS=1\n"
                                              "CYCLES=1\nONTOP=0\n\n");

    // The runtime stored a window position; a post-mortem run keeps it and
    // leaves the profile-only keys as they are.
    ASSERT_EQ(settings.WriteMeasureText("SCREEN-X", "640"), 0);
    options.pmThreads = false;
    options.inherited = true;
    options.deactivate = true;
    ASSERT_EQ(WriteRunMeasureSettings(settings, work, 2, options), 0);
    EXPECT_EQ(readFile(work + "profile.ini"), "[PROFILER]\n"
                                              "SCREEN-X=640\nSCREEN-Y=-1\nPMR=1\nINHERITED=0\n"
                                              "AUTOSTART=0\nTHREADS=0\nMAINTHREADONLY=1\n"
                                              "DEACTIVATE=0\nASCIIEXPORT=1\nSUMMARY=0\nDETAILS=0\n"
                                              "CYCLES=1\nONTOP=0\n\n");
}

TEST(ProfileIni, PostMortemRunCreatesItsOwnOrder)
{
    TempDir dir;
    Settings settings;
    MeasureOptions options;
    options.pmThreads = true;
    ASSERT_EQ(WriteRunMeasureSettings(settings, dir.path() + "/", 2, options), 0);
    EXPECT_EQ(readFile(dir / "profile.ini"), "[PROFILER]\n"
                                             "SCREEN-X=-1\nSCREEN-Y=-1\nPMR=1\nTHREADS=1\n"
                                             "INHERITED=0\nAUTOSTART=0\nSUMMARY=0\nDETAILS=0\n"
                                             "DEACTIVATE=0\n\n");
}

TEST(ProfileIni, DependentBoxesOnlyCountWithTheirParent)
{
    TempDir dir;
    Settings settings;
    MeasureOptions options;
    options.mainThreadOnly = true; // without "Testee contains threads"
    options.cycles = true;         // without ASCII output
    options.activation = ActivateByApi;
    ASSERT_EQ(WriteRunMeasureSettings(settings, dir.path() + "/", 0, options), 0);
    EXPECT_EQ(settings.ReadMeasureText("MAINTHREADONLY", ""), "0");
    EXPECT_EQ(settings.ReadMeasureText("CYCLES", ""), "0");
    EXPECT_EQ(settings.ReadMeasureText("AUTOSTART", ""), "0");
}

TEST(ProfileIni, AFailedRunWriteIsReported)
{
    TempDir dir;
    Settings settings;
    EXPECT_LT(WriteRunMeasureSettings(settings, dir / "gone/", 0, MeasureOptions()), 0);
}

TEST(ProfileIni, LoadReadsTheProjectsFileOnly)
{
    TempDir dir;
    Settings settings;
    const std::string project = dir / "prj/prj.dpr";
    EXPECT_FALSE(LoadMeasureSettings(settings, project).has_value());
    EXPECT_EQ(settings.MeasureFile(), ""); // nothing selected

    writeFile(dir / "prj/profile.ini", "[PROFILER]\nTHREADS=1\nMAINTHREADONLY=2\nDEACTIVATE=0x1\n"
                                       "ASCIIEXPORT=1\nCYCLES=yes\nEXCLUDE=/a:/b\n");
    const auto stored = LoadMeasureSettings(settings, project);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(settings.MeasureFile(), dir / "prj/profile.ini");
    EXPECT_TRUE(stored->threads);
    EXPECT_FALSE(stored->mainThreadOnly); // checked only by exactly 1
    EXPECT_TRUE(stored->deactivate);
    EXPECT_FALSE(stored->inherited);
    EXPECT_TRUE(stored->ascii);
    EXPECT_FALSE(stored->cycles); // not an integer: the default
    EXPECT_FALSE(stored->onTop);
    EXPECT_EQ(stored->autostart, ActivateAtStart);
    EXPECT_EQ(stored->exclude, "/a:/b");
}

TEST(ProfileIni, ClicksWriteOnlyAnExistingFile)
{
    TempDir dir;
    Settings settings;
    const std::string project = dir / "prj/prj.dpr";
    writeFile(dir / "prj/prj.dpr", "program prj;\nbegin\nend.\n");

    EXPECT_EQ(StoreThreads(settings, project, true), 1);
    EXPECT_EQ(StoreExclude(settings, project, "/x"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "prj/profile.ini"));

    writeFile(dir / "prj/profile.ini",
              "[PROFILER]\nASCIIEXPORT=1\nSUMMARY=1\nDETAILS=1\nCYCLES=1\n");
    EXPECT_EQ(StoreAsciiExport(settings, project, false), 0);
    EXPECT_EQ(StoreActivationMode(settings, project, ActivateByMethod), 0);
    EXPECT_EQ(StoreInherited(settings, project, true), 0);
    EXPECT_EQ(StoreExclude(settings, project, "/x:/y"), 0);
    // CYCLES keeps its value until its own box is clicked.
    EXPECT_EQ(readFile(dir / "prj/profile.ini"), "[PROFILER]\nASCIIEXPORT=0\nSUMMARY=0\nDETAILS=0\n"
                                                 "CYCLES=1\nAUTOSTART=2\nINHERITED=1\n"
                                                 "EXCLUDE=/x:/y\n\n");
    EXPECT_EQ(StoreCycles(settings, project, false), 0);
    EXPECT_EQ(StoreOnTop(settings, project, true), 0);
    EXPECT_EQ(StoreDeactivate(settings, project, true), 0);
    EXPECT_EQ(StoreThreads(settings, project, true), 0);
    const auto stored = LoadMeasureSettings(settings, project);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->cycles);
    EXPECT_TRUE(stored->onTop && stored->deactivate && stored->threads && stored->inherited);
    EXPECT_EQ(stored->autostart, ActivateByMethod);
}
