/*
 * Tests Settings, which serves three files in separate roles. profiler.cfi holds the program's own
 * keys, and a project's profile.ini holds measurement keys; both are read and written. A project's
 * option file is only read, by section. Each role is pointed at its file by its own setter, and
 * each write goes to disk at once.
 */
#include "app/settings.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tickmeter;
using tickmeter::test::readFile;
using tickmeter::test::TempDir;
using tickmeter::test::writeFile;

TEST(Settings, FreshInstallationReadsTheDefaults)
{
    TempDir dir;
    Settings settings;
    settings.SetConfigFile(dir / "profiler.cfi");
    // With no file GetKylixDir falls back to /root/kylix, and a text key yields the given default.
    EXPECT_EQ(settings.GetKylixDir(), "/root/kylix"); // no file at all
    EXPECT_EQ(settings.ReadConfigText("PATH", "???"), "???");

    writeFile(dir / "profiler.cfi", "[PROFILER]\nDLIB=/opt/kylix3\n");
    EXPECT_EQ(settings.GetKylixDir(), "/opt/kylix3");
    EXPECT_EQ(settings.ReadConfigInt("AUTO", 1), 1);
    EXPECT_EQ(settings.ReadConfigInt("THREADS", 0), 0);
    EXPECT_EQ(settings.ReadConfigInt("VIEWTIME", 1), 1);

    writeFile(dir / "profiler.cfi", "[PROFILER]\nDLIB=\nLOCALINDEX=0x1\nNOPROFINT=yes\n");
    // DLIB present but empty is returned empty. Integers accept the 0x hexadecimal form, and a
    // value that is not an integer gives the default.
    EXPECT_EQ(settings.GetKylixDir(), ""); // present but empty is not the default
    EXPECT_EQ(settings.ReadConfigInt("LOCALINDEX", 0), 1);
    EXPECT_EQ(settings.ReadConfigInt("NOPROFINT", 7), 7);

    // An override set from the command line wins over DLIB in the file.
    settings.SetKylixDirOverride("/from/command/line");
    EXPECT_EQ(settings.GetKylixDir(), "/from/command/line");
}

TEST(Settings, EachRoleWritesItsOwnFileAtOnce)
{
    TempDir dir;
    Settings settings;
    settings.SetConfigFile(dir / "profiler.cfi");
    settings.SetMeasureFile(dir / "out/profile.ini");
    writeFile(dir / "out/profile.ini", "[PROFILER]\nTHREADS=1\n");

    // The first write creates the file with its [PROFILER] section. Keys follow in write order,
    // and the file ends with a blank line.
    ASSERT_EQ(settings.WriteConfigText("PATH", "/home/u/prj"), 0);
    ASSERT_EQ(settings.WriteConfigText("PROJECT", "prj"), 0);
    EXPECT_EQ(readFile(dir / "profiler.cfi"), "[PROFILER]\nPATH=/home/u/prj\nPROJECT=prj\n\n");

    EXPECT_EQ(settings.ReadMeasureInt("THREADS", 0), 1);
    ASSERT_EQ(settings.WriteMeasureText("THREADS", "0"), 0);
    EXPECT_EQ(readFile(dir / "out/profile.ini"), "[PROFILER]\nTHREADS=0\n\n");
    EXPECT_EQ(settings.ReadMeasureText("EXCLUDE", ""), "");
}

TEST(Settings, OptionFileKeysIgnoreCase)
{
    TempDir dir;
    Settings settings;
    writeFile(dir / "p.kof", "[Compiler]\nA=8\no=1\n[Directories]\nOutputDir=$(HOME)/bin\n"
                             "[Linker]\nSearchPath=/not/here\n");
    settings.SetOptionFile(dir / "p.kof");
    // Key names match regardless of case, so "OutPutDir" finds OutputDir. ReadOptionText looks
    // only in [Directories], while ReadOptionInt is given its section.
    EXPECT_EQ(settings.ReadOptionText("OutPutDir", ""), "$(HOME)/bin");
    EXPECT_EQ(settings.ReadOptionText("SearchPath", "none"), "none"); // only [Directories]
    EXPECT_EQ(settings.ReadOptionInt("Compiler", "O", 0), 1);
    EXPECT_EQ(settings.ReadOptionInt("Compiler", "A", 9), 8);
}

TEST(Settings, AFailedWriteIsReported)
{
    TempDir dir;
    Settings settings;
    settings.SetConfigFile(dir / "no-such-dir/profiler.cfi");
    // A write into a directory that does not exist returns a negative value, in both roles.
    EXPECT_LT(settings.WriteConfigText("LOCALINDEX", "12"), 0);
    settings.SetMeasureFile(dir / "no-such-dir/profile.ini");
    EXPECT_LT(settings.WriteMeasureText("PMR", "0"), 0);
}

TEST(Settings, SpeedIndex)
{
    const double index = MeasureSpeedIndex();
    EXPECT_TRUE(std::isfinite(index));
    EXPECT_GT(index, 0.0); // ten memory reads take some cycles even from cache

    struct Row
    {
        double index;
        const char *text;
    } rows[] = {{0.0, "0"}, {123.4, "123"}, {123.5, "124"}, {98765.0, "98765"}};
    // SpeedIndexText rounds to the nearest whole number: 123.4 gives 123 and 123.5 gives 124.
    for (const Row &r : rows)
        EXPECT_EQ(SpeedIndexText(r.index), r.text);
}
