// The allocation-free forms used on every line: scanning and upper-casing into
// reused buffers, and the case-blind search for comment marks.
#include "instrument/conditionals.h"
#include "instrument/linefilter.h"
#include "instrument/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tickmeter;

namespace {

TEST(LineBuffers, ScanIntoReusedBufferMatchesFreshScan)
{
    // Long lines before short ones, so that a stale tail of the buffer would
    // show; comments, strings, directives and an inactive region that carry
    // over from line to line.
    const std::vector<std::string> lines = {
        "  procedure TLongClassName.LongMethodName(const AValue: string); // note",
        "x",
        "",
        "begin { open comment",
        "\tstill inside } s := 'it''s'; (* paren",
        "*) {$IFDEF NOTDEFINED} hidden := 1;",
        "hidden2 := 'a'; {$ELSE} shown := 2; {$ENDIF}",
        "\tend;\r",
        "{$IFDEF DEBUG}a{$ENDIF}",
        std::string("nul\0byte \xE4", 10),
    };
    bool optimisationA = false;
    bool optimisationB = false;
    Conditionals condA{optimisationA};
    Conditionals condB{optimisationB};
    condA.InitConditionals("DEBUG", SwitchTable());
    condB.InitConditionals("DEBUG", SwitchTable());
    Scanner fresh{condA};
    Scanner reused{condB};
    std::string scanned = "left over from an earlier, much longer line of the file .........";
    std::string upper = scanned;
    for (const std::string &line : lines) {
        const std::string expected = fresh.ScanLine(line);
        reused.ScanLine(line, scanned);
        EXPECT_EQ(scanned, expected) << line;
        UpperCaseInto(scanned, upper);
        EXPECT_EQ(upper, UpperCase(expected)) << line;
        EXPECT_EQ(reused.InComment(), fresh.InComment()) << line;
    }
}

TEST(LineBuffers, ContainsNoCaseTable)
{
    struct Case
    {
        std::string text;
        std::string key;
        bool found;
    };
    const std::vector<Case> cases = {
        {"x := 1; //profile-no", "//PROFILE-NO", true},
        {"//PROFILE-NO", "//PROFILE-NO", true},           // the whole text
        {"//Profile-Yes trailing", "//PROFILE-YES", true}, // mixed case at the start
        {"/ /PROFILE-NO", "//PROFILE-NO", false},
        {"//PROFILE-N", "//PROFILE-NO", false},            // key longer than the text
        {"///PROFILE-NO", "//PROFILE-NO", true},           // match starts one further on
        {"// profile-no", "//PROFILE-NO", false},
        {"//PROFILE_ACTIVATE", "//PROFILE-ACTIVATE", false},
        {"abc BEGIN", "BEGIN", true},                      // key starting with a letter
        {"abc begiN", "BEGIN", true},
        {"abc begi", "BEGIN", false},
        {"", "//", false},
        {"anything", "", true},
        {std::string("\0//profile-begin", 16), "//PROFILE-BEGIN", true},
        {"\xFF//PROFILE-END\xE4", "//PROFILE-END", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ContainsNoCase(c.text, c.key), c.found) << c.text << " / " << c.key;
        // The same answer as searching an upper-cased copy.
        EXPECT_EQ(ContainsNoCase(c.text, c.key),
                  UpperCase(c.text).find(c.key) != std::string::npos)
            << c.text;
    }
}

} // namespace
