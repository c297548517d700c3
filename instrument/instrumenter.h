#pragma once

// Instrumenting or cleaning one source file: the entry point of the file
// engine for the run driver and the tests.

#include "instrument/conditionals.h"
#include "instrument/enginestate.h"
#include "instrument/fileengine.h"
#include "instrument/linefilter.h"
#include "instrument/methodlist.h"

#include <fstream>
#include <string>
#include <vector>

namespace tickmeter {

// What to do with one file.
struct InstrumentRequest
{
    RunMode mode = RunMode::Profile;
    FileKind kind = FileKind::Unit;
    // Unit name of an include file: its file name up to the first ".". Units
    // take theirs from the unit clause; project files need none.
    std::string unitName;
    // For a unit: when it has no recognisable unit clause, instrument it once
    // more, from the start, as an include file named `unitName`, instead of
    // returning NoUnitHeader.
    bool retryAsInclude = false;
    EngineOptions options;
    std::string definedSymbols; // the project's defined compiler symbols, "A B;C,D"
    SwitchTable switches;       // the project's compiler switches A..Y
    // Where include directives find their files: the file's own directory,
    // then these. Without a directory, include files are not followed.
    std::string sourceDir;
    std::vector<std::string> includeDirs;
};

// Result codes of InstrumentSource besides 0 and NoUnitHeader (fileengine.h).
inline constexpr int InstrumentReadFailed = -1;
inline constexpr int InstrumentWriteFailed = -2;
// RestartFailed (-3): the input could not be read again from its start.

// Instrument or clean the file behind `channels`.
//  - Clean mode, and a project file in post-mortem mode: the input is copied
//    through the line filter, which takes every inserted statement out and
//    restores every replaced line.
//  - Profile and post-mortem mode: units, include files and project files are
//    rewritten by the file engine; method list lines go to `list`, the three
//    lines about a method header split over two lines go to `observer` (may be
//    null). `run` carries the method counter and the optimisation state from
//    file to file.
// Returns 0; NoUnitHeader for a unit without a recognisable unit clause when
// the request does not ask for the retry as an include file; or a negative
// code when reading or writing failed.
// A file whose lines the engine split is instrumented again from its cleaned
// output until cleaning gives back what was instrumented, so that a later run
// over the output changes nothing; list and log lines are written when the
// file is done, those of the pass that is kept.
int InstrumentSource(FileChannels &channels, const InstrumentRequest &request,
                     InstrumentRunState &run, MethodListWriter &list, EngineObserver *observer);

// Channels over a text held in memory; the output collects in a string.
class StringChannels : public FileChannels
{
public:
    explicit StringChannels(std::string input) : m_text(std::move(input)), m_reader(m_text) {}
    LineReader &input() override { return m_reader; }
    LineWriter &output() override { return m_writer; }
    bool restart() override;
    const std::string &result() const { return m_writer.text(); }

private:
    std::string m_text;
    StringLineReader m_reader;
    StringLineWriter m_writer;
};

// Channels over two files: the input (the backup copy) is read, the output is
// created (truncated) and written. Both are opened in binary mode, so every
// byte passes unchanged.
class FileStreamChannels : public FileChannels
{
public:
    FileStreamChannels(std::string inputPath, std::string outputPath);
    // Both files opened.
    bool isOpen() const { return m_in.is_open() && m_out.is_open(); }
    LineReader &input() override { return m_reader; }
    LineWriter &output() override { return m_writer; }
    bool restart() override;
    // Flush and close the output; false when any write failed.
    bool close();

private:
    std::string m_inputPath;
    std::string m_outputPath;
    std::ifstream m_in;
    std::ofstream m_out;
    StreamLineReader m_reader{m_in};
    StreamLineWriter m_writer{m_out};
};

} // namespace tickmeter
