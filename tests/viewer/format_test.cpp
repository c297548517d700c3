/*
 * Tests the viewer's formatting and result-file field helpers as plain functions, comparing exact
 * output strings. FormatTime turns cycles and a clock in MHz into a time with a unit. The parsers
 * read integers and run numbers from text. Other helpers derive companion file names from a result
 * path, split records and never-called lines at ';', build the padded sort key and give the status
 * texts. Most tests walk a table of cases, so any change to spacing, padding or unit spelling
 * breaks them.
 */
#include "viewer/messdaten.h"
#include "viewer/resultfiles.h"
#include "viewer/timeformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tickmeter {
namespace {

// The micro unit is taken from the library constant, so these expectations hold however that unit
// is spelled.
const std::string us = kMicroUnit;

TEST(FormatTime, UnitBoundaries)
{
    struct Case
    {
        double cycles, mhz;
        std::string expected;
    };
    // Cycles divided by MHz give microseconds. For example, 1500 cycles at 1 MHz is 1500 µs, which
    // shows as 1.500 ms, and 500 cycles at 500 MHz is 1 µs. 3600e6 cycles is 3600 s, which still
    // shows as 60.000 minutes, while 3660 s moves to hours as 1.017.
    const Case cases[] = {
        {999.999, 1, "999.999" + us},
        {1000, 1, "1.000 ms"},
        {1500, 1, "1.500 ms"},
        {999999, 1, "999.999 ms"},
        {1000000, 1, "1.000  s "},
        {59e6, 1, "59.000  s "},
        // The unit is chosen before rounding to three decimals.
        {59999999, 1, "60.000  s "},
        {3600e6, 1, "60.000  m "},
        {61 * 60e6, 1, "1.017  h "},
        {500, 500, "1.000" + us},
        {0, 500, "0.000" + us},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatTime(c.cycles, false, c.mhz), c.expected) << c.cycles << " at " << c.mhz;
}

TEST(FormatTime, CyclesModeAndUnknownClockShowCycles)
{
    // Cycles mode groups the raw count whatever the clock is.
    EXPECT_EQ(FormatTime(1234567, true, 500), "1,234,567");
    // A run header with a clock of 0 MHz cannot turn cycles into time.
    EXPECT_EQ(FormatTime(1234567, false, 0), "1,234,567");
}

// Zero's sign must match too, so -0.3 has to give -0.0. The value 0.49999999999999994 is the
// largest double below 0.5, and adding 0.5 to it before truncating would give 1.
TEST(FormatTime, RoundingMatchesTheLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0,
                            -0.0,
                            0.3,
                            -0.3,
                            0.5,
                            -0.5,
                            1.5,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            4503599627370495.5,
                            -4503599627370495.5,
                            9007199254740993.0,
                            1e300,
                            -1e300,
                            inf,
                            -inf,
                            123456789.49999999};
    for (const double x : cases) {
        const double expected = std::round(x);
        const double got = roundHalfAway(x);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared on its own.
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << x;
        EXPECT_EQ(got, expected) << x;
    }
    // NaN never compares equal to itself, so it is checked with isnan outside the loop.
    EXPECT_TRUE(std::isnan(roundHalfAway(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FormatThousands, GroupsOfThree)
{
    // Values are rounded before grouping: 999.5 becomes 1000 and gains a separator.
    const std::pair<double, std::string> cases[] = {
        {0, "0"},         {999, "999"},        {1000, "1,000"},  {1234567, "1,234,567"},
        {999.5, "1,000"}, {12345.4, "12,345"}, {-1234, "-1,234"}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(FormatThousands(value), expected) << value;
}

// The third argument is a minimum width padded on the left; "100.00" is wider and is not cut.
TEST(FormatFixed, DecimalsAndWidth)
{
    EXPECT_EQ(formatFixed(12, 2), "12.00");
    EXPECT_EQ(formatFixed(5.25, 2, 5), " 5.25");
    EXPECT_EQ(formatFixed(100, 2, 5), "100.00");
    EXPECT_EQ(formatFixed(1000, 0), "1000");
}

// Leading spaces and one sign are skipped, and digits are read up to the first other character. No
// digits, or a space after the sign, gives 0. Values beyond int64 clamp to its limits instead of
// wrapping.
TEST(ResultFields, LeadingInteger)
{
    const std::pair<std::string, std::int64_t> cases[] = {
        {"12.5", 12},
        {"  7x", 7},
        {"-3", -3},
        {"+4", 4},
        {"", 0},
        {"abc", 0},
        {"55\r", 55},
        {"- 5", 0},
        {" 1 2", 1},
        {"12345678", 12345678},
        {"1234567x90", 1234567},
        {"123456789;1", 123456789},
        {"123456789012345678", 123456789012345678},
        {"00000000012\r", 12},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(leadingInteger(text), expected) << '"' << text << '"';
}

// Unlike leadingInteger, any trailing character, a missing digit or a value above int32 max makes
// the parse fail.
TEST(ResultFields, RunNumberMustBeComplete)
{
    const std::pair<std::string, bool> cases[] = {
        {"2", true},   {"  2", true},  {"-1", true},          {"0", true},
        {"2 ", false}, {"2x", false},  {"", false},           {" ", false},
        {"+", false},  {"1.0", false}, {"2147483648", false}, {"2147483647", true}};
    for (const auto &[text, ok] : cases) {
        std::int32_t run = -99;
        EXPECT_EQ(parseRunNumber(text, run), ok) << '"' << text << '"';
    }
    // The value, whether read by the quick way for plain digits or not.
    const std::pair<std::string, std::int32_t> values[] = {
        {" -12", -12},        {"7", 7},   {"0012", 12}, {"999999999", 999999999},
        {"1000000000", 1000000000}, {"+5", 5}, {"000000000", 0}};
    for (const auto &[text, value] : values) {
        std::int32_t run = -99;
        ASSERT_TRUE(parseRunNumber(text, run)) << '"' << text << '"';
        EXPECT_EQ(run, value) << '"' << text << '"';
    }
}

TEST(ResultFields, CompanionFileNames)
{
    // Only the extension is replaced; the folder and base name are kept.
    EXPECT_EQ(runHeaderPath("out/prog.txt"), "out/prog.tx2");
    EXPECT_EQ(neverCalledPath("out/prog.txt"), "out/prog.nev");
    EXPECT_EQ(historyPath("out/prog.txt"), "out/prog.hst");
}

// Only the first ten ';' split the record, so everything after the tenth stays whole in field[10].
// The eleven-field line below fails because it is 21 characters long.
TEST(ResultFields, SplitRecordKeepsFieldElevenWhole)
{
    RecordFields f;
    ASSERT_TRUE(splitRecord("1;Unit1;TForm1;Button1Click;12;3;2000;6000;9000;27000;55;x;y", f));
    EXPECT_EQ(f.field[3], "Button1Click");
    EXPECT_EQ(f.field[9], "27000");
    EXPECT_EQ(f.field[10], "55;x;y");
    // Nine separators, or fewer than 25 characters, are no record.
    EXPECT_FALSE(splitRecord("1;Unit1;TForm1;Button1Click;12;3;2000;6000;9000;27000", f));
    EXPECT_FALSE(splitRecord("1;U;C;M;1;1;1;1;1;1;1", f));
}

TEST(ResultFields, NeverCalledLines)
{
    // The first two ';' end the unit and the class, and any later ';' stays in the method.
    const NeverCalledName full = splitNeverCalled("Unit1;TForm1;Form;Create");
    EXPECT_EQ(full.unit, "Unit1");
    EXPECT_EQ(full.cls, "TForm1");
    EXPECT_EQ(full.method, "Form;Create");
    const NeverCalledName bare = splitNeverCalled("Lonely");
    EXPECT_EQ(bare.unit, "");
    EXPECT_EQ(bare.cls, "");
    EXPECT_EQ(bare.method, "Lonely");
}

// The unit is upper-cased and padded to column 40, then the class to column 80 (3 + 37 spaces),
// then the method follows, so 80 + 3 = 83. Bytes outside ASCII pass unchanged.
TEST(ResultFields, SortKeyPadsAndUpperCasesAsciiOnly)
{
    const std::string key = makeSortKey("Unit1", "---", "go\xe4");
    EXPECT_EQ(key.size(), 83u);
    EXPECT_EQ(key.substr(0, 5), "UNIT1");
    EXPECT_EQ(key.substr(5, 35), std::string(35, ' '));
    EXPECT_EQ(key.substr(40, 3), "---");
    EXPECT_EQ(key.substr(43, 37), std::string(37, ' '));
    EXPECT_EQ(key.substr(80), "GO\xe4");
    // A part longer than its field is not cut.
    const std::string longUnit(45, 'u');
    // Padding is counted from the key's start: after a 45-character unit, the class gets 34 spaces
    // so that the method still begins at column 80.
    EXPECT_EQ(makeSortKey(longUnit, "c", "m"),
              std::string(45, 'U') + "C" + std::string(34, ' ') + "M");
}

// Zero and positive codes share "Waiting", and unknown negatives fall back to the access text.
TEST(LoadStatus, MainWindowTexts)
{
    EXPECT_STREQ(loadStatusText(0), "Waiting");
    EXPECT_STREQ(loadStatusText(3), "Waiting");
    EXPECT_STREQ(loadStatusText(-1), "Error at file access");
    EXPECT_STREQ(loadStatusText(-2), "File empty");
    EXPECT_STREQ(loadStatusText(-3), "Error in History File");
    EXPECT_STREQ(loadStatusText(-7), "Error at file access");
}

} // namespace
} // namespace tickmeter
