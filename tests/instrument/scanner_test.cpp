#include "instrument/scanner.h"

#include "instrument/conditionals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace tickmeter;

namespace {

class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override { cond.InitConditionals("DEBUG", SwitchTable()); }

    // Scan `lines` as consecutive lines of one file.
    std::vector<std::string> scan(const std::vector<std::string> &lines)
    {
        std::vector<std::string> result;
        for (const std::string &line : lines)
            result.push_back(scanner.ScanLine(line));
        return result;
    }

    bool optimisation = false;
    Conditionals cond{optimisation};
    Scanner scanner{cond};
};

} // namespace

TEST_F(ScannerTest, BlanksCommentsStringsAndDirectivesOnOneLine)
{
    struct Case
    {
        std::string line;
        std::string scanned;
    };
    const Case cases[] = {
        {"x := 'a{b'; { note } y := 1; // end", "x := '   ';          y := 1;       "},
        {"x := 'it''s';", "x := '  '' ';"},
        {"a (* b *) c { d } e", "a         c       e"},
        {"\tbegin\t// c", " begin     "},
        {"\tx := 1;\t", " x := 1; "}, // no comment: tabs still become blanks
        {"s := '//'; (* x", "s := '  ';     "},
        {"x := 5 div 2; y := (a*b)", "x := 5 div 2; y := (a*b)"},
        {"{$IFDEF DEBUG} a {$ELSE} b {$ENDIF}", "               a                   "},
        {"{$IFNDEF DEBUG} a {$ELSE} b {$ENDIF}", "                          b         "},
        {"{$IFDEF\tDEBUG}a{$ENDIF}", "              a        "},
        {"{$R-} x {$I inc.inc}", "      x             "},
        // Code after the region that closes the outermost level stays visible.
        {"{$IFDEF NOPE} a {$ENDIF} begin", "                         begin"},
        // Inside a skipped region quotes and braces open nothing; the directive still counts.
        {"{$IFDEF NOPE} 'a { (* {$ENDIF} b", "                               b"},
        {"{$IFDEF NOPE} a // {$ENDIF}", "                           "},
        // A directive without "}" that the table leaves unscanned or uninterpreted.
        {"{$IFDEF DEBUG} a {$ELSE b", "               a {$ELSE b"},
        {"{$ } x", "{$ } x"},
        {"{$IFOPT } x", " $IFOPT } x"},
        {"", ""},
    };
    for (const Case &c : cases) {
        cond.InitConditionals("DEBUG", SwitchTable());
        scanner.Reset();
        const std::string scanned = scanner.ScanLine(c.line);
        EXPECT_EQ(scanned, c.scanned) << "line: " << c.line;
        EXPECT_EQ(scanned.size(), c.line.size());
    }
}

TEST_F(ScannerTest, StateCarriesAcrossLines)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::vector<std::string> scanned;
    };
    const Case cases[] = {
        {{"(* start", "still *) begin"}, {"        ", "         begin"}},
        {{"{ a", "} end"}, {"   ", "  end"}},
        {{"x := 1; { a", "more 'x' (* ", "} y"}, {"x := 1;    ", "            ", "  y"}},
        {{"(* a", "{ b } *) c"}, {"    ", "         c"}},
        {{"{$IFDEF NOPE}", "begin x := 'a", "{$ELSE}", "end;", "{$ENDIF}", "y"},
         {"             ", "             ", "       ", "end;", "        ", "y"}},
        // "{$DEFINE" without "}" opens a brace comment reaching the next line.
        {{"{$DEFINE X", "still } y"}, {"          ", "        y"}},
        {{"{$IFOPT O+", "} z"}, {"          ", "  z"}},
        // An unterminated directive in a skipped region still ends at its "}".
        {{"{$IFDEF NOPE}", "{$DEFINE X", "} a {$ENDIF} b", "begin"},
         {"             ", "          ", "             b", "begin"}},
        // A comment opener inside a skipped region is not tracked.
        {{"{$IFDEF NOPE} (*", "{$ENDIF} b"}, {"                ", "         b"}},
    };
    for (const Case &c : cases) {
        cond.InitConditionals("DEBUG", SwitchTable());
        scanner.Reset();
        EXPECT_EQ(scan(c.lines), c.scanned) << "first line: " << c.lines.front();
    }
}

TEST_F(ScannerTest, ResetForgetsOpenComments)
{
    for (const char *opener : {"(* open", "{ open"}) {
        scanner.ScanLine(opener);
        EXPECT_TRUE(scanner.InComment()) << opener;
        EXPECT_EQ(scanner.ScanLine("begin"), "     ");
        scanner.Reset();
        EXPECT_FALSE(scanner.InComment());
        EXPECT_EQ(scanner.ScanLine("begin"), "begin");
    }
}

TEST_F(ScannerTest, KeepsEveryByteOutsideBlankedText)
{
    const char raw[] = "a\0\xff\x80 := '\xe9\0x'; \xc3\xa4 { \x01 } z";
    const char blanked[] = "a\0\xff\x80 := '   '; \xc3\xa4       z";
    const std::string line(raw, sizeof raw - 1);
    EXPECT_EQ(scanner.ScanLine(line), std::string(blanked, sizeof blanked - 1));

    // A directive holding bytes above 0x7f is upper-cased without touching them.
    EXPECT_EQ(scanner.ScanLine("{$DEFINE \xe9t\xe9}x"), std::string(13, ' ') + "x");
    EXPECT_TRUE(cond.IsDefined("\xe9T\xe9"));
}

TEST_F(ScannerTest, LongLines)
{
    std::string line(200000, 'x');
    line += " { comment } ";
    line += std::string(100000, 'y');
    const std::string scanned = scanner.ScanLine(line);
    ASSERT_EQ(scanned.size(), line.size());
    EXPECT_EQ(scanned.substr(199990, 25), "xxxxxxxxxx             yy");
    EXPECT_EQ(scanned.back(), 'y');
}

namespace {

// Lines of `length` characters drawn from `alphabet`, the same on every run.
class LineMaker
{
public:
    std::string make(std::string_view alphabet, std::size_t length)
    {
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::string line;
        for (std::size_t i = 0; i < length; ++i)
            line += alphabet[pick(m_random)];
        return line;
    }

private:
    std::mt19937 m_random{20240601};
};

// The scanning rules character by character, for lines without directives,
// in active code or (inactive) in a skipped region.
struct ReferenceScanner
{
    bool inParen = false;
    bool inBrace = false;

    std::string scan(std::string line, bool inactive)
    {
        for (char &c : line)
            c = c == '\t' ? ' ' : c;
        const std::size_t n = line.size();
        std::string w = line + ' ';
        bool inString = false;
        for (std::size_t i = 0; i <= n; ++i) {
            const char c = w[i];
            const char next = i < n ? w[i + 1] : ' ';
            if (inactive) {
                if (c == '/' && next == '/') {
                    w.replace(i, std::string::npos, w.size() - i, ' ');
                    break;
                }
                if (c == '}')
                    inBrace = false;
                w[i] = ' ';
            } else if (inParen) {
                w[i] = ' ';
                if (c == '*' && next == ')') {
                    w[++i] = ' ';
                    inParen = false;
                }
            } else if (inBrace) {
                w[i] = ' ';
                inBrace = c != '}';
            } else if (!inString) {
                if (c == '/' && next == '/') {
                    w.replace(i, std::string::npos, w.size() - i, ' ');
                    break;
                }
                if (c == '(' && next == '*') {
                    inParen = true;
                    w[i] = w[i + 1] = ' ';
                    ++i;
                } else if (c == '{') {
                    w[i] = ' ';
                    inBrace = true;
                } else if (c == '\'') {
                    inString = true;
                }
            } else if (c == '\'') {
                inString = false;
            } else {
                w[i] = ' ';
            }
        }
        w.resize(n);
        return w;
    }
};

// FindKeyword as its rule reads: the first occurrence at the start, else the
// first occurrence behind " ", ":" or ";".
std::size_t referenceFindKeyword(std::string_view key, std::string_view text)
{
    const std::size_t first = text.find(key);
    if (first == std::string_view::npos)
        return 0;
    if (first == 0)
        return 1;
    std::size_t best = std::string_view::npos;
    for (const char before : {' ', ':', ';'}) {
        const std::string delimited = before + std::string(key);
        best = std::min(best, text.find(delimited));
    }
    return best == std::string_view::npos ? 0 : best + 2;
}

} // namespace

// Lines of every length up to well beyond the blocks the scanner tests at
// once, full of comment and string openers and closers, over three lines so
// that open comments carry over.
TEST_F(ScannerTest, AgreesWithTheRulesOnLinesOfAnyLength)
{
    LineMaker maker;
    for (const bool inactive : {false, true}) {
        for (std::size_t length = 0; length <= 90; ++length) {
            for (int sample = 0; sample < 20; ++sample) {
                cond.InitConditionals("DEBUG", SwitchTable());
                scanner.Reset();
                if (inactive)
                    scanner.ScanLine("{$IFDEF NOPE}");
                ReferenceScanner reference;
                for (int line = 0; line < 3; ++line) {
                    // Mostly plain code, so that whole blocks pass without any mark.
                    const std::string text = sample % 2 == 0
                                                 ? maker.make("a \t{}()*/'", length)
                                                 : maker.make("aaaaaaaaaaaaaaaaaaaaaaaa \t{(*/'", length);
                    ASSERT_EQ(scanner.ScanLine(text), reference.scan(text, inactive))
                        << "line " << line << ": \"" << text << '"';
                    ASSERT_EQ(scanner.InParenComment(), reference.inParen) << text;
                    ASSERT_EQ(scanner.InBraceComment(), reference.inBrace) << text;
                }
            }
        }
    }
}

TEST(UpperCaseTest, EveryByteValueAtEveryPosition)
{
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < 256; ++c)
            text += static_cast<char>(c);
        text += "az";
    }
    for (std::size_t start = 0; start < 17; ++start) {
        const std::string_view part = std::string_view(text).substr(start);
        std::string expected(part);
        for (char &c : expected) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        std::string upper = "left over";
        UpperCaseInto(part, upper);
        ASSERT_EQ(upper, expected) << "from " << start;
    }
}

// Keys placed at every position of lines of many lengths, among near misses
// (the first and the last letter right, the middle wrong; a key cut short).
TEST(FindKeywordTest, AgreesWithTheRuleOnLinesOfAnyLength)
{
    struct Key
    {
        std::string_view key;
        std::string_view alphabet;
    };
    const Key keys[] = {
        {"END", "ENDX ;:"},
        {"BEGIN", "BEGINBN ;:"},
        {"APPLICATION.MESSAGEBOX", "APPLICATION.MESSAGEBOXX ;"},
        {"//", "/ *)"},
        {"*)", "*) /"},
    };
    LineMaker maker;
    for (const Key &k : keys) {
        for (std::size_t length = 0; length <= 80; ++length) {
            for (int sample = 0; sample < 40; ++sample) {
                std::string text = maker.make(k.alphabet, length);
                if (sample % 4 == 1 && length >= k.key.size())
                    text.replace(static_cast<std::size_t>(sample) % (length - k.key.size() + 1),
                                 k.key.size(), k.key);
                ASSERT_EQ(FindKeyword(k.key, text), referenceFindKeyword(k.key, text))
                    << k.key << " in \"" << text << '"';
                for (const std::size_t from : {std::size_t{0}, std::size_t{1}, length / 2, length,
                                               length + 1}) {
                    ASSERT_EQ(FindText(text, k.key, from), std::string_view(text).find(k.key, from))
                        << k.key << " from " << from << " in \"" << text << '"';
                }
            }
        }
    }
    // Plain occurrences (no delimiter needed) through the finders that use them.
    for (std::size_t at = 0; at < 40; ++at) {
        const std::string text = std::string(at, 'U') + "USES" + std::string(40 - at, ' ');
        EXPECT_EQ(FindUses(text), at == 0 ? 1u : 0u) << text; // "UUSES" fails check A
        const std::string spaced = std::string(at, ' ') + "USESX USES " + std::string(at, 'S');
        EXPECT_EQ(FindUses(spaced), 0u) << spaced; // one attempt: the first occurrence only
        const std::string unit = std::string(at, ' ') + "UNIT U;";
        EXPECT_EQ(FindUnit(unit), at + 1) << unit;
    }
}

TEST(FindKeywordTest, NeedsStartOrDelimiter)
{
    struct Case
    {
        const char *key;
        const char *text;
        std::size_t expected;
    };
    const Case cases[] = {
        {"END", "APPEND;END", 8},        {"BEGIN", "BEGIN", 1},
        {"BEGIN", "XBEGIN", 0},          {"BEGIN", "X:BEGIN", 3},
        {"BEGIN", "A BEGINX ;BEGIN", 3}, // the first delimited occurrence, checks come later
        {"BEGIN", "X=BEGIN :BEGIN", 10}, {"BEGIN", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindKeyword(c.key, c.text), c.expected) << c.key << " in " << c.text;
}

TEST(KeywordFinderTest, Table)
{
    using Finder = std::size_t (*)(std::string_view, PairSet);
    struct Case
    {
        Finder finder;
        const char *text;
        std::size_t expected;
    };
    const Case cases[] = {
        {FindBegin, "BEGINNING := 1", 0},
        {FindBegin, "X:BEGIN", 3},
        {FindBegin, "  BEGIN;", 3},
        {FindBegin, "BEGIN{", 1},
        {FindBegin, "X := BEGINX; BEGIN", 14}, // second attempt behind a failing one
        {FindBegin, "BEGINX;BEGIN", 8},
        {FindBegin, "BEGINX BEGINY BEGIN", 0}, // no third attempt
        {FindEnd, "APPEND;END", 8},
        {FindEnd, "END.", 1},
        {FindEnd, "  END;", 3},
        {FindEnd, "ENDING", 0},
        {FindEnd, "X := 1; END", 9},
        {FindEnd, "ENDX; END;", 7},
        {FindEnd, "END:", 0},
        {FindCase, "CASE X OF", 1},
        {FindCase, "CASED", 0},
        {FindCase, "Y:=CASE", 0},
        {FindTry, "  TRY", 3},
        {FindTry, "TRYX", 0},
        {FindAsm, "  ASM MOV EAX,1", 3},
        {FindAsm, "BASM", 0},
        {FindRecord, "  TR = RECORD", 8},
        {FindRecord, "PACKED RECORD", 8},
        {FindRecord, "X: RECORDS; Y: RECORD", 16}, // failing occurrence cut out, column in the line
        {FindRecord, "RECORDX", 0},
        {FindRecord, "TR = RECORD(", 6},
        {FindObjectOrInterface, "TX = OBJECT", 6},
        {FindObjectOrInterface, "TX = INTERFACE(IUNKNOWN)", 6},
        {FindObjectOrInterface, "OBJECTS; TI = INTERFACE", 15},
        {FindObjectOrInterface, "X: OBJECTX", 0},
        {FindClass, "TFOO = CLASS;", 0},
        {FindClass, "TFOO = CLASS FUNCTION X;", 0},
        {FindClass, "  CLASS PROCEDURE P;", 0},
        {FindClass, "TFOO = CLASS(TBAR)", 8},
        {FindClass, "TFOO = CLASS", 8},
        {FindClass, "TFOO = CLASS  ", 8},
        {FindClass, "TFOO=CLASS", 6},
        {FindClass, "TFOO = CLASS OF TBAR;", 8},
        {FindClass, "SUBCLASSX = CLASS", 13},
        {FindClass, "TFOO = CLASS FUNC", 8},
        {FindUnit, "UNIT UNIT1;", 1},
        {FindUnit, "COMMUNITY", 0},
        {FindUses, "USES SYSUTILS;", 1},
        {FindUses, "  FCAUSES: INTEGER;", 0},
        {FindUses, "USES", 1},
        {FindUses, "USES;", 0},
        {FindImplementation, "IMPLEMENTATION", 1},
        {FindImplementation, "IMPLEMENTATION{", 1},
        {FindImplementation, "IMPLEMENTATION;", 0},
        {FindInitialization, "  INITIALIZATION  ", 3},
        {FindFinalization, "X:FINALIZATION", 0},
        {FindFinalization, "FINALIZATION", 1},
        {FindProcessMessages, "  APPLICATION.PROCESSMESSAGES;", 3},
        {FindProcessMessages, "MYAPPLICATION.PROCESSMESSAGES", 0},
        {FindHandleMessage, "IF X THEN APPLICATION.HANDLEMESSAGE", 11},
        {FindHandleMessage, "APPLICATION.HANDLEMESSAGES", 0},
        {FindMessageBox, "X := APPLICATION.MESSAGEBOX('A', 'B', 0);", 6},
        {FindMessageBox, "APPLICATION.MESSAGEBOX;", 0},
    };
    int row = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(c.finder(c.text, AnyPairs), c.expected) << "row " << row << ": " << c.text;
        // The line's pair set rules out no keyword that is there.
        EXPECT_EQ(c.finder(c.text, Pairs(c.text)), c.expected) << "row " << row << ": " << c.text;
        ++row;
    }
    // A keyword whose pairs are not all in the set is not looked for.
    EXPECT_EQ(FindBegin("BEGIN", Pairs("X := 1;")), 0u);
    EXPECT_EQ(FindClass("TFOO = CLASS", Pairs("TFOO = RECORD")), 0u);
}

// Every piece of a text, of every byte value, has its pairs in the text's
// set; and the sets of ordinary code lines leave the keywords out.
TEST(PairSetTest, HoldsEveryPieceOfTheText)
{
    std::string text;
    for (int i = 0; i < 600; ++i)
        text.push_back(static_cast<char>((i * 37 + i / 256) & 0xff));
    for (std::size_t from = 0; from < text.size(); from += 7) {
        const std::string_view rest = std::string_view(text).substr(from);
        const PairSet set = Pairs(rest);
        for (std::size_t at = 0; at < rest.size(); at += 3) {
            for (std::size_t length : {0, 1, 2, 3, 8, 27})
                ASSERT_TRUE(MayHold(set, Pairs(rest.substr(at, length)))) << from << " " << at;
        }
    }
    // The set of a line is the union of the sets of its two-byte pieces, for
    // lines of any length and with runs of blanks of any length.
    LineMaker maker;
    for (std::size_t length = 0; length <= 70; ++length) {
        for (int sample = 0; sample < 30; ++sample) {
            std::string line = maker.make(sample % 2 == 0 ? "AB C;" : " \x80\xff\x01QZ", length);
            line.insert(line.size() / 3, std::string(static_cast<std::size_t>(sample), ' '));
            PairSet pieces = 0;
            for (std::size_t at = 0; at + 1 < line.size(); ++at)
                pieces |= Pairs(std::string_view(line).substr(at, 2));
            ASSERT_EQ(Pairs(line), pieces) << '"' << line << '"';
        }
    }
    const std::string_view keys[] = {"BEGIN",  "END",   "CASE",      "TRY",      "ASM",
                                     "RECORD", "CLASS", "PROCEDURE", "FUNCTION", "INITIALIZATION"};
    const std::string_view lines[] = {"  X := X + 1;", "  IF A < B THEN", "    WRITELN(S);", ""};
    for (std::string_view line : lines) {
        for (std::string_view key : keys)
            EXPECT_FALSE(MayHold(Pairs(line), Pairs(key))) << key << " in \"" << line << '"';
    }
}

TEST(BoundaryCheckTest, AllowedNeighbours)
{
    using Check = std::size_t (*)(std::string_view, std::size_t, std::size_t);
    struct Case
    {
        Check check;
        const char *text;
        std::size_t position;
        std::size_t length;
        std::size_t expected;
    };
    const Case cases[] = {
        {CheckD, "}APPLICATION.MESSAGEBOX(", 2, 22, 2},
        {CheckD, ";APPLICATION.MESSAGEBOX(", 2, 22, 0},
        {CheckF, "XPROCEDURE P", 2, 9, 2}, // the character before is not checked
        {CheckF, "PROCEDURE;", 1, 9, 0},
        {CheckE, "X;END.", 3, 3, 3},
        {CheckE, "X:END", 3, 3, 0},
        {CheckC, "=RECORD", 2, 6, 2},
        {CheckB, "\tBEGIN\t", 2, 5, 2}, // tabs count as blanks
        {CheckA, "USES", 0, 4, 0},      // nothing found
        {CheckA, "USE", 1, 4, 0},       // keyword would run past the text
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.check(c.text, c.position, c.length), c.expected) << c.text;
}

TEST(TrimTest, Table)
{
    struct Case
    {
        std::string (*trim)(std::string_view);
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {TrimLeft, "  a b  ", "a b  "},
        {TrimLeft, "\ta", "\ta"}, // spaces only
        {TrimLeft, "   ", ""},
        {TrimRight, "  a b  ", "  a b"},
        {TrimRight, "a\t", "a\t"},
        {TrimBoth, " \tA B \t", "A B"},
        {TrimBoth, "DEFINED(A) ",
         "DEFINED(A"}, // the first ")" becomes a blank, then trailing blanks go
        {TrimBoth, "(A) (B)", "(A  (B)"},
        {TrimBoth, "  )  ", ""},
        {TrimBoth, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.trim(c.text), c.expected) << '"' << c.text << '"';
}
