#include "instrument/dirlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tickmeter {
namespace {

namespace fs = std::filesystem;

TEST(TDirString, OrderFoldsLettersOnly)
{
    // Each row: a must sort before b.
    const std::pair<const char *, const char *> rows[] = {
        {"abc.pas", "ABD.pas"},                  // letters compare without case
        {"Unit.pas", "unit.pas"},                // equal but for case: byte order, upper case first
        {"ab.pas", "ab_.pas"},                   // "." (0x2E) before "_"
        {"z.pas", "_a.pas"},                     // "_" sorts after every letter, even "z"
        {"a.inc", "a.pas"},       {"ab", "abc"}, // a proper prefix first
        {"b1.pas", "ba.pas"},                    // digits before letters
        {"a[.pas", "a_.pas"},                    // "[" (0x5B) before "_" (0x5F), though "[" > "Z"
        {"x.pas", "\xe4.pas"},                   // bytes above 127 after ASCII
    };
    for (const auto &[a, b] : rows) {
        SCOPED_TRACE(std::string(a) + " < " + b);
        EXPECT_TRUE(TDirString::lessThan(a, b));
        EXPECT_FALSE(TDirString::lessThan(b, a));
    }
    EXPECT_FALSE(TDirString::lessThan("same.pas", "same.pas"));
}

TEST(TDirString, ListsLowerCaseSourceFilesSortedAndFiltered)
{
    const fs::path dir = fs::temp_directory_path() / ("dirlist_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char *name : {"b.pas", "_x.pas", "A.pas", "a.pas", "proj.dpr", "defs.inc",
                             "UNIT1.PAS", "unit1.paY", "notes.txt", "x.pas.bak", "ro.pas",
                             "prog.lpr", "tool.pp", "UNIT2.PP", "tool.pY"})
        std::ofstream(dir / name) << "unit x;\n";
    fs::create_directory(dir / "folder.pas");
    fs::create_symlink(dir / "b.pas", dir / "link.pas");
    ASSERT_EQ(::chmod((dir / "ro.pas").c_str(), 0444), 0);

    TDirString list;
    EXPECT_EQ(list.List(dir.string(), false), 8);
    EXPECT_EQ(list.names(),
              (std::vector<std::string>{"A.pas", "a.pas", "b.pas", "defs.inc", "prog.lpr",
                                        "proj.dpr", "tool.pp", "_x.pas"}));
    EXPECT_EQ(list.writeProtected(), std::vector<std::string>{"ro.pas"});
    EXPECT_EQ(list.links(), std::vector<std::string>{"link.pas"});

    // Backups of source files are listed apart.
    std::vector<std::string> backups = list.backups();
    std::sort(backups.begin(), backups.end());
    EXPECT_EQ(backups, (std::vector<std::string>{"tool.pY", "unit1.paY"}));

    EXPECT_EQ(list.List(dir.string() + "/", true), 9);
    EXPECT_EQ(list.names()[6], "ro.pas");
    EXPECT_TRUE(list.writeProtected().empty());

    EXPECT_EQ(list.List((dir / "missing").string(), true), -ENOENT);
    EXPECT_TRUE(list.empty());
    fs::remove_all(dir);
}

} // namespace
} // namespace tickmeter
