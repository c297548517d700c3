/*
 * Tests how a project's profile.ini is read and written. LoadMeasureSettings reads only the file
 * beside the project and points the Settings at it. The Store functions write one option into that
 * file only when it already exists: they return 1 and create nothing when it is missing, and 0
 * after a write.
 */
#include "app/profileini.h"
#include "app/settings.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

using namespace tickmeter;
using tickmeter::test::readFile;
using tickmeter::test::TempDir;
using tickmeter::test::writeFile;

TEST(ProfileIni, LoadReadsTheProjectsFileOnly)
{
    TempDir dir;
    Settings settings;
    const std::string project = dir / "prj/prj.dpr";
    // The project's directory does not exist yet, so nothing loads and no measure file is chosen.
    EXPECT_FALSE(LoadMeasureSettings(settings, project).has_value());
    EXPECT_EQ(settings.MeasureFile(), ""); // nothing selected

    // No project: a profile.ini in the working directory is not read.
    const auto cwd = std::filesystem::current_path();
    // The working directory is switched so a profile.ini can sit there, and it is set back after
    // the two checks. With an empty project path neither loading nor storing looks at that file,
    // so StoreThreads finds no file and returns 1.
    std::filesystem::current_path(dir.path());
    writeFile(dir / "profile.ini", "[PROFILER]\nTHREADS=1\n");
    EXPECT_FALSE(LoadMeasureSettings(settings, "").has_value());
    EXPECT_EQ(StoreThreads(settings, "", false), 1);
    std::filesystem::current_path(cwd);

    // DEACTIVATE=0x1 is read as the hexadecimal integer 1. INHERITED, ONTOP and AUTOSTART are
    // absent and keep their defaults: false, false and ActivateAtStart.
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

    // Only the .dpr exists, so both stores return 1 and neither creates profile.ini.
    EXPECT_EQ(StoreThreads(settings, project, true), 1);
    EXPECT_EQ(StoreExclude(settings, project, "/x"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "prj/profile.ini"));

    writeFile(dir / "prj/profile.ini",
              "[PROFILER]\nASCIIEXPORT=1\nSUMMARY=1\nDETAILS=1\nCYCLES=1\n");
    // StoreAsciiExport(false) rewrites ASCIIEXPORT, SUMMARY and DETAILS to 0 in place. Keys not
    // yet in the file (AUTOSTART, INHERITED, EXCLUDE) are appended in call order, and
    // ActivateByMethod is written as 2. The file ends with a blank line.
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
    // Reloading reads back each store: CYCLES=0 is false, the four boxes set to true are true, and
    // AUTOSTART=2 is ActivateByMethod.
    const auto stored = LoadMeasureSettings(settings, project);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->cycles);
    EXPECT_TRUE(stored->onTop && stored->deactivate && stored->threads && stored->inherited);
    EXPECT_EQ(stored->autostart, ActivateByMethod);
}
