/*
 * Tests the line filter's pieces: CleanFile strips inserted lines and restores replaced ones, the
 * readers split text into a line and its line end, LineOutput writes lines in the file's own
 * line-end style, and LineFilter in Profile mode hides PROFILE-NO regions from the engine while
 * still copying them. runFilter builds an EngineState over an InstrumentRunState, takes each line
 * the filter hands out and writes it straight back, as the engine would. So `written` holds both
 * what the engine passed on and what the filter copied by itself.
 */
#include "instrument/enginestate.h"
#include "instrument/linefilter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace tickmeter;

namespace {

// Feeds the whole text through CleanFile using the in-memory reader and writer, and returns what
// was written.
std::string clean(const std::string &text)
{
    StringLineReader in(text);
    StringLineWriter out;
    CleanFile(in, out);
    return out.text();
}

struct CleanCase
{
    const char *name;
    std::string input;
    std::string expected;
};

TEST(LineFilter, CleaningTable)
{
    using namespace std::string_literals;
    const std::vector<CleanCase> cases = {
        {"untouched text stays byte-exact", "unit A;\r\n\tx := 'é';\n\0tail"s,
         "unit A;\r\n\tx := 'é';\n\0tail"s},
        {"empty input", "", ""},
        {"missing final line end kept", "a\nb", "a\nb"},
        {"inserted lines dropped", "begin\n{$IFDEF PROFILE}asm end;{$ENDIF}\nend;\n",
         "begin\nend;\n"},
        {"a user's own line with the inserted mark goes too", "x; {$IFDEF PROFILE} y;\n", ""},
        {"replaced line restored, comment after kept",
         "{$IFNDEF PROFILE}uses A, B;{$ENDIF} // main units\n", "uses A, B; // main units\n"},
        {"text before the replaced mark is dropped", "zz{$IFNDEF PROFILE}x;{$ENDIF}\n", "x;\n"},
        {"only the last ENDIF goes", "{$IFNDEF PROFILE}{$IFDEF A}x{$ENDIF};{$ENDIF}\n",
         "{$IFDEF A}x{$ENDIF};\n"},
        {"the ENDIF behind a call goes, a later one of the user stays",
         "{$IFNDEF PROFILE}Application.ProcessMessages{$ENDIF}{{$ENDIF}\n",
         "Application.ProcessMessages{{$ENDIF}\n"},
        {"the user's ENDIF in front of the call stays",
         "{$IFNDEF PROFILE}y;{$ENDIF} Application.HandleMessage;{$ENDIF}\n",
         "y;{$ENDIF} Application.HandleMessage;\n"},
        {"a call inside a comment explains nothing",
         "{$IFNDEF PROFILE}uses A;{$ENDIF} // Application.ProcessMessages {$ENDIF}\n",
         "uses A; // Application.ProcessMessages {$ENDIF}\n"},
        {"the partner uses line decides where the line alone misleads (comment open in front)",
         "uses{\n{$IFNDEF PROFILE};{$ENDIF};{$ENDIF}\n"
         "{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}\n"
         "{$IFDEF PROFILE};{$ENDIF} ,Measlive ,Meascore;{$ENDIF}\n",
         "uses{\n;{$ENDIF};\n"},
        {"hand-edited line: the last ENDIF goes", "{$IFNDEF PROFILE}a{$ENDIF} b {$ENDIF} c\n",
         "a{$ENDIF} b  c\n"},
        {"a line holding the marks twice loses both pairs at once",
         "{$IFNDEF PROFILE}{$ENDIF}{$IFNDEF PROFILE}{$ENDIF}\n", "\n"},
        {"replaced mark without ENDIF stays", "{$IFNDEF PROFILE} x;\n", "{$IFNDEF PROFILE} x;\n"},
        {"CR LF line ends survive a restore",
         "{$IFNDEF PROFILE}uses A;{$ENDIF}\r\n{$IFDEF PROFILE}x{$ENDIF}\r\nend.\r\n",
         "uses A;\r\nend.\r\n"},
        {"last line inserted: nothing after", "end.\n{$IFDEF PROFILE}x{$ENDIF}", "end.\n"},
        {"marks are case-sensitive", "{$ifdef profile} x;\n", "{$ifdef profile} x;\n"},
        {"regions are not special when cleaning",
         "//PROFILE-NO\n{$IFDEF PROFILE}x{$ENDIF}\n//PROFILE-YES\n",
         "//PROFILE-NO\n//PROFILE-YES\n"},
    };
    // Every case is also cleaned a second time, and that second pass must change nothing.
    for (const CleanCase &c : cases) {
        EXPECT_EQ(clean(c.input), c.expected) << c.name;
        EXPECT_EQ(clean(clean(c.input)), clean(c.input)) << c.name << " (cleaning twice)";
    }
}

TEST(LineFilter, ReadersSplitAtLineFeedAndKeepCr)
{
    // A lone CR inside a line stays in the text ("c\rd"). A CR before LF, or one that ends the
    // input ("e\r"), goes into the line end instead.
    const std::string text = "a\r\nb\n\r\nc\rd\ne\r";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "\r\n"}, {"b", "\n"}, {"", "\r\n"}, {"c\rd", "\n"}, {"e", "\r"}};

    StringLineReader fromString(text);
    std::istringstream stream(text);
    StreamLineReader fromStream(stream);
    // The string reader and the stream reader must split the same text the same way.
    for (LineReader *reader :
         {static_cast<LineReader *>(&fromString), static_cast<LineReader *>(&fromStream)}) {
        SourceLine line;
        std::size_t i = 0;
        while (reader->readLine(line)) {
            // ASSERT stops the loop if a reader yields more lines than expected, so expected[i] is
            // never read past its end.
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(line.text, expected[i].first);
            EXPECT_EQ(line.eol, expected[i].second);
            ++i;
        }
        EXPECT_EQ(i, expected.size());
    }
}

TEST(LineFilter, OutputUsesFileStyleAndNeverJoinsLines)
{
    StringLineWriter writer;
    LineOutput out(writer);
    // noteLineRead takes the file's line-end style, CR LF here, from a line that was read. Lines
    // added with writeNew get that style. The last line has no line end, yet it still gets one
    // before the next line, so no two lines are joined.
    out.noteLineRead({"x", "\r\n"});
    out.write({"x", "\r\n"});
    out.writeNew("inserted");
    out.write({"last", ""});
    out.writeNew("after the last line");
    EXPECT_EQ(writer.text(), "x\r\ninserted\r\nlast\r\nafter the last line\r\n");

    // A last line ended by a lone CR is completed to CR LF, whatever the
    // file's style: a second CR would be read as part of the line next time.
    for (const char *style : {"\r\n", "\n"}) {
        StringLineWriter crWriter;
        LineOutput crOut(crWriter);
        crOut.noteLineRead({"x", style});
        crOut.write({"begin", "\r"});
        crOut.writeNew("inserted");
        // The lone CR grows to CR LF. The inserted line then takes the style that was noted, so
        // the output is "begin\r\ninserted\n" for the LF style.
        EXPECT_EQ(crWriter.text(), std::string("begin\r\ninserted") + style) << "style " << style[0];
    }
}

// Drives the filter in an instrumenting mode and collects what the engine sees.
struct FilterRun
{
    std::string written;
    std::vector<std::string> seen;
    // Holds the result that stopped the loop: End, or EndInRegion when input ran out inside a
    // region.
    LineFilter::Result last = LineFilter::Result::Line;
    PendingActivation activation;
    bool optimisationAfter = false;
};

// `level` opens that many headers first, so the filter runs at that nesting depth. `optimisation`
// sets the run flag and also adds the symbol "O+", as an {$O+} would.
FilterRun runFilter(const std::string &text, bool optimisation = false, int level = 0)
{
    InstrumentRunState run;
    run.optimisation = optimisation;
    EngineOptions options;
    EngineState state(run, options);
    state.mode = RunMode::Profile;
    for (int i = 0; i < level; ++i)
        state.openHeader();
    if (optimisation)
        state.conditionals.AddSymbol("O+");
    StringLineReader in(text);
    StringLineWriter writer;
    LineOutput out(writer);
    LineFilter filter(in, out, state);
    FilterRun result;
    SourceLine line;
    // Only lines returned as Result::Line reach the engine. Each is recorded in `seen` and then
    // written back.
    while ((result.last = filter.NextLine(line)) == LineFilter::Result::Line) {
        result.seen.push_back(line.text);
        out.write(line);
    }
    result.written = writer.text();
    // Both are read after the loop, so they show what the filter changed while reading.
    result.activation = state.activation;
    result.optimisationAfter = run.optimisation;
    return result;
}

TEST(LineFilter, RegionsAreCopiedAndHiddenFromTheEngine)
{
    const FilterRun r = runFilter("a\n"
                                  "// profile-no: hands off\n"
                                  "procedure P;\n"
                                  "{$IFDEF PROFILE}old entry{$ENDIF}\n"
                                  "{$IFNDEF PROFILE}x;{$ENDIF} // kept\n"
                                  "//Profile-Yes\n"
                                  "//PROFILE-NO again at once\n"
                                  "y\n"
                                  "//PROFILE-YES\n"
                                  "b\n");
    // "// profile-no" with a blank is no directive; the second region follows the first directly.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a", "// profile-no: hands off", "procedure P;",
                                                "x; // kept", "//Profile-Yes", "b"}));
    // The lowercase "//profile-yes" closes the first region, and the next line opens a second one
    // at once, so only "a" and "b" reach the engine. `written` still copies every region line, but
    // with the inserted line dropped and the replaced line restored, even inside a region.
    const FilterRun r2 = runFilter("a\n//PROFILE-NO\nprocedure P;\n{$IFDEF PROFILE}e{$ENDIF}\n"
                                   "{$IFNDEF PROFILE}x;{$ENDIF} // kept\n//profile-yes\n"
                                   "//PROFILE-NO again\ny\n//PROFILE-YES\nb\n");
    EXPECT_EQ(r2.seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r2.written, "a\n//PROFILE-NO\nprocedure P;\nx; // kept\n//profile-yes\n"
                          "//PROFILE-NO again\ny\n//PROFILE-YES\nb\n");
    EXPECT_EQ(r2.last, LineFilter::Result::End);
}

TEST(LineFilter, EndOfInputInsideRegionIsReported)
{
    // The region is never closed: "b" is hidden but still copied, and the run ends with
    // EndInRegion rather than End.
    const FilterRun r = runFilter("a\n//PROFILE-NO\nb\n");
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a"}));
    EXPECT_EQ(r.written, "a\n//PROFILE-NO\nb\n");
    EXPECT_EQ(r.last, LineFilter::Result::EndInRegion);

    // A region that ends on the last line is an ordinary end.
    EXPECT_EQ(runFilter("//PROFILE-NO\n//PROFILE-YES").last, LineFilter::Result::End);
}

TEST(LineFilter, ActivateMarkIsPendingAtTheCurrentLevel)
{
    // The mark may be indented and in lower case. It is recorded as pending at the header level
    // opened beforehand, 2 here.
    const FilterRun r = runFilter("  //profile-activate\nprocedure P;\n", false, 2);
    EXPECT_TRUE(r.activation.pending);
    EXPECT_EQ(r.activation.level, 2);
    EXPECT_EQ(r.seen.size(), 2u); // the comment line itself goes on to the engine
    EXPECT_FALSE(runFilter("x\n").activation.pending);
}

TEST(LineFilter, FirstLineSwitchesOptimisationOff)
{
    // With optimisation on, the first line is kept and the run's flag ends up false. With it off,
    // the same line is dropped from the output.
    const FilterRun on = runFilter("{$IFDEF PROFILE} {$O-} {$ENDIF }\r\nunit A;\r\n", true);
    EXPECT_EQ(on.written, "{$IFDEF PROFILE} {$O-} {$ENDIF }\r\nunit A;\r\n");
    EXPECT_FALSE(on.optimisationAfter);
    const FilterRun off = runFilter("{$IFDEF PROFILE} {$O-} {$ENDIF }\nunit A;\n", false);
    EXPECT_EQ(off.written, "unit A;\n");
}

} // namespace
