#pragma once

// The state of the instrumenter: what the file engine, the insertion steps,
// the uses step and the line filter share while one source file is rewritten,
// and the values that live across the files of a run.

#include "instrument/conditionals.h"
#include "instrument/linefilter.h"
#include "instrument/methodlist.h"
#include "instrument/scanner.h"

#include <array>
#include <cassert>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

class IncludeFollower;

// What a run does to a file.
enum class RunMode { Profile = 0, Clean = 1, PostMortem = 2 };

// The form of the inserted statements. Kylix: 32-bit Intel assembler around
// register calls, as the runtime of the 32-bit compiler expects. Portable:
// plain Pascal calls with the method number, which compile in every kind of
// routine and on every processor Free Pascal supports.
enum class StatementStyle { Kylix = 0, Portable = 1 };

// "kylix" or "portable": the style's name in settings and on the command line.
inline const char *StatementStyleName(StatementStyle style)
{
    return style == StatementStyle::Portable ? "portable" : "kylix";
}

// The style named `name` (as StatementStyleName writes it, in any case);
// false when `name` names none.
bool ParseStatementStyle(std::string_view name, StatementStyle &style);

// The kinds of source the engine handles.
enum class FileKind { Unit, IncludeFile, ProjectFile };

// The option flags of a run, set from the main window before it starts.
struct EngineOptions
{
    bool localProcedures = false;     // measure procedures nested in others (and their blocks)
    bool initFinal = false;           // measure initialization and finalization sections
    bool assemblerProcedures = false; // measure methods whose body is an "asm" block
    bool noUsesInsertion = false;     // leave the uses clauses of units alone
    StatementStyle statements = StatementStyle::Kylix;
};

// Where a numbered method (or measured block) stands: the source line of its
// header, or of the block's mark.
struct MethodSourceLine
{
    int number = 0;
    int line = 0;
};

// Values that live across the files of a run (and, for the optimisation
// state, across runs).
struct InstrumentRunState
{
    int methodCounter = 0;     // number of the next method list line; 0 at the start of a run
    // The source line of each method list line written for the current file;
    // the run driver takes them after each file.
    std::vector<MethodSourceLine> sourceLines;
    bool optimisation = false; // the "O" switch: on while the last of "O+"/"O-" seen was "O+"
};

// Deepest nesting of method headers (and measured blocks) the engine follows.
inline constexpr int MaxLevel = 30;

// Per-file engine state, reset by InitFile. The scanner and the conditional
// state are part of it; the run-wide values and the options are referenced.
struct EngineState
{
    EngineState(InstrumentRunState &runState, const EngineOptions &runOptions)
        : run(runState), options(runOptions), conditionals(runState.optimisation),
          scanner(conditionals)
    {
    }
    EngineState(const EngineState &) = delete;
    EngineState &operator=(const EngineState &) = delete;

    InstrumentRunState &run;
    const EngineOptions &options;
    Conditionals conditionals;
    Scanner scanner;

    RunMode mode = RunMode::Profile;
    IncludeFollower *includes = nullptr; // follows include directives; null: not followed
    std::string unitName;            // as written in the unit clause, or the include file's name
    bool implementationSeen = false; // "IMPLEMENTATION" has been passed
    // An initialization or finalization section has been reached: measured
    // blocks are off from here on.
    bool inUnitSection = false;
    PendingActivation activation;    // a "//PROFILE-ACTIVATE" waiting for its method line
    bool firstLine = true;           // the next line read is the file's first

    // Per level: the method (or measured block) whose header opened it.
    std::array<MethodLevel, MaxLevel + 1> levels;

    int keywordColumn = 0; // column of the first BEGIN (or earlier ASM) of the last counted line
    int endColumn = 0;     // column of the last END of the last counted line

    SourceLine heldLine; // the line opening a body, later the one holding its final END
    // A line to be read again before the next input line: the part of a header
    // line from its BEGIN on. It keeps the scan made with its line.
    bool hasPushback = false;
    SourceLine pushbackLine;
    std::string pushbackScanned;
    std::string pushbackUpper;

    // Nesting. A method header opens a level in its prologue: its names stand
    // at the level it was found on, and the level counts it while nested
    // headers may follow. Its body (or the finding that it has none) leaves
    // that level again, so inside a body `level()` is the method's own slot;
    // a measured block in it opens the next level until its end.
    int level() const { return m_level; }
    // The method (or block) of the current level.
    MethodLevel &current() { return levels[static_cast<std::size_t>(m_level)]; }
    // The levels from the outermost down to the current one.
    std::span<const MethodLevel> openLevels() const
    {
        return {levels.data(), static_cast<std::size_t>(m_level) + 1};
    }
    // The start of a file: outside every method, the next method numbered
    // `nextNumber`, no blocks counted.
    void startFile(int nextNumber)
    {
        m_level = 0;
        levels[0].name.clear();
        levels[0].classPart.clear();
        levels[0].number = nextNumber;
        m_balance = 0;
        checkInvariants();
    }
    // Whether one more header or block can be followed.
    bool canOpenLevel() const { return m_level < MaxLevel; }
    // A method header found: the level it stands on, whose names the caller
    // fills; the level goes one deeper.
    std::size_t openHeader()
    {
        const auto slot = static_cast<std::size_t>(m_level);
        m_level += 1;
        checkInvariants();
        return slot;
    }
    // A measured block begins inside the body at the current level: the slot
    // of the block, one deeper.
    std::size_t openBlock()
    {
        m_level += 1;
        checkInvariants();
        return static_cast<std::size_t>(m_level);
    }
    // The header (or block) that opened the current level is done with: its
    // body starts, it has none, or the block ended.
    void closeLevel()
    {
        m_level -= 1;
        checkInvariants();
    }

    // Block balance: block openers minus "END"s, counted from a method's
    // header or body keyword, or from a section's start.
    int balance() const { return m_balance; }
    // Nothing counted yet (a new header, body or section).
    void clearBalance() { m_balance = 0; }
    // A section's body is open, with the blocks its first line left open.
    void openSection(int carriedBlocks) { m_balance = 1 + carriedBlocks; }
    // One line's openers and closers counted; the balance before them.
    int countBlocks(int openers, int closers)
    {
        const int before = m_balance;
        m_balance += openers - closers;
        return before;
    }

    // What holds whenever the engine is between two steps: the level lies
    // within the slots, and the columns of the last counted line are columns.
    bool invariantsHold() const
    {
        return m_level >= 0 && m_level <= MaxLevel && keywordColumn >= 0 && endColumn >= 0;
    }
    void checkInvariants() const { assert(invariantsHold()); }

    // Blanks for an indentation of `n` columns. Unlike a fixed blank string cut
    // to length, this keeps columns beyond 255 in place too.
    static std::string indent(int n)
    {
        return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), ' ');
    }

    // True where an optimisation-off line is due: code optimisation is on and
    // the statements are the assembler ones, whose register use the
    // optimiser must not disturb. Portable statements are plain calls that
    // the compiler optimises like any other code.
    bool optimisationOffDue() const
    {
        return run.optimisation && options.statements == StatementStyle::Kylix;
    }

    // Switch code optimisation off in the symbol set and the run-wide state.
    void switchOptimisationOff()
    {
        conditionals.RemoveSymbol("O+");
        conditionals.AddSymbol("O-");
    }

private:
    int m_level = 0;   // nesting level of the method being recognised
    int m_balance = 0; // block openers minus "END"s counted in the current method
};

} // namespace tickmeter
