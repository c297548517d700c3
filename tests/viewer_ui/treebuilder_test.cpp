/*
 * Builds ViewerState objects by hand, with no files, and checks the tree helpers that group
 * Details records into unit, class and method nodes. stateWith fills the 1-based record slots,
 * puts the measured ones into the Details grid and sets the identity order. unitChildren and
 * unitNodeTexts then read a slot range. pickFromPath turns a tree path into an uppercase TreePick,
 * and SelectFromTree turns that pick into a Details row.
 */
#include "viewer/ui/treebuilder.h"

#include <gtest/gtest.h>

namespace tickmeter {
namespace {

struct Name
{
    const char *unit, *cls, *method;
};

// A viewer state whose measured records (in key order) are `names`, shown
// in the Details table in that order.
ViewerState stateWith(const std::vector<Name> &names, int neverCalled = 0)
{
    // Never-called records take the slots after the measured ones and get no Details cells. For
    // example, three names with neverCalled 2 give measuredCount 1, so only slot 1 is shown.
    ViewerState s;
    const auto count = static_cast<std::int32_t>(names.size());
    s.ensureSlots(count);
    s.measuredCount = count - neverCalled;
    s.neverCount = neverCalled;
    ResultGrid &details = s.grid(ViewTable::Details);
    for (std::int32_t i = 1; i <= count; ++i) {
        const Name &n = names[static_cast<std::size_t>(i - 1)];
        TMessDaten &r = s.slot(i);
        r.UnitName = n.unit;
        r.ClassName = n.cls;
        r.MethodName = n.method;
        if (i <= s.measuredCount) {
            details.setCell(1, i, n.unit);
            details.setCell(2, i, n.cls);
            details.setCell(3, i, n.method);
        }
    }
    // Sets the identity order only over measured rows, so the Details order matches the order of
    // the names.
    s.identityOrder(s.measuredCount);
    return s;
}

std::string describe(const std::vector<TreeChild> &children)
{
    std::string out;
    for (const TreeChild &c : children) {
        // Classes render as "[Class: m1 m2]" and plain routines as their bare text, each followed
        // by a space.
        out += c.isClass ? "[" + c.text + ":" : c.text;
        if (c.isClass) {
            for (const std::string &m : c.methods)
                out += " " + m;
            out += "]";
        }
        out += " ";
    }
    return out;
}

TEST(TreeBuilder, UnitChildrenPutClassesUnderTheUnitAndPlainRoutinesBesideThem)
{
    const ViewerState s = stateWith({{"Alpha", "TA", "Run"},
                                     {"Unit1", "---", "Tally"},
                                     {"Unit1", "TForm1", "Button1Click"},
                                     {"Unit1", "TForm1", "FormCreate"},
                                     {"Unit1", "TList", "Add"},
                                     {"Zeta", "---", "Main"}});
    std::int32_t counted = 0;
    // "UNIT1" finds Unit1, so the unit lookup ignores case. Tally, whose class is "---", stands
    // beside the class nodes, and counted comes to Unit1's four records.
    EXPECT_EQ(describe(unitChildren(s, 1, s.measuredCount, "UNIT1", &counted)),
              "Tally [TForm1: Button1Click FormCreate] [TList: Add] ");
    EXPECT_EQ(counted, 4);
    EXPECT_EQ(describe(unitChildren(s, 1, s.measuredCount, "zeta")), "Main ");
    // An unknown unit yields no children.
    EXPECT_EQ(describe(unitChildren(s, 1, s.measuredCount, "Missing")), "");
}

TEST(TreeBuilder, UnitsAgreeingInTheirFirstFortyLettersAreOneNode)
{
    // Both strings share 40 letters that differ only in case and differ at the 41st. They merge
    // into one node, shown with longA's text as seen first, and Unit1 and UNIT1 merge too.
    const std::string longA = std::string(40, 'u') + "A";
    const std::string longB = std::string(40, 'U') + "B";
    const ViewerState s = stateWith({{"Unit1", "TA", "A"},
                                     {"UNIT1", "TB", "B"},
                                     {longA.c_str(), "TC", "C"},
                                     {longB.c_str(), "TD", "D"},
                                     {"Unit2", "TE", "E"}});
    EXPECT_EQ(unitNodeTexts(s, 1, s.measuredCount),
              (std::vector<std::string>{"Unit1", longA, "Unit2"}));
}

TEST(TreeBuilder, NeverCalledRecordsFollowTheMeasuredOnes)
{
    const ViewerState s = stateWith(
        {{"Unit1", "TA", "Run"}, {"Unit1", "TForm1", "FormCreate"}, {"Lonely", "---", "X"}}, 2);
    // Slots 2..3 are the two never-called records; their units, Unit1 and Lonely, form their own
    // node list.
    EXPECT_EQ(unitNodeTexts(s, s.measuredCount + 1, s.measuredCount + s.neverCount),
              (std::vector<std::string>{"Unit1", "Lonely"}));
    // Range 2..3 leaves out slot 1, so Unit1's measured Run does not appear under it here.
    EXPECT_EQ(describe(unitChildren(s, 2, 3, "unit1")), "[TForm1: FormCreate] ");
}

TEST(TreeBuilder, PickNamesWhatTheSelectedNodeStandsFor)
{
    struct Case
    {
        std::vector<std::string> path;
        bool hasChildren;
        TreePick expected;
    };
    // A two-part path with children names a class, and without children a plain method. Every part
    // comes back in uppercase.
    const Case cases[] = {
        {{"Unit1"}, true, {"UNIT1", "", ""}},
        {{"Unit1", "TForm1"}, true, {"UNIT1", "TFORM1", ""}},
        {{"Unit1", "Tally"}, false, {"UNIT1", "", "TALLY"}},
        {{"Unit1", "TForm1", "Button1Click"}, false, {"UNIT1", "TFORM1", "BUTTON1CLICK"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pickFromPath(c.path, c.hasChildren), c.expected) << c.path.back();
}

TEST(TreeBuilder, SelectingMovesTheDetailsRow)
{
    ViewerState s = stateWith({{"MyUnit1", "TA", "Run"},
                               {"MyUnit1", "TB", "Stop"},
                               {"Unit1", "---", "Tally"},
                               {"Unit1", "TForm1", "Button1Click"},
                               {"Unit1", "TForm1", "FormCreate"},
                               {"Unit1", "TList", "Add"}});
    // The start row of 6 shows that the class and method picks below move the row backwards as
    // well.
    s.detailsCurrentRow = 6;
    // The unit search looks for a substring: Unit1 lands on MyUnit1's first row.
    EXPECT_EQ(SelectFromTree(s, {"UNIT1", "", ""}), 1);
    // A class: the first row of that class after the unit's first match.
    EXPECT_EQ(SelectFromTree(s, {"UNIT1", "TFORM1", ""}), 4);
    // Within TForm1 the method pick moves on to FormCreate at row 5.
    EXPECT_EQ(SelectFromTree(s, {"UNIT1", "TFORM1", "FORMCREATE"}), 5);
    // An empty class with a method finds Tally, Unit1's plain routine, at row 3.
    EXPECT_EQ(SelectFromTree(s, {"UNIT1", "", "TALLY"}), 3);
    // The class cell already matches: the row stays.
    EXPECT_EQ(SelectFromTree(s, {"MYUNIT1", "TA", ""}), 1);
}

} // namespace
} // namespace tickmeter
