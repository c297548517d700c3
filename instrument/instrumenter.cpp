#include "instrument/instrumenter.h"

#include "instrument/includes.h"

#include <utility>
#include <vector>

namespace tickmeter {

namespace {

// Passes over a file whose lines the instrumenter split: the first, and at
// most this many more over its own split output. Real sources settle after
// one; malformed lines with many ENDs behind each other may give up one
// split per pass.
constexpr int MaxSettlingPasses = 16;

// Keeps the engine's log lines of a file until it is done.
class HeldLog : public EngineObserver
{
public:
    void logLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

struct Pass
{
    int result = 0;
    bool split = false;
};

Pass instrumentOnce(FileChannels &channels, const InstrumentRequest &request,
                    InstrumentRunState &run, MethodListWriter &list, EngineObserver *observer)
{
    EngineState state(run, request.options);
    state.mode = request.mode;
    IncludeFollower includes(request.sourceDir, request.includeDirs, observer);
    if (!request.sourceDir.empty()) {
        state.conditionals.SetIncludeHandler(&includes);
        state.includes = &includes;
    }
    FileEngine engine(state, channels, list, observer, request.definedSymbols, request.switches);
    Pass pass;
    pass.result = engine.InstrumentFile(request.kind, request.unitName);
    pass.split = engine.splitSourceLines();
    return pass;
}

// One pass over the file; a unit without a recognisable unit clause is done
// again from the start as an include file when the request says so.
Pass passOver(FileChannels &channels, const InstrumentRequest &request, InstrumentRunState &run,
              MethodListWriter &list, EngineObserver *observer)
{
    Pass pass = instrumentOnce(channels, request, run, list, observer);
    if (pass.result != NoUnitHeader || !request.retryAsInclude)
        return pass;
    if (!channels.restart())
        return {RestartFailed, false};
    InstrumentRequest include = request;
    include.kind = FileKind::IncludeFile;
    return instrumentOnce(channels, include, run, list, observer);
}

std::string cleanText(const std::string &text)
{
    StringLineReader in(text);
    StringLineWriter out;
    CleanFile(in, out);
    return out.text();
}

// The instrumenter split source lines of the file, so that cleaning gives
// the source back with more line breaks. A later run reads those parts as
// lines of their own, and on malformed code (a declaration word in front of
// a body's END, a directive left open) it may then measure other lines. The
// file is therefore instrumented again from its cleaned output until
// cleaning gives back the very text that was instrumented: that output comes
// out of every later run unchanged. Each pass starts from the run state the
// file began with; the list and log lines of the pass that is kept are the
// ones written. On a failing pass the last good one stays.
int settle(FileChannels &channels, const InstrumentRequest &request, InstrumentRunState &run,
           const InstrumentRunState &start, MethodListWriter &list,
           std::vector<std::string> &listLines, HeldLog &log)
{
    if (!channels.restart())
        return RestartFailed;
    std::string source;
    SourceLine line;
    while (channels.input().readLine(line)) {
        source += line.text;
        source += line.eol;
    }
    if (channels.input().failed())
        return InstrumentReadFailed;

    bool havePass = false;
    std::string kept;
    for (int pass = 0; pass <= MaxSettlingPasses; ++pass) {
        InstrumentRunState passRun = start;
        HeldLog passLog;
        StringChannels memory(source);
        const Pass done = passOver(memory, request, passRun, list, &passLog);
        std::vector<std::string> passList = list.TakeHeldLines();
        if (done.result != 0)
            break;
        havePass = true;
        kept = memory.result();
        listLines = std::move(passList);
        log.lines = std::move(passLog.lines);
        run = passRun;
        std::string cleaned = cleanText(kept);
        if (cleaned == source)
            break;
        source = std::move(cleaned);
    }
    // The same text as the first pass cannot fail; should it, the output
    // stays empty and the caller keeps the original.
    if (!havePass)
        return RestartFailed;
    channels.output().writeLine(kept, {});
    return 0;
}

} // namespace

int InstrumentSource(FileChannels &channels, const InstrumentRequest &request,
                     InstrumentRunState &run, MethodListWriter &list, EngineObserver *observer)
{
    int result = 0;
    if (request.mode == RunMode::Clean ||
        (request.mode == RunMode::PostMortem && request.kind == FileKind::ProjectFile)) {
        // A post-mortem run only takes earlier statements out of the project file.
        CleanFile(channels.input(), channels.output());
    } else {
        const InstrumentRunState start = run;
        HeldLog log;
        list.HoldLines();
        const Pass first = passOver(channels, request, run, list, &log);
        std::vector<std::string> listLines = list.TakeHeldLines();
        result = first.result;
        if (result == 0 && first.split && !channels.input().failed() &&
            !channels.output().failed())
            result = settle(channels, request, run, start, list, listLines, log);
        list.ReleaseLines(listLines);
        if (observer) {
            for (const std::string &line : log.lines)
                observer->logLine(line);
        }
    }
    if (result < 0)
        return result;
    if (channels.input().failed())
        return InstrumentReadFailed;
    if (channels.output().failed())
        return InstrumentWriteFailed;
    return result;
}

bool StringChannels::restart()
{
    m_reader = StringLineReader(m_text);
    m_writer = StringLineWriter();
    return true;
}

FileStreamChannels::FileStreamChannels(std::string inputPath, std::string outputPath)
    : m_inputPath(std::move(inputPath)), m_outputPath(std::move(outputPath))
{
    m_in.open(m_inputPath, std::ios::binary);
    m_out.open(m_outputPath, std::ios::binary | std::ios::trunc);
}

bool FileStreamChannels::restart()
{
    m_in.close();
    m_in.clear();
    m_in.open(m_inputPath, std::ios::binary);
    m_out.close();
    m_out.clear();
    m_out.open(m_outputPath, std::ios::binary | std::ios::trunc);
    return isOpen();
}

bool FileStreamChannels::close()
{
    if (!m_out.is_open())
        return false;
    m_out.flush();
    const bool ok = !m_out.fail();
    m_out.close();
    return ok && !m_out.fail();
}

} // namespace tickmeter
