#include "instrument/scanner.h"

#include "instrument/conditionals.h"

#include <array>
#include <vector>

namespace tickmeter {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The characters that may start a comment, a string or a directive in code,
// as a table: one look-up per character on the long runs of plain code.
constexpr std::array<bool, 256> codeMarks = [] {
    std::array<bool, 256> marks{};
    for (const unsigned char c : {'/', '(', '{', '\''})
        marks[c] = true;
    return marks;
}();

bool isCodeMark(char c)
{
    return codeMarks[static_cast<unsigned char>(c)];
}

// True when the line holds none of "(*", "{", "//" and "'": then it has no
// comment, string or directive and scans to itself.
bool isPlainCode(std::string_view line)
{
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (!isCodeMark(c))
            continue;
        if (c == '{' || c == '\'')
            return false;
        if (i + 1 < n && ((c == '(' && line[i + 1] == '*') || (c == '/' && line[i + 1] == '/')))
            return false;
    }
    return true;
}

// Characters that matter in code skipped by a conditional: a directive, a "//"
// comment, and the "}" that closes an unfinished directive.
bool isSkippedCodeMark(char c)
{
    return c == '/' || c == '{' || c == '}';
}

void blankTabs(std::string &text)
{
    // Every byte is stored, tab or not, so that the loop runs on whole vectors.
    for (char &c : text)
        c = c == '\t' ? ' ' : c;
}

// The characters allowed next to a keyword by one boundary check.
struct Boundary
{
    std::string_view after;  // besides blanks
    std::string_view before; // besides blanks; null: the character before is not checked
};

std::size_t checkBoundary(std::string_view text, std::size_t position, std::size_t keyLength,
                          const Boundary &rule)
{
    if (position == 0 || position - 1 + keyLength > text.size())
        return 0;
    const std::size_t behind = position - 1 + keyLength; // 0-based index of the character after
    if (behind < text.size()) {
        const char c = text[behind];
        if (!isBlank(c) && rule.after.find(c) == npos)
            return 0;
    }
    if (position > 1 && rule.before.data() != nullptr) {
        const char c = text[position - 2];
        if (!isBlank(c) && rule.before.find(c) == npos)
            return 0;
    }
    return position;
}

std::size_t findPlain(std::string_view key, std::string_view text)
{
    const std::size_t p = text.find(key);
    return p == npos ? 0 : p + 1;
}

using Check = std::size_t (*)(std::string_view, std::size_t, std::size_t);
using Locate = std::size_t (*)(std::string_view, std::string_view);

// A search that cuts every occurrence failing its boundary check out of the
// text and looks again, as long as occurrences are left. Positions are
// reported in the original text. The copy is only made once a cut happens.
class CuttingSearch
{
public:
    explicit CuttingSearch(std::string_view text) : m_text(text) {}

    std::size_t find(std::string_view key, Locate locate, Check check)
    {
        for (;;) {
            const std::string_view view = m_cut ? std::string_view(m_work) : m_text;
            const std::size_t p = locate(key, view);
            if (p == 0)
                return 0;
            if (check(view, p, key.size()) != 0)
                return m_cut ? m_origin[p - 1] + 1 : p;
            if (!m_cut) {
                m_work.assign(m_text);
                m_origin.resize(m_text.size());
                for (std::size_t i = 0; i < m_origin.size(); ++i)
                    m_origin[i] = i;
                m_cut = true;
            }
            m_work.erase(p - 1, key.size());
            m_origin.erase(m_origin.begin() + static_cast<std::ptrdiff_t>(p - 1),
                           m_origin.begin() + static_cast<std::ptrdiff_t>(p - 1 + key.size()));
        }
    }

private:
    std::string_view m_text;
    std::string m_work;
    std::vector<std::size_t> m_origin;
    bool m_cut = false;
};

// FindKeyword plus boundary check, with one more attempt behind a failing
// first occurrence when at least `minRest` characters start there.
std::size_t findWithRetry(std::string_view key, std::string_view text, Check check,
                          std::size_t minRest)
{
    const std::size_t p = FindKeyword(key, text);
    if (p == 0)
        return 0;
    if (check(text, p, key.size()) != 0)
        return p;
    if (text.size() - (p - 1) < minRest)
        return 0;
    const std::size_t offset = p - 1 + key.size();
    const std::size_t q = FindKeyword(key, text.substr(offset));
    if (q == 0)
        return 0;
    return check(text, offset + q, key.size());
}

std::size_t findOnce(std::string_view key, std::string_view text, Locate locate, Check check)
{
    return check(text, locate(key, text), key.size());
}

} // namespace

char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text)
{
    std::string result;
    UpperCaseInto(text, result);
    return result;
}

void UpperCaseInto(std::string_view text, std::string &upper)
{
    upper.assign(text);
    for (char &c : upper)
        c = UpperChar(c);
}

Scanner::Scanner(Conditionals &conditionals) : m_conditionals(conditionals) {}

void Scanner::Reset()
{
    m_inParenComment = false;
    m_inBraceComment = false;
}

std::string Scanner::ScanLine(std::string_view line)
{
    std::string scanned;
    ScanLine(line, scanned);
    return scanned;
}

void Scanner::ScanLine(std::string_view line, std::string &w)
{
    const std::size_t n = line.size();
    w.assign(line);
    // Active code without comment, string or directive scans to itself (a
    // line without "{" cannot switch the conditional state).
    if (!m_inParenComment && !m_inBraceComment && m_conditionals.IsActive() &&
        isPlainCode(line)) {
        blankTabs(w);
        return;
    }

    // One blank is appended so that a two-character look-ahead always exists;
    // index n is that blank.
    w.push_back(' ');
    blankTabs(w);

    auto blankRange = [&w](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            w[k] = ' ';
    };
    auto blankFrom = [&w, &blankRange](std::size_t from) { blankRange(from, w.size()); };

    bool inString = false;
    std::size_t i = 0;
    while (i <= n) {
        // Recomputed for every character: a directive earlier on the line may
        // have opened or closed a region, including the outermost one.
        const bool inactive = !m_conditionals.IsActive();
        const char c = w[i];
        const char next = i < n ? w[i + 1] : ' ';
        const bool directive = c == '{' && next == '$';

        if (inactive && !directive) {
            // Strings and comments are not tracked in skipped code; only
            // directives matter there.
            if (c == '/' && next == '/') {
                blankFrom(i);
                break;
            }
            // A directive left without its "}" opened a brace comment; its
            // "}" must close it here too, or no later {$ENDIF} could end the
            // skipped region.
            if (c == '}')
                m_inBraceComment = false;
            w[i] = ' ';
            ++i;
            // Up to the next character that may start a directive, "//" or "}".
            while (i < n && !isSkippedCodeMark(w[i])) {
                w[i] = ' ';
                ++i;
            }
        } else if (m_inParenComment) {
            // Blank the comment up to and including its "*)", or to the line end.
            const std::size_t close = w.find("*)", i);
            const std::size_t end = close == npos ? w.size() : close + 2;
            blankRange(i, end);
            if (close != npos)
                m_inParenComment = false;
            i = end;
        } else if (m_inBraceComment) {
            // Blank the comment up to and including its "}", or to the line end.
            const std::size_t close = w.find('}', i);
            const std::size_t end = close == npos ? w.size() : close + 1;
            blankRange(i, end);
            if (close != npos)
                m_inBraceComment = false;
            i = end;
        } else if (!inString || inactive) {
            if (!inactive && c == '/' && next == '/') {
                blankFrom(i);
                break;
            }
            if (!inactive && c == '(' && next == '*') {
                m_inParenComment = true;
                w[i] = ' ';
                w[i + 1] = ' ';
                i += 2;
            } else if (c == '{' && !directive) {
                w[i] = ' ';
                m_inBraceComment = true;
                ++i;
            } else if (directive) {
                // The directive text up to its first "}" (or the line end), upper-cased.
                m_directive.clear();
                for (std::size_t k = i; k < n; ++k) {
                    m_directive.push_back(UpperChar(w[k]));
                    if (w[k] == '}')
                        break;
                }
                const DirectiveAction action = m_conditionals.InterpretDirective(m_directive);
                if (action.kind == DirectiveAction::StopLine)
                    break;
                switch (action.kind) {
                case DirectiveAction::Consumed:
                    for (std::size_t k = i; k < i + action.length; ++k)
                        w[k] = ' ';
                    i += action.length;
                    break;
                case DirectiveAction::BeginBraceComment:
                    m_inBraceComment = true;
                    w[i] = ' ';
                    ++i;
                    break;
                case DirectiveAction::BlankBrace:
                    w[i] = ' ';
                    ++i;
                    break;
                case DirectiveAction::NotInterpreted:
                case DirectiveAction::StopLine:
                    ++i;
                    break;
                }
            } else if (c == '\'') {
                inString = true;
                ++i;
            } else {
                // Plain code stays as it is, up to the next character that
                // may open a comment, a string or a directive.
                ++i;
                while (i < n && !isCodeMark(w[i]))
                    ++i;
            }
        } else {
            // Inside a string literal: the quotes stay, the contents become
            // blanks. A doubled quote ends and restarts the string.
            const std::size_t quote = w.find('\'', i);
            const std::size_t end = quote == npos ? w.size() : quote;
            blankRange(i, end);
            if (quote != npos)
                inString = false;
            i = end + 1;
        }
    }
    w.resize(n);
}

std::size_t FindKeyword(std::string_view key, std::string_view text)
{
    const std::size_t first = findPlain(key, text);
    if (first <= 1)
        return first;
    // The first occurrence that follows " ", ":" or ";" (none starts before `first`).
    for (std::size_t p = first - 1; p != npos; p = text.find(key, p + 1)) {
        const char before = text[p - 1];
        if (before == ' ' || before == ':' || before == ';')
            return p + 1;
    }
    return 0;
}

std::size_t CheckA(std::string_view text, std::size_t position, std::size_t keyLength)
{
    return checkBoundary(text, position, keyLength, {"{", ""});
}

std::size_t CheckB(std::string_view text, std::size_t position, std::size_t keyLength)
{
    return checkBoundary(text, position, keyLength, {";{", ":;"});
}

std::size_t CheckC(std::string_view text, std::size_t position, std::size_t keyLength)
{
    return checkBoundary(text, position, keyLength, {"(", "="});
}

std::size_t CheckD(std::string_view text, std::size_t position, std::size_t keyLength)
{
    return checkBoundary(text, position, keyLength, {"(", "}"});
}

std::size_t CheckE(std::string_view text, std::size_t position, std::size_t keyLength)
{
    return checkBoundary(text, position, keyLength, {";.", ";"});
}

std::size_t CheckF(std::string_view text, std::size_t position, std::size_t keyLength)
{
    return checkBoundary(text, position, keyLength, {"", std::string_view()});
}

std::size_t CheckG(std::string_view text, std::size_t position, std::size_t keyLength)
{
    if (checkBoundary(text, position, keyLength, {"(", "="}) == 0)
        return 0;
    const std::size_t behind = position - 1 + keyLength;
    if (behind < text.size() && isBlank(text[behind])) {
        // "class;" is a forward declaration and "class function" /
        // "class procedure" a class method, not a class type.
        std::size_t k = behind;
        while (k < text.size() && isBlank(text[k]))
            ++k;
        const std::string_view rest = text.substr(k);
        if (startsWith(rest, ";"))
            return 0;
        if (rest.size() > 7 && (startsWith(rest, "FUNCTION") || startsWith(rest, "PROCEDURE")))
            return 0;
    }
    return position;
}

std::size_t FindBegin(std::string_view text)
{
    return findWithRetry("BEGIN", text, CheckB, 9);
}

std::size_t FindEnd(std::string_view text)
{
    return findWithRetry("END", text, CheckE, 8);
}

std::size_t FindCase(std::string_view text)
{
    return findOnce("CASE", text, FindKeyword, CheckB);
}

std::size_t FindTry(std::string_view text)
{
    return findOnce("TRY", text, FindKeyword, CheckB);
}

std::size_t FindAsm(std::string_view text)
{
    return findOnce("ASM", text, FindKeyword, CheckB);
}

std::size_t FindRecord(std::string_view text)
{
    return CuttingSearch(text).find("RECORD", FindKeyword, CheckC);
}

std::size_t FindObjectOrInterface(std::string_view text)
{
    CuttingSearch search(text);
    const std::size_t object = search.find("OBJECT", FindKeyword, CheckC);
    if (object != 0)
        return object;
    return search.find("INTERFACE", FindKeyword, CheckC);
}

std::size_t FindClass(std::string_view text)
{
    return CuttingSearch(text).find("CLASS", findPlain, CheckG);
}

std::size_t FindUnit(std::string_view text)
{
    return findOnce("UNIT", text, findPlain, CheckB);
}

std::size_t FindUses(std::string_view text)
{
    return findOnce("USES", text, findPlain, CheckA);
}

std::size_t FindImplementation(std::string_view text)
{
    return findOnce("IMPLEMENTATION", text, findPlain, CheckA);
}

std::size_t FindInitialization(std::string_view text)
{
    return findOnce("INITIALIZATION", text, findPlain, CheckA);
}

std::size_t FindFinalization(std::string_view text)
{
    return findOnce("FINALIZATION", text, findPlain, CheckA);
}

std::size_t FindProcessMessages(std::string_view text)
{
    return findOnce("APPLICATION.PROCESSMESSAGES", text, FindKeyword, CheckB);
}

std::size_t FindHandleMessage(std::string_view text)
{
    return findOnce("APPLICATION.HANDLEMESSAGE", text, FindKeyword, CheckB);
}

std::size_t FindMessageBox(std::string_view text)
{
    return findOnce("APPLICATION.MESSAGEBOX", text, FindKeyword, CheckD);
}

std::string TrimLeft(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string TrimBoth(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == npos)
        return std::string();
    std::string result(text.substr(first));
    const std::size_t paren = result.find(')');
    if (paren != std::string::npos)
        result[paren] = ' ';
    const std::size_t last = result.find_last_not_of(" \t");
    result.resize(last == std::string::npos ? 0 : last + 1);
    return result;
}

} // namespace tickmeter
