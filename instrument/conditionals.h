#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

// The project's compiler switch states, one per switch letter 'A' to 'Y'
// ('Z' has no entry). Every switch starts out unknown.
struct SwitchTable
{
    static constexpr unsigned char Off = 0;
    static constexpr unsigned char On = 1;
    static constexpr unsigned char Unknown = 2;

    std::array<unsigned char, 25> states;

    SwitchTable() { states.fill(Unknown); }

    // State of switch `letter` ('A'..'Y', either case); Unknown for any other character.
    unsigned char state(char letter) const;
    // Set switch `letter`; characters outside 'A'..'Y' are ignored.
    void setState(char letter, unsigned char value);
};

// Result of ParseSwitch: the first switch ("R-", "O+") or empty for none, and
// the text still to be parsed (empty when nothing follows).
struct SwitchParse
{
    std::string switchText;
    std::string remainder;
};

// Parse the first compiler switch of `t` (upper-case, trimmed): the short form
// "R-" (with further switches after a ","), or the long form "RANGECHECKS ON".
SwitchParse ParseSwitch(std::string_view t);

// Letter of a long switch name such as "OPTIMIZATION" ('O'), or '\0' for an unknown name.
char LongSwitchLetter(std::string_view name);

// What the line scanner must do after a "{$" directive was interpreted.
struct DirectiveAction
{
    enum Kind {
        Consumed,   // blank `length` characters from "{" up to and including "}", go on after them
        BlankBrace, // blank only the "{" and go on after it
        BeginBraceComment, // blank the "{"; a brace comment begins
        StopLine,          // leave the rest of the line unscanned
        NotInterpreted,    // nothing interpreted; go on at the character after "{"
    };
    Kind kind = NotInterpreted;
    std::size_t length = 0; // only for Consumed
};

class Conditionals;

// For "{$I name}" or "{$INCLUDE name}" (either case) at the start of
// `directive`, which runs at least to the directive's "}": true, with `name`
// the file it names, trimmed and with enclosing quotes taken off; `name` is
// empty for a compile-time text such as {$I %DATE%}. False for any other
// directive, {$I+}, {$I-} and {$IOCHECKS ...} among them.
bool ParseIncludeDirective(std::string_view directive, std::string &name);

// Follows the include directives of a source for its conditional state: the
// symbols that an included file defines or undefines hold for the rest of the
// including file, as they do for the compiler.
class IncludeHandler
{
public:
    virtual ~IncludeHandler() = default;
    // `name` is the file named by an active {$I name} or {$INCLUDE name}, as
    // written (quotes taken off). The handler reads the file's directives
    // into `conditionals`.
    virtual void Include(const std::string &name, Conditionals &conditionals) = 0;
};

// The conditional-compilation state of one source file: the defined symbols
// (compiler switches are held as symbols "X+" / "X-"), the stack of open
// {$IF...} regions, and the run-wide code optimisation state, which is owned
// by the caller and only referenced here.
class Conditionals
{
public:
    explicit Conditionals(bool &optimisation);

    // Start a new file: the symbols of `definedSymbols` (separated by blanks,
    // "," or ";") and one "X+"/"X-" symbol per known switch; empty stack.
    void InitConditionals(const std::string &definedSymbols, const SwitchTable &switches);

    // Add `s` unless present; "O+" / "O-" also set the optimisation state.
    void AddSymbol(const std::string &s);
    // Remove `s`, keeping the order of the other symbols.
    void RemoveSymbol(const std::string &s);
    bool IsDefined(std::string_view s) const;
    const std::vector<std::string> &Symbols() const { return m_symbols; }

    // Value of a {$IF} / {$ELSEIF} expression; operators bind strictly from left to right.
    bool Evaluate(std::string_view expression) const;

    // Interpret the directive `text`, which starts with "{$" and runs to the end of
    // the line, upper-cased; only the text up to the first "}" is looked at.
    // `original` is the same text as written: include directives take the
    // file name from it.
    DirectiveAction InterpretDirective(std::string_view text, std::string_view original = {});

    // Who follows include directives; none by default (they change nothing).
    void SetIncludeHandler(IncludeHandler *handler) { m_include = handler; }

    // Open a conditional region with `condition` / close the innermost one
    // (closing at depth 0 does nothing).
    void Push(bool condition);
    void Pop();

    // True when every open region's condition holds (always at depth 0).
    bool IsActive() const { return m_falseLevels == 0; }
    // Number of open conditional regions.
    std::size_t Depth() const { return m_stack.size(); }

    bool Optimisation() const { return m_optimisation; }

private:
    struct Level
    {
        bool condition;
        bool taken;
    };

    void setTopCondition(bool condition);
    bool expr(std::string_view &text, bool single) const;

    // The steps of InterpretDirective, in the order the directive is tried
    // on them; nothing when the directive is none of theirs.
    struct DirectiveText;
    // {$IFDEF}, {$IFNDEF}, {$IFOPT}, {$IF}, {$ELSEIF}, {$ELSE}, {$ENDIF}, {$IFEND}.
    std::optional<DirectiveAction> interpretConditional(const DirectiveText &d);
    // {$DEFINE} and {$UNDEF}.
    std::optional<DirectiveAction> interpretDefinition(const DirectiveText &d);
    // Compiler switches; NotInterpreted for a directive that holds none.
    DirectiveAction interpretSwitches(const DirectiveText &d);

    bool &m_optimisation;
    IncludeHandler *m_include = nullptr;
    std::vector<std::string> m_symbols;
    std::vector<Level> m_stack;
    std::size_t m_falseLevels = 0;
};

} // namespace tickmeter
