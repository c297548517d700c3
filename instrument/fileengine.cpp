#include "instrument/fileengine.h"

#include "instrument/includes.h"
#include "instrument/insertion.h"
#include "instrument/scanner.h"
#include "instrument/usesstep.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tickmeter {

namespace {

// True when the upper-cased scanned `upper` holds a block keyword in front of
// the 1-based `column`.
bool BlockKeywordBefore(std::string_view upper, int column)
{
    if (column <= 1)
        return false;
    const std::string_view front = upper.substr(0, static_cast<std::size_t>(column - 1));
    return FindBegin(front) != 0 || FindCase(front) != 0 || FindTry(front) != 0 ||
           FindAsm(front) != 0 || FindEnd(front) != 0;
}

bool contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

} // namespace

FileEngine::FileEngine(EngineState &state, FileChannels &channels, MethodListWriter &list,
                       EngineObserver *observer, std::string definedSymbols, SwitchTable switches)
    : m_s(state), m_channels(channels), m_list(list), m_observer(observer),
      m_definedSymbols(std::move(definedSymbols)), m_switches(switches)
{
    openStreams();
}

void FileEngine::openStreams()
{
    m_filter.reset();
    m_out = std::make_unique<LineOutput>(m_channels.output());
    m_filter = std::make_unique<LineFilter>(m_channels.input(), *m_out, m_s);
}

bool FileEngine::fetch(SourceLine &line)
{
    if (m_s.hasPushback) {
        m_s.hasPushback = false;
        line = std::move(m_s.pushbackLine);
        return true;
    }
    return m_filter->NextLine(line) == LineFilter::Result::Line;
}

void FileEngine::scanCurrent(Current &cur)
{
    m_s.scanner.ScanLine(cur.line.text, cur.scanned);
    UpperCaseInto(cur.scanned, cur.upper);
    cur.pairs = Pairs(cur.upper);
}

bool FileEngine::fetchScanned(Current &cur)
{
    if (m_s.hasPushback) {
        // The pushed-back part of a line was scanned with its line already;
        // scanning it again would reinterpret its directives and comments.
        m_s.hasPushback = false;
        cur.line = std::move(m_s.pushbackLine);
        cur.scanned = std::move(m_s.pushbackScanned);
        cur.upper = std::move(m_s.pushbackUpper);
        cur.pairs = Pairs(cur.upper);
        return true;
    }
    if (!fetch(cur.line))
        return false;
    scanCurrent(cur);
    return true;
}

void FileEngine::copyRest()
{
    SourceLine line;
    while (fetch(line))
        m_out->write(line);
}

void FileEngine::giveUp(const SourceLine &line)
{
    m_out->write(line);
    copyRest();
    m_stopped = true;
}

void FileEngine::InitFile()
{
    m_s.scanner.Reset();
    m_s.activation = PendingActivation{};
    m_s.inUnitSection = false;
    m_s.implementationSeen = false;
    m_s.conditionals.InitConditionals(m_definedSymbols, m_switches);
    m_s.startFile(m_s.run.methodCounter);
    m_s.firstLine = true;
    m_list.BeginFile();
    m_s.hasPushback = false;
    m_stopped = false;
    m_exceptionsSwitch = false;
    m_inInterface = false;
    m_interfaceCodeSeen = false;
}

int FileEngine::InstrumentFile(FileKind kind, const std::string &name)
{
    const bool optimisationAtStart = m_s.run.optimisation;
    InitFile();

    if (kind == FileKind::ProjectFile) {
        if (UsesStep(kind) == Uses::Found && m_s.mode == RunMode::Profile)
            ApplicationRunStep();
        copyRest();
        return 0;
    }

    m_usesInInterface = false;
    m_sawImplementationCode = false;
    if (kind == FileKind::IncludeFile) {
        m_s.unitName = name;
    } else {
        if (!FindUnitClause())
            return NoUnitHeader;
        const Uses uses = UsesStep(kind);
        if (uses == Uses::EndInClause)
            return 0; // everything has been copied
        if (uses == Uses::NotFound) {
            if (!m_s.implementationSeen)
                return 0;
            // No uses clause anywhere: start over and give the implementation
            // section a uses clause of its own.
            if (!m_channels.restart())
                return RestartFailed;
            m_s.run.optimisation = optimisationAtStart;
            openStreams();
            InitFile();
            if (!CopyToImplementation())
                return 0;
            m_s.implementationSeen = true;
            if (!m_s.options.noUsesInsertion && !m_usesInInterface)
                m_out->writeNew(ImplementationUsesLine());
        } else if (!m_s.implementationSeen) {
            if (!CopyToImplementation())
                return 0;
        }
    }

    while (FindNextMethod())
        ProcessMethod();
    m_s.firstLine = false;
    return 0;
}

bool FileEngine::FindUnitClause()
{
    Current cur;
    while (fetchScanned(cur)) {
        m_out->write(cur.line);
        const std::size_t p = FindUnit(cur.upper, cur.pairs);
        if (p == 0)
            continue;
        const std::string_view rest = std::string_view(cur.scanned).substr(p - 1 + 4);
        if (rest.find(';') == std::string_view::npos)
            continue;
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            continue;
        const std::size_t end = rest.find_first_of(" ;", start);
        m_s.unitName = std::string(rest.substr(start, end - start));
        return true;
    }
    m_s.unitName.clear();
    return false;
}

void FileEngine::noteImplementationStart(const Current &cur)
{
    if (m_sawImplementationCode)
        return;
    // Lines of directives and comments come before the first code; an
    // include directive among them may bring the section's uses clause.
    if (cur.scanned.find_first_not_of(' ') != std::string::npos)
        m_sawImplementationCode = true;
    if (!m_s.includes || m_usesInInterface)
        return;
    const std::string &text = cur.line.text;
    std::string name;
    for (std::size_t at = text.find("{$"); at != std::string::npos; at = text.find("{$", at + 2)) {
        if (ParseIncludeDirective(std::string_view(text).substr(at), name) && !name.empty() &&
            m_s.includes->StartsWithUses(name)) {
            m_usesInInterface = true;
            return;
        }
    }
}

void FileEngine::beforeInterfaceCode(const Current &cur, bool usesLine)
{
    if (m_interfaceCodeSeen)
        return;
    std::size_t code = cur.scanned.find_first_not_of(' ');
    if (!m_inInterface) {
        if (!StartsInterfaceSection(cur.upper))
            return;
        m_inInterface = true;
        code = cur.scanned.find_first_not_of(' ', code + 9); // behind the keyword
    }
    if (code == std::string::npos)
        return;
    m_interfaceCodeSeen = true;
    writeExceptionsSwitch();
    if (usesLine && m_usesInInterface && !m_s.options.noUsesInsertion)
        m_out->writeNew(ImplementationUsesLine());
}

void FileEngine::writeExceptionsSwitch()
{
    if (m_exceptionsSwitch || m_s.mode == RunMode::Clean ||
        m_s.options.statements != StatementStyle::Portable)
        return;
    m_out->writeNew(ExceptionsSwitchLine);
    m_exceptionsSwitch = true;
}

bool FileEngine::CopyToImplementation()
{
    Current cur;
    while (fetchScanned(cur)) {
        beforeInterfaceCode(cur, true);
        m_out->write(cur.line);
        if (FindImplementation(cur.upper, cur.pairs) != 0) {
            m_s.implementationSeen = true;
            return true;
        }
    }
    return false;
}

bool FileEngine::FindNextMethod()
{
    Current cur;
    for (;;) {
        if (!fetchScanned(cur))
            return false;
        if (SkipTypeDeclaration(cur) == TypeSkip::Consumed)
            continue;
        if (m_s.options.initFinal) {
            if (FindInitialization(cur.upper, cur.pairs) != 0) {
                m_out->write(cur.line);
                InstrumentInitialization();
                copyRest();
                return false;
            }
            if (FindFinalization(cur.upper, cur.pairs) != 0) {
                m_out->write(cur.line);
                InstrumentFinalization();
                copyRest();
                return false;
            }
        }
        if (IsMethodHeader(cur)) {
            if (m_s.optimisationOffDue()) {
                m_out->writeNew(OptimisationOffLine);
                m_s.switchOptimisationOff();
            }
            m_s.clearBalance();
            if (!CountBlocks(cur.upper, false, cur.pairs)) {
                m_out->write(cur.line);
                return true;
            }
            if (m_s.balance() == 0 || BlockKeywordBefore(cur.upper, m_s.keywordColumn)) {
                // The whole body is on the header line, or block keywords
                // stand in front of its BEGIN or ASM (split there, the header
                // part would count as a body of its own on the next run): left
                // as it is.
                m_s.clearBalance();
                m_out->write(cur.line);
                m_s.closeLevel();
                continue;
            }
            if (m_s.keywordColumn <= m_headerColumn) {
                // No BEGIN or ASM behind the header keyword (only CASE, TRY or
                // END, or a block keyword in front of it): nothing to split at.
                m_out->write(cur.line);
                return true;
            }
            splitHeader(cur);
            return true;
        }
        if (m_stopped)
            return false;
        m_out->write(cur.line);
    }
}

void FileEngine::splitHeader(const Current &cur)
{
    const std::size_t kc = static_cast<std::size_t>(m_s.keywordColumn);
    m_out->writePart(TrimRight(std::string_view(cur.line.text).substr(0, kc - 1)));
    const std::string indentation = EngineState::indent(m_headerColumn - 1);
    m_s.pushbackLine.text = indentation + cur.line.text.substr(kc - 1);
    m_s.pushbackLine.eol = cur.line.eol;
    m_s.pushbackScanned = indentation + cur.scanned.substr(kc - 1);
    m_s.pushbackUpper = indentation + cur.upper.substr(kc - 1);
    m_s.hasPushback = true;
}

FileEngine::Prologue FileEngine::ScanPrologue()
{
    Current cur;
    for (;;) {
        if (!fetchScanned(cur))
            return Prologue::End;
        if (SkipTypeDeclaration(cur) == TypeSkip::Consumed)
            continue;
        if (HasNoBodyDirective(cur.upper, cur.pairs)) {
            if (DeclaresForward(cur)) {
                // A nested routine declared ahead of its body: the method's
                // prologue goes on.
                m_out->write(cur.line);
                continue;
            }
            m_s.closeLevel();
            m_out->write(cur.line);
            return Prologue::NoBody;
        }
        if (IsMethodHeader(cur)) {
            // A nested procedure.
            m_s.clearBalance();
            if (CountBlocks(cur.upper, false, cur.pairs)) {
                if (m_s.balance() == 0 || BlockKeywordBefore(cur.upper, m_s.keywordColumn)) {
                    m_s.clearBalance();
                    m_s.closeLevel();
                    m_out->write(cur.line);
                    continue;
                }
                if (m_s.keywordColumn <= m_headerColumn) {
                    m_out->write(cur.line);
                    return Prologue::Nested;
                }
                splitHeader(cur);
                return Prologue::Nested;
            }
            m_out->write(cur.line);
            return Prologue::Nested;
        }
        if (m_stopped)
            return Prologue::End;
        bool assembler = false;
        if (AsmBody(cur)) {
            if (!m_s.options.assemblerProcedures) {
                m_s.closeLevel();
                return Prologue::NoBody;
            }
            assembler = true;
        }
        if (cur.upper.size() >= 3 && CountBlocks(cur.upper, assembler, cur.pairs)) {
            // Block keywords in front of the BEGIN or ASM: no body starts
            // here (split there, the part in front would count as a line of
            // its own on the next run, with a balance of its own).
            if (m_s.balance() > 0 && !BlockKeywordBefore(cur.upper, m_s.keywordColumn)) {
                if (m_s.keywordColumn == 0) {
                    // CASE or TRY without BEGIN cannot open a body.
                    m_s.clearBalance();
                    m_out->write(cur.line);
                    continue;
                }
                m_s.heldLine = cur.line;
                m_heldUpper = cur.upper;
                m_heldScanned = cur.scanned;
                return assembler ? Prologue::AsmBody : Prologue::Body;
            }
            m_s.closeLevel();
            m_out->write(cur.line);
            return Prologue::NoBody;
        }
        m_out->write(cur.line);
    }
}

namespace {

// The next occurrence of `key` in `text` at or after `from` (0-based) that
// starts the text or follows " ", ":" or ";" (as FindKeyword takes it), or
// one that starts right at `start`, whatever stands before it; npos if none.
std::size_t nextKeyword(std::string_view text, std::string_view key, std::size_t from,
                        std::size_t start = std::string_view::npos)
{
    for (std::size_t p = FindText(text, key, from); p != std::string_view::npos;
         p = FindText(text, key, p + 1)) {
        if (p == 0 || p == start || text[p - 1] == ' ' || text[p - 1] == ':' ||
            text[p - 1] == ';')
            return p;
    }
    return std::string_view::npos;
}

using BoundaryCheck = std::size_t (*)(std::string_view, std::size_t, std::size_t);

// One pass of FindBlockKeywords over a line. A found keyword passes its
// boundary check, so the characters on both sides of it are no letters.
// Blanking it instead of cutting it out therefore changes neither which
// occurrences follow " ", ":" or ";" nor any boundary check: only the columns
// (here those of the line) and the length of the rest of the line (which a
// retry looks at) differ, and both are accounted for. Each search goes on
// behind the last keyword found instead of starting over, as the occurrences
// in front of it are known.
class KeywordPass
{
public:
    KeywordPass(std::string_view upper, PairSet pairs, BlockKeywords &found, std::string &work)
        : m_pairs(pairs), m_found(found), m_work(work)
    {
        std::vector<BlockKeyword> keywords = std::move(found.keywords);
        keywords.clear();
        found = BlockKeywords{};
        found.keywords = std::move(keywords);
        work.assign(upper);
    }

    // A keyword found as FindBegin and FindEnd find it: the first occurrence
    // FindKeyword takes, or, when that one fails its check and enough of the
    // line is left behind it, the next one behind it. `onFound` gets each column.
    template <typename OnFound>
    void withRetry(std::string_view key, PairSet keyPairs, BoundaryCheck check, std::size_t minRest,
                   int step, OnFound &&onFound)
    {
        if (!MayHold(m_pairs, keyPairs))
            return;
        std::size_t p = 0;
        for (std::size_t from = 0;; from = p + key.size()) {
            p = nextKeyword(m_work, key, from);
            if (p == npos)
                return;
            if (check(m_work, p + 1, key.size()) == 0)
                break;
            onFound(take(p, key.size(), step));
        }
        // From now on every search meets this failing occurrence first and
        // tries once more behind it. `rest` is the length of the line from it
        // on, as it would be with the found keywords cut out.
        const std::size_t failed = p;
        std::size_t rest = m_work.size() - failed;
        for (const auto &[at, length] : m_blanks) {
            if (at > failed)
                rest -= length;
        }
        const std::size_t behind = failed + key.size();
        for (std::size_t from = behind; rest >= minRest;) {
            const std::size_t q = nextKeyword(m_work, key, from, behind);
            if (q == npos || check(m_work, q + 1, key.size()) == 0)
                return;
            onFound(take(q, key.size(), step));
            rest -= key.size();
            from = q + key.size();
        }
    }

    // A keyword found as FindCase, FindTry and FindAsm find it: the first
    // occurrence FindKeyword takes, when it passes check B.
    template <typename OnFound> void once(std::string_view key, PairSet keyPairs, OnFound &&onFound)
    {
        if (!MayHold(m_pairs, keyPairs))
            return;
        for (std::size_t from = 0;;) {
            const std::size_t p = nextKeyword(m_work, key, from);
            if (p == npos || CheckB(m_work, p + 1, key.size()) == 0)
                return;
            onFound(take(p, key.size(), 1));
            from = p + key.size();
        }
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;

    // Take the keyword of `length` at index `p`; its column.
    int take(std::size_t p, std::size_t length, int step)
    {
        const int col = static_cast<int>(p) + 1;
        m_found.keywords.push_back({col, step});
        if (step > 0) {
            ++m_found.openers;
            if (m_found.firstOpener == 0 || col < m_found.firstOpener)
                m_found.firstOpener = col;
        } else {
            ++m_found.closers;
            m_found.endColumn = col;
        }
        m_work.replace(p, length, length, ' ');
        m_blanks.emplace_back(p, length);
        return col;
    }

    PairSet m_pairs;
    BlockKeywords &m_found;
    std::string &m_work;
    std::vector<std::pair<std::size_t, std::size_t>> m_blanks; // index and length of each keyword
};

} // namespace

void FindBlockKeywords(std::string_view upper, bool assembler, PairSet pairs, BlockKeywords &found,
                       std::string &work)
{
    KeywordPass pass(upper, pairs, found, work);
    const auto ignore = [](int) {};
    if (!assembler) {
        pass.withRetry("BEGIN", Pairs("BEGIN"), CheckB, 9, 1, [&found](int col) {
            if (found.keywordColumn == 0)
                found.keywordColumn = found.beginColumn = col;
        });
    }
    pass.once("CASE", Pairs("CASE"), ignore);
    pass.once("TRY", Pairs("TRY"), ignore);
    pass.once("ASM", Pairs("ASM"), [&found](int col) {
        if (found.keywordColumn == 0 || col < found.keywordColumn)
            found.keywordColumn = col;
    });
    pass.withRetry("END", Pairs("END"), CheckE, 8, -1, ignore);
}

bool FileEngine::CountBlocks(std::string_view upper, bool assembler, PairSet pairs)
{
    FindBlockKeywords(upper, assembler, pairs, m_blocks, m_blockWork);
    const int openers = m_blocks.openers;
    const int closers = m_blocks.closers;
    const int keyword = m_blocks.keywordColumn;
    const int beginColumn = m_blocks.beginColumn;
    const int firstOpener = m_blocks.firstOpener;
    std::vector<BlockKeyword> &keywords = m_blocks.keywords;
    m_s.endColumn = m_blocks.endColumn;
    m_s.keywordColumn = keyword;
    m_beginOpensLine = beginColumn != 0 && keyword == beginColumn && firstOpener == beginColumn;
    const int before = m_s.countBlocks(openers, closers);
    if (before > 0 && m_s.balance() < 0) {
        // More ENDs than the open blocks need (code behind the method's final
        // END on its line): the final END is the one that closes the last
        // open block in line order, not the line's last one. Taking the last
        // one would leave that END and the code in front of it inside the
        // body, where the next run would find the final END again, earlier.
        std::sort(keywords.begin(), keywords.end());
        int open = before;
        for (const auto &[col, step] : keywords) {
            open += step;
            if (open == 0 && step < 0) {
                m_s.endColumn = col;
                break;
            }
        }
    }
    return openers + closers > 0;
}

namespace {

// Words that cannot name a method: "procedure of object" in a type, and the
// block keywords, which on a malformed header line would otherwise be taken
// both for its name and for the start of its body.
bool IsReservedName(std::string_view upperName)
{
    static constexpr std::string_view words[] = {"OF", "BEGIN", "ASM", "END", "CASE", "TRY"};
    for (std::string_view word : words) {
        if (upperName == word)
            return true;
    }
    return false;
}

// The name of a Free Pascal operator overload: a symbol ("+", "<=", ":="),
// a word ("div", "implicit", "enumerator") or, for an operator of a record or
// class ("class operator TVec.Add"), a dotted name. An operator always takes
// its operands in parentheses behind the name.
bool OperatorName(const std::string &s, std::size_t start, std::string &name)
{
    static constexpr std::string_view symbols[] = {"**", "<=", ">=", "<>", "><", ":=", "+", "-",
                                                   "*",  "/",  "=",  "<",  ">"};
    const auto identifierEnd = [&s](std::size_t from) {
        if (from >= s.size() || std::isdigit(static_cast<unsigned char>(s[from])))
            return from;
        while (from < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[from])) || s[from] == '_'))
            ++from;
        return from;
    };
    // "TVec." of "class operator TVec.Add" or "class operator TVec.+"
    std::size_t at = start;
    for (std::size_t end = identifierEnd(at); end > at && end < s.size() && s[end] == '.';
         end = identifierEnd(at))
        at = end + 1;
    std::size_t end = identifierEnd(at);
    if (end == at) {
        for (std::string_view symbol : symbols) {
            if (s.compare(at, symbol.size(), symbol) == 0) {
                end = at + symbol.size();
                break;
            }
        }
    }
    if (end == at)
        return false;
    name = s.substr(start, end - start);
    while (end < s.size() && s[end] == ' ')
        ++end;
    return end < s.size() && s[end] == '(';
}

} // namespace

bool FileEngine::DeclaresForward(const Current &cur) const
{
    const std::size_t forward = FindText(cur.upper, "FORWARD");
    std::string name;
    const std::size_t header = HeaderName(cur, name, false);
    return forward != std::string::npos && header != 0 && header - 1 < forward;
}

std::size_t FileEngine::HeaderName(const Current &cur, std::string &name,
                                   bool directivesEndHeader) const
{
    const std::string &s = cur.scanned;
    const std::string &u = cur.upper;
    if (s.size() < 8)
        return 0;

    static constexpr std::string_view keys[] = {"FUNCTION", "PROCEDURE", "CONSTRUCTOR",
                                                "DESTRUCTOR", "OPERATOR"};
    static constexpr PairSet keyPairs[] = {Pairs(keys[0]), Pairs(keys[1]), Pairs(keys[2]),
                                           Pairs(keys[3]), Pairs(keys[4])};
    constexpr std::size_t operatorKey = 4;
    std::size_t p = 0;
    std::size_t found = 0;
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        const std::string_view key = keys[k];
        if (!MayHold(cur.pairs, keyPairs[k]))
            continue;
        const std::size_t at = FindText(u, key);
        // "operator<>(" needs no blank behind the keyword
        const bool symbolBehind = k == operatorKey && at != std::string::npos &&
                                  at + key.size() < u.size() &&
                                  std::string_view("+-*/=<>:").find(u[at + key.size()]) !=
                                      std::string_view::npos &&
                                  (at == 0 || u[at - 1] == ' ');
        if (at != std::string::npos && (symbolBehind || CheckF(u, at + 1, key.size()) != 0)) {
            p = at + 1;
            found = k;
            break;
        }
    }
    if (p == 0)
        return 0;
    // A procedural type or variable: "TProc = procedure", "x: function".
    for (std::size_t i = 0; i < p - 1; ++i) {
        if (u[i] == '=' || u[i] == ':')
            return 0;
    }
    if (directivesEndHeader && HasNoBodyDirective(u, cur.pairs))
        return 0;
    const std::size_t after = p - 1 + keys[found].size();
    const bool isOperator = found == operatorKey;
    if (after + 1 >= s.size() || (s[after] != ' ' && !isOperator))
        return 0;
    if (p > 1) {
        const char before = u[p - 2];
        if (before != ':' && before != ';' && before != ' ')
            return 0;
    }
    std::size_t start = after;
    while (start < s.size() && s[start] == ' ')
        ++start;
    if (isOperator)
        return OperatorName(s, start, name) ? p : 0;
    std::size_t end = s.find_first_of(" (:;", start);
    if (end == std::string::npos)
        end = s.size();
    name = s.substr(start, end - start);
    // An identifier never starts with a control character; a CR taken for a
    // name would end up as part of the line end once the header is split.
    if (name.empty() || static_cast<unsigned char>(name[0]) < 0x20 || name[0] == 0x7F ||
        IsReservedName(UpperCase(name)))
        return 0;
    return p;
}

bool FileEngine::IsMethodHeader(const Current &cur)
{
    std::string name;
    const std::size_t p = HeaderName(cur, name);
    if (p == 0)
        return false;

    if (!m_s.canOpenLevel()) {
        // Deeper than the engine follows: the rest of the file stays as it is.
        giveUp(cur.line);
        return false;
    }

    const std::size_t level = m_s.openHeader();
    MethodLevel &method = m_s.levels[level];
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        method.name = name.substr(dot + 1);
        method.classPart = name.substr(0, dot + 1);
        if (method.name.empty()) {
            const std::string number = std::to_string(m_s.run.methodCounter);
            method.name = "??? " + number + " ???";
            if (m_observer) {
                m_observer->logLine(SplitDeclarationWarning);
                m_observer->logLine("- see file PROFLST.ASC line: " + number + " -");
                m_observer->logLine("- please write the declaration in one line -");
            }
        }
    } else {
        method.name = name;
        method.classPart = level > 0 ? m_s.levels[level - 1].classPart : std::string();
    }
    m_headerColumn = static_cast<int>(p);
    method.headerLine = m_filter->lineNumber();
    return true;
}

bool FileEngine::HasNoBodyDirective(std::string_view u, PairSet pairs) const
{
    if (u.size() <= 5)
        return false;
    struct Directive
    {
        std::string_view word;
        bool quoteAfter;
        PairSet pairs;
    };
    static constexpr Directive directives[] = {{"EXTERNAL", true, Pairs("EXTERNAL")},
                                               {"FORWARD", false, Pairs("FORWARD")},
                                               {"ASSEMBLER", false, Pairs("ASSEMBLER")},
                                               {"OVERLOAD", true, Pairs("OVERLOAD")}};
    for (const Directive &d : directives) {
        if (d.word == "OVERLOAD" && m_s.implementationSeen)
            continue;
        if (!MayHold(pairs, d.pairs))
            continue;
        const std::size_t at = FindText(u, d.word);
        if (at == std::string_view::npos)
            continue;
        const bool beforeOk = at == 0 || u[at - 1] == ' ' || u[at - 1] == ';';
        const std::size_t e = at + d.word.size();
        const bool afterOk =
            e == u.size() || u[e] == ' ' || u[e] == ';' || (d.quoteAfter && u[e] == '\'');
        return beforeOk && afterOk;
    }
    return false;
}

bool FileEngine::AsmBody(Current &cur)
{
    const std::size_t a = FindAsm(cur.upper, cur.pairs);
    if (a == 0)
        return false;
    const std::size_t b = FindBegin(cur.upper, cur.pairs);
    if (b != 0 && b < a)
        return false; // an asm statement inside a body
    m_s.keywordColumn = static_cast<int>(a);
    if (!m_s.options.assemblerProcedures) {
        m_out->write(cur.line);
        if (FindEnd(cur.upper) == 0) {
            Current next;
            while (fetchScanned(next)) {
                m_out->write(next.line);
                if (next.upper.size() >= 3 && FindEnd(next.upper) != 0)
                    break;
            }
        }
    }
    return true;
}

FileEngine::TypeSkip FileEngine::SkipTypeDeclaration(Current &cur)
{
    if (FindRecord(cur.upper, cur.pairs) == 0) {
        if (FindObjectOrInterface(cur.upper, cur.pairs) == 0 &&
            FindClass(cur.upper, cur.pairs) == 0)
            return TypeSkip::NotConsumed;
        const std::string &u = cur.upper;
        const bool semicolon = contains(u, ";");
        if ((contains(u, "OF") && semicolon) ||
            (contains(u, "(") && contains(u, ")") && semicolon) || FindEnd(u, cur.pairs) != 0)
            return TypeSkip::NotConsumed; // a class reference, a forward declaration, or one line
        m_out->write(cur.line);
        Current next;
        if (!fetchScanned(next))
            return TypeSkip::Consumed;
        cur = std::move(next);
        const std::size_t first = cur.upper.find_first_not_of(' ');
        if ((m_s.level() > 0 && (FindBegin(cur.upper, cur.pairs) != 0 || headerBeforeBegin(cur))) ||
            (first != std::string::npos && cur.upper[first] == ';'))
            return TypeSkip::NotConsumed;
    }
    m_out->write(cur.line);
    if (FindEnd(cur.upper, cur.pairs) == 0) {
        Current next;
        while (fetchScanned(next)) {
            if (m_s.level() > 0 &&
                (FindBegin(next.upper, next.pairs) != 0 || headerBeforeBegin(next))) {
                cur = std::move(next);
                return TypeSkip::NotConsumed;
            }
            m_out->write(next.line);
            if (next.upper.size() >= 3 && FindEnd(next.upper, next.pairs) != 0)
                break;
        }
    }
    return TypeSkip::Consumed;
}

bool FileEngine::headerBeforeBegin(const Current &line)
{
    std::string name;
    if (m_s.hasPushback || HeaderName(line, name) == 0)
        return false;
    // A header whose ASM body starts on its own line is split there, and the
    // rest of the line takes the one place for a line to be read again: the
    // next line must not be read ahead into it.
    if (FindAsm(line.upper) != 0)
        return false;
    // The header line is not written yet: a region behind it, copied as it
    // is read, would come out in front of it.
    if (m_filter->RegionAhead())
        return false;
    Current next;
    if (!fetchScanned(next))
        return false;
    const bool begins = FindBegin(next.upper, next.pairs) != 0;
    // Either way the line is read again next: as the body's start behind the
    // header, or as the declaration's next line.
    m_s.pushbackLine = std::move(next.line);
    m_s.pushbackScanned = std::move(next.scanned);
    m_s.pushbackUpper = std::move(next.upper);
    m_s.hasPushback = true;
    return begins;
}

} // namespace tickmeter
