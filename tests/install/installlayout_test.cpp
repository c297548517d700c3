/*
 * Tests the install-layout helpers on a scratch tree under the system temp directory.
 * InstallPrefix should accept only a bin directory whose parent holds share/tickmeter.
 * ConfigFileLocation should place profiler.cfi in the user's config home for such a layout, and
 * beside the program otherwise. UserConfigHome is driven by XDG_CONFIG_HOME and HOME, and
 * MakeParentDirectories creates the directories above a file. SetUp gives each test a fresh tree
 * and TearDown deletes it, so tests share no files.
 */
#include "app/installlayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tickmeter;

namespace {

class InstallLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name joins gtest's random seed with the test name, so tests in one run, and runs
        // with different seeds, get separate roots.
        m_root = fs::temp_directory_path() /
                 ("installlayout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything an earlier run left behind when it stopped before
        // TearDown.
        fs::remove_all(m_root);
        // usr/bin beside usr/share/tickmeter is the installed layout; opt/bin lacks that share
        // directory, and build/app/ui stands for a build tree.
        fs::create_directories(m_root / "usr/bin");
        fs::create_directories(m_root / "usr/share/tickmeter");
        fs::create_directories(m_root / "build/app/ui");
        fs::create_directories(m_root / "opt/bin");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Joins a relative path onto the scratch root, e.g. "usr/bin" becomes <root>/usr/bin.
    std::string path(const char *sub) const { return (m_root / sub).string(); }

    fs::path m_root;
};

} // namespace

TEST_F(InstallLayoutTest, PrefixIsFoundOnlyForBinBesideShareTickmeter)
{
    const struct
    {
        const char *programDir;
        const char *prefix; // nullptr: not installed
    } cases[] = {
        {"usr/bin", "usr"},
        {"usr/bin/", "usr"},
        {"usr/bin//", "usr"},
        {"opt/bin", nullptr},     // no share/tickmeter beside it
        {"build/app/ui", nullptr}, // a build tree
        {"usr/share/tickmeter", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.programDir);
        // Trailing slashes, even doubled, must not change the parent: "usr/bin//" still yields
        // <root>/usr.
        EXPECT_EQ(InstallPrefix(path(c.programDir)), c.prefix ? path(c.prefix) : "");
    }
    // Neither an empty string nor a bare relative "bin" has a parent holding share/tickmeter, so
    // both yield no prefix.
    EXPECT_EQ(InstallPrefix(""), "");
    EXPECT_EQ(InstallPrefix("bin"), "");
}

TEST_F(InstallLayoutTest, InstalledProgramKeepsSettingsInTheUsersDirectory)
{
    const std::string home = path("home/.config");
    // A trailing slash on the home must not produce a doubled "/" in the result.
    EXPECT_EQ(ConfigFileLocation(path("usr/bin"), home), home + "/tickmeter/profiler.cfi");
    EXPECT_EQ(ConfigFileLocation(path("usr/bin"), home + "/"), home + "/tickmeter/profiler.cfi");
    // A build tree or a Kylix installation keeps it beside the program, and
    // so does an installed program when no home is known.
    EXPECT_EQ(ConfigFileLocation(path("build/app/ui"), home), path("build/app/ui/profiler.cfi"));
    EXPECT_EQ(ConfigFileLocation(path("build/app/ui") + "/", home), path("build/app/ui/profiler.cfi"));
    EXPECT_EQ(ConfigFileLocation(path("usr/bin"), ""), path("usr/bin/profiler.cfi"));
    // With no program directory the bare file name is returned, which resolves against the working
    // directory.
    EXPECT_EQ(ConfigFileLocation("", home), "profiler.cfi");
}

TEST_F(InstallLayoutTest, UserConfigHomeFollowsTheEnvironment)
{
    // The environment is process-wide, so the original values are saved here and put back at the
    // end; only EXPECTs come before the restore, so nothing returns early.
    const char *savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char *savedHome = std::getenv("HOME");
    // Copied into strings because later setenv calls may invalidate the pointers getenv returned.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/somewhere/conf/", 1);
    ::setenv("HOME", "/home/user", 1);
    // An absolute XDG_CONFIG_HOME wins over HOME, and its trailing slash is dropped.
    EXPECT_EQ(UserConfigHome(), "/somewhere/conf");
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1); // not absolute: ignored
    EXPECT_EQ(UserConfigHome(), "/home/user/.config");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/", 1);
    // HOME "/" gives "/.config" rather than "//.config".
    EXPECT_EQ(UserConfigHome(), "/.config");
    ::unsetenv("HOME");
    // With neither variable set the result is empty, which the previous test shows sends
    // profiler.cfi beside the program.
    EXPECT_EQ(UserConfigHome(), "");

    savedXdg ? ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(InstallLayoutTest, ParentDirectoriesAreMadeOrTheBlockedOneIsNamed)
{
    std::string error;
    const std::string file = path("home/.config/tickmeter/profiler.cfi");
    // 0 means success and -1 failure with error filled in; only the directories above the file are
    // made, never the file itself.
    ASSERT_EQ(MakeParentDirectories(file, error), 0) << error;
    EXPECT_TRUE(fs::is_directory(path("home/.config/tickmeter")));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(MakeParentDirectories(file, error), 0) << "existing directories are fine";

    // A file where a directory must go.
    std::ofstream(path("home/blocked")) << "x";
    // home/blocked is a regular file, so no directory can be made beneath it; the error names that
    // path followed by the system's EEXIST text.
    EXPECT_EQ(MakeParentDirectories(path("home/blocked/tickmeter/profiler.cfi"), error), -1);
    EXPECT_EQ(error, path("home/blocked") + ": File exists");
    // A bare file name has no parent directory to make, so it succeeds.
    EXPECT_EQ(MakeParentDirectories("profiler.cfi", error), 0);
}
