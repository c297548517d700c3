/*
 * Tests MethodListWriter, which writes one "counter,Unit-Name" line per instrumented body into a
 * sink. It numbers repeated names within a file with "#n", names a nested body after its outer
 * method, and puts "+" before lines that are marked for activation, whether by a pending mark or
 * by a mark carried over from a previous list in a MethodListTable. EngineNames imitates the
 * engine: it passes the first level+1 name levels, advances the counter only for instrumented
 * lines, and topLevel reports each finished identity through AddFinishedMethod, which is what the
 * overload count is built on. BeginFile starts a new overload count.
 */
#include "instrument/methodlist.h"

#include "activation/methodlisttable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace tickmeter {
namespace {

// A tiny stand-in for the engine: names and class parts per level and the
// method counter, advanced the way the body insertion advances it.
struct EngineNames
{
    std::string unit = "Unit1";
    std::vector<MethodLevel> levels = std::vector<MethodLevel>(31);
    int counter = 0;
    bool localProcedures = false;
    PendingActivation activation;

    MethodLineResult write(MethodListWriter &writer, int level)
    {
        MethodLineRequest request;
        request.unitName = unit;
        // The request sees levels 0 through `level`. For example, level 2 passes Calc, Sub and
        // Inner.
        request.levels = std::span(levels).first(static_cast<std::size_t>(level) + 1);
        request.methodCounter = counter;
        request.localProcedures = localProcedures;
        MethodLineResult result = writer.WriteMethodLine(request, activation);
        // Only instrumented lines use up a number, so a nested body that is not instrumented
        // leaves the next one free.
        if (result.instrumented)
            ++counter;
        return result;
    }

    // A complete top-level method: its line, then its identity once it is finished.
    void topLevel(MethodListWriter &writer, const std::string &classPart, const std::string &name)
    {
        levels[0].classPart = classPart;
        levels[0].name = name;
        const MethodLineResult result = write(writer, 0);
        // The identity is registered only after the line is written. A later body with the same
        // identity therefore gets "#2", "#3" and so on.
        writer.AddFinishedMethod(result.identity);
    }
};

TEST(MethodListWriter, LineLayoutAndOverloadCounts)
{
    StringListSink sink;
    MethodListWriter writer(&sink);
    writer.BeginRun();
    writer.BeginFile();
    EngineNames engine;
    engine.localProcedures = true;

    engine.topLevel(writer, "TForm1.", "FormCreate");
    engine.topLevel(writer, "", "Max");
    engine.topLevel(writer, "", "Max");
    // "max" matches "MAX" and is written as "max#3": case is ignored when comparing, but the name
    // is written as given.
    engine.topLevel(writer, "", "max");        // identity is compared upper-cased
    engine.topLevel(writer, "TForm1.", "Max"); // another class part: another identity

    // TForm1.Calc with a nested Sub holding Inner: the nested bodies start first.
    engine.levels[0].classPart = "TForm1.";
    engine.levels[0].name = "Calc";
    engine.levels[1].classPart = engine.levels[2].classPart =
        "TForm1."; // nested procedures keep their method's class
    engine.levels[1].name = "Sub";
    engine.levels[2].name = "Inner";
    // Nested bodies are written before their outer method, and their path appears in brackets
    // after it, as in "Calc(Sub-Inner)".
    const MethodLineResult inner = engine.write(writer, 2);
    EXPECT_TRUE(inner.instrumented);
    EXPECT_TRUE(inner.hasClassPart);
    engine.write(writer, 1);
    engine.write(writer, 0);
    // Section lines use the counter they are given and name the section in capitals.
    ASSERT_TRUE(writer.WriteSectionLine("Unit1", MethodListWriter::Section::Initialization,
                                        engine.counter++, 0, engine.activation));
    ASSERT_TRUE(writer.WriteSectionLine("Unit1", MethodListWriter::Section::Finalization,
                                        engine.counter++, 0, engine.activation));

    EXPECT_EQ(sink.text(), "0,Unit1-TForm1.FormCreate\n"
                           "1,Unit1-Max\n"
                           "2,Unit1-Max#2\n"
                           "3,Unit1-max#3\n"
                           "4,Unit1-TForm1.Max\n"
                           "5,Unit1-TForm1.Calc(Sub-Inner)\n"
                           "6,Unit1-TForm1.Calc(Sub)\n"
                           "7,Unit1-TForm1.Calc\n"
                           "8,Unit1-INITIALIZATION\n"
                           "9,Unit1-FINALIZATION\n");
    EXPECT_FALSE(writer.failed());

    // The overload list belongs to one file.
    StringListSink next;
    // After BeginFile on the new sink, "Max" is written without "#", so the earlier Max lines no
    // longer count.
    writer.setSink(&next);
    writer.BeginFile();
    engine.counter = 0;
    engine.topLevel(writer, "", "Max");
    EXPECT_EQ(next.text(), "0,Unit1-Max\n");
}

TEST(MethodListWriter, NestedProceduresWithoutTheLocalOptionUseNoNumber)
{
    StringListSink sink;
    MethodListWriter writer(&sink);
    writer.BeginFile();
    EngineNames engine;
    engine.levels[0].classPart = engine.levels[1].classPart = "TForm1.";
    engine.levels[0].name = "Calc";
    engine.levels[1].name = "Sub";
    const MethodLineResult nested = engine.write(writer, 1);
    // Without the local option the nested body writes nothing, has no identity and takes no
    // number, so the outer Calc gets 0.
    EXPECT_FALSE(nested.instrumented);
    EXPECT_TRUE(nested.identity.empty());
    const MethodLineResult outer = engine.write(writer, 0);
    EXPECT_TRUE(outer.instrumented);
    // An identity is the upper-cased unit, class part and name, joined as "UNIT1-TFORM1.CALC".
    EXPECT_EQ(outer.identity, "UNIT1-TFORM1.CALC");
    EXPECT_EQ(sink.text(), "0,Unit1-TForm1.Calc\n");
}

TEST(MethodListWriter, PendingActivationMarksTheNextLineAtItsLevelOnly)
{
    StringListSink sink;
    MethodListWriter writer(&sink);
    writer.BeginFile();
    EngineNames engine;
    engine.localProcedures = true;
    // "//PROFILE-ACTIVATE" read at level 0, before "procedure TForm1.Calc".
    engine.activation = {true, 0};
    engine.levels[0].classPart = engine.levels[1].classPart = "TForm1.";
    engine.levels[0].name = "Calc";
    engine.levels[1].name = "Sub";
    engine.write(writer, 1); // the nested body starts first: not its mark
    EXPECT_TRUE(engine.activation.pending);
    // The mark is used up by the first line written at its level, 0. That line gets "+", and the
    // lines after it get none.
    engine.write(writer, 0);
    EXPECT_FALSE(engine.activation.pending);
    engine.topLevel(writer, "", "Next");
    EXPECT_EQ(sink.text(), "0,Unit1-TForm1.Calc(Sub)\n"
                           "+1,Unit1-TForm1.Calc\n"
                           "2,Unit1-Next\n");
}

TEST(MethodListWriter, CarriesMarksOfThePreviousList)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("methodlist_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string previousPath = (dir / "proflst.asc").string();
    std::ofstream(previousPath) << "0,Unit1-TForm1.Calc(Sub)\n" // nested lines do not decide
                                << "+1,Unit1-TForm1.Calc\n"
                                << "2,Unit1-Max\n"
                                << "+3,Unit1-Max#2\n" // overload lines do not decide either
                                << "+4,Unit1-INITIALIZATION\n"
                                << "+5,Unit2-Max\n";
    MethodListTable previous;
    // All six lines load, and the names are upper-cased so they can be looked up by identity.
    ASSERT_EQ(previous.LoadMethodList(previousPath), 6);
    previous.UpperCaseNames();
    std::filesystem::remove_all(dir);

    StringListSink sink;
    MethodListWriter writer(&sink, &previous);
    writer.BeginFile();
    EngineNames engine;
    engine.localProcedures = true;
    engine.levels[0].classPart = engine.levels[1].classPart = engine.levels[2].classPart =
        "TForm1.";
    engine.levels[0].name = "Calc";
    engine.levels[1].name = "Loop1"; // a measured block inside Calc
    engine.write(writer, 1);
    engine.write(writer, 0);
    writer.AddFinishedMethod("UNIT1-TFORM1.CALC");
    engine.topLevel(writer, "", "Max");
    engine.topLevel(writer, "", "Max");
    engine.topLevel(writer, "TForm2.", "Calc"); // same name, other class
    writer.WriteSectionLine("Unit1", MethodListWriter::Section::Initialization, engine.counter++, 0,
                            engine.activation);
    writer.WriteSectionLine("Unit1", MethodListWriter::Section::Finalization, engine.counter++, 0,
                            engine.activation);
    // "Calc(Loop1)" is not in the old list, yet it gets "+" because its outer method Calc was
    // marked there. "Max#2" follows the unmarked Max rather than its own old "+3". TForm2.Calc
    // stays unmarked, while INITIALIZATION keeps its mark.
    EXPECT_EQ(sink.text(), "+0,Unit1-TForm1.Calc(Loop1)\n"
                           "+1,Unit1-TForm1.Calc\n"
                           "2,Unit1-Max\n"
                           "3,Unit1-Max#2\n"
                           "4,Unit1-TForm2.Calc\n"
                           "+5,Unit1-INITIALIZATION\n"
                           "6,Unit1-FINALIZATION\n");
}

TEST(MethodListWriter, ReportsFailedWrites)
{
    // Without a sink nothing can be written, and the caller is told so.
    MethodListWriter writer;
    EngineNames engine;
    engine.levels[0].name = "A";
    // With no sink, the line is reported as not written and the writer stays failed.
    EXPECT_FALSE(engine.write(writer, 0).written);
    EXPECT_TRUE(writer.failed());

    // A file that may not grow: the failure shows at the latest when it is closed.
    const auto path = std::filesystem::temp_directory_path() /
                      ("methodlist_full_" + std::to_string(::getpid()) + ".asc");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that growing past the size limit makes the write fail instead of
    // ending the process.
    const sighandler_t oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FileListSink file;
    ASSERT_EQ(file.open(path.string()), 0);
    MethodListWriter fileWriter(&file);
    // Each line, such as "0,SomeLongUnitName-FINALIZATION\n", is 32 bytes, so the third line
    // already passes the 64-byte limit.
    for (int i = 0; i < 20; ++i) {
        engine.counter = i;
        fileWriter.WriteSectionLine("SomeLongUnitName", MethodListWriter::Section::Finalization, i,
                                    0, engine.activation);
    }
    // The limit and the signal handler are restored before the check, so a failing EXPECT cannot
    // leave them in place.
    const int closed = file.close();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    std::filesystem::remove(path);
    EXPECT_EQ(closed, -EFBIG);
}

} // namespace
} // namespace tickmeter
