#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

// Status of reading the call graph of a run: 0 success, negative failure.
enum CallTreeStatus : int {
    CallTreeOk = 0,
    CallTreeNoFile = -1,    // no call-graph file beside the result file
    CallTreeNoRun = -2,     // the file has no record of the wanted run
    CallTreeMalformed = -3, // a line of the run's record breaks the format
    CallTreeReadError = -4  // the file exists but cannot be read
};

// The call-graph file of the result file P: P without its last three
// characters, then "cgr" (prog.txt gives prog.cgr).
std::string callGraphPath(const std::string &resultFile);

// A method that occurs in a run's call graph, named as in the result file.
struct CallGraphMethod
{
    std::int32_t number = 0; // the method number of the method list
    std::string unit, cls, method;
};

// One node of the calling-context tree: one method reached along one path
// of calls in one thread. Times are CPU cycles.
struct CallNode
{
    std::int32_t parent = -1; // index of the parent node; -1 for a top-level call
    std::int32_t thread = 0;  // 0 = the main thread
    std::int32_t method = 0;  // index into CallTree::methods()
    std::int64_t calls = 0;
    std::int64_t self = 0;  // in the method at this path, without its callees
    std::int64_t total = 0; // including its callees
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
    std::int32_t depth = 0; // 0 for a top-level call
};

// Calls, own time and time including callees of a method over the run.
struct MethodFigures
{
    std::int64_t calls = 0;
    std::int64_t self = 0;
    std::int64_t total = 0;
};

// A caller or a callee of a method, summed over all paths.
struct CallEdge
{
    std::int32_t method = -1; // index into methods(); -1 = a top-level call of a thread
    std::int64_t calls = 0;
    std::int64_t self = 0;  // time of the callee itself in these calls
    std::int64_t total = 0; // time of the callee including its own callees in these calls
    double share = 0;       // total as a part (0..1) of the method's time including callees
};

// The calling-context tree of one run, read from a call-graph file, with the
// callers and callees of each method and the tree as folded stacks.
class CallTree
{
public:
    // Reads the record of run `run` from the call-graph file `path`.
    // Returns a CallTreeStatus; on failure the tree is empty and error()
    // names the file, the line and the reason.
    int read(const std::string &path, std::int32_t run);
    // Reads a run's record from text already in memory (a file's content);
    // `name` names it in error texts.
    int parse(std::string_view content, std::int32_t run, const std::string &name);

    const std::string &error() const { return m_error; }
    bool empty() const { return m_nodes.empty(); }
    std::int32_t run() const { return m_run; }
    // The node limit was reached and deeper paths were added to their
    // nearest recorded ancestor.
    bool folded() const { return m_folded; }
    std::int64_t nodeLimit() const { return m_nodeLimit; }

    const std::vector<CallGraphMethod> &methods() const { return m_methods; }
    // Nodes in the order of the file: a parent stands before its children.
    const std::vector<CallNode> &nodes() const { return m_nodes; }
    // The top-level calls, in the order of the file.
    const std::vector<std::int32_t> &roots() const { return m_roots; }
    // Whether threads other than the main thread occur.
    bool hasThreads() const { return m_hasThreads; }
    // Whether no ancestor of the node is a call of the same method: only
    // such nodes add their total to the method's time including callees.
    bool outermost(std::int32_t node) const { return m_outermost[static_cast<std::size_t>(node)]; }
    // The sum of the top-level calls' totals: the run's measured time.
    std::int64_t totalTime() const { return m_totalTime; }

    // The index of the method of this unit, class and method name (the
    // letters a to z compared without case), or -1.
    std::int32_t findMethod(std::string_view unit, std::string_view cls,
                            std::string_view method) const;
    // The index of the method of this method number, or -1.
    std::int32_t findNumber(std::int32_t number) const;
    MethodFigures figures(std::int32_t method) const;
    // The nodes of a method, in the order of the file.
    std::span<const std::int32_t> nodesOf(std::int32_t method) const
    {
        const auto m = static_cast<std::size_t>(method);
        return {m_methodNodes.data() + m_methodStart[m], m_methodStart[m + 1] - m_methodStart[m]};
    }

    // Who called the method and who it called, each summed per method and
    // ordered by time including callees, largest first. A time including
    // callees is counted once along a path that repeats the same call
    // (recursion), the calls and own times at every node.
    std::vector<CallEdge> callers(std::int32_t method) const;
    std::vector<CallEdge> callees(std::int32_t method) const;
    // The callees with, as each one's time, only the calls that are the
    // outermost calls of the callee on their path: summed over all callers,
    // these give each method's time including callees exactly once, as
    // formats do that sum the calls into a function (callgrind).
    std::vector<CallEdge> calleesOutermost(std::int32_t method) const;

    // "Unit.Class.Method", or "Unit.Method" for a routine outside a class.
    std::string frameName(std::int32_t method) const;
    // The tree as folded stacks: one line "a;b;c 1234" per path whose method
    // spent own time there, frames from the top-level call down; paths of
    // threads other than the main thread start with "thread N" when the
    // run has such threads (then those of the main thread with "main").
    std::string foldedStacks() const;

private:
    std::vector<CallEdge> calleesCounting(std::int32_t method,
                                          const std::vector<std::uint8_t> &counted) const;
    int fail(int status, std::string reason);
    // The steps of parse, one per kind of line; each returns CallTreeOk or
    // the status of fail.
    struct Parse;
    int readRunLine(std::string_view line, Parse &p);
    int readMethodLine(std::string_view line, Parse &p);
    int readNodeLine(std::string_view line, Parse &p);
    // Checks the node count and gives each node its method's index.
    int finishParse(const Parse &p);
    void link();

    std::string m_error;
    std::int32_t m_run = 0;
    bool m_folded = false;
    std::int64_t m_nodeLimit = 0;
    bool m_hasThreads = false;
    std::int64_t m_totalTime = 0;
    std::vector<CallGraphMethod> m_methods;
    std::vector<CallNode> m_nodes;
    std::vector<std::int32_t> m_roots;
    // The nodes of method m: m_methodNodes[m_methodStart[m] .. m_methodStart[m + 1]).
    std::vector<std::int32_t> m_methodNodes;
    std::vector<std::size_t> m_methodStart;
    std::vector<std::uint8_t> m_outermost;
    // Whether no ancestor edge joins the same caller and callee methods as
    // the edge from the node's parent to the node (a top-level node: no
    // ancestor is top-level of the same method).
    std::vector<std::uint8_t> m_outermostEdge;
};

} // namespace tickmeter
