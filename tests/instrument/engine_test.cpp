// Behaviour of the file engine that the golden cases do not show on their own:
// the exact inserted texts, the helpers that place them, and how the engine
// copes with input it cannot follow.

#include "instrument/insertion.h"
#include "instrument/instrumenter.h"
#include "instrument/usesstep.h"
#include "tests/instrument/roundtrip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tickmeter;

namespace {

// Everything one engine run leaves behind, gathered so a test can check the written text, the
// method list and the numbering together.
struct Outcome
{
    // The value InstrumentSource returns: 0 when it instruments or copies, NoUnitHeader for a unit
    // kind without a unit clause, InstrumentWriteFailed when the writer reports failure.
    int result = 0;
    std::string text;
    // The method list as sent to the string sink, one "number,unit-method" line per measured
    // method, such as "0,U-P\n".
    std::string list;
    // state.methodCounter after the run; a body that never closes still raises it, so it can
    // exceed the methods that got both statements.
    int counter = 0;
};

// Runs the engine once over an in-memory source with a fresh run state, so numbering starts at 0.
// By default it profiles a unit in Kylix style with options {true, true, true, false}. The first
// option turns on measuring nested routines, as the forward-declaration test shows by switching it
// off.
Outcome run(const std::string &source, FileKind kind = FileKind::Unit,
            RunMode mode = RunMode::Profile, EngineOptions options = {true, true, true, false})
{
    InstrumentRequest request;
    request.mode = mode;
    request.kind = kind;
    // The name that list lines for include files carry, as in "0,Inc-P". A unit's lines take the
    // name from its unit clause instead, as in "0,U-P".
    request.unitName = "Inc";
    request.options = options;
    InstrumentRunState state;
    StringListSink sink;
    MethodListWriter list(&sink);
    StringChannels channels(source);
    Outcome out;
    out.result = InstrumentSource(channels, request, state, list, nullptr);
    out.text = channels.result();
    out.list = sink.text();
    out.counter = state.methodCounter;
    return out;
}

// Cleaning mode removes what a profiling run inserted. Most engine tests require
// clean(run(source).text) == source, so each insertion must be reversible to the byte.
std::string clean(const std::string &text)
{
    return run(text, FileKind::Unit, RunMode::Clean).text;
}

// The search restarts one byte past each hit, so overlapping occurrences count: count("aaa", "aa")
// gives 2.
int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Pins the exact Kylix-style texts for method number 7. With the fourth argument set, the entry
// wraps the call in pushad/popad, calls ProfStop without the unit prefix and passes 7 combined
// with a constant. With the exit's last argument set, the exit has the same pushad form.
// Post-mortem mode nests a try: the exit closes the inner one with except and the outer one with
// finally.
TEST(InsertedTexts, EntryAndExitLinesForMethodSeven)
{
    constexpr StatementStyle K = StatementStyle::Kylix;
    EXPECT_EQ(EntryLine(RunMode::Profile, K, 7, true, false),
              "{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,7; mov "
              "eax,self; "
              "call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; "
              "end; {$ENDIF}");
    // Without the assembler flag, the exit closes both the Try opened by the entry line and the
    // asm block of its own with "end; end;".
    EXPECT_EQ(
        ExitLine(RunMode::Profile, K, 7, false),
        "{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,7; call Meascore.ProfExit; mov ecx,eax; "
        "DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}");
    EXPECT_EQ(EntryLine(RunMode::Profile, K, 7, false, true),
              "{$IFDEF PROFILE}pushad; DW 310FH; call ProfStop; mov edx,7 or $10000; xor eax,eax; "
              "call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; "
              "popad;{$ENDIF}");
    EXPECT_EQ(ExitLine(RunMode::Profile, K, 7, true),
              "{$IFDEF PROFILE}pushad; DW 310FH; mov ecx,7 or $10000; call Meascore.ProfExit; mov "
              "ecx,eax; "
              "DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad; {$ENDIF}");
    EXPECT_EQ(EntryLine(RunMode::PostMortem, K, 7, true, false),
              "{$IFDEF PROFILE}try; Meascore.PomoEnter(7); try;{$ENDIF}");
    EXPECT_EQ(ExitLine(RunMode::PostMortem, K, 7, false),
              "{$IFDEF PROFILE}except else Meascore.PomoExce; end; finally; Meascore.PomoExit(7); "
              "end; {$ENDIF}");
}

// Portable statements are plain calls. The entry text does not depend on whether the method has a
// self, and post-mortem exits re-raise after PomoFail instead of using "except else".
TEST(InsertedTexts, PortableLinesAreTheSameForEveryKindOfMethod)
{
    constexpr StatementStyle P = StatementStyle::Portable;
    for (bool withSelf : {false, true}) {
        EXPECT_EQ(EntryLine(RunMode::Profile, P, 7, withSelf, false),
                  "{$IFDEF PROFILE}Meascore.ProfIn(7); Try; {$ENDIF}");
    }
    EXPECT_EQ(ExitLine(RunMode::Profile, P, 7, false),
              "{$IFDEF PROFILE}finally; Meascore.ProfOut(7); end; {$ENDIF}");
    EXPECT_EQ(EntryLine(RunMode::PostMortem, P, 7, true, false),
              "{$IFDEF PROFILE}try; Meascore.PomoEnter(7); try;{$ENDIF}");
    EXPECT_EQ(ExitLine(RunMode::PostMortem, P, 7, false),
              "{$IFDEF PROFILE}except Meascore.PomoFail; raise; end; finally; "
              "Meascore.PomoExit(7); end; {$ENDIF}");
}

// The kept copy of a uses line goes under IFNDEF. The profiling copy adds the runtime units before
// the final ";", behind a brace comment such as {Form1}. Measlive is added only when the third
// argument is true. A trailing line comment moves out behind the {$ENDIF}.
TEST(InsertedTexts, UsesAndProjectLines)
{
    const std::string line = "  Unit1 in 'Unit1.pas' {Form1};";
    EXPECT_EQ(KeptUsesLine(line, 31), "{$IFNDEF PROFILE}  Unit1 in 'Unit1.pas' {Form1};{$ENDIF}");
    EXPECT_EQ(ProfileUsesLine(line, 31, true),
              "{$IFDEF PROFILE}  Unit1 in 'Unit1.pas' {Form1} ,Measlive ,Meascore;{$ENDIF}");
    EXPECT_EQ(ProfileUsesLine("uses A; // x", 7, false),
              "{$IFDEF PROFILE}uses A ,Meascore;{$ENDIF} // x");
    EXPECT_EQ(ProgramMarkerLine(), "{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}");
    EXPECT_EQ(OnlineOperationLine(), "{$IFDEF PROFILE} Measlive.ProfOnlineOperation; {$ENDIF}");
    EXPECT_EQ(ImplementationUsesLine(), "{$IFDEF PROFILE}USES Meascore;{$ENDIF}");
}

// {$ENDIF} is inserted before a line comment if one follows `from`, otherwise before "(*",
// otherwise before "{", otherwise at the end. The first row holds all three and picks "//". With
// from = 5, the brace comment starting at 0 lies in front of the search, so the directive goes at
// the end. A start beyond the line also appends.
TEST(InsertionHelpers, InsertEndifPrefersLineCommentThenParenThenBrace)
{
    struct Row
    {
        const char *text;
        std::size_t from;
        const char *expected;
    };
    const Row rows[] = {
        {"x; // a (* b { c", 0, "x; {$ENDIF}// a (* b { c"},
        {"x; (* b { c", 0, "x; {$ENDIF}(* b { c"},
        {"x; { c", 0, "x; {$ENDIF}{ c"},
        {"x;", 0, "x;{$ENDIF}"},
        {"{ before } x;", 5, "{ before } x;{$ENDIF}"},
        {"x", 99, "x{$ENDIF}"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(InsertEndif(row.text, row.from), row.expected) << row.text;
}

// Only blanks, tabs, closed brace or paren comments and a trailing line comment count as empty. A
// comment that opens and does not close, or a lone ";", counts as text behind the keyword.
TEST(InsertionHelpers, TextBehindTheKeyword)
{
    struct Row
    {
        const char *rest;
        bool text;
    };
    const Row rows[] = {
        {"", false},         {"   ", false},
        {" // note", false}, {" { a } (* b *) ", false},
        {" x := 1;", true},  {" { open", true},
        {" (* open", true},  {" { a } { b }", true},
        {"\t", false},       {" (* a *) // b", false},
        {" ;", true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(HasTextBehind(row.rest), row.text) << '"' << row.rest << '"';
}

// A position of 0 means no replacement. The first call found, PROCESSMESSAGESX, fails its check on
// the trailing X, and HANDLEMESSAGE later on the line is not tried.
TEST(InsertionHelpers, FirstCallFoundDecides)
{
    // HandleMessage would pass, but ProcessMessages is found first and fails its check.
    const CallReplacement call =
        FindReplacement(" APPLICATION.PROCESSMESSAGESX; APPLICATION.HANDLEMESSAGE;");
    EXPECT_EQ(call.position, 0u);
    const CallReplacement box = FindReplacement("  IF APPLICATION.MESSAGEBOX('A') = 1");
    // Positions count from 1: "APPLICATION" starts at index 5 of "  IF APPLICATION", which is
    // reported as 6.
    EXPECT_EQ(box.position, 6u);
    EXPECT_EQ(box.replacement, ".AMessageBox");
    // A call that directly follows ":=" is not replaced either.
    EXPECT_EQ(FindReplacement("X:=APPLICATION.HANDLEMESSAGE;").position, 0u);
}

// What follows a redirected call outside the inserted conditions is compiled
// once, in the kept line; cleaning gives the line back.
TEST(Engine, TextBehindARedirectedCallIsWrittenOnce)
{
    // A redirected call yields two lines: the call rewritten under IFDEF PROFILE, then the line as
    // read under IFNDEF PROFILE. Only a line comment may follow both {$ENDIF}s. Directives, brace
    // comments and further code follow only the kept line's {$ENDIF}, so they are compiled once in
    // every build.
    struct Row
    {
        const char *line;
        const char *replaced; // the line written for PROFILE builds
        const char *kept;     // the line as read, for builds without PROFILE
    };
    const Row rows[] = {
        {"  Application.ProcessMessages; {$R-}",
         "{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}",
         "{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}{$R-}"},
        {"  Application.ProcessMessages; {$IFDEF DEBUG} Log; {$ENDIF}",
         "{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}",
         "{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}{$IFDEF DEBUG} Log; {$ENDIF}"},
        {"  Application.HandleMessage; (*$I-*) Inc(n);",
         "{$IFDEF PROFILE}  Meascore.HandleMessage; {$ENDIF}",
         "{$IFNDEF PROFILE}  Application.HandleMessage; {$ENDIF}(*$I-*) Inc(n);"},
        {"  Application.ProcessMessages; { wait } Inc(n);",
         "{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}",
         "{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}{ wait } Inc(n);"},
        // A line comment may stand in both lines.
        {"  Application.ProcessMessages; // idle",
         "{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}// idle",
         "{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}// idle"},
    };
    const std::string head = "unit U;\ninterface\nimplementation\nprocedure P;\nbegin\n";
    for (const Row &row : rows) {
        const std::string source = head + row.line + "\nend;\nend.\n";
        // Three properties per row: the two lines stand next to each other, cleaning restores the
        // source, and a second profiling run over the output changes nothing.
        const Outcome out = run(source);
        EXPECT_NE(out.text.find(std::string("\n") + row.replaced + "\n" + row.kept + "\n"),
                  std::string::npos)
            << row.line << "\n" << out.text;
        EXPECT_EQ(clean(out.text), source) << row.line;
        EXPECT_EQ(run(out.text).text, out.text) << row.line;
    }
}

// A nested routine declared "forward" in a method's prologue leaves the
// method measured, the nested routines too.
TEST(Engine, NestedForwardDeclarationKeepsTheMethod)
{
    // P declares Q forward, then R, which calls Q, then Q's body, then a var section before its
    // own body. S is declared forward outside any routine.
    const std::string source = "unit U;\ninterface\nimplementation\n"
                               "procedure P;\n"
                               "  procedure Q(x: Integer); forward;\n"
                               "  procedure R;\n  begin\n    Q(1);\n  end;\n"
                               "  procedure Q(x: Integer);\n  begin\n    R;\n  end;\n"
                               "var a: Integer;\n"
                               "begin\n  a := 1;\nend;\n"
                               "procedure S; forward;\n"
                               "procedure S;\nbegin\nend;\n"
                               "end.\n";
    const Outcome out = run(source);
    // Numbers follow the order in which bodies appear: nested routines R and Q come before their
    // owner P, and are listed as "P(R)" and "P(Q)". Neither forward declaration takes a number.
    EXPECT_EQ(out.list, "0,U-P(R)\n1,U-P(Q)\n2,U-P\n3,U-S\n");
    EXPECT_NE(out.text.find("  procedure Q(x: Integer); forward;\n  procedure R;"),
              std::string::npos);
    // P's entry line follows its own BEGIN and carries number 2, after the two nested routines.
    EXPECT_NE(out.text.find("begin\n{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; "
                            "Try; asm mov edx,2;"),
              std::string::npos)
        << out.text;
    EXPECT_EQ(clean(out.text), source);

    // Without local procedures only the outer method is measured.
    const Outcome outer = run(source, FileKind::Unit, RunMode::Profile, {false, true, true, false});
    EXPECT_EQ(outer.list, "0,U-P\n1,U-S\n");
}

// The input is already upper case. LIBRARY must be the first word after blanks and be followed by
// the line's end, a blank or ";", so "FLIBRARY" and "LIBRARYX" do not count.
TEST(InsertionHelpers, LibraryDetection)
{
    EXPECT_TRUE(DeclaresLibrary("LIBRARY MYLIB;"));
    EXPECT_TRUE(DeclaresLibrary("LIBRARY"));
    EXPECT_TRUE(DeclaresLibrary("  LIBRARY;"));
    EXPECT_FALSE(DeclaresLibrary("PROGRAM P;"));
    EXPECT_FALSE(DeclaresLibrary("  FLIBRARY := 1;"));
    EXPECT_FALSE(DeclaresLibrary("LIBRARYX"));
}

// For a unit kind, a text without a unit clause is reported and copied unchanged. As an include
// file, the same text gets its procedure measured under the request's unit name.
TEST(Engine, UnitWithoutUnitClauseIsReportedAndCopied)
{
    const std::string source = "procedure P;\nbegin\nend;\n";
    const Outcome unit = run(source);
    EXPECT_EQ(unit.result, NoUnitHeader);
    EXPECT_EQ(unit.text, source);
    // As an include file the same text is instrumented.
    const Outcome include = run(source, FileKind::IncludeFile);
    EXPECT_EQ(include.result, 0);
    EXPECT_EQ(include.list, "0,Inc-P\n");
}

// Each source stops in a different place: inside a uses clause, after a header, inside a
// PROFILE-NO region, or inside a body. Each still returns 0, and cleaning restores it.
TEST(Engine, InputThatEndsEarlyIsCopiedWhole)
{
    const std::vector<std::string> sources = {
        "unit U;\ninterface\nuses A,\n  B",                            // inside a uses clause
        "unit U;\ninterface\nuses A;\nimplementation\nprocedure P;\n", // header without
                                                                       // body
        "unit U;\ninterface\nuses A;\nimplementation\n//PROFILE-NO\nprocedure "
        "P;\nbegin\n",                                                     // inside a region
        "unit U;\ninterface\nimplementation\nprocedure P;\nbegin\n  x;\n", // body
                                                                           // without
                                                                           // END
    };
    for (const std::string &source : sources) {
        const Outcome out = run(source);
        EXPECT_EQ(out.result, 0) << source;
        EXPECT_EQ(clean(out.text), source) << source;
    }
    // Empty input has no unit clause, so it is reported as NoUnitHeader, and nothing is written.
    EXPECT_EQ(run("").result, NoUnitHeader);
    EXPECT_EQ(run("").text, "");
    // A body that never closes still uses up the number its list line carries.
    const Outcome open = run(sources.back());
    EXPECT_EQ(open.list, "0,U-P\n");
    EXPECT_EQ(open.counter, 1);
}

// Each body-less header raises the nesting by one. After 30 levels the engine stops instrumenting
// and copies the rest, so only First gets a number.
TEST(Engine, TooDeepNestingLeavesTheRestUnchanged)
{
    // 40 headers without bodies nest ever deeper; beyond 30 levels the engine stops.
    std::string source =
        "unit U;\ninterface\nuses A;\nimplementation\nprocedure First;\nbegin\nend;\n";
    for (int i = 0; i < 40; ++i)
        source += "procedure P" + std::to_string(i) + ";\n";
    source += "procedure Last;\nbegin\nend;\nend.\n";
    const Outcome out = run(source);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.list, "0,U-First\n");
    EXPECT_EQ(clean(out.text), source);
    const std::string tail = source.substr(source.find("procedure P0;"));
    // The output ends with the whole untouched tail, starting at the first body-less header.
    EXPECT_EQ(out.text.substr(out.text.size() - tail.size()), tail);
}

// The PROFILE-END has no block to close, and the following PROFILE-BEGIN:Open is never ended. The
// output must still hold two Try/finally pairs: one for P (number 0) and one for the block (number
// 1).
TEST(Engine, UnbalancedBlockCommentsKeepTryAndFinallyPaired)
{
    const std::string source =
        "unit U;\ninterface\nimplementation\nuses A;\n"
        "procedure P;\nbegin\n  //PROFILE-END\n  //PROFILE-BEGIN:Open\n  x;\nend;\nend.\n";
    const Outcome out = run(source);
    EXPECT_EQ(out.list, "0,U-P\n1,U-P(Open)\n");
    EXPECT_EQ(count(out.text, "Try;"), 2);
    EXPECT_EQ(count(out.text, "finally;"), 2);
    // The open block is closed before the method's exit.
    EXPECT_LT(out.text.find("mov ecx,1;"), out.text.find("mov ecx,0;"));
    EXPECT_EQ(out.counter, 2);
}

// Each case pairs a source, mostly malformed, with a piece the first run must write. A second run
// must reproduce the first run's output exactly.
TEST(Engine, ASecondRunOverTheOutputChangesNothing)
{
    // Each source here (most of them malformed) once made the second run over
    // the engine's own output differ from the first; cleaning must still give
    // the source back.
    struct Case
    {
        const char *name;
        std::string source;
        FileKind kind;
        RunMode mode;
        std::string expected; // a piece the first run must write
    };
    const std::string unit = "unit U;\ninterface\nimplementation\nuses A;\n";
    // Some expected pieces show the first run splitting a line and re-indenting its parts, such as
    // "    mov edx,4; begin\n". This is why the cleaned texts are compared through
    // test::WithoutBlanks, not byte for byte.
    const std::vector<Case> cases = {
        {"a block keyword is no method name", "\nFUNCTION begin", FileKind::IncludeFile,
         RunMode::Profile, "FUNCTION begin"},
        {"code behind the final END: the END closing the body counts",
         unit + "procedure P;\nbegin\n  X; end; Y; end;\n\nend.\n", FileKind::Unit,
         RunMode::Profile, "  X; \n{$IFDEF PROFILE}finally;"},
        {"a call behind BEGIN on its line is redirected like on any body line",
         unit + "procedure P;\nbegin Application.ProcessMessages;\nend;\nend.\n", FileKind::Unit,
         RunMode::Profile, "{$IFDEF PROFILE}      Meascore.ProcessMessages;{$ENDIF}\n"},
        {"block keywords in front of a header's ASM keep the line whole",
         "function M; end; Try; asm nop\nend;\n", FileKind::IncludeFile, RunMode::Profile,
         "function M; end; Try; asm nop\nend;\n"},
        {"a BEGIN behind the ASM of an assembler body counts as on any body line",
         "function M: Integer; asm mov edx,4; begin\n  x := 1; end;\nend;\n",
         FileKind::IncludeFile, RunMode::Profile, "    mov edx,4; begin\n"},
        {"a block mark behind BEGIN on its line opens the block like on any body line",
         unit + "procedure P;\nbegin x; //PROFILE-BEGIN:B\n  y;\n  //PROFILE-END\nend;\nend.\n",
         FileKind::Unit, RunMode::Profile, "      x; //PROFILE-BEGIN:B\n{$IFDEF PROFILE}asm"},
        {"the optimisation line goes before a uses clause's tail of its own",
         "unit U;\n{$O+}\ninterface\nuses A; {$IFDEF X} {$ENDIF}\nimplementation\nend.\n",
         FileKind::Unit, RunMode::Profile,
         "Meascore;{$ENDIF}\n{$IFDEF PROFILE} {$O-} {$ENDIF }\n {$IFDEF X} {$ENDIF}\n"},
        {"block keywords in front of a body's BEGIN: no body starts there",
         "procedure N\nend;begin;begin\n", FileKind::IncludeFile, RunMode::PostMortem,
         "procedure N\nend;begin;begin\n"},
        {"a CR is no method name", "procedure \r begin", FileKind::IncludeFile, RunMode::Profile,
         "procedure \r begin"},
        {"a call redirected in front of a body's END on a line with one END more",
         "procedure T\nbegin\nApplication.HandleMessage end;end;Try\n", FileKind::IncludeFile,
         RunMode::Profile, "{$IFNDEF PROFILE}Application.HandleMessage {$ENDIF}\n"},
        {"the line end of an earlier run's line is not the file's",
         "{$IFDEF PROFILE} {$O-} {$ENDIF }\r\nprocedure P;\nbegin\n  x;\nend;\n",
         FileKind::IncludeFile, RunMode::Profile,
         "add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}\n  x;"},
        {"a declaration left open ends at a header whose body starts on the next line",
         "procedure Outer\ninterface\nprocedure P;begin\n", FileKind::IncludeFile,
         RunMode::Profile, "procedure P;\nbegin\n"},
        {"the line behind a header with its ASM in an open declaration is kept",
         "procedure P\ninterface\nfunction L;asm\nbegin", FileKind::IncludeFile,
         RunMode::PostMortem, "function L;asm\nbegin\n"},
        {"a region behind a header in an open declaration stays behind it",
         "procedure A\ninterface\nprocedure B;\n//PROFILE-NO\nbegin\n", FileKind::IncludeFile,
         RunMode::Profile, "procedure B;\n//PROFILE-NO\nbegin\n"},
        {"a block left open closes behind the code in front of the END",
         unit + "procedure P; begin\n  //PROFILE-BEGIN:B\n  x;  end;\nend.\n", FileKind::Unit,
         RunMode::PostMortem, "  x;  \n{$IFDEF PROFILE}except else Meascore.PomoExce; end; "
                              "finally; Meascore.PomoExit(1);"},
    };
    for (const Case &c : cases) {
        const EngineOptions options{true, true, true, false};
        // The options are spelled out, equal to run's defaults, so every case uses the same ones
        // in both runs.
        const Outcome once = run(c.source, c.kind, c.mode, options);
        EXPECT_NE(once.text.find(c.expected), std::string::npos) << c.name << "\n" << once.text;
        EXPECT_EQ(run(once.text, c.kind, c.mode, options).text, once.text) << c.name;
        EXPECT_EQ(test::WithoutBlanks(clean(once.text)), test::WithoutBlanks(clean(c.source)))
            << c.name;
    }
}

// Covers lines whose split parts mean something else when read alone. The engine redoes the file
// from its split form, so the second run gives the same text and the same list lines.
TEST(Engine, SplitLinesThatReadDifferentlyAreInstrumentedFromTheirSplitForm)
{
    // Malformed code whose split parts mean something else when read as
    // lines of their own: a declaration word in front of a body's final END
    // (on its own line it opens a declaration that takes the END in), and
    // unterminated directives around it. The file is done again from its
    // split form, so that the next run finds the same lines; only the list
    // lines and the method count of the pass that is kept remain.
    struct Case
    {
        const char *name;
        std::string source;
        FileKind kind;
        std::string expected; // the exit statement goes behind the split-off END
    };
    const std::vector<Case> cases = {
        {"declaration word before the final END",
         "unit U;\ninterface\nimplementation\nprocedure K;\nbegin\nend;\n"
         "procedure H;\nbegin\ninterface I end;\nend.\n",
         FileKind::Unit, "interface I \n            end;\n{$IFDEF PROFILE}finally;"},
        {"unterminated directives around the final END",
         "procedure B;begin\n{$IFENx; end; end; {$ENDIPof; begin\n  X.\n", FileKind::IncludeFile,
         "{$IFDEF PROFILE}finally;"},
    };
    for (const Case &c : cases) {
        const Outcome once = run(c.source, c.kind);
        EXPECT_NE(once.text.find(c.expected), std::string::npos) << c.name << "\n" << once.text;
        const Outcome twice = run(once.text, c.kind);
        EXPECT_EQ(twice.text, once.text) << c.name;
        EXPECT_EQ(twice.list, once.list) << c.name;
        // Every number used has exactly one list line, even though the pass was redone: a
        // discarded pass must not use up numbers.
        EXPECT_EQ(count(once.list, "\n"), once.counter) << c.name << "\n" << once.list;
        EXPECT_EQ(test::WithoutBlanks(clean(once.text)), test::WithoutBlanks(c.source)) << c.name;
    }

    // Whether a file is a unit or an include file belongs to each pass too:
    // here the unit clause stands in a "//PROFILE-NO" region whose opening
    // line, holding an inserted mark, is gone from the cleaned text.
    const std::string source = "procedure B;begin\n{$IFDEF PROFILE}//PROFILE-NO\nunit;\n";
    // A request with retryAsInclude set and a list writer without a sink. The kind is left at its
    // default, so the kind chosen on each pass comes from the engine, not from the test.
    const auto asUnit = [](const std::string &text) {
        InstrumentRequest request;
        request.unitName = "Inc";
        request.retryAsInclude = true;
        InstrumentRunState state;
        MethodListWriter list;
        StringChannels channels(text);
        EXPECT_EQ(InstrumentSource(channels, request, state, list, nullptr), 0);
        return channels.result();
    };
    const std::string once = asUnit(source);
    // Running again over its own output must change nothing, even though cleaning drops the line
    // that held the inserted mark.
    EXPECT_EQ(asUnit(once), once);
    EXPECT_EQ(test::WithoutBlanks(clean(once)), test::WithoutBlanks(clean(source)));
}

// An initialization section opened by CASE is measured as one section, listed as "INITIALIZATION".
// Its entry goes before the case statement, and its exit goes after the last statement Z, before
// "end.".
TEST(Engine, SectionOpenedByCaseIsMeasuredAsAWhole)
{
    const std::string source = "unit U;\ninterface\nimplementation\nuses A;\ninitialization\n"
                               "  case X of\n    1: Y;\n  end;\n  Z;\nend.\n";
    const Outcome out = run(source);
    EXPECT_EQ(out.list, "0,U-INITIALIZATION\n");
    const std::size_t entry = out.text.find("mov edx,0;");
    const std::size_t exit = out.text.find("mov ecx,0;");
    EXPECT_LT(entry, out.text.find("  case X of"));
    EXPECT_GT(exit, out.text.find("  Z;"));
    EXPECT_LT(exit, out.text.find("end."));
}

TEST(Engine, HeaderWithBodyOnTheLineAndCommentOpenBehindBegin)
{
    // The pushed-back part of the header line keeps the scan of its line: the
    // comment opened behind BEGIN does not hide the body from the engine.
    const std::string source = "unit U;\ninterface\nimplementation\nuses A;\n"
                               "procedure P; begin { note\n  still comment } x := 1;\nend;\nend.\n";
    const Outcome out = run(source);
    EXPECT_EQ(out.list, "0,U-P\n");
    // The header line is cut so that "begin" stands on its own line, with the entry statements
    // right behind it. The comment opened behind BEGIN does not hide the body.
    EXPECT_NE(out.text.find("procedure P;\nbegin\n{$IFDEF PROFILE}asm"), std::string::npos);
    EXPECT_EQ(count(out.text, "finally;"), 1);
}

// A lone CASE behind a header, or a BEGIN in front of a header keyword, cannot open a body. The
// engine must neither leave an empty line from cutting nor read the line again as a new header.
TEST(Engine, HeaderLinesWithoutABodyKeywordBehindTheHeaderStayWhole)
{
    // Block keywords on a header line that cannot open its body: only CASE,
    // or a BEGIN in front of the header keyword. Such a line is never cut into
    // an empty line, and never read again as a new header.
    const std::vector<std::string> sources = {
        "unit U;\ninterface\nimplementation\nprocedure P; case\nbegin\nend;\nend.\n",
        "unit U;\ninterface\nimplementation\nprocedure P;\nbegin procedure X;\n  y;\nend;\nend.\n",
    };
    for (const std::string &source : sources) {
        const Outcome once = run(source);
        EXPECT_EQ(once.text.find("\n\n"), std::string::npos) << once.text;
        EXPECT_EQ(run(once.text).text, once.text);
        EXPECT_EQ(clean(once.text), source);
    }
}

// On a program line, the uses clause ends at its own ";". The {x} comment behind it follows both
// the kept and the profiling copy. The marker line goes between them, and the online-operation
// call goes right after the main BEGIN.
TEST(Engine, UsesClauseOnTheProgramLineEndsAtItsOwnSemicolon)
{
    const Outcome out =
        run("program P; uses A; {x}\nbegin\n  Application.Run;\nend.\n", FileKind::ProjectFile);
    EXPECT_EQ(out.text, "{$IFNDEF PROFILE}program P; uses A;{$ENDIF} {x}\n"
                        "{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}\n"
                        "{$IFDEF PROFILE}program P; uses A ,Measlive ,Meascore;{$ENDIF} {x}\n"
                        "begin\n"
                        "{$IFDEF PROFILE} Measlive.ProfOnlineOperation; {$ENDIF}\n"
                        "  Application.Run;\nend.\n");
}

// After a uses clause's ";", a directive or an unclosed brace comment is moved to a line of its
// own. A closed comment or a line comment is repeated behind both copies. The "}" line in the
// source closes the "{ runs on" comment.
TEST(Engine, UsesClauseTailWithDirectiveOrOpenCommentGetsItsOwnLine)
{
    struct Row
    {
        std::string tail;
        bool alone;
    };
    const Row rows[] = {
        {" // c", false}, {" {$ENDIF} // c", true}, {" { runs on", true}, {" (* x *)", false}};
    for (const Row &row : rows) {
        const std::string source = "unit U;\n{$IFDEF A}{$ENDIF}\ninterface\nuses A;" + row.tail +
                                   "\n}\nimplementation\nend.\n";
        const Outcome out = run(source);
        const std::string kept = "{$IFNDEF PROFILE}uses A;{$ENDIF}";
        const std::string added = "{$IFDEF PROFILE}uses A ,Meascore;{$ENDIF}";
        const std::string expected = row.alone ? kept + "\n" + added + "\n" + row.tail + "\n"
                                               : kept + row.tail + "\n" + added + row.tail + "\n";
        EXPECT_NE(out.text.find("interface\n" + expected + "}\n"), std::string::npos) << out.text;
        EXPECT_EQ(run(out.text).text, out.text) << row.tail;
        const std::string cleaned = clean(out.text);
        // When the tail was moved, cleaning returns it on its own line. The cleaned text then
        // equals the source with a line break after "uses A;", not the source itself.
        if (row.alone)
            EXPECT_EQ(cleaned, "unit U;\n{$IFDEF A}{$ENDIF}\ninterface\nuses A;\n" + row.tail +
                                   "\n}\nimplementation\nend.\n");
        else
            EXPECT_EQ(cleaned, source);
    }
}

// Reports failure as soon as anything is written, so the first write the engine makes fails.
class FailingWriter : public LineWriter
{
public:
    void writeLine(std::string_view, std::string_view) override { m_failed = true; }
    bool failed() const override { return m_failed; }

private:
    bool m_failed = false;
};

// Reads from a string, writes through FailingWriter and refuses to restart, so the engine cannot
// start the file over.
class FailingChannels : public FileChannels
{
public:
    explicit FailingChannels(std::string text) : m_reader(std::move(text)) {}
    LineReader &input() override { return m_reader; }
    LineWriter &output() override { return m_writer; }
    bool restart() override { return false; }

private:
    StringLineReader m_reader;
    FailingWriter m_writer;
};

// A failed write is reported both when profiling and when cleaning.
TEST(Engine, FailuresAreReported)
{
    InstrumentRunState state;
    MethodListWriter list;
    InstrumentRequest request;
    FailingChannels writeFails("unit U;\ninterface\nuses A;\nimplementation\nend.\n");
    EXPECT_EQ(InstrumentSource(writeFails, request, state, list, nullptr), InstrumentWriteFailed);
    request.mode = RunMode::Clean;
    FailingChannels cleanFails("x\n");
    EXPECT_EQ(InstrumentSource(cleanFails, request, state, list, nullptr), InstrumentWriteFailed);
}

// Instruments `source` from a backup file into a new file, as the run
// driver does, and returns what was written.
std::string throughFiles(const std::string &source, InstrumentRunState &state,
                         MethodListWriter &list)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps concurrent test processes from sharing a directory; the
    // directory is removed before returning.
    const fs::path dir = fs::temp_directory_path() / ("engine_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The input is a backup with the ".paY" ending that TDirString lists as a backup, and the
    // output is the ".pas" file, as in a real run.
    const fs::path backup = dir / "u.paY";
    const fs::path target = dir / "u.pas";
    // Binary mode keeps the CR LF line ends and the missing final newline exactly as given.
    std::ofstream(backup, std::ios::binary) << source;
    {
        InstrumentRequest request;
        FileStreamChannels channels(backup.string(), target.string());
        EXPECT_TRUE(channels.isOpen());
        EXPECT_EQ(InstrumentSource(channels, request, state, list, nullptr), 0);
        EXPECT_TRUE(channels.close());
    }
    std::ifstream in(target, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    fs::remove_all(dir);
    return written.str();
}

// A unit without a uses clause makes file channels start over, so the implementation USES line can
// be placed. The written file must contain the unit clause once, keep CR LF, and clean back to the
// source without adding a final newline.
TEST(Engine, FileChannelsStartOverForAUnitWithoutUses)
{
    const std::string source =
        "unit U;\r\ninterface\r\nimplementation\r\nprocedure P;\r\nbegin\r\nend;\r\nend.";
    InstrumentRunState state;
    StringListSink sink;
    MethodListWriter list(&sink);
    const std::string written = throughFiles(source, state, list);
    // rfind with start 0 can only match at position 0, so this is a starts-with check.
    EXPECT_EQ(
        written.rfind(
            "unit U;\r\ninterface\r\nimplementation\r\n{$IFDEF PROFILE}USES Meascore;{$ENDIF}\r\n"
            "procedure P;\r\nbegin\r\n",
            0),
        0u);
    EXPECT_EQ(count(written, "unit U;"), 1);
    EXPECT_EQ(clean(written), source);
    EXPECT_EQ(sink.text(), "0,U-P\n");
}

// A settling pass starts over from the first numbered method. With the counter preset to 5, the
// one method gets 5 and leaves 6, so the discarded pass used no number.
TEST(Engine, FileChannelsStartOverForASettlingPass)
{
    const std::string source = "unit U;\r\ninterface\r\nimplementation\r\nprocedure H;\r\nbegin\r\n"
                               "interface I end;\r\nend.\r\n";
    InstrumentRunState state;
    state.methodCounter = 5;
    StringListSink sink;
    MethodListWriter list(&sink);
    const std::string written = throughFiles(source, state, list);
    EXPECT_NE(written.find("interface I \r\n            end;\r\n{$IFDEF PROFILE}finally;"),
              std::string::npos)
        << written;
    EXPECT_EQ(count(written, "unit U;"), 1);
    EXPECT_EQ(test::WithoutBlanks(clean(written)), test::WithoutBlanks(source));
    EXPECT_EQ(sink.text(), "5,U-H\n");
    EXPECT_EQ(state.methodCounter, 6);
}

} // namespace

// Portable style: the exceptions switch stands before the unit's first
// declaration wherever the unit's first uses clause is, assembler bodies keep
// their number but get no statements, and cleaning gives every byte back, also
// for a file profiled once in each style.
TEST(Engine, PortableStyleUnits)
{
    // Portable statements on top of run's default options.
    EngineOptions portable{true, true, true, false};
    portable.statements = StatementStyle::Portable;
    struct Case
    {
        const char *name;
        std::string source;
        std::string switchAfter; // the line the exceptions switch follows
    };
    // P gets portable statements. Q has an assembler body, so it is numbered (1) but gets no
    // statements.
    const std::string body = "procedure P;\nbegin\n  X;\nend;\n\n"
                             "procedure Q;\nasm\n  nop\nend;\n\nend.\n";
    const Case cases[] = {
        {"interface uses", "unit U;\n{$mode fpc}\ninterface\nuses Classes;\nprocedure P;\n"
                           "implementation\n" + body,
         "interface\n"},
        {"uses on the interface line",
         "unit U;\r\ninterface uses Classes;\r\nimplementation\r\n" + body, "unit U;\r\n"},
        {"implementation uses only",
         "unit U;\n{$mode fpc}\ninterface\n  type T = Integer;\nimplementation\nuses SysUtils;\n" +
             body,
         "interface\n"},
        {"no uses at all", "unit U;\ninterface\nimplementation\n" + body, "interface\n"},
        // The mode may be set by an include file behind INTERFACE: the switch
        // follows it, in front of the first code.
        {"mode in an include file", "unit U;\ninterface\n{$I platform.inc}\n\n  uses Classes;\n"
                                    "implementation\n" + body,
         "{$I platform.inc}\n\n"},
        {"UTF-8 byte order mark before the unit clause",
         "\xEF\xBB\xBFunit U;\n{$mode delphi}{$H+}\ninterface\nuses\n  Classes;\nprocedure P;\n"
         "implementation\n" + body,
         "interface\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = run(c.source, FileKind::Unit, RunMode::Profile, portable);
        ASSERT_EQ(out.result, 0);
        // The exceptions switch must occur exactly once.
        const std::size_t sw = out.text.find(std::string(ExceptionsSwitchLine));
        ASSERT_NE(sw, std::string::npos) << out.text;
        EXPECT_EQ(out.text.find(std::string(ExceptionsSwitchLine), sw + 1), std::string::npos);
        // Finds the last occurrence of the expected preceding text before the switch and checks
        // that it ends exactly where the switch starts. In the include-file case, that means after
        // the include directive and the blank line behind it.
        const std::size_t line = out.text.rfind(c.switchAfter, sw);
        EXPECT_EQ(line + c.switchAfter.size(), sw) << out.text;
        EXPECT_NE(out.text.find("Meascore;{$ENDIF}"), std::string::npos) << out.text;
        EXPECT_NE(out.text.find("{$IFDEF PROFILE}Meascore.ProfIn(0); Try; {$ENDIF}"),
                  std::string::npos);
        EXPECT_NE(out.text.find("{$IFDEF PROFILE}finally; Meascore.ProfOut(0); end; {$ENDIF}"),
                  std::string::npos);
        // Q's number 1 appears in no statement, yet the counter still reaches 2.
        EXPECT_EQ(out.text.find("ProfIn(1)"), std::string::npos) << "assembler body";
        EXPECT_EQ(out.text.find("asm DW"), std::string::npos);
        EXPECT_EQ(out.counter, 2) << out.list;
        // One uses clause takes the runtime's unit: the interface's where there
        // is one, as generic methods that other units specialize reach only
        // what the interface uses.
        const std::size_t meascore = out.text.find("Meascore;{$ENDIF}");
        ASSERT_NE(meascore, std::string::npos);
        EXPECT_EQ(out.text.find("Meascore;{$ENDIF}", meascore + 1), std::string::npos);
        // When the interface has a uses clause, the runtime unit must go there, before
        // "implementation".
        if (c.source.find("uses Classes") != std::string::npos) {
            EXPECT_LT(meascore, out.text.find("implementation")) << out.text;
        }
        EXPECT_EQ(clean(out.text), c.source);

        // Profiled in the other style on top: both come out again.
        const Outcome both = run(out.text, FileKind::Unit, RunMode::Profile);
        EXPECT_NE(both.text.find("call Meascore.ProfStop"), std::string::npos);
        EXPECT_EQ(clean(both.text), c.source);
        const Outcome pm = run(c.source, FileKind::Unit, RunMode::PostMortem, portable);
        EXPECT_NE(pm.text.find("except Meascore.PomoFail; raise; end;"), std::string::npos);
        EXPECT_EQ(clean(pm.text), c.source);
    }
}

TEST(Engine, KylixStyleUnitsGetNoExceptionsSwitch)
{
    const Outcome out = run("unit U;\ninterface\nuses A;\nimplementation\nprocedure P;\nbegin\nend;\n"
                            "end.\n");
    // Kylix-style output contains no "modeswitch" text at all.
    EXPECT_EQ(out.text.find("modeswitch"), std::string::npos);
}

namespace {

// Block keywords as the engine once found them: each one cut out of a copy of
// the line, and every search started over on what is left.
BlockKeywords cuttingReference(std::string_view upper, bool assembler)
{
    // Slow reference for FindBlockKeywords. Each keyword found is erased from a working copy, and
    // every later search runs on what is left, so neighbours of an erased keyword meet. Find*
    // results are treated as 1-based positions, with 0 meaning none.
    BlockKeywords found;
    std::string work(upper);
    // origin[i] is the 1-based column in the original line of the byte now at index i of work. It
    // is erased in step with work, so columns stay those of the original line.
    std::vector<int> origin(work.size());
    for (std::size_t i = 0; i < origin.size(); ++i)
        origin[i] = static_cast<int>(i) + 1;
    // Records one keyword at 1-based position p with step +1 (opener) or -1 (END), then erases it.
    // For "BEGIN END;": cutting BEGIN at p = 1 gives column 1 and leaves " END;" with origin
    // {6,7,8,9,10}, so an END found at p = 2 maps to column 7.
    const auto cut = [&](std::size_t p, std::size_t length, int step) {
        const int col = origin[p - 1];
        found.keywords.emplace_back(col, step);
        (step > 0 ? found.openers : found.closers) += 1;
        // firstOpener keeps the smallest column among openers, whatever order the cuts come in.
        if (step > 0 && (found.firstOpener == 0 || col < found.firstOpener))
            found.firstOpener = col;
        // endColumn ends up as the column of the last END cut.
        if (step < 0)
            found.endColumn = col;
        work.erase(p - 1, length);
        origin.erase(origin.begin() + static_cast<std::ptrdiff_t>(p - 1),
                     origin.begin() + static_cast<std::ptrdiff_t>(p - 1 + length));
        return col;
    };
    // On assembler lines BEGIN is not searched for, so only CASE, TRY, ASM and END count.
    if (!assembler) {
        // keywordColumn and beginColumn are taken from the first BEGIN cut; later BEGINs only add
        // openers.
        while (const std::size_t p = FindBegin(work)) {
            const int col = cut(p, 5, 1);
            if (found.keywordColumn == 0)
                found.keywordColumn = found.beginColumn = col;
        }
    }
    // The order BEGIN, CASE, TRY, ASM, END is part of the reference: erasing one kind first
    // changes what the next searches see.
    while (const std::size_t p = FindCase(work))
        cut(p, 4, 1);
    while (const std::size_t p = FindTry(work))
        cut(p, 3, 1);
    // An ASM left of the first BEGIN moves keywordColumn to its column.
    while (const std::size_t p = FindAsm(work)) {
        const int col = cut(p, 3, 1);
        if (found.keywordColumn == 0 || col < found.keywordColumn)
            found.keywordColumn = col;
    }
    while (const std::size_t p = FindEnd(work))
        cut(p, 3, -1);
    return found;
}

// Puts every field and every keyword with its sign into one string, so one ASSERT_EQ shows the
// whole difference between the two results.
std::string describe(const BlockKeywords &k)
{
    std::ostringstream out;
    out << k.openers << '/' << k.closers << " kw " << k.keywordColumn << " begin " << k.beginColumn
        << " first " << k.firstOpener << " end " << k.endColumn << ':';
    for (const auto &[col, step] : k.keywords)
        out << ' ' << col << (step > 0 ? '+' : '-');
    return out.str();
}

} // namespace

// Each keyword is found once, in one pass over the line, with the results of
// cutting the keywords out one by one: on lines built from keywords and the
// characters their boundary checks look at, and on the retry cases.
TEST(Engine, BlockKeywordsAreFoundInOnePassAsByCutting)
{
    // Fixed lines first, then 20000 generated lines of 1 to 14 pieces each.
    std::vector<std::string> lines = {
        "BEGIN END;",
        "  BEGINX BEGIN BEGIN END; END;",
        "X.BEGIN BEGIN;",
        "BEGINBEGIN BEGIN",
        " X.END END; END ",
        ";END.END;END",
        "CASE X OF 1: TRY ASM END; END; END;",
        "BEGIN ASM NOP END; END",
        "XEND; END.",
        "{BEGIN :BEGIN; END",
    };
    // Keywords, the characters next to them that boundary checks look at, and joined words such as
    // "BEGINEND" and "ENDX".
    const char *const pieces[] = {"BEGIN", "END", "CASE", "TRY", "ASM", "X", " ", " ", ";",
                                  ":",     "{",   ".",    "(",   "=",   "BEGINEND", "ENDX"};
    // A fixed-seed linear congruential generator makes the generated lines the same on every run.
    unsigned seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        const int count = 1 + n % 14;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += pieces[(seed >> 16) % std::size(pieces)];
        }
        lines.push_back(line);
    }
    // A first occurrence that fails its check, then, at every distance, the
    // keywords a retry behind it may find (or may not, near the line's end).
    const char *const failing[] = {"ENDX", ":END", "BEGINX", ":BEGIN", "X END. "};
    const char *const tails[] = {"BEGIN ", "END ", "END", "CASE ", ";", "BEGIN"};
    for (const char *first : failing) {
        for (int pad = 0; pad <= 8; ++pad) {
            for (const char *a : tails) {
                for (const char *b : tails) {
                    lines.push_back(first + std::string(static_cast<std::size_t>(pad), ' ') + a +
                                    b);
                    lines.push_back(std::string(b) + first +
                                    std::string(static_cast<std::size_t>(pad), ' ') + a);
                }
            }
        }
    }
    // found and work are reused across all calls, so FindBlockKeywords must reset them itself;
    // otherwise results from an earlier line would leak in.
    BlockKeywords found;
    std::string work;
    for (const std::string &line : lines) {
        for (const bool assembler : {false, true}) {
            // With AnyPairs and with Pairs(line), the one-pass search must match the cutting
            // reference, on normal and on assembler lines.
            FindBlockKeywords(line, assembler, AnyPairs, found, work);
            ASSERT_EQ(describe(found), describe(cuttingReference(line, assembler)))
                << '"' << line << '"' << (assembler ? " (assembler)" : "");
            FindBlockKeywords(line, assembler, Pairs(line), found, work);
            ASSERT_EQ(describe(found), describe(cuttingReference(line, assembler))) << line;
        }
    }
}

// Code optimisation is switched off around the assembler statements only:
// portable statements are plain calls that the optimiser may treat as any.
TEST(Engine, OptimisationOffLinesOnlyForKylixStatements)
{
    // The state enters with optimisation on. Kylix statements get {$O-} lines and leave the state
    // off; portable statements add no such line and leave it on.
    const std::string source =
        "unit U;\ninterface\nuses A;\nimplementation\nprocedure P;\nbegin\nend;\nend.\n";
    for (StatementStyle style : {StatementStyle::Kylix, StatementStyle::Portable}) {
        InstrumentRequest request;
        request.options.statements = style;
        InstrumentRunState state;
        state.optimisation = true;
        StringListSink sink;
        MethodListWriter list(&sink);
        StringChannels channels(source);
        ASSERT_EQ(InstrumentSource(channels, request, state, list, nullptr), 0);
        const bool offLines = channels.result().find("{$O-}") != std::string::npos;
        EXPECT_EQ(offLines, style == StatementStyle::Kylix) << channels.result();
        EXPECT_EQ(state.optimisation, style == StatementStyle::Portable);
    }
}

// A uses clause that only some builds compile cannot carry the runtime's unit:
// it goes into the interface, in both styles.
TEST(Engine, ConditionalImplementationUsesLeavesTheRuntimeUnitInTheInterface)
{
    // The implementation uses clause sits inside {$IF}, so some builds do not compile it. The
    // runtime unit must go into the interface instead: into its uses clause, or into a new one
    // when there is none.
    const std::string body = "implementation\n{$IF FPC_FULLVERSION>=30301}\nuses StrUtils;\n"
                             "{$ENDIF}\nprocedure P;\nbegin\nend;\nend.\n";
    const std::string withUses = "unit U;\ninterface\nuses Classes;\n" + body;
    const std::string withoutUses = "unit U;\ninterface\nconst C = 1;\n" + body;
    for (StatementStyle style : {StatementStyle::Kylix, StatementStyle::Portable}) {
        EngineOptions options{true, true, true, false};
        options.statements = style;
        for (const std::string &source : {withUses, withoutUses}) {
            SCOPED_TRACE(std::string(StatementStyleName(style)) + "\n" + source);
            const Outcome out = run(source, FileKind::Unit, RunMode::Profile, options);
            const std::size_t meascore = out.text.find("Meascore;{$ENDIF}");
            ASSERT_NE(meascore, std::string::npos) << out.text;
            EXPECT_EQ(out.text.find("Meascore;{$ENDIF}", meascore + 1), std::string::npos);
            EXPECT_LT(meascore, out.text.find("implementation")) << out.text;
            // The conditional uses clause itself stays untouched.
            EXPECT_NE(out.text.find("\nuses StrUtils;\n"), std::string::npos) << out.text;
            EXPECT_EQ(clean(out.text), source);
        }
    }
}

// Free Pascal's operator overloads are measured like functions, under the
// operator's name; a variable or constant named "operator" is no header.
TEST(Engine, OperatorOverloadsAreMeasuredUnderTheirNames)
{
    // Operators written with symbols, with "div" and with ":=", in records and standalone, next to
    // a constant, a variable, a parameter and a local whose names only spell "operator".
    const std::string source =
        "unit U;\n{$mode objfpc}{$modeswitch advancedrecords}\ninterface\n"
        "type TPt = record X: Integer; class operator +(const A, B: TPt): TPt; end;\n"
        "operator div (const A: TPt; B: Integer): TPt;\n"
        "operator := (B: Integer): TPt;\n"
        "operator<>(const A, B: TPt): Boolean;\n"
        "implementation\n"
        "const Operator = 5;\n"
        "var Operator2: Integer;\n"
        "class operator TPt.+(const A, B: TPt): TPt;\nbegin\n  Result.X := A.X + B.X;\nend;\n"
        "operator div (const A: TPt; B: Integer): TPt;\nbegin\n  Result.X := A.X div B;\nend;\n"
        "operator := (B: Integer): TPt;\nbegin\n  Result.X := B;\nend;\n"
        "operator<>(const A, B: TPt): Boolean;\nbegin\n  Result := A.X <> B.X;\nend;\n"
        "class operator TVec.Add(const A, B: TVec): TVec;\nbegin\n  Result.X := 0;\nend;\n"
        "procedure P(Operator: Integer);\nvar\n  operator: Integer;\nbegin\n"
        "  operator := 1;\nend;\n"
        "end.\n";
    EngineOptions portable{true, true, true, false};
    portable.statements = StatementStyle::Portable;
    for (const EngineOptions &options : {EngineOptions{true, true, true, false}, portable}) {
        const Outcome out = run(source, FileKind::Unit, RunMode::Profile, options);
        ASSERT_EQ(out.result, 0);
        // Each operator body is listed under its operator, with the type prefix when there is one.
        // The names that merely spell "operator" add no entries, so P is number 5.
        EXPECT_EQ(out.list, "0,U-TPt.+\n1,U-div\n2,U-:=\n3,U-<>\n4,U-TVec.Add\n5,U-P\n");
        EXPECT_EQ(clean(out.text), source);
    }
}
