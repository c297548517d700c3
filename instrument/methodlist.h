#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tickmeter {

class MethodListTable;

// Where the lines of "proflst.asc" go. The run driver owns the open file; tests
// collect the lines in memory.
class MethodListSink
{
public:
    virtual ~MethodListSink() = default;
    // Append `line` and the line end; false when the write failed.
    virtual bool writeLine(std::string_view line) = 0;
};

// Collects the written lines, each ended by "\n".
class StringListSink : public MethodListSink
{
public:
    bool writeLine(std::string_view line) override;
    const std::string &text() const { return m_text; }

private:
    std::string m_text;
};

// Writes to a file created by open(); every write and the close are checked.
class FileListSink : public MethodListSink
{
public:
    FileListSink() = default;
    FileListSink(const FileListSink &) = delete;
    FileListSink &operator=(const FileListSink &) = delete;
    ~FileListSink() override;

    // Create (or truncate) the file at `path`; 0, or the negated errno.
    int open(const std::string &path);
    // Flush and close; 0, or the negated errno of the first failed write or of the close.
    int close();
    bool isOpen() const { return m_file != nullptr; }
    // True once a write has failed.
    bool failed() const { return m_error != 0; }

    bool writeLine(std::string_view line) override;

private:
    std::FILE *m_file = nullptr;
    int m_error = 0;
};

// A "//PROFILE-ACTIVATE" comment that the line filter has seen and the next
// method list line at the same level has not yet used. Part of the engine state.
struct PendingActivation
{
    bool pending = false;
    int level = 0;
};

// One level of method nesting: the method (or measured block) whose header
// opened it. Part of the engine state.
struct MethodLevel
{
    std::string name;          // the method's name as written, or the block's mark text
    std::string classPart;     // empty, or the class name ending with "."
    int number = 0;            // its method number
    int headerLine = 0;        // source line of its header
    bool instrumented = false; // it is measured (its list line was written)
};

// What the list writer reads of the engine state for one method or measured block.
struct MethodLineRequest
{
    std::string_view unitName; // unit name as written (file name up to "." for include files)
    // The levels from the outermost method down to the method or block being
    // numbered, which is the last; never empty.
    std::span<const MethodLevel> levels;
    int methodCounter = 0;                    // the number this line gets
    bool localProcedures = false;             // the local-procedures option
    // Write the line even above level 0 with local procedures off; for an engine
    // that measures "//PROFILE-BEGIN" blocks regardless of the option, so that
    // every number it hands out has its line.
    bool alwaysWrite = false;
};

// What WriteMethodLine tells the caller.
struct MethodLineResult
{
    bool instrumented = false; // the method is measured and its line was written
    bool hasClassPart = false; // the class part of the numbered level is not empty
    std::string identity;      // upper-cased unit + "-" + class part + the outermost name
    bool written = true;       // false when the sink reported a failed write
};

// Writes the lines of the method list file "proflst.asc":
//   [+]number,Unit-[Class.]Name[#k][(Nested-Names)]
// and the section lines [+]number,Unit-INITIALIZATION / -FINALIZATION.
//
// The caller (the file engine) drives it like this:
//  - BeginRun() before the first file of a run, BeginFile() before each file;
//  - WriteMethodLine() when a method's or block's body starts; it sets nothing
//    in the engine: the caller stores methodCounter as the level's number and
//    increments the counter after an instrumented line;
//  - AddFinishedMethod(identity) when a measured top-level method is finished,
//    so that a later method of the same identity in this file gets "#2", "#3", ...;
//  - WriteSectionLine() for measured initialization and finalization sections.
// "+" marks come from a pending "//PROFILE-ACTIVATE" at the same level, else from
// the previous list of the project loaded into `previousList` (may be null).
class MethodListWriter
{
public:
    enum class Section { Initialization, Finalization };

    MethodListWriter() = default;
    explicit MethodListWriter(MethodListSink *sink, const MethodListTable *previousList = nullptr)
        : m_sink(sink), m_previous(previousList)
    {
    }

    void setSink(MethodListSink *sink) { m_sink = sink; }
    void setPreviousList(const MethodListTable *previousList) { m_previous = previousList; }

    // Start of a run and of a file: the overload list is emptied.
    void BeginRun();
    void BeginFile();

    // Number, mark and write the line of the method (or block) at the last of request.levels.
    MethodLineResult WriteMethodLine(const MethodLineRequest &request,
                                     PendingActivation &activation);

    // Write the line of a measured initialization or finalization section of
    // `unitName` with number `methodCounter`; `level` is the engine's current level.
    // False when the write failed.
    bool WriteSectionLine(std::string_view unitName, Section section, int methodCounter, int level,
                          PendingActivation &activation);

    // The mark of a line: "+" or nothing. A pending activation at `level` is used
    // up; otherwise the first entry of the previous list with the same unit,
    // class ("---" for none; a trailing "." is ignored) and name decides.
    std::string_view Mark(std::string_view unitName, std::string_view className,
                          std::string_view methodName, int level,
                          PendingActivation &activation) const;

    // Record a finished top-level method of the current file.
    void AddFinishedMethod(const std::string &identity);

    // True once a write to the sink has failed during this run.
    bool failed() const { return m_failed; }

    // A file that may be instrumented more than once has its lines held
    // until it is done: while holding, lines are kept instead of written.
    void HoldLines() { m_holding = true; }
    // The lines kept since the last call; holding goes on.
    std::vector<std::string> TakeHeldLines() { return std::exchange(m_held, {}); }
    // Stop holding and write `lines` (those of the pass that was kept);
    // false when a write failed.
    bool ReleaseLines(const std::vector<std::string> &lines);

private:
    bool write(const std::string &line);

    MethodListSink *m_sink = nullptr;
    const MethodListTable *m_previous = nullptr;
    std::unordered_map<std::string, int> m_overloads; // identity -> finished methods of the file
    bool m_failed = false;
    bool m_holding = false;
    std::vector<std::string> m_held;
};

} // namespace tickmeter
