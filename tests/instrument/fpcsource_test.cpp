// Properties of the engine on real Object Pascal: the Free Pascal sources.
// For every .pas, .pp and .inc file, with every instrumenting option on:
//  - instrumenting and then cleaning gives the file back byte for byte, or,
//    where instrumenting split a line, equal but for blanks and line breaks;
//  - cleaning twice equals cleaning once;
//  - instrumenting an instrumented file again changes nothing;
//  - with CR LF line ends, the same methods are found and all of the above holds.
// The source root is looked up at run time (TICKMETER_FPC_SOURCE, else the
// Debian package's place); without it the test is skipped. By default the
// test covers rtl/ and packages/fcl-base/ (post-mortem mode: rtl/objpas/ and
// packages/fcl-base/); TICKMETER_FPC_SCOPE=all takes the
// whole tree (bench/fpcsource_roundtrip.sh does that and prints the counts).

#include "instrument/instrumenter.h"
#include "tests/instrument/roundtrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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

fs::path findSourceRoot()
{
    if (const char *env = std::getenv("TICKMETER_FPC_SOURCE"))
        return fs::path(env);
    const fs::path base = "/usr/share/fpcsrc";
    std::error_code ec;
    if (!fs::is_directory(base, ec))
        return {};
    std::vector<fs::path> versions;
    for (const auto &entry : fs::directory_iterator(base, ec)) {
        if (entry.is_directory() && fs::is_directory(entry.path() / "rtl"))
            versions.push_back(entry.path());
    }
    if (versions.empty())
        return {};
    std::sort(versions.begin(), versions.end());
    return versions.back();
}

bool isSource(const fs::path &path)
{
    const std::string ext = path.extension().string();
    return ext == ".pas" || ext == ".pp" || ext == ".inc";
}

struct Instrumented
{
    std::string text;
    int methods = 0;
};

Instrumented instrument(const std::string &source, const fs::path &file, RunMode mode)
{
    InstrumentRequest request;
    request.mode = mode;
    request.options.localProcedures = true;
    request.options.initFinal = true;
    request.options.assemblerProcedures = true;
    const std::string name = file.filename().string();
    request.unitName = name.substr(0, name.find('.'));
    request.kind = file.extension() == ".inc" ? FileKind::IncludeFile : FileKind::Unit;
    // A unit without a unit clause is done as an include file.
    request.retryAsInclude = true;

    InstrumentRunState run;
    StringListSink sink;
    MethodListWriter list(&sink);
    list.BeginRun();
    StringChannels channels(source);
    InstrumentSource(channels, request, run, list, nullptr);
    return {channels.result(), run.methodCounter};
}

struct Tally
{
    int files = 0;
    long methods = 0;
    int exact = 0;
    int splitOnly = 0;
    std::vector<std::string> differing;
    std::vector<std::string> notIdempotent;
    std::vector<std::string> cleanTwice;
    std::vector<std::string> crlfDiffers;
};

// The text with every line feed preceded by a carriage return.
std::string toCrlf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 20);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

void check(const fs::path &file, const fs::path &root, RunMode mode, bool crlf, Tally &tally)
{
    const std::string source = crlf ? toCrlf(readFile(file)) : readFile(file);
    const std::string rel = fs::relative(file, root).string();
    const Instrumented once = instrument(source, file, mode);
    const std::string cleaned = CleanText(once.text);
    // A source's own "{$IFDEF PROFILE}" lines are taken out by cleaning as well;
    // the cleaned source is what a round trip must give back.
    const std::string original = CleanText(source);

    ++tally.files;
    tally.methods += once.methods;
    if (cleaned == original)
        ++tally.exact;
    else if (WithoutBlanks(cleaned) == WithoutBlanks(original))
        ++tally.splitOnly;
    else
        tally.differing.push_back(rel);
    if (CleanText(cleaned) != cleaned)
        tally.cleanTwice.push_back(rel);
    if (instrument(once.text, file, mode).text != once.text)
        tally.notIdempotent.push_back(rel);
    // CR LF line ends change nothing in what is recognised.
    if (crlf && instrument(readFile(file), file, mode).methods != once.methods)
        tally.crlfDiffers.push_back(rel);
}

void report(const char *title, const std::vector<std::string> &files)
{
    for (const std::string &f : files)
        std::cout << "  " << title << ": " << f << '\n';
}

void runTree(RunMode mode, bool crlf, const std::vector<std::string> &subset)
{
    const fs::path root = findSourceRoot();
    if (root.empty())
        GTEST_SKIP()
            << "Free Pascal sources not found (install fpc-source or set TICKMETER_FPC_SOURCE)";

    std::vector<fs::path> dirs;
    const char *scope = std::getenv("TICKMETER_FPC_SCOPE");
    if (scope && std::string(scope) == "all")
        dirs = {root};
    else
        for (const std::string &dir : subset)
            dirs.push_back(root / dir);

    std::vector<fs::path> files;
    for (const fs::path &dir : dirs) {
        if (!fs::is_directory(dir))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && isSource(entry.path()))
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no sources below " << root;

    Tally tally;
    for (const fs::path &file : files)
        check(file, root, mode, crlf, tally);

    std::cout << (mode == RunMode::PostMortem ? "post-mortem" : "profile")
              << (crlf ? " (CR LF)" : "") << ": files " << tally.files << ", methods "
              << tally.methods << ", exact " << tally.exact << ", split-only " << tally.splitOnly
              << ", differing " << tally.differing.size() << ", not idempotent "
              << tally.notIdempotent.size() << ", cleaning twice differs "
              << tally.cleanTwice.size() << '\n';
    report("differing", tally.differing);
    report("not idempotent", tally.notIdempotent);
    report("cleaning twice differs", tally.cleanTwice);
    report("CR LF changes the methods found", tally.crlfDiffers);

    EXPECT_TRUE(tally.differing.empty());
    EXPECT_TRUE(tally.notIdempotent.empty());
    EXPECT_TRUE(tally.cleanTwice.empty());
    EXPECT_TRUE(tally.crlfDiffers.empty());
    EXPECT_GT(tally.methods, 0);
}

TEST(FreePascalSources, ProfileRoundTrip)
{
    runTree(RunMode::Profile, false, {"rtl", "packages/fcl-base"});
}

TEST(FreePascalSources, PostMortemRoundTrip)
{
    runTree(RunMode::PostMortem, false, {"rtl/objpas", "packages/fcl-base"});
}

// The same files with CR LF line ends.
TEST(FreePascalSources, CrLfRoundTrip)
{
    runTree(RunMode::Profile, true, {"rtl/objpas", "rtl/unix", "packages/fcl-base"});
}

} // namespace
