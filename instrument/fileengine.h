#pragma once

// The file engine: rewrites one source file line by line in a single forward
// pass. It finds the unit's structure, skips type declarations, recognises the
// header and body of every procedure, function, constructor and destructor
// (nested ones included) and surrounds each body with entry and exit
// statements. The engine never parses Object Pascal: it works on scanned
// lines, and copies whatever it does not understand unchanged.

#include "instrument/enginestate.h"
#include "instrument/linefilter.h"
#include "instrument/methodlist.h"
#include "instrument/scanner.h"

#include <compare>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tickmeter {

// Receives the log lines of the engine (the warning about a method header
// whose name continues on the next line).
class EngineObserver
{
public:
    virtual ~EngineObserver() = default;
    virtual void logLine(std::string_view line) = 0;
};

// The two ends of one file. The engine may start over once (a unit without any
// uses clause): the input is then read again from its start and the output
// begins empty.
class FileChannels
{
public:
    virtual ~FileChannels() = default;
    virtual LineReader &input() = 0;
    virtual LineWriter &output() = 0;
    // Start over; false when the input cannot be reopened or the output recreated.
    virtual bool restart() = 0;
};

// One block keyword of a line: its column, and what it does to the block
// balance (+1 for an opener, -1 for an END). Ordered by column.
struct BlockKeyword
{
    int column = 0;
    int step = 0;
    friend auto operator<=>(const BlockKeyword &, const BlockKeyword &) = default;
};

// The block keywords of one upper-cased scanned line, found the way a search
// that cuts each found keyword out of the line and looks again from the start
// finds them: BEGIN (unless `assembler`), then CASE, TRY and ASM, then END.
struct BlockKeywords
{
    int openers = 0;
    int closers = 0;
    int keywordColumn = 0; // the first BEGIN, or an ASM before it; 0 when none
    int beginColumn = 0;   // the first BEGIN found; 0 when none
    int firstOpener = 0;   // the leftmost opener's column; 0 when none
    int endColumn = 0;     // the last END found; 0 when none
    std::vector<BlockKeyword> keywords; // in finding order
};

// Fills `found` for `upper`, whose pair set is `pairs` (or AnyPairs). Every
// keyword is found once, so the time grows with the line's length only;
// `work` is a buffer the call may reuse.
void FindBlockKeywords(std::string_view upper, bool assembler, PairSet pairs,
                       BlockKeywords &found, std::string &work);

// The first of the log lines about a method header whose name continues on
// the next line (so that the method's name is not known).
inline constexpr std::string_view SplitDeclarationWarning =
    "Declarations split into 2 lines can not be evaluated !";

// Result of InstrumentFile for a unit without a recognisable unit clause.
inline constexpr int NoUnitHeader = 1;
// The input could not be read again when the engine had to start over.
inline constexpr int RestartFailed = -3;

class FileEngine
{
public:
    FileEngine(EngineState &state, FileChannels &channels, MethodListWriter &list,
               EngineObserver *observer, std::string definedSymbols, SwitchTable switches);

    // Instrument the file: 0, NoUnitHeader, or RestartFailed. `name` is the unit
    // name of an include file (ignored for other kinds).
    int InstrumentFile(FileKind kind, const std::string &name);

    // True when the output holds parts of source lines split by the engine
    // (see LineOutput::splitSourceLines).
    bool splitSourceLines() const { return m_out && m_out->splitSourceLines(); }

private:
    friend class EngineTestAccess;

    // A line with its scanned form, the upper-cased scanned form and the pair
    // set of that (which rules out keyword searches that cannot succeed).
    struct Current
    {
        SourceLine line;
        std::string scanned;
        std::string upper;
        PairSet pairs = AnyPairs;
    };

    enum class Prologue { End, NoBody, Nested, Body, AsmBody };
    enum class BodyEnd { EndFound, EndOfInput };
    enum class TypeSkip { NotConsumed, Consumed };
    // How the first statement line of an initialization or finalization
    // section starts it: Plain (a statement, or TRY, CASE or ASM: the entry
    // goes in front of it), Block (it opens with BEGIN and holds nothing
    // behind it), SplitBlock (text behind its BEGIN, now on a line of its
    // own), Finalization (the initialization is empty), End (the unit's END),
    // Closed (a block that also closes on the line), Eof.
    enum class SectionStart { Plain, Block, SplitBlock, Finalization, End, Closed, Eof };
    enum class Uses { Found, NotFound, EndInClause };

    // Reading: the pushback line first, then the line filter. False at the end
    // of the input (also inside a "//PROFILE-NO" region).
    bool fetch(SourceLine &line);
    // fetch plus scanning; a pushed-back line keeps the scan it was given.
    bool fetchScanned(Current &cur);
    void scanCurrent(Current &cur);
    void copyRest();
    void InitFile();

    // Unit structure.
    bool FindUnitClause();
    bool CopyToImplementation();
    // Called with each line of a unit's head before it is written. In front
    // of the interface's first code (its uses clause or first declaration;
    // mode directives, also in include files, come before it) it writes the
    // portable style's exceptions switch and, with `usesLine`, the runtime's
    // uses clause that an implementation without a clause of its own cannot
    // take (see m_usesInInterface).
    void beforeInterfaceCode(const Current &cur, bool usesLine);
    void writeExceptionsSwitch();
    bool m_inInterface = false;
    bool m_interfaceCodeSeen = false;
    bool FindNextMethod();

    // Method recognition.
    Prologue ScanPrologue();
    // `pairs` is Pairs(upper), or AnyPairs.
    bool CountBlocks(std::string_view upper, bool assembler, PairSet pairs = AnyPairs);
    bool IsMethodHeader(const Current &cur);
    // The header keyword's column when `cur` is a method header (its name in
    // `name`), else 0; changes no state.
    std::size_t HeaderName(const Current &cur, std::string &name,
                           bool directivesEndHeader = true) const;
    // The line declares a routine ahead of its body ("procedure Q; forward;"),
    // as a method's prologue may for its nested routines.
    bool DeclaresForward(const Current &cur) const;
    // Inside a method, a declaration left open ends at a line holding BEGIN,
    // or at a header whose body starts on the next line (the way the
    // instrumenter itself splits "procedure P; begin"): true for that case,
    // with the BEGIN line pushed back.
    bool headerBeforeBegin(const Current &line);
    bool HasNoBodyDirective(std::string_view upper, PairSet pairs = AnyPairs) const;
    bool AsmBody(Current &cur);
    TypeSkip SkipTypeDeclaration(Current &cur);
    // A header line whose body begins on it: write the header part and push
    // the rest back, indented to the header keyword.
    void splitHeader(const Current &cur);
    // Stop instrumenting: copy the current line and the rest of the file.
    void giveUp(const SourceLine &line);

    // Insertion (measurement and post-mortem statements).
    void ProcessMethod();
    // Prologues up to the method's body (Body, AsmBody) or up to the finding
    // that it has none; nested methods on the way are processed whole.
    Prologue scanToBody();
    // The statements around one method body: whether there are any, and how
    // EntryLine and ExitLine make them.
    struct BodyStatements
    {
        bool inserted = false;
        int number = 0;
        bool assembler = false;
        bool withSelf = false;
    };
    // The line that opens the body, with the entry statement behind its
    // keyword, which ends at index `cut`; statements behind the keyword go
    // back to be read as the body's first line.
    void writeBodyStart(const SourceLine &opening, std::size_t cut,
                        const BodyStatements &statements);
    // The exit statement in front of the body's final END (splitting the
    // held line there), after the exits of blocks still open.
    void writeBodyEnd(const BodyStatements &statements);
    BodyEnd ScanBody(bool replace);
    MethodLineResult writeMethodLine(bool block);
    bool beginBlock(const SourceLine &line);
    void endBlock();
    void closeOpenBlocks();
    SectionStart FirstStatement(Current &cur);
    void SplitEnd(SourceLine &held);
    void finishSection(MethodListWriter::Section section, int n);
    // The first statement line of a section with its entry statement, in
    // front of the line or, where the line opens a block, behind it.
    void writeSectionStart(const SourceLine &first, int n, bool entryBehind);
    // The rest of a section after its first line, up to the END that closes
    // its body, then the exit statement and the section's list line; false
    // when the input ends first.
    bool measureSectionRest(MethodListWriter::Section section, int n);
    void InstrumentInitialization();
    void InstrumentFinalization();

    // Uses clause and project file.
    Uses UsesStep(FileKind kind);
    void ApplicationRunStep();

    void openStreams();

    EngineState &m_s;
    FileChannels &m_channels;
    MethodListWriter &m_list;
    EngineObserver *m_observer;
    std::string m_definedSymbols;
    SwitchTable m_switches;

    std::unique_ptr<LineOutput> m_out;
    std::unique_ptr<LineFilter> m_filter;

    bool m_stopped = false;        // nesting too deep: the rest was copied
    bool m_library = false;        // the project file is a library
    bool m_exceptionsSwitch = false; // the unit has its exceptions switch line
    // The implementation's uses clause cannot take the runtime's unit: it
    // comes from an include file at the section's start, or it stands in a
    // conditional region, which the compiler may skip. The runtime's unit
    // then goes into the interface: into its clause, or a clause of its own.
    bool m_usesInInterface = false;
    bool m_sawImplementationCode = false;
    // Note whether `cur`, the first line of code behind IMPLEMENTATION,
    // includes a file that starts with a uses clause.
    void noteImplementationStart(const Current &cur);
    int m_headerColumn = 0;        // column of the last recognised header keyword
    bool m_beginOpensLine = false; // the last counted line's first opener is its BEGIN
    // CountBlocks' working copy of the line and its findings; kept to reuse their buffers.
    std::string m_blockWork;
    BlockKeywords m_blocks;
    // Measured blocks still open when ScanBody found the body's final END
    // (true: measured); closeOpenBlocks() writes their exit statements.
    std::vector<bool> m_openBlocks;
    // The scanned text of the line that opened the current body, as written
    // and upper-cased.
    std::string m_heldScanned;
    std::string m_heldUpper;
    int m_firstCarry = 0;          // blocks a section's first statement line left open
};

} // namespace tickmeter
