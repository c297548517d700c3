// The call-graph reader over a fixture with known trees: run 1 calls one
// method from two callers, run 2 recurses, run 3 has a second thread and was
// folded at its node limit, run 4 has no call graph.
#include "viewer/calltree.h"
#include "viewer/flatrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickmeter {
namespace {

const std::string kResults = std::string(TICKMETER_TEST_DATA) + "/viewer/callgraph/prog.txt";

CallTree readRun(std::int32_t run)
{
    CallTree tree;
    EXPECT_EQ(tree.read(callGraphPath(kResults), run), CallTreeOk) << tree.error();
    return tree;
}

std::int32_t methodNamed(const CallTree &tree, const std::string &method)
{
    for (std::size_t i = 0; i < tree.methods().size(); ++i) {
        if (tree.methods()[i].method == method)
            return static_cast<std::int32_t>(i);
    }
    ADD_FAILURE() << "no method " << method;
    return -1;
}

// "method calls self total share%" per edge, for a compact comparison.
std::vector<std::string> describe(const CallTree &tree, const std::vector<CallEdge> &edges)
{
    std::vector<std::string> out;
    for (const CallEdge &e : edges) {
        out.push_back((e.method < 0 ? std::string("(top)") : tree.methods()[e.method].method) +
                      " " + std::to_string(e.calls) + " " + std::to_string(e.self) + " " +
                      std::to_string(e.total) + " " +
                      std::to_string(static_cast<int>(e.share * 100 + 0.5)) + "%");
    }
    return out;
}

class EveryRun : public ::testing::TestWithParam<int>
{
};

// Each node's time including callees covers its own time and its children's,
// and per method the tree gives the flat results' calls, own time and time
// including callees; the top-level calls add up to the run's total.
TEST_P(EveryRun, TreeAddsUpToTheFlatResults)
{
    const int run = GetParam();
    const CallTree tree = readRun(run);
    FlatRun flat;
    std::string error;
    ASSERT_EQ(readFlatRun(kResults, run, flat, error), 0) << error;

    for (const CallNode &node : tree.nodes()) {
        std::int64_t children = 0;
        for (std::int32_t c = node.firstChild; c >= 0; c = tree.nodes()[c].nextSibling)
            children += tree.nodes()[c].total;
        EXPECT_GE(node.total, node.self + children);
    }
    ASSERT_EQ(tree.methods().size(), flat.methods.size());
    for (const FlatMethod &m : flat.methods) {
        const std::int32_t index = tree.findMethod(m.unit, m.cls, m.method);
        ASSERT_GE(index, 0) << m.method;
        const MethodFigures f = tree.figures(index);
        EXPECT_EQ(f.calls, m.calls) << m.method;
        EXPECT_EQ(f.self, m.rtSum) << m.method;
        EXPECT_EQ(f.total, m.rtSumChild) << m.method;
    }
    EXPECT_EQ(tree.totalTime(), flat.totalRT);
}

INSTANTIATE_TEST_SUITE_P(CallTree, EveryRun, ::testing::Values(1, 2, 3));

TEST(CallTree, CallersAndCalleesAreSummedPerMethod)
{
    const CallTree tree = readRun(1);
    const std::int32_t compute = methodNamed(tree, "Compute");
    EXPECT_EQ(describe(tree, tree.callers(compute)),
              (std::vector<std::string>{"Button1Click 4 300 400 67%", "Main 1 150 200 33%"}));
    EXPECT_EQ(describe(tree, tree.callees(compute)),
              (std::vector<std::string>{"Helper 9 150 150 25%"}));
    const std::int32_t main = methodNamed(tree, "Main");
    EXPECT_EQ(describe(tree, tree.callers(main)), (std::vector<std::string>{"(top) 1 100 1000 100%"}));
    EXPECT_EQ(describe(tree, tree.callees(main)),
              (std::vector<std::string>{"Button1Click 2 200 700 70%", "Compute 1 150 200 20%"}));
    EXPECT_TRUE(tree.callees(methodNamed(tree, "Helper")).empty());
    EXPECT_FALSE(tree.folded());
    EXPECT_FALSE(tree.hasThreads());
}

// Fib calls itself three levels deep: its time including callees, and that
// of the call from Fib to Fib, count only the outermost call of the path.
TEST(CallTree, RecursionCountsTheOutermostCallOnce)
{
    const CallTree tree = readRun(2);
    const std::int32_t fib = methodNamed(tree, "Fib");
    const MethodFigures f = tree.figures(fib);
    EXPECT_EQ(f.calls, 7);
    EXPECT_EQ(f.self, 450);
    EXPECT_EQ(f.total, 450);
    EXPECT_EQ(describe(tree, tree.callers(fib)),
              (std::vector<std::string>{"Main 1 100 450 100%", "Fib 6 350 350 78%"}));
    EXPECT_EQ(describe(tree, tree.callees(fib)), (std::vector<std::string>{"Fib 6 350 350 78%"}));
}

// A calls B calls A calls B: each method's time including callees, and the
// callgrind edges that sum to it, count the outermost call only.
TEST(CallTree, IndirectRecursion)
{
    CallTree tree;
    ASSERT_EQ(tree.parse("RUN;1;4;0;9\nM;1;U;---;A\nM;2;U;---;B\nN;1;0;0;1;1;10;100\n"
                         "N;2;1;0;2;1;20;90\nN;3;2;0;1;1;30;70\nN;4;3;0;2;1;40;40\n",
                         1, "x.cgr"),
              CallTreeOk);
    const std::int32_t a = tree.findNumber(1), b = tree.findNumber(2);
    EXPECT_EQ(tree.figures(a).total, 100);
    EXPECT_EQ(tree.figures(b).total, 90);
    EXPECT_EQ(tree.figures(b).self, 60);
    EXPECT_EQ(describe(tree, tree.callers(b)), (std::vector<std::string>{"A 2 60 90 100%"}));
    EXPECT_EQ(describe(tree, tree.callees(b)), (std::vector<std::string>{"A 1 30 70 78%"}));
    EXPECT_EQ(describe(tree, tree.calleesOutermost(b)), (std::vector<std::string>{"A 1 30 0 0%"}));
    EXPECT_EQ(describe(tree, tree.calleesOutermost(a)), (std::vector<std::string>{"B 2 60 90 90%"}));
}

TEST(CallTree, FoldedStacksListOwnTimePerPath)
{
    EXPECT_EQ(readRun(1).foldedStacks(), "Project.Main 100\n"
                                         "Project.Main;Unit1.TForm1.Button1Click 200\n"
                                         "Project.Main;Unit1.TForm1.Button1Click;Unit2.Compute 300\n"
                                         "Project.Main;Unit1.TForm1.Button1Click;Unit2.Compute;"
                                         "Unit2.Helper 100\n"
                                         "Project.Main;Unit1.TForm1.Button1Click;Unit2.Helper 100\n"
                                         "Project.Main;Unit2.Compute 150\n"
                                         "Project.Main;Unit2.Compute;Unit2.Helper 50\n");
    const CallTree threads = readRun(3);
    EXPECT_TRUE(threads.hasThreads());
    EXPECT_TRUE(threads.folded());
    EXPECT_EQ(threads.nodeLimit(), 3);
    EXPECT_EQ(threads.foldedStacks(), "main;Project.Main 100\n"
                                      "main;Project.Main;Unit1.TForm1.Button1Click 200\n"
                                      "thread 1;Unit2.Compute 90\n"
                                      "thread 1;Unit2.Compute;Unit2.Helper 30\n");
}

TEST(CallTree, MethodsAreFoundByNameWithoutCaseOrByNumber)
{
    const CallTree tree = readRun(1);
    EXPECT_EQ(tree.findMethod("UNIT1", "tform1", "button1click"), methodNamed(tree, "Button1Click"));
    EXPECT_EQ(tree.findMethod("Unit1", "---", "Button1Click"), -1);
    EXPECT_EQ(tree.findNumber(3), methodNamed(tree, "Helper"));
    EXPECT_EQ(tree.findNumber(9), -1);
}

// A missing file, a run without a record and malformed records: each fails
// with its status and a text that names the file, the line and the reason.
TEST(CallTree, FailuresNameTheirCause)
{
    CallTree tree;
    EXPECT_EQ(tree.read(callGraphPath(kResults), 4), CallTreeNoRun);
    EXPECT_NE(tree.error().find("no call graph of run 4"), std::string::npos) << tree.error();
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.read("/nonexistent/prog.cgr", 1), CallTreeNoFile);
    EXPECT_NE(tree.error().find("/nonexistent/prog.cgr"), std::string::npos);

    struct Case
    {
        const char *content;
        int status;
        const char *error;
    };
    const Case cases[] = {
        {"RUN;1;x;0;9\n", CallTreeMalformed, "x.cgr line 1: a RUN line"},
        {"RUN;1;1;2;9\n", CallTreeMalformed, "folded 0 or 1"},
        {"RUN;1;1;0;9\nM;0;U;---;P\nN;1;0;0;0;1;5\n", CallTreeMalformed, "line 3: an N line"},
        {"RUN;1;1;0;9\nM;0;U;---;P\nN;1;0;0;0;-1;5;5\n", CallTreeMalformed, "0 or more"},
        {"RUN;1;1;0;9\nM;0;U;---;P\nN;2;0;0;0;1;5;5\n", CallTreeMalformed, "node id 2"},
        {"RUN;1;2;0;9\nM;0;U;---;P\nN;2;1;0;0;1;5;5\nN;1;0;0;0;1;5;5\n", CallTreeMalformed,
         "names parent 1, which is not listed before it"},
        {"RUN;1;2;0;9\nM;0;U;---;P\nN;1;0;0;0;1;5;5\nN;1;0;0;0;1;5;5\n", CallTreeMalformed,
         "listed twice"},
        {"RUN;1;2;0;9\nM;0;U;---;P\nN;1;0;0;0;1;5;5\n", CallTreeMalformed,
         "announces 2 nodes, 1 are listed"},
        {"RUN;1;1;0;9\nM;0;U;---;P\nN;1;0;0;7;1;5;5\n", CallTreeMalformed, "method 7"},
        {"RUN;1;1;0;9\nM;0;U;---;P\nM;0;U;---;Q\n", CallTreeMalformed, "named twice"},
        {"RUN;1;0;0;9\nX;1\n", CallTreeMalformed, "starts with RUN, M or N"},
        {"RUN;1;99999999;0;9\n", CallTreeMalformed, "more than the file can hold"},
        // Another run's broken lines are never looked at; CR LF ends are taken.
        {"RUN;2;1;0;9\nbroken\nRUN;1;1;0;9\r\nM;0;U;---;P\r\nN;1;0;0;0;1;5;5\r\n", CallTreeOk, ""},
        {"RUN;2;0;0;9\n", CallTreeNoRun, "no call graph of run 1"},
    };
    for (const Case &c : cases) {
        const int status = tree.parse(c.content, 1, "x.cgr");
        EXPECT_EQ(status, c.status) << c.content;
        EXPECT_NE(tree.error().find(c.error), std::string::npos) << c.content << tree.error();
    }
}

} // namespace
} // namespace tickmeter
