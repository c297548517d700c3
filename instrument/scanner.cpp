#include "instrument/scanner.h"

#include "instrument/conditionals.h"

#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Blank the characters of `w` from index `from` up to (not including) `to`.
void blankRange(std::string &w, std::size_t from, std::size_t to)
{
    if (to > from)
        std::memset(w.data() + from, ' ', to - from);
}

// The character behind index `i` of a line of `n` characters; a blank at its end.
char nextChar(const std::string &w, std::size_t i, std::size_t n)
{
    return i < n ? w[i + 1] : ' ';
}

// True when "{$" starts at index `i`.
bool startsDirective(const std::string &w, std::size_t i, std::size_t n)
{
    return w[i] == '{' && nextChar(w, i, n) == '$';
}

#if defined(__SSE2__)
// The 16 bytes at `p` (no alignment needed).
__m128i load16(const char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

void store16(char *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

unsigned lowestBit(unsigned mask)
{
    return static_cast<unsigned>(__builtin_ctz(mask));
}
#endif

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

// Index of the first character at or after `i` (and before `n`) that is one of
// `a`, `b`, `c`, `d`; `n` when there is none, `i` when `i` is `n` or beyond.
// Sixteen characters are tested at a time, so that long runs of code or
// comment cost few steps.
std::size_t findFirstOf4(const char *s, std::size_t i, std::size_t n, char a, char b, char c,
                         char d)
{
    if (i >= n)
        return i;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    const __m128i vd = _mm_set1_epi8(d);
    const auto marks = [&](std::size_t at) {
        const __m128i v = load16(s + at);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; i + 16 <= n; i += 16) {
        if (const unsigned m = marks(i))
            return i + lowestBit(m);
    }
    if (i < n && n >= 16) {
        // The last, partial block: test the final 16 characters and ignore
        // those before `i`, which were tested already.
        const std::size_t at = n - 16;
        if (const unsigned m = marks(at) >> (i - at))
            return i + lowestBit(m);
        return n;
    }
#endif
    for (; i < n; ++i) {
        const char x = s[i];
        if (x == a || x == b || x == c || x == d)
            return i;
    }
    return n;
}

// True when the line holds none of "(*", "{", "//" and "'": then it has no
// comment, string or directive and scans to itself. The tabs of such a line
// are blanked on the way; when a mark is found, the line may be left with
// some of its tabs, and the caller blanks them.
bool blankTabsOfPlainCode(std::string &w)
{
    const std::size_t n = w.size();
    char *s = w.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi8('{');
    const __m128i quote = _mm_set1_epi8('\'');
    const __m128i paren = _mm_set1_epi8('(');
    const __m128i star = _mm_set1_epi8('*');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i blank = _mm_set1_epi8(' ');
    // Each step also looks at the character after the block, for "(*" and "//";
    // false at a mark.
    const auto plainBlock = [&](std::size_t at) {
        const __m128i v = load16(s + at);
        const __m128i next = load16(s + at + 1);
        const __m128i single = _mm_or_si128(_mm_cmpeq_epi8(v, brace), _mm_cmpeq_epi8(v, quote));
        const __m128i pairs =
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, paren), _mm_cmpeq_epi8(next, star)),
                         _mm_and_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(next, slash)));
        if (_mm_movemask_epi8(_mm_or_si128(single, pairs)) != 0)
            return false;
        const __m128i tabs = _mm_cmpeq_epi8(v, tab);
        if (_mm_movemask_epi8(tabs) != 0)
            store16(s + at, _mm_or_si128(_mm_andnot_si128(tabs, v), _mm_and_si128(tabs, blank)));
        return true;
    };
    for (; i + 17 <= n; i += 16) {
        if (!plainBlock(i))
            return false;
    }
    if (i + 1 < n && n >= 17) {
        // The rest but the last character as the 16 before it (testing and
        // blanking them twice changes nothing); the last one is left to the
        // loop below.
        if (!plainBlock(n - 17))
            return false;
        i = n - 1;
    }
#endif
    for (; i < n; ++i) {
        const char c = s[i];
        if (c == '\t') {
            s[i] = ' ';
            continue;
        }
        if (!isCodeMark(c))
            continue;
        if (c == '{' || c == '\'')
            return false;
        if (i + 1 < n && ((c == '(' && s[i + 1] == '*') || (c == '/' && s[i + 1] == '/')))
            return false;
    }
    return true;
}

void blankTabs(std::string &text)
{
    // Every byte is stored, tab or not, so that the loop runs on whole vectors.
    for (char &c : text)
        c = c == '\t' ? ' ' : c;
}

// Index of the first occurrence of `key` in `text` at or after `from`, or npos;
// the same as text.find(key, from). Candidates are the places where both the
// first and the last character of the key match, sixteen places at a time;
// only those are compared in full. (A search for the first character alone
// stops at every "E" of an upper-cased line when it looks for "END".)
std::size_t findText(std::string_view text, std::string_view key, std::size_t from = 0)
{
    const std::size_t n = text.size();
    const std::size_t k = key.size();
    if (k == 0)
        return from <= n ? from : npos;
    if (from > n || n - from < k)
        return npos;
    const char *s = text.data();
    const char first = key.front();
    const char last = key.back();
    const std::size_t lastStart = n - k;
    if (k == 2) {
        // The two-character marks ("//", "*)") start with characters that are
        // rare on a line: the library's byte search finds the candidates.
        for (const char *p = s + from; p <= s + lastStart;) {
            p = static_cast<const char *>(std::memchr(p, first, lastStart + 1 - (p - s)));
            if (p == nullptr)
                return npos;
            if (p[1] == last)
                return static_cast<std::size_t>(p - s);
            ++p;
        }
        return npos;
    }
    const auto middleMatches = [&](std::size_t at) {
        return k <= 2 || std::memcmp(s + at + 1, key.data() + 1, k - 2) == 0;
    };
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i vFirst = _mm_set1_epi8(first);
    const __m128i vLast = _mm_set1_epi8(last);
    // Bits of the candidates among the 16 starts at `at`.
    const auto candidates = [&](std::size_t at) {
        const __m128i a = _mm_cmpeq_epi8(load16(s + at), vFirst);
        const __m128i b = _mm_cmpeq_epi8(load16(s + at + k - 1), vLast);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b)));
    };
    for (; i + 15 <= lastStart; i += 16) {
        for (unsigned m = candidates(i); m != 0; m &= m - 1) {
            const std::size_t at = i + lowestBit(m);
            if (middleMatches(at))
                return at;
        }
    }
    if (i <= lastStart && lastStart >= 15) {
        // The starts left over: the last 16, without those tested already.
        const std::size_t base = lastStart - 15;
        for (unsigned m = candidates(base) >> (i - base) << (i - base); m != 0; m &= m - 1) {
            const std::size_t at = base + lowestBit(m);
            if (middleMatches(at))
                return at;
        }
        return npos;
    }
#endif
    for (; i <= lastStart; ++i) {
        if (s[i] == first && s[i + k - 1] == last && middleMatches(i))
            return i;
    }
    return npos;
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
    const std::size_t p = findText(text, key);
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

// The searches behind the type keyword finders, kept out of line: a finder
// whose keyword the pair set rules out returns without setting one up.
[[gnu::noinline]] std::size_t cuttingFind(std::string_view text, std::string_view key,
                                          Locate locate, Check check)
{
    return CuttingSearch(text).find(key, locate, check);
}

[[gnu::noinline]] std::size_t findObjectOrInterface(std::string_view text)
{
    CuttingSearch search(text);
    const std::size_t object = search.find("OBJECT", FindKeyword, CheckC);
    if (object != 0)
        return object;
    return search.find("INTERFACE", FindKeyword, CheckC);
}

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

PairSet LinePairs(std::string_view text)
{
    const char *s = text.data();
    const std::size_t n = text.size();
    PairSet set = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    if (n > 16) {
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i low6 = _mm_set1_epi8(63);
        // The pairs that end at s[i] .. s[i + 15]; the last block may overlap
        // the one before it.
        for (std::size_t i = 1;; i += 16) {
            if (i + 16 > n)
                i = n - 16;
            const __m128i first = load16(s + i - 1);
            const __m128i second = load16(s + i);
            // Scanned lines are often blank for long runs (comments, indentation).
            const __m128i blanks =
                _mm_and_si128(_mm_cmpeq_epi8(first, blank), _mm_cmpeq_epi8(second, blank));
            if (_mm_movemask_epi8(blanks) == 0xffff) {
                set |= PairBit(' ', ' ');
            } else {
                // The bit numbers (byte sums wrap at 256, a multiple of 64).
                const __m128i sum =
                    _mm_add_epi8(_mm_add_epi8(first, first), _mm_add_epi8(first, second));
                // Taken eight at a time from two registers, lowest byte first.
                const __m128i numbers = _mm_and_si128(sum, low6);
                auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(numbers));
                auto high = static_cast<std::uint64_t>(
                    _mm_cvtsi128_si64(_mm_unpackhi_epi64(numbers, numbers)));
                PairSet other = 0;
                for (int k = 0; k < 8; ++k, low >>= 8, high >>= 8) {
                    set |= PairSet{1} << (low & 63);
                    other |= PairSet{1} << (high & 63);
                }
                set |= other;
            }
            if (i + 16 == n)
                return set;
        }
    }
#endif
    for (std::size_t i = 1; i < n; ++i)
        set |= PairBit(s[i - 1], s[i]);
    return set;
}

std::size_t FindText(std::string_view text, std::string_view key, std::size_t from)
{
    return findText(text, key, from);
}

Scanner::Scanner(Conditionals &conditionals) : m_conditionals(conditionals) {}

void Scanner::Reset()
{
    m_inParenComment = false;
    m_inBraceComment = false;
    m_firstLine = true;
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
    // Lazarus saves many units with a UTF-8 byte order mark before "unit".
    if (m_firstLine) {
        m_firstLine = false;
        if (w.starts_with("\xEF\xBB\xBF"))
            std::memset(w.data(), ' ', 3);
    }
    // Active code without comment, string or directive scans to itself (a
    // line without "{" cannot switch the conditional state).
    if (!m_inParenComment && !m_inBraceComment && m_conditionals.IsActive() &&
        blankTabsOfPlainCode(w))
        return;

    // One blank is appended so that a two-character look-ahead always exists;
    // index n is that blank.
    w.push_back(' ');
    blankTabs(w);

    bool inString = false;
    std::size_t i = 0;
    // Each step returns where the scan goes on; StopScan (beyond n) ends the line.
    while (i <= n) {
        // Recomputed for every character: a directive earlier on the line may
        // have opened or closed a region, including the outermost one.
        const bool inactive = !m_conditionals.IsActive();
        if (inactive && !startsDirective(w, i, n))
            i = skipInactive(w, i, n);
        else if (m_inParenComment)
            i = passParenComment(w, i);
        else if (m_inBraceComment)
            i = passBraceComment(w, i);
        else if (!inString || inactive)
            i = scanCode(w, i, n, inString);
        else
            i = passString(w, i, inString);
    }
    w.resize(n);
}

std::size_t Scanner::skipInactive(std::string &w, std::size_t i, std::size_t n)
{
    // Strings and comments are not tracked in skipped code; only directives
    // matter there.
    const char c = w[i];
    if (c == '/' && nextChar(w, i, n) == '/') {
        blankRange(w, i, w.size());
        return StopScan;
    }
    // A directive left without its "}" opened a brace comment; its "}" must
    // close it here too, or no later {$ENDIF} could end the skipped region.
    if (c == '}')
        m_inBraceComment = false;
    w[i] = ' ';
    ++i;
    // Up to the next character that may start a directive, "//" or "}".
    const std::size_t mark = findFirstOf4(w.data(), i, n, '/', '{', '}', '}');
    blankRange(w, i, mark);
    return mark;
}

std::size_t Scanner::passParenComment(std::string &w, std::size_t i)
{
    // Blank the comment up to and including its "*)", or to the line end.
    const std::size_t close = findText(w, "*)", i);
    const std::size_t end = close == npos ? w.size() : close + 2;
    blankRange(w, i, end);
    if (close != npos)
        m_inParenComment = false;
    return end;
}

std::size_t Scanner::passBraceComment(std::string &w, std::size_t i)
{
    // Blank the comment up to and including its "}", or to the line end.
    const std::size_t close = w.find('}', i);
    const std::size_t end = close == npos ? w.size() : close + 1;
    blankRange(w, i, end);
    if (close != npos)
        m_inBraceComment = false;
    return end;
}

std::size_t Scanner::scanCode(std::string &w, std::size_t i, std::size_t n, bool &inString)
{
    // Only a directive comes here from inactive code.
    if (startsDirective(w, i, n))
        return scanDirective(w, i, n);
    const char c = w[i];
    const char next = nextChar(w, i, n);
    if (c == '/' && next == '/') {
        blankRange(w, i, w.size());
        return StopScan;
    }
    if (c == '(' && next == '*') {
        m_inParenComment = true;
        w[i] = ' ';
        w[i + 1] = ' ';
        return i + 2;
    }
    if (c == '{') {
        w[i] = ' ';
        m_inBraceComment = true;
        return i + 1;
    }
    if (c == '\'') {
        inString = true;
        return i + 1;
    }
    // Plain code stays as it is, up to the next character that may open a
    // comment, a string or a directive.
    return findFirstOf4(w.data(), i + 1, n, '/', '(', '{', '\'');
}

std::size_t Scanner::scanDirective(std::string &w, std::size_t i, std::size_t n)
{
    // The directive text up to its first "}" (or the line end), upper-cased.
    m_directive.clear();
    m_directiveAsWritten.clear();
    for (std::size_t k = i; k < n; ++k) {
        m_directive.push_back(UpperChar(w[k]));
        m_directiveAsWritten.push_back(w[k]);
        if (w[k] == '}')
            break;
    }
    const DirectiveAction action =
        m_conditionals.InterpretDirective(m_directive, m_directiveAsWritten);
    switch (action.kind) {
    case DirectiveAction::Consumed:
        blankRange(w, i, i + action.length);
        return i + action.length;
    case DirectiveAction::BeginBraceComment:
        m_inBraceComment = true;
        w[i] = ' ';
        return i + 1;
    case DirectiveAction::BlankBrace:
        w[i] = ' ';
        return i + 1;
    case DirectiveAction::StopLine:
        return StopScan;
    case DirectiveAction::NotInterpreted:
        break;
    }
    return i + 1;
}

std::size_t Scanner::passString(std::string &w, std::size_t i, bool &inString)
{
    // Inside a string literal: the quotes stay, the contents become blanks. A
    // doubled quote ends and restarts the string.
    const std::size_t quote = w.find('\'', i);
    const std::size_t end = quote == npos ? w.size() : quote;
    blankRange(w, i, end);
    if (quote != npos)
        inString = false;
    return end + 1;
}

std::size_t FindKeyword(std::string_view key, std::string_view text)
{
    const std::size_t first = findPlain(key, text);
    if (first <= 1)
        return first;
    // The first occurrence that follows " ", ":" or ";" (none starts before `first`).
    for (std::size_t p = first - 1; p != npos; p = findText(text, key, p + 1)) {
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
        // "class procedure" / "class operator" a class method, not a class type.
        std::size_t k = behind;
        while (k < text.size() && isBlank(text[k]))
            ++k;
        const std::string_view rest = text.substr(k);
        if (startsWith(rest, ";"))
            return 0;
        if (rest.size() > 7 && (startsWith(rest, "FUNCTION") || startsWith(rest, "PROCEDURE") ||
                                startsWith(rest, "OPERATOR")))
            return 0;
    }
    return position;
}

namespace {

// The pair sets of the keywords the finders below rule out before searching.
constexpr PairSet BeginPairs = Pairs("BEGIN");
constexpr PairSet EndPairs = Pairs("END");
constexpr PairSet CasePairs = Pairs("CASE");
constexpr PairSet TryPairs = Pairs("TRY");
constexpr PairSet AsmPairs = Pairs("ASM");
constexpr PairSet RecordPairs = Pairs("RECORD");
constexpr PairSet ObjectPairs = Pairs("OBJECT");
constexpr PairSet InterfacePairs = Pairs("INTERFACE");
constexpr PairSet ClassPairs = Pairs("CLASS");
constexpr PairSet InitializationPairs = Pairs("INITIALIZATION");
constexpr PairSet FinalizationPairs = Pairs("FINALIZATION");
constexpr PairSet UnitPairs = Pairs("UNIT");
constexpr PairSet UsesPairs = Pairs("USES");
constexpr PairSet ImplementationPairs = Pairs("IMPLEMENTATION");
constexpr PairSet ProcessMessagesPairs = Pairs("APPLICATION.PROCESSMESSAGES");
constexpr PairSet HandleMessagePairs = Pairs("APPLICATION.HANDLEMESSAGE");
constexpr PairSet MessageBoxPairs = Pairs("APPLICATION.MESSAGEBOX");

} // namespace

std::size_t FindBegin(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, BeginPairs))
        return 0;
    return findWithRetry("BEGIN", text, CheckB, 9);
}

std::size_t FindEnd(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, EndPairs))
        return 0;
    return findWithRetry("END", text, CheckE, 8);
}

std::size_t FindCase(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, CasePairs))
        return 0;
    return findOnce("CASE", text, FindKeyword, CheckB);
}

std::size_t FindTry(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, TryPairs))
        return 0;
    return findOnce("TRY", text, FindKeyword, CheckB);
}

std::size_t FindAsm(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, AsmPairs))
        return 0;
    return findOnce("ASM", text, FindKeyword, CheckB);
}

std::size_t FindRecord(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, RecordPairs))
        return 0;
    return cuttingFind(text, "RECORD", FindKeyword, CheckC);
}

std::size_t FindObjectOrInterface(std::string_view text, PairSet pairs)
{
    // Both searches start on the whole line (the second one goes on over
    // what the first one cut out): when the pairs rule out both keywords,
    // neither can be found.
    if (!MayHold(pairs, ObjectPairs) && !MayHold(pairs, InterfacePairs))
        return 0;
    return findObjectOrInterface(text);
}

std::size_t FindClass(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, ClassPairs))
        return 0;
    return cuttingFind(text, "CLASS", findPlain, CheckG);
}

std::size_t FindUnit(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, UnitPairs))
        return 0;
    return findOnce("UNIT", text, findPlain, CheckB);
}

std::size_t FindUses(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, UsesPairs))
        return 0;
    return findOnce("USES", text, findPlain, CheckA);
}

std::size_t FindImplementation(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, ImplementationPairs))
        return 0;
    return findOnce("IMPLEMENTATION", text, findPlain, CheckA);
}

std::size_t FindInitialization(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, InitializationPairs))
        return 0;
    return findOnce("INITIALIZATION", text, findPlain, CheckA);
}

std::size_t FindFinalization(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, FinalizationPairs))
        return 0;
    return findOnce("FINALIZATION", text, findPlain, CheckA);
}

std::size_t FindProcessMessages(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, ProcessMessagesPairs))
        return 0;
    return findOnce("APPLICATION.PROCESSMESSAGES", text, FindKeyword, CheckB);
}

std::size_t FindHandleMessage(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, HandleMessagePairs))
        return 0;
    return findOnce("APPLICATION.HANDLEMESSAGE", text, FindKeyword, CheckB);
}

std::size_t FindMessageBox(std::string_view text, PairSet pairs)
{
    if (!MayHold(pairs, MessageBoxPairs))
        return 0;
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

bool StartsInterfaceSection(std::string_view upper)
{
    const std::size_t start = upper.find_first_not_of(" \t");
    if (start == std::string_view::npos || upper.substr(start, 9) != "INTERFACE")
        return false;
    const std::size_t behind = start + 9;
    if (behind >= upper.size())
        return true;
    const char c = upper[behind];
    return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_');
}

} // namespace tickmeter
