#pragma once

#include "base/ascii.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tickmeter {

class Conditionals;

// Turns source lines into scanned lines: copies of the same length in which
// comments, the contents of string literals, compiler directives and code in
// inactive conditional regions are blanks. Keyword searches run on the
// upper-cased scanned line, so every column found there is valid in the
// original line. The comment flags carry over from one line to the next.
class Scanner
{
public:
    explicit Scanner(Conditionals &conditionals);

    // Forget any open comment (start of a file); the next line is a file's
    // first, whose UTF-8 byte order mark scans as blanks.
    void Reset();

    // The scanned copy of `line` (tabs become blanks); interprets the
    // directives of the line through the conditional state.
    std::string ScanLine(std::string_view line);
    // The same, written into `scanned` (its buffer is reused line after line).
    void ScanLine(std::string_view line, std::string &scanned);

    bool InParenComment() const { return m_inParenComment; }
    bool InBraceComment() const { return m_inBraceComment; }
    // True while a "(*" or "{" comment is open at the end of the last line.
    bool InComment() const { return m_inParenComment || m_inBraceComment; }

    Conditionals &conditionals() { return m_conditionals; }

private:
    // The steps of ScanLine over its working copy `w` of a line of `n`
    // characters (and the blank appended to it). Each blanks what it passes
    // and returns the index where the scan goes on, or StopScan when the
    // rest of the line needs no scanning.
    static constexpr std::size_t StopScan = std::string::npos;
    std::size_t skipInactive(std::string &w, std::size_t i, std::size_t n);
    std::size_t passParenComment(std::string &w, std::size_t i);
    std::size_t passBraceComment(std::string &w, std::size_t i);
    std::size_t scanCode(std::string &w, std::size_t i, std::size_t n, bool &inString);
    std::size_t scanDirective(std::string &w, std::size_t i, std::size_t n);
    static std::size_t passString(std::string &w, std::size_t i, bool &inString);

    Conditionals &m_conditionals;
    bool m_inParenComment = false;
    bool m_inBraceComment = false;
    bool m_firstLine = true;
    std::string m_directive; // reused buffer for the upper-cased directive text
    std::string m_directiveAsWritten;
};

// Index (0-based) of the first occurrence of `key` in `text` at or after
// `from`, or std::string_view::npos: the same as text.find(key, from), but it
// does not stop at every occurrence of the key's first letter (on upper-cased
// source lines, at every "E" when it looks for "END").
std::size_t FindText(std::string_view text, std::string_view key, std::size_t from = 0);

// The pairs of adjacent bytes of a text as a set of 64 bits, each pair hashed
// to one bit. A text holds a key only if the set holds every pair of the key:
// one AND with the key's set rules out most keyword searches on a line.
using PairSet = std::uint64_t;
// The set that rules out nothing (for a text whose pairs are not known).
inline constexpr PairSet AnyPairs = ~PairSet{0};

// The bit of the pair `a` `b`.
constexpr PairSet PairBit(char a, char b)
{
    return PairSet{1} << ((static_cast<unsigned char>(a) * 3u + static_cast<unsigned char>(b)) & 63);
}

// The same as Pairs, with runs of blanks passed over sixteen bytes at a time.
PairSet LinePairs(std::string_view text);

constexpr PairSet Pairs(std::string_view text)
{
    if (!std::is_constant_evaluated())
        return LinePairs(text);
    PairSet set = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        set |= PairBit(text[i - 1], text[i]);
    return set;
}

// False when a text whose pair set is `text` cannot hold a key whose pair set is `key`.
constexpr bool MayHold(PairSet text, PairSet key)
{
    return (text & key) == key;
}

// All positions are 1-based columns; 0 means "not found" / "check failed".

// Position of `key` in `text` when it starts the text or follows " ", ":" or ";"; else 0.
std::size_t FindKeyword(std::string_view key, std::string_view text);

// Boundary checks for a keyword of length `keyLength` at `position`: the
// position when the characters around it are allowed, else 0.
std::size_t CheckA(std::string_view text, std::size_t position, std::size_t keyLength);
std::size_t CheckB(std::string_view text, std::size_t position, std::size_t keyLength);
std::size_t CheckC(std::string_view text, std::size_t position, std::size_t keyLength);
std::size_t CheckD(std::string_view text, std::size_t position, std::size_t keyLength);
std::size_t CheckE(std::string_view text, std::size_t position, std::size_t keyLength);
std::size_t CheckF(std::string_view text, std::size_t position, std::size_t keyLength);
std::size_t CheckG(std::string_view text, std::size_t position, std::size_t keyLength);

// Keyword finders over an upper-cased scanned line. `pairs` is Pairs(text),
// or AnyPairs: a keyword the pairs rule out is not searched for.
std::size_t FindBegin(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindEnd(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindCase(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindTry(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindAsm(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindRecord(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindObjectOrInterface(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindClass(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindUnit(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindUses(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindImplementation(std::string_view text, PairSet pairs = AnyPairs);
// True when the upper-cased scanned line starts with the INTERFACE section
// keyword (an interface type is declared behind "=" and never starts a line).
bool StartsInterfaceSection(std::string_view upper);
std::size_t FindInitialization(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindFinalization(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindProcessMessages(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindHandleMessage(std::string_view text, PairSet pairs = AnyPairs);
std::size_t FindMessageBox(std::string_view text, PairSet pairs = AnyPairs);

// Remove spaces from the start / the end of `text`.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// Remove blanks and tabs from both ends; the first ")" of the text becomes a
// blank before the trailing ones are removed.
std::string TrimBoth(std::string_view text);

} // namespace tickmeter
