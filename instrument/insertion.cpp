// Profile-mode and post-mortem texts, the Application call redirection, and
// the method and section insertion steps of the file engine.

#include "instrument/insertion.h"

#include "instrument/fileengine.h"
#include "instrument/linefilter.h"
#include "instrument/scanner.h"

namespace tickmeter {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool allBlank(std::string_view text)
{
    for (char c : text) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

} // namespace

bool ParseStatementStyle(std::string_view name, StatementStyle &style)
{
    std::string lower(name);
    for (char &c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "kylix")
        style = StatementStyle::Kylix;
    else if (lower == "portable")
        style = StatementStyle::Portable;
    else
        return false;
    return true;
}

bool SkipsAssemblerBodies(RunMode mode, StatementStyle style)
{
    return mode == RunMode::PostMortem || style == StatementStyle::Portable;
}

std::string EntryLine(RunMode mode, StatementStyle style, int n, bool withSelf, bool assembler)
{
    const std::string u(MeasureUnit);
    const std::string number = std::to_string(n);
    std::string line(InsertedMark);
    if (mode == RunMode::PostMortem) {
        line += "try; " + u + ".PomoEnter(" + number + "); try;";
    } else if (style == StatementStyle::Portable) {
        line += u + ".ProfIn(" + number + "); Try; ";
    } else if (assembler) {
        line += "pushad; DW 310FH; call ProfStop; mov edx," + number + " or $10000; ";
        line += "xor eax,eax; ";
        line += "call " + u + ".ProfEnter; mov ecx,eax; ";
        line += "DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad;";
    } else {
        line += "asm DW 310FH; call " + u + ".ProfStop; end; Try; asm mov edx," + number + "; ";
        line += withSelf ? "mov eax,self; " : "xor eax,eax; ";
        line += "call " + u + ".ProfEnter; mov ecx,eax; ";
        line += "DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; ";
    }
    line += EndifText;
    return line;
}

std::string ExitLine(RunMode mode, StatementStyle style, int n, bool assembler)
{
    const std::string u(MeasureUnit);
    const std::string number = std::to_string(n);
    std::string line(InsertedMark);
    if (mode == RunMode::PostMortem) {
        if (style == StatementStyle::Portable)
            line += "except " + u + ".PomoFail; raise; end; ";
        else
            line += "except else " + u + ".PomoExce; end; ";
        line += "finally; " + u + ".PomoExit(" + number + "); end; ";
    } else if (style == StatementStyle::Portable) {
        line += "finally; " + u + ".ProfOut(" + number + "); end; ";
    } else if (assembler) {
        line += "pushad; DW 310FH; mov ecx," + number + " or $10000; call " + u +
                ".ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad; ";
    } else {
        line += "finally; asm DW 310FH; mov ecx," + number + "; call " + u +
                ".ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; ";
    }
    line += EndifText;
    return line;
}

std::string InsertEndif(std::string_view text, std::size_t from)
{
    std::string result(text);
    result.insert(EndifPosition(text, from), EndifText);
    return result;
}

CallReplacement FindReplacement(std::string_view upperScanned, PairSet pairs)
{
    struct Call
    {
        std::string_view text;
        std::string_view replacement;
        std::size_t (*check)(std::string_view, std::size_t, std::size_t);
        PairSet pairs;
    };
    static constexpr Call calls[] = {
        {RedirectedCalls[0], RedirectionTargets[0], CheckB, Pairs(RedirectedCalls[0])},
        {RedirectedCalls[1], RedirectionTargets[1], CheckB, Pairs(RedirectedCalls[1])},
        {RedirectedCalls[2], RedirectionTargets[2], CheckD, Pairs(RedirectedCalls[2])},
    };
    CallReplacement found;
    for (const Call &call : calls) {
        if (!MayHold(pairs, call.pairs))
            continue;
        const std::size_t p = FindKeyword(call.text, upperScanned);
        if (p == 0)
            continue;
        if (call.check(upperScanned, p, call.text.size()) != 0) {
            found.position = p;
            found.length = call.text.size();
            found.replacement = call.replacement;
        }
        break;
    }
    return found;
}

std::string ReplacedCallLine(std::string_view line, const CallReplacement &call)
{
    std::string text(InsertedMark);
    text += line.substr(0, call.position - 1);
    text += MeasureUnit;
    text += call.replacement;
    const std::size_t behind = text.size();
    text += line.substr(std::min(line.size(), call.position - 1 + call.length));
    // What stands behind the inserted {$ENDIF} is outside both conditional
    // lines. The kept line carries it once; here only a line comment may
    // repeat it, as a directive, a block comment followed by code, or code
    // would be compiled twice.
    const std::size_t endif = EndifPosition(text, behind);
    if (text.compare(endif, 2, "//") != 0)
        text.erase(endif);
    return InsertEndif(text, behind);
}

std::string KeptCallLine(std::string_view line, const CallReplacement &call)
{
    std::string text(ReplacedMark);
    text += line;
    return InsertEndif(text, ReplacedMark.size() + call.position - 1 + call.length);
}

bool HasTextBehind(std::string_view rest)
{
    std::string text(rest);
    auto blankComment = [&text](std::string_view open, std::string_view close) {
        const std::size_t start = text.find(open);
        if (start == std::string::npos)
            return true;
        const std::size_t end = text.find(close, start + open.size());
        if (end == std::string::npos)
            return false; // an unclosed comment counts as text
        for (std::size_t i = start; i < end + close.size(); ++i)
            text[i] = ' ';
        return true;
    };
    if (!blankComment("(*", "*)") || !blankComment("{", "}"))
        return true;
    const std::size_t slashes = text.find("//");
    if (slashes != std::string::npos)
        text.resize(slashes);
    return !allBlank(text);
}

// ---------------------------------------------------------------------------
// Method bodies

namespace {

// The index just behind the keyword that opens a body on `opening`, whose
// 1-based column is `keywordColumn`: BEGIN, or ASM together with a ";" right
// behind it.
std::size_t behindBodyKeyword(const SourceLine &opening, int keywordColumn, bool assembler)
{
    const int start = keywordColumn - 1;
    if (!assembler)
        return static_cast<std::size_t>(start + 5); // behind "BEGIN"
    // Behind "ASM", or behind "ASM;".
    const std::size_t behind = static_cast<std::size_t>(start + 3);
    return behind < opening.text.size() && opening.text[behind] == ';' ? behind + 1 : behind;
}

} // namespace

void FileEngine::ProcessMethod()
{
    const Prologue found = scanToBody();
    if (found != Prologue::Body && found != Prologue::AsmBody)
        return;
    const bool assembler = found == Prologue::AsmBody;
    const SourceLine opening = m_s.heldLine;
    const std::size_t cut = behindBodyKeyword(opening, m_s.keywordColumn, assembler);

    m_s.closeLevel();
    const int level = m_s.level();
    const MethodLineResult listed = writeMethodLine(false);
    // Post-mortem review and the portable style leave assembler bodies as they
    // are; they keep their number.
    const bool inserts =
        listed.instrumented && !(assembler && SkipsAssemblerBodies(m_s.mode, m_s.options.statements));
    const BodyStatements statements{inserts, m_s.current().number, assembler, listed.hasClassPart};
    writeBodyStart(opening, cut, statements);

    if (ScanBody(m_s.mode == RunMode::Profile) == BodyEnd::EndOfInput) {
        // The body never closes: the rest has been copied. The number was
        // given out with the list line, so the counter still moves on.
        if (listed.instrumented)
            m_s.run.methodCounter += 1;
        return;
    }

    writeBodyEnd(statements);
    if (listed.instrumented && level == 0)
        m_list.AddFinishedMethod(listed.identity);
    if (listed.instrumented)
        m_s.run.methodCounter += 1;
}

FileEngine::Prologue FileEngine::scanToBody()
{
    // A method's prologue may hold nested procedures; each is processed whole
    // before the prologue of the enclosing method continues.
    for (;;) {
        m_s.clearBalance();
        const Prologue found = ScanPrologue();
        if (found != Prologue::Nested)
            return found;
        ProcessMethod();
        if (m_stopped)
            return Prologue::End;
    }
}

void FileEngine::writeBodyStart(const SourceLine &opening, std::size_t cut,
                                const BodyStatements &statements)
{
    const bool split = statements.inserted && cut < opening.text.size() &&
                       HasTextBehind(std::string_view(opening.text).substr(cut));
    if (split)
        m_out->writePart(std::string_view(opening.text).substr(0, cut));
    else
        m_out->write(opening);
    if (statements.inserted)
        m_out->writeNew(EntryLine(m_s.mode, m_s.options.statements, statements.number,
                                  statements.withSelf, statements.assembler));
    if (!split)
        return;
    // The statements behind the body keyword become a body line of their
    // own, and ScanBody takes them as its first line, just as it reads them
    // on any later run: blocks are counted from the keyword's part of the
    // line alone, and calls and block marks behind it are handled there. The
    // continuation keeps the scan of its line.
    const std::string indent = EngineState::indent(static_cast<int>(cut));
    m_s.clearBalance();
    CountBlocks(std::string_view(m_heldUpper).substr(0, std::min(cut, m_heldUpper.size())),
                statements.assembler);
    m_s.pushbackLine.text = indent + opening.text.substr(cut);
    m_s.pushbackLine.eol = opening.eol;
    m_s.pushbackScanned = indent + (cut < m_heldScanned.size() ? m_heldScanned.substr(cut) : "");
    m_s.pushbackUpper = indent + (cut < m_heldUpper.size() ? m_heldUpper.substr(cut) : "");
    m_s.hasPushback = true;
}

void FileEngine::writeBodyEnd(const BodyStatements &statements)
{
    const SourceLine &held = m_s.heldLine;
    const int ec = m_s.endColumn;
    const bool endSplit = statements.inserted && ec > 1 &&
                          !allBlank(std::string_view(held.text).substr(
                              0, std::min(held.text.size(), static_cast<std::size_t>(ec - 1))));
    if (endSplit)
        m_out->writePart(std::string_view(held.text).substr(0, static_cast<std::size_t>(ec - 1)));
    closeOpenBlocks();
    if (statements.inserted)
        m_out->writeNew(
            ExitLine(m_s.mode, m_s.options.statements, statements.number, statements.assembler));
    if (endSplit)
        m_out->writeWithEnd(
            EngineState::indent(ec - 1) + held.text.substr(static_cast<std::size_t>(ec - 1)), held);
    else
        m_out->write(held);
}

MethodLineResult FileEngine::writeMethodLine(bool block)
{
    MethodLineRequest request;
    request.unitName = m_s.unitName;
    request.levels = m_s.openLevels();
    request.methodCounter = m_s.run.methodCounter;
    request.localProcedures = m_s.options.localProcedures;
    request.alwaysWrite = block;
    MethodLevel &method = m_s.current();
    method.number = m_s.run.methodCounter;
    MethodLineResult result = m_list.WriteMethodLine(request, m_s.activation);
    method.instrumented = result.instrumented;
    if (result.instrumented) {
        // A measured block is found at its mark, the line just read.
        const int line = block ? m_filter->lineNumber() : method.headerLine;
        m_s.run.sourceLines.push_back({method.number, line});
    }
    return result;
}

FileEngine::BodyEnd FileEngine::ScanBody(bool replace)
{
    // Measured blocks opened in this body: true for a measured one, false for
    // one copied unmeasured.
    std::vector<bool> blocks;
    m_openBlocks.clear();
    Current cur;
    for (;;) {
        // A pushed-back line (the rest of a split line) was scanned with its
        // line already; scanning it again would reinterpret its directives.
        const bool scanned = m_s.hasPushback;
        if (scanned ? !fetchScanned(cur) : !fetch(cur.line))
            return BodyEnd::EndOfInput;
        if (!m_s.inUnitSection && FindText(cur.line.text, "//") != std::string_view::npos) {
            if (ContainsNoCase(cur.line.text, "//PROFILE-BEGIN")) {
                if (!scanned)
                    m_s.scanner.ScanLine(cur.line.text); // keeps comment state in step
                blocks.push_back(beginBlock(cur.line));
                continue;
            }
            if (ContainsNoCase(cur.line.text, "//PROFILE-END")) {
                if (!scanned)
                    m_s.scanner.ScanLine(cur.line.text);
                m_out->write(cur.line);
                if (!blocks.empty()) {
                    if (blocks.back())
                        endBlock();
                    blocks.pop_back();
                }
                continue;
            }
        }
        if (!scanned)
            scanCurrent(cur);
        if (SkipTypeDeclaration(cur) == TypeSkip::Consumed)
            continue;
        if (cur.scanned.size() < 3) {
            m_out->write(cur.line);
            continue;
        }
        const CallReplacement call =
            replace ? FindReplacement(cur.upper, cur.pairs) : CallReplacement{};
        CountBlocks(cur.upper, false, cur.pairs);
        if (m_s.balance() > 0) {
            if (call.position != 0) {
                m_out->writeNew(ReplacedCallLine(cur.line.text, call));
                cur.line.text = KeptCallLine(cur.line.text, call);
            }
            m_out->write(cur.line);
            continue;
        }

        // The line holding the body's final END. Blocks left open are closed
        // by the caller right before the body's exit statement, behind any
        // code that stands in front of the END, so that every inserted Try
        // has its finally and a second run finds them in the same place.
        m_openBlocks = std::move(blocks);
        const std::size_t ec = static_cast<std::size_t>(m_s.endColumn);
        if (call.position != 0 && ec > 1 && call.position < ec) {
            // Redirect the call in the text before the END only, and leave the
            // END on a line of its own, where the exit statement can go before it.
            const std::string before =
                cur.line.text.substr(0, std::min(ec - 1, cur.line.text.size()));
            m_out->writeNew(ReplacedCallLine(before, call));
            m_out->writePart(KeptCallLine(before, call));
            cur.line.text =
                EngineState::indent(static_cast<int>(ec - 1)) + cur.line.text.substr(ec - 1);
        }
        m_s.heldLine = cur.line;
        return BodyEnd::EndFound;
    }
}

void FileEngine::closeOpenBlocks()
{
    while (!m_openBlocks.empty()) {
        if (m_openBlocks.back())
            endBlock();
        m_openBlocks.pop_back();
    }
}

bool FileEngine::beginBlock(const SourceLine &line)
{
    // A block is measured inside a measured method only, so that its number
    // directly follows numbers that have their list lines.
    if (!m_s.canOpenLevel() || !m_s.current().instrumented) {
        m_out->write(line);
        return false;
    }
    const std::size_t slot = m_s.openBlock();
    MethodLevel &block = m_s.levels[slot];
    block.classPart = m_s.levels[slot - 1].classPart;
    m_s.run.methodCounter += 1;
    const std::size_t colon = line.text.find(':');
    block.name = colon == std::string::npos ? line.text : line.text.substr(colon + 1, 255);
    const MethodLineResult listed = writeMethodLine(true);
    m_out->write(line);
    m_out->writeNew(
        EntryLine(m_s.mode, m_s.options.statements, block.number, listed.hasClassPart, false));
    return true;
}

void FileEngine::endBlock()
{
    MethodLevel &block = m_s.current();
    m_out->writeNew(ExitLine(m_s.mode, m_s.options.statements, block.number, false));
    block.classPart.clear();
    m_s.closeLevel();
}

// ---------------------------------------------------------------------------
// Initialization and finalization sections

FileEngine::SectionStart FileEngine::FirstStatement(Current &cur)
{
    for (;;) {
        if (!fetch(cur.line))
            return SectionStart::Eof;
        scanCurrent(cur);
        if (allBlank(cur.scanned)) {
            m_out->write(cur.line);
            continue;
        }
        break;
    }
    m_firstCarry = 0;
    if (FindFinalization(cur.upper, cur.pairs) != 0)
        return SectionStart::Finalization;
    if (cur.upper.size() < 3 || !CountBlocks(cur.upper, false, cur.pairs))
        return SectionStart::Plain;
    if (m_s.balance() < 0)
        return SectionStart::End;
    if (m_s.balance() == 0)
        return SectionStart::Closed;
    if (!m_beginOpensLine) {
        // A section opened by TRY, CASE or ASM (or with another opener before
        // its BEGIN): measured as a whole, with the entry before the line and
        // the line's open blocks counted towards the section's end.
        m_firstCarry = m_s.balance();
        return SectionStart::Plain;
    }
    const std::size_t cut = behindBodyKeyword(cur.line, m_s.keywordColumn, false);
    if (cut >= cur.upper.size() || allBlank(std::string_view(cur.upper).substr(cut)))
        return SectionStart::Block;
    m_out->writePart(std::string_view(cur.line.text).substr(0, cut));
    cur.line.text = EngineState::indent(static_cast<int>(cut)) + cur.line.text.substr(cut);
    return SectionStart::SplitBlock;
}

void FileEngine::SplitEnd(SourceLine &held)
{
    const std::size_t ec = static_cast<std::size_t>(m_s.endColumn);
    if (ec <= 1 || ec - 1 > held.text.size())
        return;
    const std::string_view before = std::string_view(held.text).substr(0, ec - 1);
    if (allBlank(before))
        return;
    m_out->writePart(before);
    held.text.erase(0, ec - 1);
}

void FileEngine::finishSection(MethodListWriter::Section section, int n)
{
    m_out->writeNew(ExitLine(m_s.mode, m_s.options.statements, n, false));
    m_list.WriteSectionLine(m_s.unitName, section, m_s.run.methodCounter, m_s.level(),
                            m_s.activation);
    m_s.run.methodCounter += 1;
}

void FileEngine::InstrumentInitialization()
{
    m_s.clearBalance();
    m_s.inUnitSection = true;
    const int n = m_s.run.methodCounter;
    Current cur;
    const SectionStart r = FirstStatement(cur);
    bool measured = false;
    switch (r) {
    case SectionStart::Plain:
        writeSectionStart(cur.line, n, false);
        break;
    case SectionStart::Block:
    case SectionStart::SplitBlock:
        writeSectionStart(cur.line, n, r == SectionStart::Block);
        if (!measureSectionRest(MethodListWriter::Section::Initialization, n))
            return;
        measured = true;
        break;
    case SectionStart::Finalization:
        m_out->write(cur.line);
        InstrumentFinalization();
        return;
    case SectionStart::End:
        m_out->write(cur.line);
        return;
    case SectionStart::Closed:
        m_out->write(cur.line);
        measured = true;
        break;
    case SectionStart::Eof:
        return;
    }

    // Up to the unit's closing END or the finalization section.
    m_s.openSection(r == SectionStart::Plain ? m_firstCarry : 0);
    for (;;) {
        if (!fetch(cur.line))
            return;
        scanCurrent(cur);
        if (FindFinalization(cur.upper, cur.pairs) != 0) {
            m_s.clearBalance();
            if (!measured)
                finishSection(MethodListWriter::Section::Initialization, n);
            m_out->write(cur.line);
            InstrumentFinalization();
            return;
        }
        if (cur.upper.size() >= 3) {
            CountBlocks(cur.upper, false, cur.pairs);
            if (m_s.balance() < 1) {
                SplitEnd(cur.line);
                if (!measured)
                    finishSection(MethodListWriter::Section::Initialization, n);
                m_out->write(cur.line);
                return;
            }
        }
        m_out->write(cur.line);
    }
}

void FileEngine::InstrumentFinalization()
{
    // Measured blocks stay off in sections, so that the section's number is
    // the next one given out.
    m_s.inUnitSection = true;
    m_s.clearBalance();
    const int n = m_s.run.methodCounter;
    Current cur;
    const SectionStart r = FirstStatement(cur);
    switch (r) {
    case SectionStart::Plain:
        m_s.openSection(m_firstCarry);
        writeSectionStart(cur.line, n, false);
        break;
    case SectionStart::Block:
    case SectionStart::SplitBlock:
        writeSectionStart(cur.line, n, r == SectionStart::Block);
        break;
    case SectionStart::End:
    case SectionStart::Closed:
    case SectionStart::Finalization:
        m_out->write(cur.line);
        return;
    case SectionStart::Eof:
        return;
    }
    measureSectionRest(MethodListWriter::Section::Finalization, n);
}

void FileEngine::writeSectionStart(const SourceLine &first, int n, bool entryBehind)
{
    if (entryBehind)
        m_out->write(first);
    m_out->writeNew(EntryLine(m_s.mode, m_s.options.statements, n, false, false));
    if (!entryBehind)
        m_out->write(first);
}

bool FileEngine::measureSectionRest(MethodListWriter::Section section, int n)
{
    if (ScanBody(false) == BodyEnd::EndOfInput)
        return false;
    SplitEnd(m_s.heldLine);
    closeOpenBlocks();
    m_out->writeNew(ExitLine(m_s.mode, m_s.options.statements, n, false));
    m_out->write(m_s.heldLine);
    m_list.WriteSectionLine(m_s.unitName, section, m_s.run.methodCounter, m_s.level(),
                            m_s.activation);
    m_s.run.methodCounter += 1;
    return true;
}

} // namespace tickmeter
