#include "instrument/linefilter.h"

#include "instrument/enginestate.h"
#include "instrument/insertion.h"
#include "instrument/usesstep.h"
#include "instrument/scanner.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace tickmeter {

namespace {

bool contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

} // namespace

void splitLineEnd(std::string &text, std::string &eol)
{
    // `eol` holds "\n" when the line was ended by a line feed, else nothing.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
        eol.insert(eol.begin(), '\r');
    }
}

bool StreamLineReader::readLine(SourceLine &line)
{
    line.text.clear();
    line.eol.clear();
    if (!std::getline(m_in, line.text))
        return false;
    if (!m_in.eof())
        line.eol.assign(1, '\n');
    splitLineEnd(line.text, line.eol);
    return true;
}

bool StringLineReader::readLine(SourceLine &line)
{
    line.text.clear();
    line.eol.clear();
    if (m_pos >= m_text.size())
        return false;
    const std::size_t lf = m_text.find('\n', m_pos);
    if (lf == std::string::npos) {
        line.text.assign(m_text, m_pos, std::string::npos);
        m_pos = m_text.size();
    } else {
        line.text.assign(m_text, m_pos, lf - m_pos);
        line.eol.assign(1, '\n');
        m_pos = lf + 1;
    }
    splitLineEnd(line.text, line.eol);
    return true;
}

void StreamLineWriter::writeLine(std::string_view text, std::string_view eol)
{
    m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    m_out.write(eol.data(), static_cast<std::streamsize>(eol.size()));
}

void StringLineWriter::writeLine(std::string_view text, std::string_view eol)
{
    m_text.append(text);
    m_text.append(eol);
}

void LineOutput::noteLineRead(const SourceLine &line)
{
    if (!m_styleKnown && !line.eol.empty() && line.eol.back() == '\n' &&
        line.text.find(InsertedMark) == std::string::npos) {
        m_style = line.eol;
        m_styleKnown = true;
    }
}

void LineOutput::noteMadeLine(std::string_view text)
{
    if (!m_splitSourceLines && text.find(InsertedMark) == std::string_view::npos &&
        text.find(ReplacedMark) == std::string_view::npos)
        m_splitSourceLines = true;
}

void LineOutput::put(std::string_view text, std::string_view eol)
{
    if (m_lastOpen)
        m_writer.writeLine({}, m_lastCr ? std::string_view("\n") : std::string_view(m_style));
    m_writer.writeLine(text, eol);
    m_lastOpen = eol.empty() || eol.back() != '\n';
    m_lastCr = !eol.empty() && eol.back() == '\r';
}

std::size_t EndifPosition(std::string_view text, std::size_t from)
{
    from = std::min(from, text.size());
    std::size_t at = text.find("//", from);
    if (at == std::string_view::npos)
        at = text.find("(*", from);
    if (at == std::string_view::npos)
        at = text.find('{', from);
    return at == std::string_view::npos ? text.size() : at;
}

namespace {

// For each byte of `text`: true when it stands in code, false inside a
// comment or a string literal. The line is read as if no comment were open
// in front of it; conditional directives count as comments.
std::vector<bool> CodeMask(std::string_view text)
{
    std::vector<bool> code(text.size(), false);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        std::size_t close = i + 1;
        if (c == '/' && next == '/') {
            break;
        } else if (c == '{') {
            close = text.find('}', i + 1);
            close = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == '(' && next == '*') {
            close = text.find("*)", i + 2);
            close = close == std::string_view::npos ? text.size() : close + 2;
        } else if (c == '\'') {
            close = text.find('\'', i + 1);
            close = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            code[i] = true;
        }
        i = close;
    }
    return code;
}

// A pathological line with a great many "{$ENDIF}" texts is not searched
// further than this; the instrumenter's own one is always among the first.
constexpr int MaxEndifCandidates = 256;

// The position of the "{$ENDIF}" in `rest` (the text behind "{$IFNDEF
// PROFILE}") that the instrumenter put there, or npos when no candidate can
// be told apart.
//  - Behind a redirected call: taken out, it leaves a line on which
//    EndifPosition behind the nearest call in code puts it back in the same
//    place. (When a call further left explains it, the nearest one does too,
//    and whether a call stands in code depends only on the text in front of
//    it, which the candidate does not change.)
//  - Behind the ";" that ends a uses clause, when no call explains any.
std::size_t InsertedEndif(std::string_view rest)
{
    const std::string upper = UpperCase(rest);
    const std::vector<bool> code = CodeMask(rest);
    std::vector<std::size_t> callEnds;
    for (std::string_view call : RedirectedCalls) {
        for (std::size_t p = upper.find(call); p != std::string::npos; p = upper.find(call, p + 1)) {
            if (code[p])
                callEnds.push_back(p + call.size());
        }
    }
    std::sort(callEnds.begin(), callEnds.end());
    std::string without;
    std::size_t afterSemicolon = std::string_view::npos;
    int candidates = 0;
    for (std::size_t q = rest.find(EndifText);
         q != std::string_view::npos && candidates < MaxEndifCandidates;
         q = rest.find(EndifText, q + 1), ++candidates) {
        if (afterSemicolon == std::string_view::npos && q > 0 && rest[q - 1] == ';' && code[q - 1])
            afterSemicolon = q;
        const auto behind = std::upper_bound(callEnds.begin(), callEnds.end(), q);
        if (behind == callEnds.begin())
            continue;
        without.assign(rest.substr(0, q));
        without.append(rest.substr(q + EndifText.size()));
        if (EndifPosition(without, *std::prev(behind)) == q)
            return q;
    }
    return afterSemicolon;
}

} // namespace

namespace {

// The candidate "{$ENDIF}" of `rest` whose removal leaves a text from which
// the instrumenter would have written `before` (a redirected call) or
// `after` (a uses clause with the runtime units), or npos.
std::size_t EndifMatchingPartner(std::string_view rest, std::string_view before,
                                 std::string_view after)
{
    const bool usesPartner = after.substr(0, InsertedMark.size()) == InsertedMark;
    const bool callPartner = before.substr(0, InsertedMark.size()) == InsertedMark;
    if (!usesPartner && !callPartner)
        return std::string_view::npos;
    std::string text;
    int candidates = 0;
    for (std::size_t q = rest.find(EndifText);
         q != std::string_view::npos && candidates < MaxEndifCandidates;
         q = rest.find(EndifText, q + 1), ++candidates) {
        text.assign(rest.substr(0, q));
        text.append(rest.substr(q + EndifText.size()));
        if (usesPartner && q > 0 && rest[q - 1] == ';' &&
            (after == ProfileUsesLine(text, q, false) || after == ProfileUsesLine(text, q, true)))
            return q;
        if (callPartner) {
            const std::string upper = UpperCase(text);
            for (std::size_t c = 0; c < std::size(RedirectedCalls); ++c) {
                const std::string_view call = RedirectedCalls[c];
                for (std::size_t p = upper.find(call); p != std::string::npos && p + call.size() <= q;
                     p = upper.find(call, p + 1)) {
                    CallReplacement found;
                    found.position = p + 1;
                    found.length = call.size();
                    found.replacement = RedirectionTargets[c];
                    if (before == ReplacedCallLine(text, found))
                        return q;
                }
            }
        }
    }
    return std::string_view::npos;
}

} // namespace

std::string Restore(std::string_view line, std::string_view lineBefore, std::string_view lineAfter)
{
    std::string text(line);
    const std::size_t mark = text.find(ReplacedMark);
    if (mark != std::string::npos) {
        std::string rest = text.substr(mark + ReplacedMark.size());
        std::size_t inserted = EndifMatchingPartner(rest, lineBefore, lineAfter);
        if (inserted == std::string::npos)
            inserted = InsertedEndif(rest);
        if (inserted != std::string::npos) {
            rest.erase(inserted, EndifText.size());
            return rest;
        }
    }
    const std::size_t endif = text.rfind(EndifText);
    if (endif == std::string::npos)
        return text;
    text.erase(endif, EndifText.size());
    const std::size_t kept = text.find(ReplacedMark);
    if (kept != std::string::npos)
        text.erase(0, kept + ReplacedMark.size());
    return text;
}

bool ContainsNoCase(std::string_view text, std::string_view upperKey)
{
    if (upperKey.empty())
        return true;
    if (upperKey.size() > text.size())
        return false;
    const std::size_t last = text.size() - upperKey.size();
    // A key that starts with anything but a letter (the marks start with "//")
    // can only start where that very byte stands: the search jumps there.
    const char first = upperKey.front();
    const bool jump = first < 'A' || first > 'Z';
    for (std::size_t i = 0; i <= last; ++i) {
        if (jump) {
            i = text.find(first, i);
            if (i == std::string_view::npos || i > last)
                return false;
        }
        std::size_t k = 0;
        while (k < upperKey.size() && UpperChar(text[i + k]) == upperKey[k])
            ++k;
        if (k == upperKey.size())
            return true;
    }
    return false;
}

void LineFilter::findLineEndStyle()
{
    m_styleSought = true;
    for (std::size_t i = 0; !m_out.styleKnown() && peek(i); ++i) {
    }
}

bool LineFilter::read(SourceLine &line)
{
    if (!m_styleSought)
        findLineEndStyle();
    if (!m_ahead.empty()) {
        line = std::move(m_ahead.front());
        m_ahead.pop_front();
        m_lineNumber += 1;
        return true;
    }
    if (m_atEnd)
        return false;
    if (!m_in.readLine(line)) {
        m_atEnd = true;
        return false;
    }
    m_lineNumber += 1;
    m_out.noteLineRead(line);
    return true;
}

const SourceLine *LineFilter::peek(std::size_t ahead)
{
    if (!m_styleSought)
        findLineEndStyle();
    while (m_ahead.size() <= ahead) {
        if (m_atEnd)
            return nullptr;
        SourceLine line;
        if (!m_in.readLine(line)) {
            m_atEnd = true;
            return nullptr;
        }
        m_out.noteLineRead(line);
        m_ahead.push_back(std::move(line));
    }
    return &m_ahead[ahead];
}

std::string LineFilter::restoreLine(const SourceLine &line)
{
    // A project file's uses clause has the program marker line between the
    // kept clause and the one with the runtime units.
    const SourceLine *after = peek(0);
    if (after && contains(after->text, ProgramMarkerLine()))
        after = peek(1);
    std::string text =
        Restore(line.text, m_lastDropped, after ? std::string_view(after->text) : std::string_view());
    // The instrumenter writes the marks once per line. A line that still
    // holds them (the source's own) is restored until it does not, so that
    // cleaning its output once more leaves it as it is. Each step removes
    // an "{$ENDIF}".
    while (contains(text, ReplacedMark) && contains(text, EndifText))
        text = Restore(text);
    return text;
}

bool LineFilter::RegionCheck(SourceLine &line, bool &haveLine)
{
    haveLine = true;
    for (;;) {
        // Both marks are comments: most lines hold no "//" at all.
        if (FindText(line.text, "//") == std::string_view::npos)
            return true;
        if (ContainsNoCase(line.text, "//PROFILE-ACTIVATE")) {
            m_state.activation.pending = true;
            m_state.activation.level = m_state.level();
            return true;
        }
        if (!ContainsNoCase(line.text, "//PROFILE-NO"))
            return true;

        // A region the instrumenter must not touch: copied as it stands, with
        // statements of an earlier run taken out.
        m_out.write(line);
        for (;;) {
            if (!read(line))
                return false;
            if (contains(line.text, InsertedMark)) {
                m_lastDropped = line.text;
                continue;
            }
            if (contains(line.text, ReplacedMark)) {
                line.text = restoreLine(line);
                m_lastDropped.clear();
                m_out.write(line);
                continue;
            }
            m_lastDropped.clear();
            m_out.write(line);
            if (ContainsNoCase(line.text, "//PROFILE-YES"))
                break;
        }
        // The line behind the region may open the next one.
        if (!read(line)) {
            haveLine = false;
            return true;
        }
    }
}

bool LineFilter::RegionAhead()
{
    if (m_state.mode == RunMode::Clean)
        return false;
    // Inserted lines are passed over on the way to the engine's next line.
    for (std::size_t i = 0;; ++i) {
        const SourceLine *line = peek(i);
        if (!line)
            return false;
        if (ContainsNoCase(line->text, "//PROFILE-NO"))
            return true;
        if (!contains(line->text, InsertedMark))
            return false;
    }
}

LineFilter::Result LineFilter::NextLine(SourceLine &line)
{
    for (;;) {
        if (!read(line))
            return Result::End;
        if (m_state.mode != RunMode::Clean) {
            bool haveLine = true;
            if (!RegionCheck(line, haveLine))
                return Result::EndInRegion;
            if (!haveLine)
                return Result::End;
            if (m_state.firstLine) {
                m_state.firstLine = false;
                if (m_state.optimisationOffDue()) {
                    m_out.writeNew(OptimisationOffLine);
                    m_state.switchOptimisationOff();
                }
            }
        }
        if (contains(line.text, InsertedMark)) {
            m_lastDropped = line.text;
            m_lineNumber -= 1; // not a line of the source as written
            continue;
        }
        if (contains(line.text, ReplacedMark) && contains(line.text, EndifText))
            line.text = restoreLine(line);
        m_lastDropped.clear();
        return Result::Line;
    }
}

void CleanFile(LineReader &in, LineWriter &out)
{
    InstrumentRunState run;
    EngineOptions options;
    EngineState state(run, options);
    state.mode = RunMode::Clean;
    LineOutput output(out);
    LineFilter filter(in, output, state);
    SourceLine line;
    while (filter.NextLine(line) == LineFilter::Result::Line)
        output.write(line);
}

} // namespace tickmeter
