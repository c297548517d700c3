#pragma once

// Line input and output of the instrumenter, and the line filter that every
// line read passes through.
//
// A line is the text between two line feeds. Its line end is kept apart from
// its text: "\n", "\r\n", a lone "\r" on a last line, or nothing for a last line
// without a line end. Scanning and matching see the text only; writing puts the
// line end back as it was read, so every byte of a source survives.

#include <istream>
#include <ostream>
#include <deque>
#include <string>
#include <string_view>

namespace tickmeter {

struct EngineState;

// One line of a source: its text and the line end that followed it.
struct SourceLine
{
    std::string text;
    std::string eol;
};

// A source of lines.
class LineReader
{
public:
    virtual ~LineReader() = default;
    // Read the next line; false at the end of the input (or on a read error).
    virtual bool readLine(SourceLine &line) = 0;
    // True when reading stopped because of an error, not at the end.
    virtual bool failed() const { return false; }
};

// A sink of lines.
class LineWriter
{
public:
    virtual ~LineWriter() = default;
    // Append `text` followed by `eol`.
    virtual void writeLine(std::string_view text, std::string_view eol) = 0;
    // True once a write has failed.
    virtual bool failed() const { return false; }
};

// Lines of a byte stream, split at LF; a CR right before the LF (or ending the
// last line) belongs to the line end.
class StreamLineReader : public LineReader
{
public:
    explicit StreamLineReader(std::istream &in) : m_in(in) {}
    bool readLine(SourceLine &line) override;
    bool failed() const override { return m_in.bad(); }

private:
    std::istream &m_in;
};

// Lines of a text held in memory (tests, small inputs).
class StringLineReader : public LineReader
{
public:
    explicit StringLineReader(std::string text) : m_text(std::move(text)) {}
    bool readLine(SourceLine &line) override;

private:
    std::string m_text;
    std::size_t m_pos = 0;
};

class StreamLineWriter : public LineWriter
{
public:
    explicit StreamLineWriter(std::ostream &out) : m_out(out) {}
    void writeLine(std::string_view text, std::string_view eol) override;
    bool failed() const override { return m_out.fail(); }

private:
    std::ostream &m_out;
};

// Collects the written bytes in a string.
class StringLineWriter : public LineWriter
{
public:
    void writeLine(std::string_view text, std::string_view eol) override;
    const std::string &text() const { return m_text; }

private:
    std::string m_text;
};

// Split the text of `line` into text and line end. Shared by the readers.
void splitLineEnd(std::string &text, std::string &eol);

// The output side of one file. Lines read from the source are written back
// with their own line end; lines the instrumenter makes up (inserted statements,
// the first half of a split line) get the file's line end style, taken from the
// first line read that ends in LF and is not an inserted line: those are
// dropped, so a style taken from them would not survive into the output, and
// the next run over it would write other line ends. A written line without a
// line end (the last line of a source) is given one when something is written
// after it, so that two lines are never joined; one that ends in a lone CR
// gets the LF that makes it a CR LF, not a second CR, which the next run would
// read as part of the line.
class LineOutput
{
public:
    explicit LineOutput(LineWriter &writer) : m_writer(writer) {}

    void write(const SourceLine &line) { put(line.text, line.eol); }
    // Write `text` as a line of its own with the file's line end.
    void writeNew(std::string_view text)
    {
        noteMadeLine(text);
        put(text, m_style);
    }
    // Write `text`, the front part of a source line split here, as a line of
    // its own with the file's line end. It counts as a split whatever it
    // holds: a replaced line made of the part in front of a body's END comes
    // back from cleaning as a line of its own as well.
    void writePart(std::string_view text)
    {
        m_splitSourceLines = true;
        put(text, m_style);
    }
    // Write `text` with the line end of `line` (the second half of a split line).
    void writeWithEnd(std::string_view text, const SourceLine &like)
    {
        noteMadeLine(text);
        put(text, like.eol);
    }
    // True once a line was made up that cleaning keeps: a part of a source
    // line split by the instrumenter, which the next run reads as a line of
    // its own. (Inserted lines carry their marks, and so does a replaced line
    // written with writeNew or writeWithEnd, which stands for a whole source
    // line; a replaced front part goes through writePart.)
    bool splitSourceLines() const { return m_splitSourceLines; }

    // Learn the file's line end style from a line just read.
    void noteLineRead(const SourceLine &line);
    const std::string &style() const { return m_style; }
    bool styleKnown() const { return m_styleKnown; }
    bool failed() const { return m_writer.failed(); }

private:
    void put(std::string_view text, std::string_view eol);
    void noteMadeLine(std::string_view text);

    LineWriter &m_writer;
    std::string m_style = "\n";
    bool m_styleKnown = false;
    bool m_lastOpen = false; // the last written line had no line end
    bool m_lastCr = false;   // ... but a lone CR
    bool m_splitSourceLines = false;
};

// The texts that mark lines written by the instrumenter.
inline constexpr std::string_view InsertedMark = "{$IFDEF PROFILE}";
inline constexpr std::string_view ReplacedMark = "{$IFNDEF PROFILE}";
inline constexpr std::string_view EndifText = "{$ENDIF}";
inline constexpr std::string_view OptimisationOffLine = "{$IFDEF PROFILE} {$O-} {$ENDIF }";

// The calls of Application that profile mode redirects to the runtime, in
// upper case, in the order they are looked for.
inline constexpr std::string_view RedirectedCalls[] = {
    "APPLICATION.PROCESSMESSAGES",
    "APPLICATION.HANDLEMESSAGE",
    "APPLICATION.MESSAGEBOX",
};
// The runtime routines they are redirected to, in the same order.
inline constexpr std::string_view RedirectionTargets[] = {
    ".ProcessMessages",
    ".HandleMessage",
    ".AMessageBox",
};

// Where "{$ENDIF}" goes into `text` when it closes a kept or redirected call
// that ends at `from` (0-based): before the first "//" at or after `from`;
// when there is none, before the first "(*"; when there is none, before the
// first "{"; else at the end.
std::size_t EndifPosition(std::string_view text, std::size_t from);

// Give a replaced line its original text back: drop the "{$ENDIF}" that the
// instrumenter put in (behind a redirected Application call, or behind the
// ";" that ends a uses clause), then everything up to and including
// "{$IFNDEF PROFILE}". The user's own "{$ENDIF}" texts on the line stay where
// they are. The instrumenter writes a partner line beside every replaced
// line: the redirected call's line just before it, the uses clause with the
// runtime units just after it (in a project file behind one marker line).
// When given, they tell the inserted "{$ENDIF}" apart for certain: it is the
// one whose removal gives a text from which the instrumenter would have
// written that partner. Without a matching partner the line itself decides;
// a line on which nothing can be told apart (edited by hand) loses its last
// "{$ENDIF}". A line without "{$ENDIF}" is returned unchanged.
std::string Restore(std::string_view line, std::string_view lineBefore = {},
                    std::string_view lineAfter = {});

// True when `text` holds `upperKey` (upper case) with its letters in either
// case; the same as searching UpperCase(text), without making the copy.
bool ContainsNoCase(std::string_view text, std::string_view upperKey);

// The line filter between a source and the engine: it drops inserted lines,
// restores replaced ones, copies "//PROFILE-NO" ... "//PROFILE-YES" regions
// straight to the output, notes "//PROFILE-ACTIVATE" marks, and writes the
// optimisation-off line before the first line of an instrumented file.
class LineFilter
{
public:
    enum class Result {
        Line,       // a line for the engine
        End,        // the input is exhausted
        EndInRegion // the input ended inside a "//PROFILE-NO" region
    };

    // In clean mode (state.mode == clean) comment directives and the first-line
    // optimisation line are skipped.
    LineFilter(LineReader &in, LineOutput &out, EngineState &state)
        : m_in(in), m_out(out), m_state(state)
    {
    }

    // NextLine: the next line for the engine.
    Result NextLine(SourceLine &line);

    // True once the input is exhausted.
    bool atEnd() const { return m_atEnd && m_ahead.empty(); }

    // The number (from 1) of the last line handed out, counted in the source
    // as it reads without the instrumenter's inserted lines.
    int lineNumber() const { return m_lineNumber; }

    // True when reading the next line for the engine would meet a
    // "//PROFILE-NO" mark: such a region is copied straight to the output,
    // so a caller that still holds a line must write it before reading on.
    bool RegionAhead();

private:
    bool read(SourceLine &line);
    // Read ahead to the line that gives the file's line end style, before
    // the first line is handed out: every line made up gets that style, also
    // one written before that line is reached (behind leading inserted lines).
    void findLineEndStyle();
    // The line `ahead` lines behind the last one read (0: the next one), or
    // nullptr at the end of the input; it is read now and handed out later.
    const SourceLine *peek(std::size_t ahead);
    // Restore a replaced line with the help of its partner lines.
    std::string restoreLine(const SourceLine &line);
    // RegionCheck: false when the input ended inside a region; `line` is the
    // current line afterwards (the line behind a region when one was copied).
    bool RegionCheck(SourceLine &line, bool &haveLine);

    LineReader &m_in;
    int m_lineNumber = 0;
    LineOutput &m_out;
    EngineState &m_state;
    bool m_atEnd = false;               // the reader has no more lines
    bool m_styleSought = false;         // findLineEndStyle has run
    std::deque<SourceLine> m_ahead;     // lines read by peek, not yet handed out
    std::string m_lastDropped;          // text of the inserted line just dropped
};

// Clean one file: copy `in` to `out` through the line filter in clean mode, so
// that every inserted line is dropped and every replaced line restored.
void CleanFile(LineReader &in, LineWriter &out);

} // namespace tickmeter
