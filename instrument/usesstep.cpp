#include "instrument/usesstep.h"

#include "instrument/fileengine.h"
#include "instrument/insertion.h"
#include "instrument/linefilter.h"
#include "instrument/scanner.h"

namespace tickmeter {

std::string KeptUsesLine(std::string_view line, std::size_t semicolon)
{
    std::string text(ReplacedMark);
    text += line.substr(0, semicolon);
    text += EndifText;
    text += line.substr(semicolon);
    return text;
}

std::string ProfileUsesLine(std::string_view line, std::size_t semicolon, bool program)
{
    std::string text(InsertedMark);
    text += line.substr(0, semicolon - 1);
    if (program) {
        text += " ,";
        text += LiveUnit;
    }
    text += " ,";
    text += MeasureUnit;
    text += ';';
    text += EndifText;
    text += line.substr(semicolon);
    return text;
}

std::string ProgramMarkerLine()
{
    return std::string(InsertedMark) + " { Do NOT Delete ProfOnli !!! } " + std::string(EndifText);
}

std::string OnlineOperationLine()
{
    return std::string(InsertedMark) + " " + std::string(LiveUnit) + ".ProfOnlineOperation; " +
           std::string(EndifText);
}

std::string ImplementationUsesLine()
{
    return std::string(InsertedMark) + "USES " + std::string(MeasureUnit) + ";" +
           std::string(EndifText);
}

bool DeclaresLibrary(std::string_view upper)
{
    const std::size_t at = upper.find("LIBRARY");
    if (at == std::string_view::npos)
        return false;
    const std::size_t e = at + 7;
    const bool afterOk = e == upper.size() || upper[e] == ' ' || upper[e] == ';' || upper[e] == '{';
    const bool beforeOk =
        at == 0 || upper[at - 1] == ' ' || upper[at - 1] == '}' || upper[at - 1] == ';';
    return afterOk && beforeOk;
}

FileEngine::Uses FileEngine::UsesStep(FileKind kind)
{
    m_library = false;
    Current cur;
    for (;;) {
        if (!fetchScanned(cur))
            return Uses::NotFound; // the whole file has been copied
        if (DeclaresLibrary(cur.upper))
            m_library = true;
        const std::size_t uses = FindUses(cur.upper, cur.pairs);
        if (kind == FileKind::Unit && !m_s.implementationSeen)
            beforeInterfaceCode(cur, false);
        if (uses == 0) {
            m_out->write(cur.line);
            if (m_s.implementationSeen)
                noteImplementationStart(cur);
            else if (FindImplementation(cur.upper, cur.pairs) != 0)
                m_s.implementationSeen = true;
            continue;
        }
        if (m_s.options.noUsesInsertion && kind != FileKind::ProjectFile) {
            m_out->write(cur.line);
            return Uses::Found;
        }
        if (kind == FileKind::Unit && m_s.implementationSeen && m_s.conditionals.Depth() > 0) {
            // A clause that only some builds compile ({$IF FPC_FULLVERSION>=...}
            // uses ...; {$ENDIF}): the engine starts over and gives the unit's
            // interface the runtime's unit.
            m_usesInInterface = true;
            return Uses::NotFound;
        }
        // The clause ends at the first ";" of code behind USES; on later lines,
        // at their first ";". A ";" in a comment or a string does not count.
        std::size_t semicolon = cur.scanned.find(';', uses - 1 + 4);
        while (semicolon == std::string::npos) {
            m_out->write(cur.line);
            if (!fetchScanned(cur))
                return Uses::EndInClause;
            semicolon = cur.scanned.find(';');
        }
        const std::size_t s = semicolon + 1;
        const bool program = kind == FileKind::ProjectFile && !m_library;
        // The text behind the ";" is repeated on both rewritten lines. When it
        // holds a directive or opens a comment that runs on, repeating it would
        // unbalance the conditionals or swallow the second line: it then follows
        // them on a line of its own.
        const std::string_view text = cur.line.text;
        const bool tailAlone =
            text.substr(s).find("{$") != std::string_view::npos || m_s.scanner.InComment();
        const std::string_view head = tailAlone ? text.substr(0, s) : text;
        if (tailAlone)
            m_out->writePart(KeptUsesLine(head, s));
        else
            m_out->writeWithEnd(KeptUsesLine(head, s), cur.line);
        if (program)
            m_out->writeNew(ProgramMarkerLine());
        m_out->writeNew(ProfileUsesLine(head, s, program));
        // Behind the clause's ";" (code, so no comment is open there) the
        // optimisation line goes before a text that follows on a line of its
        // own, where a later run, reading that text as a line of its own,
        // puts it too.
        if (m_s.optimisationOffDue() && (tailAlone || !m_s.scanner.InComment())) {
            m_out->writeNew(OptimisationOffLine);
            m_s.switchOptimisationOff();
        }
        if (tailAlone)
            m_out->writeWithEnd(text.substr(s), cur.line);
        return Uses::Found;
    }
}

void FileEngine::ApplicationRunStep()
{
    if (m_library)
        return;
    Current cur;
    while (fetchScanned(cur)) {
        if (cur.upper.find("APPLICATION.RUN") != std::string::npos) {
            m_out->writeNew(OnlineOperationLine());
            m_out->write(cur.line);
            return;
        }
        m_out->write(cur.line);
    }
}

} // namespace tickmeter
