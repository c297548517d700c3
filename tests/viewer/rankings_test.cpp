#include "resultset.h"

#include "viewer/rankings.h"
#include "viewer/resultviewer.h"
#include "viewer/timeformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickmeter {
namespace {

using test::rankedMethods;
using test::record;
using test::ResultSet;

const std::string us = kMicroUnit;

struct Ranked
{
    explicit Ranked(const std::vector<std::string> &records)
    {
        files.writeLines("tx2", {"1;1;rankings"});
        files.writeLines("txt", records);
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(false, 0, 0, 0, 0);
    }
    const ViewerState &state() const { return viewer.state(); }
    const ResultGrid &grid(ViewTable t) const { return state().grid(t); }
    int filled(ViewTable t) const { return state().filledRows[static_cast<std::size_t>(t)]; }
    ResultSet files;
    ResultViewer viewer;
};

const ViewTable kMethodTables[] = {ViewTable::MaxRT,     ViewTable::MaxRTG,   ViewTable::MaxCalls,
                                   ViewTable::MaxCallsG, ViewTable::MaxChild, ViewTable::MaxChildG};

TEST(Rankings, MethodPagesOrderAndColumns)
{
    const Ranked r({record(1, "U1", "TA", "few", 1, 0, 500, 0, 9000, "50", "90"),
                    record(1, "U1", "TA", "often", 5, 0, 100, 0, 200, "10", "2"),
                    record(1, "U2", "TB", "oftenMore", 5, 0, 300, 0, 300, "30", "3"),
                    record(1, "U2", "---", "once", 1, 0, 50, 0, 50, "5", "0"),
                    record(1, "U3", "---", "rare", 2, 0, 60, 0, 60, "6", "1")});
    EXPECT_EQ(rankedMethods(r.state(), ViewTable::MaxRT),
              (std::vector<std::string>{"few", "oftenMore", "often", "rare", "once"}));
    // Equal calls: the larger RT-Sum first.
    EXPECT_EQ(rankedMethods(r.state(), ViewTable::MaxCalls),
              (std::vector<std::string>{"oftenMore", "often", "rare", "few", "once"}));
    EXPECT_EQ(rankedMethods(r.state(), ViewTable::MaxChildG),
              (std::vector<std::string>{"few", "oftenMore", "often", "rare", "once"}));

    for (const ViewTable t : kMethodTables) {
        EXPECT_EQ(r.filled(t), 5);
        EXPECT_EQ(r.grid(t).cell(0, 5), "5");
        EXPECT_EQ(r.grid(t).cell(0, 6), "");
        EXPECT_EQ(r.grid(t).cell(3, 6), "");
    }
    // The -T tables carry the Details texts; the -G tables their own columns.
    EXPECT_EQ(r.grid(ViewTable::MaxRT).cell(7, 1), "500.000" + us);
    EXPECT_EQ(r.grid(ViewTable::MaxRT).cell(4, 1), "50");
    EXPECT_EQ(r.grid(ViewTable::MaxRTG).cell(4, 1), "500.000" + us);
    EXPECT_EQ(r.grid(ViewTable::MaxRTG).cell(5, 1), "50.00");
    EXPECT_EQ(r.grid(ViewTable::MaxCallsG).cell(4, 1), "5");
    // The Calls page shows the share of runtime, not of calls.
    EXPECT_EQ(r.grid(ViewTable::MaxCallsG).cell(5, 1), "30.00");
    EXPECT_EQ(r.grid(ViewTable::MaxChildG).cell(4, 1), "9.000 ms");
    EXPECT_EQ(r.grid(ViewTable::MaxChildG).cell(5, 1), "90.00");

    const GaugeValues &child = r.state().gauge(Gauge::Child);
    EXPECT_TRUE(child.valid);
    EXPECT_EQ(child.values[0], 90);
    EXPECT_EQ(child.values[4], 0);
    EXPECT_EQ(child.values[5], 0);
    EXPECT_EQ(r.state().gauge(Gauge::Calls).values[0], 30);
}

TEST(Rankings, UnitAndClassTotals)
{
    const Ranked r({record(1, "U1", "TA", "a", 1, 0, 400, 0, 400),
                    record(1, "U1", "TA", "b", 1, 0, 150, 0, 150),
                    record(1, "U1", "---", "p", 1, 0, 50, 0, 50),
                    record(1, "U2", "TB", "c", 1, 0, 400, 0, 400)});
    const ResultGrid &units = r.grid(ViewTable::Units);
    ASSERT_EQ(r.filled(ViewTable::Units), 2);
    // A unit row names the class and method that used the most time in it.
    EXPECT_EQ(std::string(units.cell(1, 1)) + "." + std::string(units.cell(2, 1)) + "." +
                  std::string(units.cell(3, 1)),
              "U1.TA.a");
    EXPECT_EQ(units.cell(4, 1), "600.000" + us);
    EXPECT_EQ(units.cell(5, 1), "60.00");
    EXPECT_EQ(units.cell(5, 2), "40.00");
    EXPECT_EQ(r.state().gauge(Gauge::Units).values[0], 60);
    EXPECT_EQ(r.state().gauge(Gauge::Units).values[1], 40);

    // Routines outside a class take no part in the class totals.
    const ResultGrid &classes = r.grid(ViewTable::Classes);
    ASSERT_EQ(r.filled(ViewTable::Classes), 2);
    EXPECT_EQ(std::string(classes.cell(3, 1)) + "=" + std::string(classes.cell(4, 1)),
              "a=550.000" + us);
    EXPECT_EQ(std::string(classes.cell(3, 2)) + "=" + std::string(classes.cell(4, 2)),
              "c=400.000" + us);
    EXPECT_EQ(classes.cell(5, 1), "55.00");
}

TEST(Rankings, GroupEdgeCases)
{
    {
        // Unit AB with class C and unit A with class BC share the key ABC.
        const Ranked r({record(1, "AB", "C", "m1", 1, 0, 10, 0, 10),
                        record(1, "A", "BC", "m2", 1, 0, 20, 0, 20)});
        EXPECT_EQ(r.filled(ViewTable::Classes), 1);
        EXPECT_EQ(r.grid(ViewTable::Classes).cell(3, 1), "m2");
        EXPECT_EQ(r.grid(ViewTable::Classes).cell(4, 1), "30.000" + us);
        EXPECT_EQ(r.filled(ViewTable::Units), 2);
    }
    {
        // Every routine outside a class, and a total of 0.
        const Ranked r({record(1, "U1", "---", "proc", 1, 0, 0, 0, 0),
                        record(1, "U2", "---", "func", 1, 0, 0, 0, 0)});
        ASSERT_EQ(r.state().measuredCount, 2);
        EXPECT_EQ(r.filled(ViewTable::Classes), 0);
        EXPECT_FALSE(r.state().gauge(Gauge::Classes).valid);
        EXPECT_EQ(r.grid(ViewTable::Classes).cell(0, 1), "");
        EXPECT_EQ(r.filled(ViewTable::Units), 2);
        EXPECT_EQ(r.grid(ViewTable::Units).cell(5, 1), " 0.00");
    }
    {
        // Unit names group without regard to letter case.
        const Ranked r({record(1, "Unit1", "TA", "x", 1, 0, 10, 0, 10),
                        record(1, "UNIT1", "TA", "y", 1, 0, 30, 0, 30)});
        EXPECT_EQ(r.filled(ViewTable::Units), 1);
        EXPECT_EQ(r.grid(ViewTable::Units).cell(4, 1), "40.000" + us);
    }
}

TEST(Rankings, OneMethodIsFirstEverywhere)
{
    const Ranked r({record(1, "U1", "TA", "solo", 1, 0, 70, 0, 70, "100", "100")});
    for (const ViewTable t : kMethodTables) {
        EXPECT_EQ(r.filled(t), 1);
        EXPECT_EQ(r.grid(t).cell(3, 1), "solo");
    }
    EXPECT_EQ(r.grid(ViewTable::Units).cell(5, 1), "100.00");
    EXPECT_EQ(r.grid(ViewTable::Classes).cell(3, 1), "solo");
}

// The rows of a group page as "unit class method total" lines.
std::vector<std::string> groupRows(const Ranked &r, ViewTable table)
{
    std::vector<std::string> rows;
    for (int row = 1; row <= r.filled(table); ++row) {
        const ResultGrid &g = r.grid(table);
        rows.push_back(std::string(g.cell(1, row)) + " " + std::string(g.cell(2, row)) + " " +
                       std::string(g.cell(3, row)) + " " + std::string(g.cell(4, row)));
    }
    return rows;
}

TEST(Rankings, GroupPagesAgreeWhetherFoundByKeysOrBySorting)
{
    // Group pages are found from the keys alone while every group's total is
    // above 0; a group with a total of 0 makes the viewer sort all records
    // instead. Both ways must give the same places, ties included: equal
    // totals and, within a group, equal RT-Sums of the methods that could
    // represent it.
    const std::vector<std::vector<std::string>> cases = {
        // Three units and three classes of equal totals.
        {record(1, "UA", "TA", "a1", 1, 0, 100, 0, 100),
         record(1, "UB", "TB", "b1", 1, 0, 100, 0, 100),
         record(1, "UC", "TC", "c1", 1, 0, 100, 0, 100)},
        // Two methods of equal RT-Sum in each group, and two tied groups
        // below a larger one.
        {record(1, "UA", "TA", "a1", 1, 0, 50, 0, 50), record(1, "UA", "TA", "a2", 1, 0, 50, 0, 50),
         record(1, "UB", "TB", "b1", 1, 0, 70, 0, 70), record(1, "UB", "TX", "b2", 1, 0, 30, 0, 30),
         record(1, "UC", "TC", "c1", 1, 0, 80, 0, 80), record(1, "UC", "TC", "c2", 1, 0, 80, 0, 80),
         record(1, "UC", "---", "c3", 1, 0, 80, 0, 80)},
        // Names that differ in case only, tied with others.
        {record(1, "Ua", "Tq", "m1", 1, 0, 20, 0, 20), record(1, "UA", "TQ", "m2", 1, 0, 20, 0, 20),
         record(1, "Ub", "Tr", "m3", 1, 0, 40, 0, 40)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> withZero = cases[i];
        withZero.push_back(record(1, "UZ", "TZ", "idle", 1, 0, 0, 0, 0));
        const Ranked byKeys(cases[i]);
        const Ranked bySorting(withZero);
        for (const ViewTable table : {ViewTable::Units, ViewTable::Classes}) {
            std::vector<std::string> quick = groupRows(byKeys, table);
            std::vector<std::string> sorted = groupRows(bySorting, table);
            ASSERT_EQ(sorted.size(), quick.size() + 1) << "case " << i;
            EXPECT_EQ(sorted.back().substr(0, 3), "UZ ") << "the idle group is last";
            sorted.pop_back();
            EXPECT_EQ(quick, sorted) << "case " << i;
        }
    }
}

TEST(Rankings, TwelvePlacesOfMany)
{
    std::vector<std::string> records;
    for (int i = 1; i <= 30; ++i)
        records.push_back(record(1, "U" + std::to_string(i), "T", "m" + std::to_string(i), 1, 0,
                                 i * 10, 0, i * 10));
    const Ranked r(records);
    EXPECT_EQ(r.filled(ViewTable::MaxRT), 12);
    EXPECT_EQ(r.grid(ViewTable::MaxRT).cell(3, 1), "m30");
    EXPECT_EQ(r.grid(ViewTable::MaxRT).cell(3, 12), "m19");
    EXPECT_EQ(r.filled(ViewTable::Units), 12);
    EXPECT_EQ(r.grid(ViewTable::Units).cell(1, 12), "U19");
    // Slots end in name order and ResultOrder as identity.
    const ViewerState &s = r.state();
    for (int i = 1; i < s.measuredCount; ++i)
        ASSERT_LE(UpperCase(s.slot(i).UnitName), UpperCase(s.slot(i + 1).UnitName));
    for (int i = 1; i <= s.measuredCount; ++i)
        ASSERT_EQ(s.order[static_cast<std::size_t>(i)], i);
}

} // namespace
} // namespace tickmeter
