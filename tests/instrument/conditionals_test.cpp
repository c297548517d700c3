#include "instrument/conditionals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tickmeter;

namespace {

class ConditionalsTest : public ::testing::Test
{
protected:
    // Start a file with the given symbols text and switch letters set on ("O")
    // or off ("r", lower case).
    void start(const std::string &symbols, const std::string &switches = "")
    {
        SwitchTable table;
        for (char c : switches)
            table.setState(c, (c >= 'a' && c <= 'z') ? SwitchTable::Off : SwitchTable::On);
        cond.InitConditionals(symbols, table);
    }

    // Interpret a directive and return the kind of scanning action it asks for.
    DirectiveAction run(const std::string &directive) { return cond.InterpretDirective(directive); }

    bool optimisation = false;
    Conditionals cond{optimisation};
};

} // namespace

TEST_F(ConditionalsTest, InitSplitsSymbolsAndAddsKnownSwitches)
{
    start("  debug, Linux;VER140\tdebug  ", "Or");
    EXPECT_EQ(cond.Symbols(), (std::vector<std::string>{"DEBUG", "LINUX", "VER140", "O+", "R-"}));
    EXPECT_TRUE(optimisation);
    EXPECT_EQ(cond.Depth(), 0u);
    EXPECT_TRUE(cond.IsActive());

    // A new file forgets the previous file's symbols and open regions.
    cond.Push(false);
    start("");
    EXPECT_TRUE(cond.Symbols().empty());
    EXPECT_EQ(cond.Depth(), 0u);
    EXPECT_TRUE(cond.IsActive());
}

TEST_F(ConditionalsTest, OptimisationStateFollowsOSymbols)
{
    start("", "o");
    EXPECT_FALSE(optimisation);
    // With the project's O switch unknown, a file starts with the state the previous file left.
    optimisation = true;
    start("");
    EXPECT_TRUE(optimisation);

    // Adding "O+"/"O-" switches the state even when the symbol is already present.
    cond.AddSymbol("O+");
    cond.AddSymbol("O-");
    EXPECT_FALSE(optimisation);
    cond.AddSymbol("O+");
    EXPECT_TRUE(optimisation);
    EXPECT_EQ(cond.Symbols(), (std::vector<std::string>{"O+", "O-"}));
}

TEST_F(ConditionalsTest, RemoveSymbolKeepsOrder)
{
    start("A B C B");
    cond.RemoveSymbol("B");
    cond.RemoveSymbol("MISSING");
    EXPECT_EQ(cond.Symbols(), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(cond.IsDefined("B"));
    EXPECT_FALSE(cond.IsDefined("a")); // exact comparison; callers upper-case
}

TEST(ParseSwitchTest, ShortAndLongForms)
{
    struct Case
    {
        const char *text;
        const char *switchText;
        const char *remainder;
    };
    const Case cases[] = {
        {"R-", "R-", ""},
        {"R-,Q+", "R-", "Q+"},
        {"R-, Q+ ,I-", "R-", "Q+ ,I-"},
        {"R-,Q", "R-", ""}, // fewer than two characters after the ","
        {"R+ X", "R+", ""}, // no "," at all
        {"OPTIMIZATION ON", "O+", ""},
        {"OPTIMIZATION OFF", "O-", ""},
        {"RANGECHECKS \t ON", "R+", ""},
        {"TYPEINFO on", "M-", ""}, // the caller upper-cases first
        {"OPTIMIZATION", "", ""},  // long form needs a blank after the word
        {"I OTHER.INC", "", ""},   // not a switch name
        {"M 16384,0", "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const SwitchParse parsed = ParseSwitch(c.text);
        EXPECT_EQ(parsed.switchText, c.switchText) << c.text;
        EXPECT_EQ(parsed.remainder, c.remainder) << c.text;
    }
    EXPECT_EQ(LongSwitchLetter("VARSTRINGCHECKS"), 'V');
    EXPECT_EQ(LongSwitchLetter("OPTIMISATION"), '\0');
}

TEST_F(ConditionalsTest, EvaluateBindsLeftToRight)
{
    start("B C");
    struct Case
    {
        const char *expression;
        bool expected;
    };
    const Case cases[] = {
        {"DEFINED(A) OR DEFINED(B)", true},
        {"DEFINED(B) AND NOT DEFINED(C)", false},
        {"DEFINED(B) AND NOT DEFINED(A)", true},
        {"DEFINED(A) OR NOT DEFINED(B)", false},
        {"DEFINED(A) OR NOT DEFINED(X)", true},
        {"COMPILERVERSION >= 14", true},
        {"A", true},
        // (A or B) and X, not A or (B and X)
        {"DEFINED(B) OR DEFINED(C) AND DEFINED(X)", false},
        {"DEFINED(A) AND DEFINED(B)", false},
        {"DEFINED(A) AND DEFINED(B) OR DEFINED(C)", true},
        {"NOT DEFINED(B)", false},
        {"NOT NOT DEFINED(B)", true},
        {"DEFINED(B) OR (DEFINED(A) AND DEFINED(C))", true},
        {"(DEFINED(A) OR DEFINED(B)) AND DEFINED(C)", true},
        {"((DEFINED(A)) OR (DEFINED(C)))", true},
        {"(DEFINED(B)", false}, // unbalanced group
        {"()", false},
        {"DEFINED(B", false}, // no ")"
        {"DEFINED (C)", true},
        {"defined(b)  and   defined(c)", true},
        {"  DEFINED( B )  ", true},
        {"SIZEOF(INTEGER) = 4", true},
        {"SIZEOF INTEGER", false},
        {"ORDINAL", true}, // a word operator needs a blank or "(" behind it
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cond.Evaluate(c.expression), c.expected) << c.expression;
}

TEST_F(ConditionalsTest, DirectiveTable)
{
    struct Case
    {
        const char *directive;
        DirectiveAction::Kind kind;
        std::size_t length; // for Consumed
        std::size_t depth;  // afterwards
        bool active;        // afterwards
    };
    using K = DirectiveAction::Kind;
    const Case cases[] = {
        {"{$IFDEF DEBUG} X := 1;", K::Consumed, 14, 1, true},
        {"{$IFNDEF DEBUG}", K::Consumed, 15, 1, false},
        {"{$IFDEF  NOPE }", K::Consumed, 15, 1, false},
        {"{$IFDEF DEBUG", K::NotInterpreted, 0, 0, true}, // "}" required, no row left
        {"{$IFNDEF DEBUG", K::NotInterpreted, 0, 0, true},
        {"{$ENDIF}", K::Consumed, 8, 0, true}, // depth 0: nothing to close
        {"{$ENDIF", K::StopLine, 0, 0, true},
        {"{$IFEND} X", K::Consumed, 8, 0, true},
        {"{$IFOPT R+}", K::Consumed, 11, 1, false},
        {"{$IFOPT R-}", K::Consumed, 11, 1, true},
        {"{$IFOPT RANGECHECKS OFF}", K::Consumed, 24, 1, true},
        {"{$IFOPT FOO}", K::Consumed, 12, 1, false},
        {"{$IFOPT   }", K::BlankBrace, 0, 0, true},
        {"{$IFOPT R-", K::BeginBraceComment, 0, 0, true},
        {"{$IF DEFINED(DEBUG)}", K::Consumed, 20, 1, true},
        {"{$IF NOT DEFINED(DEBUG)}", K::Consumed, 24, 1, false},
        {"{$IF DEFINED(DEBUG)", K::NotInterpreted, 0, 0, true},
        {"{$ELSEIF DEFINED(DEBUG)}", K::Consumed, 24, 0, true}, // depth 0: no effect
        {"{$ELSE}", K::Consumed, 7, 0, true},
        {"{$ELSE", K::StopLine, 0, 0, true},
        {"{$DEFINE X", K::BeginBraceComment, 0, 0, true},
        {"{$UNDEF X", K::BeginBraceComment, 0, 0, true},
        {"{$DEFINE NEW}", K::Consumed, 13, 0, true},
        {"{$I OTHER.INC}", K::Consumed, 14, 0, true},
        {"{$R+}", K::Consumed, 5, 0, true},
        {"{$ R+}", K::NotInterpreted, 0, 0, true}, // blank after "{$"
        {"{$   }", K::NotInterpreted, 0, 0, true},
        {"{$}", K::NotInterpreted, 0, 0, true},
        {"{$R+", K::NotInterpreted, 0, 0, true},
    };
    for (const Case &c : cases) {
        start("DEBUG", "r");
        const DirectiveAction action = run(c.directive);
        EXPECT_EQ(action.kind, c.kind) << c.directive;
        if (c.kind == K::Consumed) {
            EXPECT_EQ(action.length, c.length) << c.directive;
        }
        EXPECT_EQ(cond.Depth(), c.depth) << c.directive;
        EXPECT_EQ(cond.IsActive(), c.active) << c.directive;
    }
}

TEST_F(ConditionalsTest, DirectivesChangeSymbols)
{
    start("DEBUG", "Rq");
    run("{$R-,Q+}");
    EXPECT_TRUE(cond.IsDefined("R-"));
    EXPECT_TRUE(cond.IsDefined("Q+"));
    EXPECT_FALSE(cond.IsDefined("R+"));
    EXPECT_FALSE(cond.IsDefined("Q-"));

    const std::vector<std::string> before = cond.Symbols();
    run("{$I other.inc}");
    run("{$M 16384,0}");
    EXPECT_EQ(cond.Symbols(), before);

    run("{$OPTIMIZATION ON}");
    EXPECT_TRUE(optimisation);
    EXPECT_TRUE(cond.IsDefined("O+"));
    run("{$O-}");
    EXPECT_FALSE(optimisation);
    EXPECT_FALSE(cond.IsDefined("O+"));

    run("{$DEFINE  EXTRA }");
    EXPECT_TRUE(cond.IsDefined("EXTRA"));
    run("{$UNDEF DEBUG}");
    EXPECT_FALSE(cond.IsDefined("DEBUG"));

    // A skipped region defines, undefines and switches nothing, as for the
    // compiler; its directives still open and close regions.
    run("{$IFDEF NOPE}");
    run("{$DEFINE HIDDEN}");
    run("{$UNDEF EXTRA}");
    run("{$O+}");
    run("{$IFDEF NESTED}");
    run("{$ELSE}");
    run("{$DEFINE DEEPER}");
    run("{$ENDIF}");
    run("{$ENDIF}");
    EXPECT_FALSE(cond.IsDefined("HIDDEN"));
    EXPECT_FALSE(cond.IsDefined("DEEPER"));
    EXPECT_TRUE(cond.IsDefined("EXTRA"));
    EXPECT_FALSE(optimisation);
    EXPECT_TRUE(cond.IsActive());
}

TEST_F(ConditionalsTest, ElseAndElseIfChains)
{
    start("Y Z DEBUG");
    struct Step
    {
        const char *directive;
        bool active;
    };
    const std::vector<Step> steps = {
        {"{$IF DEFINED(X)}", false},
        {"{$ELSEIF DEFINED(Y)}", true},
        {"{$ELSEIF DEFINED(Z)}", false},
        {"{$ELSE}", false},
        {"{$IFEND}", true},
        {"{$IFDEF DEBUG}", true},
        {"{$ELSE}", false},
        {"{$ENDIF}", true},
        {"{$IFNDEF DEBUG}", false},
        {"{$ELSE}", true},
        // A nested region inside a skipped one stays skipped in every branch.
        {"{$IFDEF NOPE}", false},
        {"{$IFDEF DEBUG}", false},
        {"{$ELSE}", false},
        {"{$ENDIF}", false},
        {"{$ELSE}", true},
        {"{$ENDIF}", true},
        {"{$ENDIF}", true},
    };
    for (const Step &s : steps) {
        run(s.directive);
        EXPECT_EQ(cond.IsActive(), s.active) << s.directive;
    }
    EXPECT_EQ(cond.Depth(), 0u);
}

TEST_F(ConditionalsTest, IfOptFollowsProjectSwitches)
{
    start("", "O");
    run("{$IFOPT O+}");
    EXPECT_TRUE(cond.IsActive());

    // Unknown switch state: neither branch of the test is taken.
    start("");
    run("{$IFOPT O+}");
    EXPECT_FALSE(cond.IsActive());
    start("");
    run("{$IFOPT O-}");
    EXPECT_FALSE(cond.IsActive());

    // A switch directive earlier in the file decides a later test.
    start("");
    run("{$OPTIMIZATION OFF}");
    run("{$IFOPT O-}");
    EXPECT_TRUE(cond.IsActive());
}

TEST_F(ConditionalsTest, DeepNestingAndManySymbolsStayConsistent)
{
    // Far beyond what any project uses: every level is kept, so each
    // {$ENDIF} closes its own region.
    start("ON");
    const int depth = 300;
    for (int i = 0; i < depth; ++i)
        run(i == 10 ? "{$IFDEF OFF}" : "{$IFDEF ON}");
    EXPECT_EQ(cond.Depth(), static_cast<std::size_t>(depth));
    EXPECT_FALSE(cond.IsActive());
    for (int i = depth; i > 11; --i)
        run("{$ENDIF}");
    EXPECT_FALSE(cond.IsActive());
    run("{$ELSE}");
    EXPECT_TRUE(cond.IsActive());
    for (int i = 0; i < 20; ++i)
        run("{$ENDIF}");
    EXPECT_EQ(cond.Depth(), 0u);
    EXPECT_TRUE(cond.IsActive());

    std::string symbols;
    for (int i = 0; i < 500; ++i)
        symbols += "S" + std::to_string(i) + " ";
    start(symbols);
    EXPECT_EQ(cond.Symbols().size(), 500u);
    EXPECT_TRUE(cond.IsDefined("S0"));
    EXPECT_TRUE(cond.IsDefined("S499"));
    run("{$DEFINE LATE}");
    EXPECT_TRUE(cond.IsDefined("LATE"));
}
