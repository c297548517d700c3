// Instrumenting and cleaning one file. The first byte of the input chooses
// the mode, the kind of file and the options; the rest is the source.
// Properties:
//  - cleaning the instrumented file gives the source back, up to blanks and
//    line breaks (the source's own PROFILE lines are taken out by cleaning
//    too, so the cleaned source is what the round trip must give);
//  - instrumenting the instrumented file again changes nothing;
//  - cleaning twice equals cleaning once.
// With TICKMETER_FUZZ_NO_IDEMPOTENCE set the second property is left out, for
// a run that looks for crashes and round-trip faults only.
#include "fuzz/fuzz_common.h"
#include "instrument/instrumenter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tickmeter;

namespace {

struct Setup
{
    RunMode mode = RunMode::Profile;
    FileKind kind = FileKind::Unit;
    EngineOptions options;
};

std::string instrument(const std::string &source, const Setup &setup)
{
    InstrumentRequest request;
    request.mode = setup.mode;
    request.kind = setup.kind;
    request.options = setup.options;
    // A unit without a recognisable unit clause is done as an include file.
    request.unitName = "Fuzzed";
    request.retryAsInclude = true;
    request.definedSymbols = "FPC LINUX";
    InstrumentRunState run;
    StringListSink sink;
    MethodListWriter list(&sink);
    list.BeginRun();
    StringChannels channels(source);
    InstrumentSource(channels, request, run, list, nullptr);
    return channels.result();
}

std::string clean(const std::string &text)
{
    InstrumentRequest request;
    request.mode = RunMode::Clean;
    InstrumentRunState run;
    MethodListWriter list;
    StringChannels channels(text);
    InstrumentSource(channels, request, run, list, nullptr);
    return channels.result();
}

std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    Setup setup;
    setup.mode = (flags & 1) ? RunMode::PostMortem : RunMode::Profile;
    setup.kind = (flags & 6) == 2 ? FileKind::IncludeFile
                 : (flags & 6) == 4 ? FileKind::ProjectFile
                                    : FileKind::Unit;
    setup.options.localProcedures = (flags & 8) != 0;
    setup.options.initFinal = (flags & 16) != 0 || setup.mode == RunMode::PostMortem;
    setup.options.assemblerProcedures = (flags & 32) != 0;
    setup.options.noUsesInsertion = (flags & 64) != 0;
    const std::string source(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::string once = instrument(source, setup);
    const std::string original = clean(source);
    const std::string cleaned = clean(once);
    fuzz::require(withoutBlanks(cleaned) == withoutBlanks(original),
                  "clean(instrument(x)) equals clean(x) up to blanks and line breaks");
    fuzz::require(clean(cleaned) == cleaned, "cleaning twice equals cleaning once");
    static const bool checkIdempotence = std::getenv("TICKMETER_FUZZ_NO_IDEMPOTENCE") == nullptr;
    if (checkIdempotence)
        fuzz::require(instrument(once, setup) == once, "instrumenting twice equals instrumenting once");
    return 0;
}
