/*
 * Tests how MethodListTable splits one list line into unit, class, method and the "+" activating
 * flag, how it builds padded sort keys, and how it loads, orders and looks up entries. A load
 * sorts entries by key and keeps, as each entry's Number, the position of its line among the
 * file's non-empty lines. The fixture tests write list files into a directory of their own and
 * load them into a fresh table whose slots are 1-based.
 */
#include "activation/methodlisttable.h"
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tickmeter {
namespace {

namespace fs = std::filesystem;

class MethodListTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the directory name keeps test processes that run at the same time from
        // sharing files; TearDown removes the directory with everything written into it.
        m_dir = fs::temp_directory_path() / ("methodlisttable_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string writeList(const std::string &name, const std::string &text)
    {
        const fs::path path = m_dir / name;
        // Binary mode writes "\r\n" and a missing final newline exactly as given, which EdgeFiles
        // needs.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path m_dir;
    MethodListTable m_table;
};

TEST(MethodListLine, SplitsAtFirstCommaDashAndDot)
{
    struct Row
    {
        const char *line;
        const char *unitName, *className, *methodName;
        bool activating;
    };
    // A routine without a class gets "---" as its class, and a leading "+" only sets Activating
    // and is not part of the unit.
    const Row rows[] = {
        {"+12,MAIN-TFORM1.BUTTON1CLICK", "MAIN", "TFORM1", "BUTTON1CLICK", true},
        {"3,MAIN-LOADDATA", "MAIN", "---", "LOADDATA", false},
        // Only the first "-" after the "," and the first "." after it split.
        {"4,U-TA.B.C-D", "U", "TA", "B.C-D", false},
        {"5,U-Calc(Sub-Inner)", "U", "---", "Calc(Sub-Inner)", false},
        {"6,Unit1-TForm1.Calc(Sub-Inner)", "Unit1", "TForm1", "Calc(Sub-Inner)", false},
        // Without "," the whole line is the rest; without "-" the unit is empty.
        {"MAIN-X.Y", "MAIN", "X", "Y", false},
        {"+NOUNIT", "", "---", "+NOUNIT", true},
        {"7,U-INITIALIZATION", "U", "---", "INITIALIZATION", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        const SortEintrag e = MethodListTable::ParseLine(row.line);
        EXPECT_EQ(e.UnitName, row.unitName);
        EXPECT_EQ(e.ClassName, row.className);
        EXPECT_EQ(e.MethodName, row.methodName);
        EXPECT_EQ(e.Activating, row.activating);
    }
}

TEST(MethodListLine, SortKeyPadsUnitAndClass)
{
    const std::string key = MethodListTable::MakeSortKey("Main", "TForm1", "Click");
    // A shorter unit is padded to column 40 and a shorter class to column 80: "MAIN" plus 36
    // blanks is 40, "TFORM1" plus 34 blanks ends at 80, then the method follows in capitals.
    EXPECT_EQ(key, "MAIN" + std::string(36, ' ') + "TFORM1" + std::string(34, ' ') + "CLICK");
    // Names longer than their field are not cut; a blank ends them.
    const std::string longUnit(45, 'u');
    // The 45-letter unit ends past column 40, so a single blank follows it, and "---" is still
    // padded to column 80: 45 + 1 + 3 + 31 = 80.
    EXPECT_EQ(MethodListTable::MakeSortKey(longUnit, "---", "m"),
              std::string(45, 'U') + " ---" + std::string(31, ' ') + "M");
    EXPECT_EQ(MethodListTable::MakeSortKey("U", std::string(80, 'c'), "m"),
              "U" + std::string(39, ' ') + std::string(80, 'C') + " M");
    // Only a to z change case.
    EXPECT_EQ(UpperCase("a_z\xe4{"), "A_Z\xe4{");
}

TEST_F(MethodListTableTest, LoadsSortedByKeyWithFilePositions)
{
    const std::string path = writeList("proflst.asc", "0,ABC-Zeta\n"
                                                      "+99,AB-TForm1.Click\n"
                                                      "2,AB-Helper\n"
                                                      "3,AB-TApp.Run\n"
                                                      "4,ABC-TX.Go\n");
    ASSERT_EQ(m_table.LoadMethodList(path), 5);
    ASSERT_EQ(m_table.MethodCount(), 5);
    // Unit AB before ABC; within a unit, routines without class ("---") first.
    const char *order[] = {"Helper", "Run", "Click", "Zeta", "Go"};
    // Each number is the line's 0-based position in the file: Helper is the third line, so 2;
    // Click is the second, so 1, although its line carries 99.
    const int numbers[] = {2, 3, 1, 0, 4};
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(m_table.entry(slot).MethodName, order[slot - 1]) << slot;
        EXPECT_EQ(m_table.entry(slot).Number, numbers[slot - 1]) << slot;
    }
    // The number the line carries is not used: its position is.
    EXPECT_TRUE(m_table.entry(3).Activating);
    EXPECT_FALSE(m_table.entry(1).Activating);

    // Sorting slots 1 to MethodCount by Number puts the entries back in file order.
    m_table.SortMethodTableByNumber(1, m_table.MethodCount());
    const char *fileOrder[] = {"Zeta", "Click", "Helper", "Run", "Go"};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(m_table.entry(slot).MethodName, fileOrder[slot - 1]) << slot;
}

// Units (and classes) with names longer than their key field that start like
// another one: every unit's entries stand together, so the editor reaches
// all of them.
TEST_F(MethodListTableTest, LongNamesThatStartAlikeStayTogether)
{
    // A blank that ends an over-long name sorts below any letter, so both entries of a come before
    // the entry of b, which is a followed by "B".
    const std::string a(41, 'L');
    const std::string b = a + "B";
    const std::string c(80, 'C');
    const std::string path = writeList("long.asc", "0," + a + "-AA.One\n"
                                                   "1," + b + "-A.Two\n"
                                                   "2," + a + "-BX.Three\n"
                                                   "3,U-" + c + ".Four\n"
                                                   "4,U-" + c + "B.Five\n"
                                                   "5,U-" + c + ".Six\n");
    ASSERT_EQ(m_table.LoadMethodList(path), 6);
    std::vector<std::string> units, classes;
    for (int slot = 1; slot <= 6; ++slot) {
        units.push_back(m_table.entry(slot).UnitName);
        classes.push_back(m_table.entry(slot).ClassName);
    }
    EXPECT_EQ(units, (std::vector<std::string>{a, a, b, "U", "U", "U"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"AA", "BX", "A", c, c, c + "B"}));
}

TEST_F(MethodListTableTest, EdgeFiles)
{
    EXPECT_EQ(m_table.LoadMethodList(writeList("empty.asc", "")), 0);
    EXPECT_TRUE(m_table.empty());

    // Empty lines (hand edits) are skipped; CR LF line ends and a missing final LF are fine.
    ASSERT_EQ(m_table.LoadMethodList(writeList("crlf.asc", "\n0,U-B\r\n\r\n1,U-A")), 2);
    EXPECT_EQ(m_table.entry(1).MethodName, "A");
    EXPECT_EQ(m_table.entry(1).Number, 1);
    EXPECT_EQ(m_table.entry(2).MethodName, "B");
    EXPECT_EQ(m_table.entry(2).Number, 0);
}

TEST_F(MethodListTableTest, KeepsEveryLineOfALargeList)
{
    std::string text;
    // Keys such as "M10" and "M9" differ as strings, so every slot's key must be strictly greater
    // than the one before it.
    const int lines = 40000;
    for (int i = 0; i < lines; ++i)
        text += std::to_string(i) + ",U-M" + std::to_string(i) + "\n";
    ASSERT_EQ(m_table.LoadMethodList(writeList("large.asc", text)), lines);
    for (int slot = 2; slot <= lines; ++slot)
        ASSERT_LT(m_table.entry(slot - 1).SortKey, m_table.entry(slot).SortKey) << slot;
    m_table.SortMethodTableByNumber(1, lines);
    for (int slot = 1; slot <= lines; ++slot)
        ASSERT_EQ(m_table.entry(slot).Number, slot - 1);
    EXPECT_EQ(m_table.entry(lines).MethodName, "M" + std::to_string(lines - 1));
}

TEST_F(MethodListTableTest, ASecondLoadReplacesTheFirst)
{
    // The second load replaces the first, so lookups no longer find U's entries, and FindEntry
    // ignores case when it compares names.
    ASSERT_EQ(m_table.LoadMethodList(writeList("a.asc", "+0,U-A\n+1,U-B\n+2,U-C\n")), 3);
    ASSERT_EQ(m_table.LoadMethodList(writeList("b.asc", "0,V-X\n")), 1);
    EXPECT_FALSE(m_table.entry(1).Activating);
    EXPECT_EQ(m_table.FindEntry("U", "---", "A"), 0);
    EXPECT_EQ(m_table.FindEntry("v", "---", "x"), 1);
}

TEST_F(MethodListTableTest, FailuresLeaveTheTableEmpty)
{
    ASSERT_GT(m_table.LoadMethodList(writeList("a.asc", "0,U-A\n")), 0);
    // A failed load returns the negated errno and also empties a table that was loaded before.
    EXPECT_EQ(m_table.LoadMethodList((m_dir / "missing.asc").string()), -ENOENT);
    EXPECT_TRUE(m_table.empty());

    ASSERT_GT(m_table.LoadMethodList(writeList("a.asc", "0,U-A\n")), 0);
    // A directory opens but cannot be read.
    EXPECT_EQ(m_table.LoadMethodList(m_dir.string()), -EISDIR);
    EXPECT_TRUE(m_table.empty());
}

TEST_F(MethodListTableTest, FindEntryTakesTheFirstInTableOrderAndFollowsChanges)
{
    ASSERT_EQ(m_table.LoadMethodList(writeList("a.asc", "0,Unit1-TForm1.Click\n"
                                                        "+1,Unit1-Helper\n"
                                                        "2,Unit1-TForm1.Calc(Sub)\n")),
              3);
    // FindEntry returns a 1-based slot, or 0 when nothing matches; "---" asks for a routine
    // outside any class.
    const int helper = m_table.FindEntry("UNIT1", "---", "HELPER");
    ASSERT_NE(helper, 0);
    EXPECT_TRUE(m_table.entry(helper).Activating);
    EXPECT_NE(m_table.FindEntry("unit1", "tform1", "calc(sub)"), 0);
    // The class has to match as well, so Helper is not found under TFORM1.
    EXPECT_EQ(m_table.FindEntry("UNIT1", "TFORM1", "HELPER"), 0);

    // After the swap the same lookup still finds Helper, so FindEntry goes by the current slot
    // order.
    m_table.SwapEntries(1, 3);
    EXPECT_EQ(m_table.entry(m_table.FindEntry("UNIT1", "---", "HELPER")).MethodName, "Helper");
    m_table.UpperCaseNames();
    // UpperCaseNames rewrites the stored names in capitals, and a mixed-case lookup still finds
    // them.
    EXPECT_EQ(m_table.entry(m_table.FindEntry("Unit1", "---", "Helper")).MethodName, "HELPER");
    // entry returns a reference, so renaming through it changes what FindEntry matches.
    m_table.entry(m_table.FindEntry("UNIT1", "---", "HELPER")).MethodName = "OTHER";
    EXPECT_EQ(m_table.FindEntry("UNIT1", "---", "HELPER"), 0);
    EXPECT_NE(m_table.FindEntry("UNIT1", "---", "OTHER"), 0);
}

} // namespace
} // namespace tickmeter
