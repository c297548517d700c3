/*
 * Holds the conditional-compilation state that a source scanner queries while it walks a file.
 * InitConditionals seeds the symbol set from a symbol list and the project's switch table; the
 * scanner then hands each "{$" directive to InterpretDirective, which tries the conditional,
 * definition, include and switch handlers in that order and reports what to do with the
 * directive's text. Open regions live on a stack, and a running count of false levels makes
 * IsActive a single comparison. Switches are stored as symbols "X+"/"X-", and the "O" switch is
 * mirrored into the caller's optimisation flag.
 */
#include "instrument/conditionals.h"

#include "instrument/scanner.h"

#include <algorithm>
#include <optional>

namespace tickmeter {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view trimBlanksLeft(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

struct LongSwitch
{
    std::string_view name;
    char letter;
};

// Searched linearly and case-sensitively, so callers pass names already upper-cased.
constexpr LongSwitch longSwitches[] = {
    {"ALIGN", 'A'},          {"ASSERTIONS", 'C'},   {"BOOLEVAL", 'B'},        {"DEBUGINFO", 'D'},
    {"EXTENDEDSYNTAX", 'X'}, {"IMPORTEDDATA", 'G'}, {"LONGSTRINGS", 'H'},     {"IOCHECKS", 'I'},
    {"WRITEABLECONST", 'J'}, {"LOCALSYMBOLS", 'L'}, {"OPTIMIZATION", 'O'},    {"OPENSTRINGS", 'P'},
    {"OVERFLOWCHECKS", 'Q'}, {"RANGECHECKS", 'R'},  {"REFERENCEINFO", 'Y'},   {"SAFEDIVIDE", 'U'},
    {"STACKFRAMES", 'W'},    {"TYPEDADDRESS", 'T'}, {"VARSTRINGCHECKS", 'V'}, {"TYPEINFO", 'M'},
};

// A word operator of an $IF expression counts only when a blank or "(" follows it.
bool takeWord(std::string_view &text, std::string_view word)
{
    // A word at the very end of the text, with nothing after it, is not taken as an operator.
    if (!startsWith(text, word) || text.size() == word.size())
        return false;
    const char next = text[word.size()];
    if (!isBlank(next) && next != '(')
        return false;
    // Example: "NOT (A)" leaves text at "(A)".
    text = trimBlanksLeft(text.substr(word.size()));
    return true;
}

} // namespace

unsigned char SwitchTable::state(char letter) const
{
    // Example: 'r' becomes 'R', index 17; 'A'..'Y' maps to indices 0..24 of the 25 entries.
    const char upper = UpperChar(letter);
    if (upper < 'A' || upper > 'Y')
        return Unknown;
    return states[static_cast<std::size_t>(upper - 'A')];
}

void SwitchTable::setState(char letter, unsigned char value)
{
    const char upper = UpperChar(letter);
    if (upper < 'A' || upper > 'Y')
        return;
    states[static_cast<std::size_t>(upper - 'A')] = value;
}

char LongSwitchLetter(std::string_view name)
{
    for (const LongSwitch &row : longSwitches) {
        if (row.name == name)
            return row.letter;
    }
    return '\0';
}

SwitchParse ParseSwitch(std::string_view t)
{
    SwitchParse result;
    // Short form: a letter followed by '+' or '-'.
    if (t.size() >= 2 && (t[1] == '+' || t[1] == '-')) {
        result.switchText = std::string(t.substr(0, 2));
        // Fewer than five characters cannot hold a second switch: "R-,Q+" is exactly five.
        if (t.size() < 5)
            return result;
        const std::string_view rest = t.substr(2);
        const std::size_t comma = rest.find(',');
        // Example: "R-,Q+" gives rest ",Q+", comma at 0, two characters after it, remainder "Q+".
        if (comma != std::string_view::npos && rest.size() - comma - 1 >= 2)
            result.remainder = TrimBoth(rest.substr(comma + 1));
        return result;
    }
    // The long form needs a blank between name and value; a lone word yields no switch.
    const std::size_t end = t.find_first_of(" \t");
    if (end == std::string_view::npos)
        return result;
    const char letter = LongSwitchLetter(t.substr(0, end));
    if (letter == '\0')
        return result;
    result.switchText = std::string(1, letter);
    // Any value other than "ON", "OFF" included, gives '-'.
    result.switchText += TrimBoth(t.substr(end)) == "ON" ? '+' : '-';
    return result;
}

Conditionals::Conditionals(bool &optimisation) : m_optimisation(optimisation) {}

void Conditionals::InitConditionals(const std::string &definedSymbols, const SwitchTable &switches)
{
    // Nothing from a previous file survives: symbols, open regions and the false count are reset
    // together.
    m_symbols.clear();
    m_stack.clear();
    m_falseLevels = 0;

    std::string text = TrimBoth(UpperCase(definedSymbols));
    // Example: "debug, Trace;X" becomes "DEBUG  TRACE X" and then the symbols "DEBUG", "TRACE" and
    // "X".
    std::replace(text.begin(), text.end(), ',', ' ');
    std::replace(text.begin(), text.end(), ';', ' ');
    text = TrimBoth(text);
    while (!text.empty()) {
        const std::size_t blank = text.find_first_of(" \t");
        if (blank == std::string::npos) {
            AddSymbol(text);
            break;
        }
        AddSymbol(text.substr(0, blank));
        // Trimming the remainder skips runs of separators, so no empty symbol is added.
        text = TrimBoth(std::string_view(text).substr(blank));
    }

    // Unknown switches add no symbol; the table is applied after the list, so its "O" state sets
    // the optimisation flag last.
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        const unsigned char state = switches.state(letter);
        if (state == SwitchTable::On)
            AddSymbol(std::string{letter, '+'});
        else if (state == SwitchTable::Off)
            AddSymbol(std::string{letter, '-'});
    }
}

void Conditionals::AddSymbol(const std::string &s)
{
    // The flag is updated even when the symbol is already present.
    if (s == "O+")
        m_optimisation = true;
    else if (s == "O-")
        m_optimisation = false;
    // The set has no fixed capacity: a file defining more symbols than any
    // real project still evaluates every test correctly.
    if (!IsDefined(s))
        m_symbols.push_back(s);
}

void Conditionals::RemoveSymbol(const std::string &s)
{
    // At most one copy exists, because AddSymbol never adds a duplicate.
    const auto it = std::find(m_symbols.begin(), m_symbols.end(), s);
    if (it != m_symbols.end())
        m_symbols.erase(it);
}

bool Conditionals::IsDefined(std::string_view s) const
{
    return std::find(m_symbols.begin(), m_symbols.end(), s) != m_symbols.end();
}

void Conditionals::Push(bool condition)
{
    // No depth limit: every level is kept so that each {$ENDIF} closes the
    // region it belongs to, however deeply a file nests.
    m_stack.push_back({condition, condition});
    // `taken` remembers whether any branch of this region has been chosen; the false count goes up
    // once per false level.
    if (!condition)
        ++m_falseLevels;
}

void Conditionals::Pop()
{
    if (m_stack.empty())
        return;
    // The count drops only if the closed level was one of the false ones.
    if (!m_stack.back().condition)
        --m_falseLevels;
    m_stack.pop_back();
}

void Conditionals::setTopCondition(bool condition)
{
    // Callers check that the stack is not empty before calling.
    Level &top = m_stack.back();
    // The count changes only when the condition flips, so it keeps matching the number of false
    // levels.
    if (top.condition == condition)
        return;
    if (condition)
        --m_falseLevels;
    else
        ++m_falseLevels;
    top.condition = condition;
}

bool Conditionals::Evaluate(std::string_view expression) const
{
    std::string text(expression);
    // The search resumes at the same position, so "A    AND B" collapses to "A AND B"; tabs are
    // left as they are.
    for (std::size_t pos = text.find("  "); pos != std::string::npos; pos = text.find("  ", pos))
        text.erase(pos, 1);
    text = UpperCase(text);
    std::size_t first = text.find_first_not_of(' ');
    // An empty or all-blank expression is false.
    if (first == std::string::npos)
        return false;
    const std::size_t last = text.find_last_not_of(' ');
    std::string_view rest = std::string_view(text).substr(first, last - first + 1);
    return expr(rest, false);
}

// Evaluates `text` from the left and consumes what it used. With `single`
// it stops after one operand or one operator (with its operand).
bool Conditionals::expr(std::string_view &text, bool single) const
{
    bool result = false;
    while (!text.empty()) {
        // The two-word operators are tried before "OR", "AND" and "NOT".
        if (takeWord(text, "OR NOT")) {
            result = result || !expr(text, true);
        } else if (takeWord(text, "AND NOT")) {
            result = result && !expr(text, true);
        } else if (takeWord(text, "NOT")) {
            // NOT discards the result so far and starts from the negated operand.
            result = !expr(text, true);
        } else if (takeWord(text, "AND")) {
            // Both operands are always evaluated: the right one must be consumed.
            const bool right = expr(text, true);
            result = result && right;
        } else if (takeWord(text, "OR")) {
            // Evaluated before the "||", so the operand is consumed even when the result is
            // already true.
            const bool right = expr(text, true);
            result = result || right;
        } else if (text.front() == '(') {
            // Finds the ")" matching the first "(" by counting nesting depth.
            int nesting = 0;
            std::size_t close = std::string_view::npos;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '(') {
                    ++nesting;
                } else if (text[i] == ')' && --nesting == 0) {
                    close = i;
                    break;
                }
            }
            // An unbalanced group makes the expression false and drops the rest.
            if (close == std::string_view::npos) {
                result = false;
                text = {};
            } else {
                // A plain trim: a nested group keeps its own parentheses.
                std::string_view inner = text.substr(1, close - 1);
                while (!inner.empty() && isBlank(inner.front()))
                    inner.remove_prefix(1);
                while (!inner.empty() && isBlank(inner.back()))
                    inner.remove_suffix(1);
                // Example: "(A OR B) AND C" evaluates "A OR B" here and goes on at "AND C"; an
                // empty group is false.
                result = inner.empty() ? false : expr(inner, false);
                text = trimBlanksLeft(text.substr(close + 1));
            }
        } else if (startsWith(text, "DEFINED")) {
            // The first ")" anywhere in the remaining text ends the DEFINED operand.
            const std::size_t close = text.find(')');
            if (close == std::string_view::npos) {
                result = false;
                text = {};
            } else {
                std::size_t open = text.find('(', 7);
                // Example: "DEFINED(DEBUG)" has its ")" at 13 and "(" at 7, so the name is taken
                // from index 8: "DEBUG".
                open = (open == std::string_view::npos || open > close) ? 7 : open + 1;
                result = IsDefined(TrimBoth(text.substr(open, close - open)));
                text = trimBlanksLeft(text.substr(close + 1));
            }
        } else if (startsWith(text, "SIZEOF")) {
            // A SIZEOF operand is true when a ")" follows, and ends the expression.
            result = text.find(')') != std::string_view::npos;
            text = {};
        } else {
            // Any other operand, such as a bare name or a comparison, counts as true and takes the
            // rest of the text with it.
            result = true;
            text = {};
        }
        if (single)
            break;
    }
    return result;
}

bool ParseIncludeDirective(std::string_view directive, std::string &name)
{
    name.clear();
    const std::size_t close = directive.find('}');
    if (close == std::string_view::npos || directive.size() < 4 || directive.substr(0, 2) != "{$" ||
        (directive[2] != 'I' && directive[2] != 'i'))
        return false;
    std::size_t word = 3;
    // Ten characters are enough to test for "{$INCLUDE"; a directive closing earlier never matches
    // it.
    const std::string upper = UpperCase(directive.substr(0, std::min<std::size_t>(close, 10)));
    if (upper.compare(0, 9, "{$INCLUDE") == 0)
        word = 9;
    // A blank must follow the word, which rejects "{$I+}" and "{$IOCHECKS ON}".
    if (word >= close || (directive[word] != ' ' && directive[word] != '\t'))
        return false;
    name = TrimBoth(directive.substr(word, close - word));
    // Example: "{$I 'defs.inc'}" gives the name "defs.inc".
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
        name = name.substr(1, name.size() - 2);
    // {$I %DATE%} and the like insert compile-time texts, not files.
    if (!name.empty() && name.front() == '%')
        name.clear();
    return true;
}

// A directive's text, upper-cased, from its "{$" to the end of the line.
struct Conditionals::DirectiveText
{
    std::string_view text;
    std::size_t close = std::string_view::npos; // index of the first "}"

    bool closed() const { return close != std::string_view::npos; }
    bool startsWith(std::string_view word) const { return tickmeter::startsWith(text, word); }
    // The text between the directive word and the first "}".
    std::string_view argument(std::size_t wordLength) const
    {
        // Meaningful only when the directive is closed.
        return text.substr(wordLength, close - wordLength);
    }
    // The directive is blanked up to its "}", and the scan goes on behind it.
    DirectiveAction consumed() const
    {
        // Example: "{$DEFINE X}" has its "}" at 10, so 11 characters are blanked.
        return {DirectiveAction::Consumed, closed() ? close + 1 : 0};
    }
};

DirectiveAction Conditionals::InterpretDirective(std::string_view t, std::string_view original)
{
    const DirectiveText d{t, t.find('}')};
    if (const std::optional<DirectiveAction> action = interpretConditional(d))
        return *action;
    if (const std::optional<DirectiveAction> action = interpretDefinition(d))
        return *action;
    // {$I name} and {$INCLUDE name}; the file name is taken as written.
    std::string name;
    // The written text is used only when it was supplied and reaches the "}"; otherwise the
    // upper-cased text only serves to recognise the directive.
    if (d.closed() && ParseIncludeDirective(original.size() > d.close ? original : t, name)) {
        // Included only with a handler set, in an active region, with the written text and a
        // non-empty name; the directive is consumed in every case.
        if (m_include && IsActive() && original.size() > d.close && !name.empty())
            m_include->Include(name, *this);
        return d.consumed();
    }
    // Switches come last, so include directives are never read as switches.
    return interpretSwitches(d);
}

std::optional<DirectiveAction> Conditionals::interpretConditional(const DirectiveText &d)
{
    // Every longer form starting with "{$IF" is tested before the plain "{$IF" test below, and
    // "{$ELSEIF" before "{$ELSE".
    if (d.startsWith("{$IFNDEF ") && d.closed()) {
        // 9 is the length of "{$IFNDEF ", whose trailing blank is part of the match.
        Push(!IsDefined(TrimBoth(d.argument(9))));
        return d.consumed();
    }
    if (d.startsWith("{$IFDEF ") && d.closed()) {
        Push(IsDefined(TrimBoth(d.argument(8))));
        return d.consumed();
    }
    if (d.startsWith("{$ENDIF") || d.startsWith("{$IFEND")) {
        // An unclosed end of region leaves the rest of the line unscanned and closes nothing.
        if (!d.closed())
            return DirectiveAction{DirectiveAction::StopLine, 0};
        Pop();
        return d.consumed();
    }
    if (d.startsWith("{$IFOPT")) {
        if (!d.closed())
            return DirectiveAction{DirectiveAction::BeginBraceComment, 0};
        const std::string option = TrimBoth(d.argument(7));
        if (option.empty())
            return DirectiveAction{DirectiveAction::BlankBrace, 0};
        const SwitchParse parsed = ParseSwitch(option);
        // Example: "{$IFOPT R+}" tests the symbol "R+"; "{$IFOPT RANGECHECKS ON}" tests the same
        // symbol.
        Push(!parsed.switchText.empty() && IsDefined(parsed.switchText));
        return d.consumed();
    }
    // "d.close > 8" requires text between "{$ELSEIF" and "}".
    if (d.startsWith("{$ELSEIF") && d.closed() && d.close > 8) {
        if (!m_stack.empty()) {
            // Once a branch has been taken, every later branch of the region is false.
            if (m_stack.back().taken) {
                setTopCondition(false);
            } else if (Evaluate(d.argument(8))) {
                setTopCondition(true);
                m_stack.back().taken = true;
            }
        }
        return d.consumed();
    }
    if (d.startsWith("{$IF") && d.closed() && d.close > 4) {
        Push(Evaluate(d.argument(4)));
        return d.consumed();
    }
    if (d.startsWith("{$ELSE")) {
        if (!d.closed())
            return DirectiveAction{DirectiveAction::StopLine, 0};
        if (!m_stack.empty())
            setTopCondition(!m_stack.back().taken);
        return d.consumed();
    }
    return std::nullopt;
}

std::optional<DirectiveAction> Conditionals::interpretDefinition(const DirectiveText &d)
{
    if (d.startsWith("{$DEFINE")) {
        if (!d.closed())
            return DirectiveAction{DirectiveAction::BeginBraceComment, 0};
        // As for the compiler, a definition in a skipped region defines nothing.
        if (IsActive())
            AddSymbol(TrimBoth(d.argument(8)));
        return d.consumed();
    }
    if (d.startsWith("{$UNDEF")) {
        if (!d.closed())
            return DirectiveAction{DirectiveAction::BeginBraceComment, 0};
        if (IsActive())
            RemoveSymbol(TrimBoth(d.argument(7)));
        return d.consumed();
    }
    return std::nullopt;
}

DirectiveAction Conditionals::interpretSwitches(const DirectiveText &d)
{
    // Unclosed, too-short directives and those with a blank right after "{$" are left to the
    // scanner.
    if (!d.closed() || d.text.size() <= 2 || d.text[2] == ' ')
        return {DirectiveAction::NotInterpreted, 0};
    std::string text = TrimBoth(d.argument(2));
    if (text.empty())
        return {DirectiveAction::NotInterpreted, 0};
    // Switch directives such as {$R-,Q+} or {$OPTIMIZATION ON}; other
    // directives ({$I file}, {$M ...}) yield no switch and change nothing.
    while (!text.empty()) {
        // Example: "{$R-,Q+}" adds "R-" and removes "R+", then adds "Q+" and removes "Q-", so only
        // one state per letter is defined.
        SwitchParse parsed = ParseSwitch(text);
        if (!parsed.switchText.empty() && IsActive()) {
            AddSymbol(parsed.switchText);
            std::string inverse = parsed.switchText;
            inverse[1] = inverse[1] == '+' ? '-' : '+';
            RemoveSymbol(inverse);
        }
        // The remainder is always shorter than the text, and empty once no switch is found, so the
        // loop ends.
        text = std::move(parsed.remainder);
    }
    // Consumed even in a skipped region, where it changes nothing.
    return d.consumed();
}

} // namespace tickmeter
