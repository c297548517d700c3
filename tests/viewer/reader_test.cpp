// The run reader's line splitting and key order on inputs that its quick
// paths treat apart: long lines, lines across many 64-byte blocks, a last
// line without a line feed, carriage returns, and equal keys.
#include "resultset.h"

#include "viewer/resultviewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tickmeter {
namespace {

using test::detailsMethods;
using test::rankedMethods;
using test::record;
using test::ResultSet;

// The methods of (name key, method) pairs in the order the Details table
// shows them: by key, equal keys in the order given.
std::vector<std::string> methodsInKeyOrder(std::vector<std::pair<std::string, std::string>> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::string> methods;
    for (const auto &p : pairs)
        methods.push_back(p.second);
    return methods;
}

// The Details methods of run 1 of a result file holding `content`.
std::vector<std::string> methodsOfRunOne(const std::string &content)
{
    ResultSet files;
    files.writeLines("tx2", {"1;500;first run"});
    files.write("txt", content);
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    EXPECT_EQ(viewer.state().loadStatus, 0);
    return detailsMethods(viewer.state());
}

TEST(RunReader, LinesOfEveryLength)
{
    const std::string longName(70000, 'q'); // more than 16 bits of separator offsets
    struct Case
    {
        const char *what;
        std::string content;
        std::vector<std::string> methods; // Details column 3, top to bottom
        std::string lastPercent;          // column 10 of the last row
    };
    const std::string a = record(1, "Unit1", "TA", "Alpha", 1, 10, 10, 10, 10);
    const std::string b = record(1, "Unit1", "TA", "Beta", 1, 10, 10, 10, 10, "0", "7;x");
    const Case cases[] = {
        {"last line without a line feed", a + "\n" + b, {"Alpha", "Beta"}, "7;x"},
        {"carriage returns stay in field 11", a + "\r\n" + b + "\r\n", {"Alpha", "Beta"}, "7;x\r"},
        {"a name across several blocks",
         record(1, "Unit1", "TA", std::string(200, 'm'), 1, 10, 10, 10, 10) + "\n" + a + "\n",
         {"Alpha", std::string(200, 'm')},
         "0"},
        {"a line longer than 64 KiB",
         record(1, "Unit1", "TA", longName, 1, 10, 10, 10, 10, "0", "9") + "\n" + b + "\n",
         {"Beta", longName},
         "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResultSet files;
        files.writeLines("tx2", {"1;500;first run"});
        files.write("txt", c.content);
        ResultViewer viewer;
        viewer.setResultFile(files.resultFile());
        viewer.ShowResults(false, 0, 0, 0, 0);
        const ViewerState &s = viewer.state();
        ASSERT_EQ(s.loadStatus, 0);
        EXPECT_EQ(detailsMethods(s), c.methods);
        EXPECT_EQ(s.grid(ViewTable::Details).cell(10, s.measuredCount), c.lastPercent);
        EXPECT_EQ(s.grid(ViewTable::Details).cell(5, 1), "1");
    }
}

TEST(RunReader, NextRunWritesOverNamesOfTheSameLength)
{
    // Run 2 puts records with names as long as those of run 1 into the same
    // slots; each name must be replaced whole, whatever its length.
    std::vector<std::string> lines;
    std::vector<std::string> classes, methods;
    for (int run = 1; run <= 2; ++run) {
        for (std::size_t length = 1; length <= 18; ++length) {
            std::string cls(length, run == 1 ? 'c' : 'd');
            std::string method;
            for (std::size_t i = 0; i < length; ++i)
                method += static_cast<char>(run == 1 ? 'a' : 'b' + (i * 5 + length) % 20);
            const std::string unit = "U" + std::to_string(10 + length);
            lines.push_back(record(run, unit, cls, method, 1, 10, 10, 10, 10, run == 1 ? "1" : "2",
                                   run == 1 ? "33" : "44"));
            if (run == 2) {
                classes.push_back(cls);
                methods.push_back(method);
            }
        }
    }
    ResultSet files;
    files.writeLines("tx2", {"1;500;first", "2;500;second"});
    files.writeLines("txt", lines);
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    ASSERT_EQ(viewer.LoadRun(2, false), 0);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.measuredCount, 18);
    EXPECT_EQ(detailsMethods(s), methods);
    for (int row = 1; row <= 18; ++row) {
        const ResultGrid &details = s.grid(ViewTable::Details);
        EXPECT_EQ(details.cell(2, row), classes[static_cast<std::size_t>(row - 1)]);
        EXPECT_EQ(details.cell(4, row), "2");
        EXPECT_EQ(details.cell(10, row), "44");
    }
}

TEST(RunReader, KeyOrderMatchesAByteWiseSortOfTheNameKeys)
{
    // Names that share long heads, differ only in case, hold zero bytes or
    // high bytes, are prefixes of each other, or are longer than the
    // key's padding; in a scrambled order of the file.
    const std::string head = "SharedHeadOfSixteen";
    const std::vector<std::vector<std::string>> names = {
        {"Unit1", "TA", head + "B"},
        {"Unit1", "TA", head},
        {"unit1", "ta", head + "b"},
        {"Unit1", "TA", head + "A" + std::string(20, 'z')},
        {"Unit1", "TA", head + "A"},
        {"Unit1", "TA", "Short"},
        {"Unit1", "TA", std::string("Sh\0rt", 6)},
        {"Unit1", "TA", "Sh\xE4rt"},
        {"Unit1", "---", "Proc"},
        {std::string(45, 'U'), "TA", "Go"},
        {std::string(45, 'U') + "a", "TA", "Go"},
        {"Unit1", std::string(50, 'C'), "Go"},
        {"Unit0", "TZ", head + "B"},
        {"UNIT1", "TA", head + "B"},
    };
    std::string content;
    std::vector<std::pair<std::string, std::string>> expected; // key, method
    for (const auto &n : names) {
        content += record(1, n[0], n[1], n[2], 1, 10, 10, 10, 10) + "\n";
        expected.emplace_back(makeSortKey(n[0], n[1], n[2]), n[2]);
    }
    const std::vector<std::string> methods = methodsInKeyOrder(std::move(expected));

    EXPECT_EQ(methodsOfRunOne(content), methods);
}

TEST(RunReader, ClassesOfManyMethodsInKeyOrder)
{
    // One class with hundreds of methods beside classes of a few: method
    // names that equal others but for case (equal keys, kept in the order
    // of the file), are prefixes of others, or share heads longer than 16
    // bytes, in a scrambled order of the file.
    std::string content;
    std::vector<std::pair<std::string, std::string>> expected; // key, method
    const auto add = [&](const std::string &unit, const std::string &cls,
                         const std::string &method) {
        content += record(1, unit, cls, method, 1, 10, 10, 10, 10) + "\n";
        expected.emplace_back(makeSortKey(unit, cls, method), method);
    };
    const std::string head = "AVeryLongSharedMethodHead";
    for (int i = 0; i < 700; ++i) {
        const int k = (i * 389) % 700;
        std::string method = k % 3 == 0   ? "Go" + std::to_string(k % 40)
                             : k % 3 == 1 ? head + std::to_string(k % 90)
                                          : "M" + std::to_string(k);
        if (k % 7 == 0)
            method[0] = static_cast<char>(method[0] + ('a' - 'A'));
        add("Big", "TMany", method);
        if (i % 50 == 0)
            add("Big", "TFew" + std::to_string(i % 3), method);
    }
    const std::vector<std::string> methods = methodsInKeyOrder(std::move(expected));

    EXPECT_EQ(methodsOfRunOne(content), methods);
}

TEST(RunReader, LargeFileReadInPiecesInKeyOrder)
{
    // Run 2 starts far into a file of several hundred kilobytes, so that
    // lines of both runs straddle the pieces the file is read in; thousands
    // of distinct units and classes need more than one counting pass for
    // the order of the key heads, and neighbours share unit and class in
    // runs of varying length.
    std::string content;
    std::vector<std::pair<std::string, std::string>> expected; // key, method of run 2
    long long total = 0;
    for (int run = 1; run <= 2; ++run) {
        for (int i = 0; i < 6000; ++i) {
            const int group = (i * 7919) % 2600 / (1 + i % 3);
            const std::string unit = (i % 5 == 0 ? "unit" : "Unit") + std::to_string(group);
            const std::string cls = i % 4 == 0 ? "---" : "TC" + std::to_string(group % 13);
            const std::string method = "M" + std::to_string((i * 31) % 997) +
                                       std::string(static_cast<std::size_t>(i % 23), 'x');
            const long long sum = 1000 + i;
            content += record(run, unit, cls, method, 1, sum, sum, sum, sum) + "\n";
            if (run == 2) {
                expected.emplace_back(makeSortKey(unit, cls, method), method);
                total += sum;
            }
        }
    }
    content += record(3, "Unit1", "TA", "Later", 1, 1, 1, 1, 1) + "\n";
    ASSERT_GT(content.size(), std::size_t{3} << 17);
    const std::vector<std::string> methods = methodsInKeyOrder(std::move(expected));

    ResultSet files;
    files.writeLines("tx2", {"1;500;first", "2;500;second", "3;500;third"});
    files.write("txt", content);
    // The reader stops before the end of the file, and closes it then.
    const auto openFiles = []() {
        std::error_code error;
        std::size_t n = 0;
        for (std::filesystem::directory_iterator it("/proc/self/fd", error), end;
             !error && it != end; it.increment(error))
            ++n;
        return n;
    };
    const std::size_t openBefore = openFiles();
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(true, 0, 0, 0, 0);
    ASSERT_EQ(viewer.LoadRun(2, true), 0);
    EXPECT_EQ(openFiles(), openBefore);
    const ViewerState &s = viewer.state();
    EXPECT_EQ(s.totalRT, total);
    EXPECT_EQ(s.highestRunSeen, 3);
    EXPECT_EQ(detailsMethods(s), methods);
    EXPECT_EQ(s.grid(ViewTable::Details).cell(0, 1), "2");
}

TEST(RunReader, SeparatorsCountedOnVeryLongLines)
{
    // 257 ";" sixteen bytes apart, so that each stands at the same place of
    // a 16-byte piece: a count kept per place in one byte would wrap.
    std::string line = "1;";
    for (int i = 0; i < 256; ++i)
        line += std::string(15, 'a') + ";";
    line += "end";
    ResultSet files;
    files.writeLines("tx2", {"1;500;first run"});
    files.write("txt", line + "\n");
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    ASSERT_EQ(viewer.state().loadStatus, 0);
    EXPECT_EQ(viewer.state().measuredCount, 1);
    EXPECT_EQ(detailsMethods(viewer.state()), std::vector<std::string>{std::string(15, 'a')});
}

TEST(RunReader, MalformedLineAfterManyBlocksKeepsTheRecordsBeforeIt)
{
    ResultSet files;
    std::string content;
    for (int i = 0; i < 40; ++i)
        content +=
            record(1, "Unit1", "TA", "M" + std::to_string(100 + i), 1, 10, 10, 10, 10) + "\n";
    content += "1;Unit1;TA;Short;0;1;10;10;10;10\n"; // nine separators
    files.writeLines("tx2", {"1;500;first run"});
    files.write("txt", content);
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    EXPECT_EQ(s.loadStatus, LoadAccessError);
    EXPECT_EQ(s.statusPanel, "  Error at file access");
    // The records read before the bad line, in the order of the file.
    ASSERT_EQ(s.measuredCount, 40);
    EXPECT_EQ(s.slot(1).MethodName, "M100");
    EXPECT_EQ(s.slot(40).MethodName, "M139");
}

TEST(RunReader, EqualValuesKeepTheirOrderInLargeTables)
{
    // More than sixteen records, so that no sort falls back to insertion
    // alone: equal keys stay in file order, equal ranking values rank the
    // alphabetically later method first, as with a handful of records.
    ResultSet files;
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(record(1, "Unit1", "TA", "M" + std::to_string(10 + i), 1, 0, 50, 0, 50));
    // The same key three times: two spellings of one name, then the first again.
    lines.push_back(record(1, "Unit1", "TA", "Twin", 1, 0, 1, 0, 1, "0", "first"));
    lines.push_back(record(1, "UNIT1", "ta", "TWIN", 1, 0, 1, 0, 1, "0", "second"));
    lines.push_back(record(1, "Unit1", "TA", "Twin", 1, 0, 1, 0, 1, "0", "third"));
    files.writeLines("tx2", {"1;500;first run"});
    files.writeLines("txt", lines);
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.measuredCount, 33);
    const ResultGrid &d = s.grid(ViewTable::Details);
    EXPECT_EQ(std::string(d.cell(10, 31)) + "|" + std::string(d.cell(10, 32)) + "|" +
                  std::string(d.cell(10, 33)),
              "first|second|third");
    const std::vector<std::string> top = {"M39", "M38", "M37", "M36", "M35", "M34",
                                          "M33", "M32", "M31", "M30", "M29", "M28"};
    EXPECT_EQ(rankedMethods(s, ViewTable::MaxRT), top);
    EXPECT_EQ(rankedMethods(s, ViewTable::MaxCalls), top);

    // "Alphabetical (method)": equal method and class texts keep slot order.
    ASSERT_TRUE(viewer.sort(SortOrder::AlphaSortM));
    EXPECT_EQ(std::string(d.cell(10, 31)) + "|" + std::string(d.cell(10, 32)) + "|" +
                  std::string(d.cell(10, 33)),
              "first|second|third");
}

TEST(RunReader, GroupPagesWithTotalsOfZero)
{
    // Fewer units with a positive total than places: the places after them
    // are the last records in key order, as the sort by group total leaves
    // them.
    ResultSet files;
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back(record(1, "U" + std::to_string(10 + i % 4), "T" + std::to_string(i % 4),
                               "m" + std::to_string(10 + i), 1, 0, 0, 0, 0));
    lines.push_back(record(1, "U10", "T0", "busy", 1, 0, 900, 0, 900));
    files.writeLines("tx2", {"1;500;first run"});
    files.writeLines("txt", lines);
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    const ResultGrid &units = s.grid(ViewTable::Units);
    EXPECT_EQ(s.filledRows[static_cast<std::size_t>(ViewTable::Units)], 4);
    EXPECT_EQ(units.cell(3, 1), "busy");
    EXPECT_EQ(units.cell(5, 1), "100.00");
    // Then the records at the end of the key order, whose totals are 0.
    EXPECT_EQ(std::string(units.cell(1, 2)) + "/" + std::string(units.cell(3, 2)), "U13/m29");
    EXPECT_EQ(std::string(units.cell(1, 3)) + "/" + std::string(units.cell(3, 3)), "U13/m25");
    EXPECT_EQ(units.cell(5, 3), " 0.00");
}

} // namespace
} // namespace tickmeter
