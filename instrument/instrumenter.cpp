#include "instrument/instrumenter.h"

namespace tickmeter {

int InstrumentSource(FileChannels &channels, const InstrumentRequest &request,
                     InstrumentRunState &run, MethodListWriter &list, EngineObserver *observer)
{
    int result = 0;
    if (request.mode == RunMode::Clean ||
        (request.mode == RunMode::PostMortem && request.kind == FileKind::ProjectFile)) {
        // A post-mortem run only takes earlier statements out of the project file.
        CleanFile(channels.input(), channels.output());
    } else {
        EngineState state(run, request.options);
        state.mode = request.mode;
        FileEngine engine(state, channels, list, observer, request.definedSymbols,
                          request.switches);
        result = engine.InstrumentFile(request.kind, request.unitName);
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
