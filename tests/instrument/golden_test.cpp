// Golden cases of the file engine: tests/data/engine/<case>/in/ holds small
// Pascal sources, expected/ what instrumenting (or cleaning) makes of them,
// plus the method list "proflst.asc" and the log lines "log.txt". A case's
// "case.txt" sets the run: mode, options, symbols, switches, first number.
// The files of a case are processed in name order as one run.

#include "instrument/instrumenter.h"
#include "tests/instrument/roundtrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tickmeter;
using tickmeter::test::CleanText;
using tickmeter::test::WithoutBlanks;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> readSettings(const fs::path &path)
{
    std::map<std::string, std::string> settings;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            settings[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return settings;
}

struct LogCollector : EngineObserver
{
    std::string text;
    void logLine(std::string_view line) override
    {
        text.append(line);
        text += '\n';
    }
};

FileKind kindOf(const std::string &name)
{
    const std::string ext = fs::path(name).extension().string();
    if (ext == ".dpr")
        return FileKind::ProjectFile;
    if (ext == ".inc")
        return FileKind::IncludeFile;
    return FileKind::Unit;
}

class GoldenCase : public ::testing::TestWithParam<std::string>
{
};

struct CaseRun
{
    std::map<std::string, std::string> outputs; // file name -> text written
    std::map<std::string, int> results;
    std::string list;
    std::string log;
};

// Run one case's files, in name order, as one run; `sources` maps file names to texts.
CaseRun runCase(std::map<std::string, std::string> &settings,
                const std::map<std::string, std::string> &sources, InstrumentRequest &request)
{
    auto flag = [&settings](const char *key) { return settings[key] == "1"; };
    const std::string mode = settings["mode"];
    request.mode = mode == "clean"        ? RunMode::Clean
                   : mode == "postmortem" ? RunMode::PostMortem
                                          : RunMode::Profile;
    request.options.localProcedures = flag("localprocs");
    request.options.initFinal = flag("initfinal") || request.mode == RunMode::PostMortem;
    request.options.assemblerProcedures = flag("asm");
    request.options.noUsesInsertion = flag("nouses");
    request.definedSymbols = settings["symbols"];
    for (char c : settings["switches-on"])
        request.switches.setState(c, SwitchTable::On);
    for (char c : settings["switches-off"])
        request.switches.setState(c, SwitchTable::Off);

    InstrumentRunState run;
    run.methodCounter = settings.count("counter") ? std::stoi(settings["counter"]) : 0;
    StringListSink sink;
    MethodListWriter list(&sink);
    list.BeginRun();
    LogCollector log;
    CaseRun out;
    for (const auto &[name, source] : sources) {
        request.kind = kindOf(name);
        request.unitName = name.substr(0, name.find('.'));
        // A unit without a unit clause is done as an include file.
        request.retryAsInclude = true;
        StringChannels channels(source);
        out.results[name] = InstrumentSource(channels, request, run, list, &log);
        out.outputs[name] = channels.result();
    }
    out.list = sink.text();
    out.log = log.text;
    return out;
}

TEST_P(GoldenCase, MatchesExpectedFiles)
{
    const fs::path dir = fs::path(TICKMETER_TEST_DATA) / "engine" / GetParam();
    auto settings = readSettings(dir / "case.txt");
    std::map<std::string, std::string> sources;
    for (const auto &entry : fs::directory_iterator(dir / "in"))
        sources[entry.path().filename().string()] = readFile(entry.path());
    ASSERT_FALSE(sources.empty());

    InstrumentRequest request;
    const CaseRun first = runCase(settings, sources, request);
    for (const auto &[name, source] : sources) {
        const std::string &output = first.outputs.at(name);
        EXPECT_EQ(first.results.at(name), 0) << name;
        EXPECT_EQ(output, readFile(dir / "expected" / name)) << name;
        // Whatever the engine did, cleaning takes it out again.
        if (request.mode != RunMode::Clean) {
            EXPECT_EQ(WithoutBlanks(CleanText(output)), WithoutBlanks(CleanText(source))) << name;
        }
    }
    if (request.mode != RunMode::Clean) {
        EXPECT_EQ(first.list, readFile(dir / "expected" / "proflst.asc"));
    }
    const fs::path logFile = dir / "expected" / "log.txt";
    EXPECT_EQ(first.log, fs::exists(logFile) ? readFile(logFile) : std::string());

    // Running the case again over its own output changes nothing: the same
    // files, the same numbers, the same method list.
    const CaseRun second = runCase(settings, first.outputs, request);
    EXPECT_EQ(second.outputs, first.outputs);
    EXPECT_EQ(second.list, first.list);
}

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    const fs::path root = fs::path(TICKMETER_TEST_DATA) / "engine";
    if (fs::exists(root)) {
        for (const auto &entry : fs::directory_iterator(root)) {
            if (entry.is_directory())
                names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Engine, GoldenCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
