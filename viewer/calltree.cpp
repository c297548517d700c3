/*
 * Reads the record of one run from call-graph text into a calling-context tree, then answers
 * per-method questions about it. parse skips lines until the RUN line of the wanted run and hands
 * its M and N lines to readMethodLine and readNodeLine, which share a Parse state. finishParse
 * turns method numbers into method indices, and link builds child lists, roots, depths, per-method
 * node lists and the outermost flags. figures, callers and callees read those tables, and EdgeSums
 * groups their edges per method and sorts them. Each failure goes through fail, which empties the
 * tables.
 */
#include "viewer/calltree.h"

#include "viewer/flatrun.h"
#include "viewer/messdaten.h"
#include "viewer/resultfiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>

namespace tickmeter {

namespace {

// A whole decimal number, nothing before or after it.
bool wholeNumber(std::string_view text, std::int64_t &value)
{
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars accepts a leading '-' but no '+' or spaces, and the end check refuses trailing
    // bytes, so "12a" fails.
    return result.ec == std::errc() && result.ptr == end;
}

// Splits `line` at its first count - 1 ";" into `fields`; the last field is
// the rest of the line. Returns false when there are fewer separators.
template <std::size_t N>
bool splitFields(std::string_view line, std::size_t count, std::array<std::string_view, N> &fields)
{
    std::size_t start = 0;
    // With count 5 the loop finds four separators: "RUN;1;2" fails at the third find, while
    // "a;b;c;d;e;f" gives "e;f" as the fifth field.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t at = line.find(';', start);
        if (at == std::string_view::npos)
            return false;
        fields[i] = line.substr(start, at - start);
        start = at + 1;
    }
    fields[count - 1] = line.substr(start);
    return true;
}

std::string lineText(std::size_t line)
{
    return " line " + std::to_string(line) + ": ";
}

// Whether edge `a` comes before `b`: the larger time including callees
// first, then more calls, then the lower method index.
bool comesFirstByTime(const CallEdge &a, const CallEdge &b)
{
    if (a.total != b.total)
        return a.total > b.total;
    if (a.calls != b.calls)
        return a.calls > b.calls;
    return a.method < b.method;
}

// Calls, own times and counted times including callees summed per method,
// in the order the methods are met.
class EdgeSums
{
public:
    void add(std::int32_t method, const CallNode &node, bool countTotal)
    {
        // The map gives each method its slot in m_edges; emplace keeps an existing entry, so a
        // method met again adds to its first edge.
        const auto [at, added] = m_edgeOf.emplace(method, m_edges.size());
        if (added)
            m_edges.push_back(CallEdge{method, 0, 0, 0, 0});
        CallEdge &e = m_edges[at->second];
        e.calls += node.calls;
        e.self += node.self;
        // countTotal lets the caller leave out totals of repeated calls on one path, so such time
        // is not added twice.
        if (countTotal)
            e.total += node.total;
    }
    // The edges with their shares of `total`, largest time first.
    std::vector<CallEdge> finish(std::int64_t total)
    {
        for (CallEdge &e : m_edges)
            e.share = total > 0 ? static_cast<double>(e.total) / static_cast<double>(total) : 0;
        std::sort(m_edges.begin(), m_edges.end(), comesFirstByTime);
        return std::move(m_edges);
    }

private:
    std::unordered_map<std::int32_t, std::size_t> m_edgeOf;
    std::vector<CallEdge> m_edges;
};

} // namespace

std::string callGraphPath(const std::string &resultFile)
{
    // "prog.txt" keeps "prog." and gives "prog.cgr"; a name shorter than three characters loses
    // all of it, so "ab" gives "cgr".
    return resultFile.substr(0, resultFile.size() >= 3 ? resultFile.size() - 3 : 0) + "cgr";
}

int CallTree::fail(int status, std::string reason)
{
    // Clearing the tables makes empty() true after any failure. Returning status lets each caller
    // write return fail(...).
    m_error = std::move(reason);
    m_methods.clear();
    m_nodes.clear();
    m_roots.clear();
    m_methodNodes.clear();
    m_methodStart.clear();
    m_outermost.clear();
    m_outermostEdge.clear();
    m_totalTime = 0;
    return status;
}

int CallTree::read(const std::string &path, std::int32_t run)
{
    FileBuffer content;
    const FileRead result = content.read(path);
    // An open failure becomes CallTreeNoFile, and any other failed read becomes CallTreeReadError.
    if (result == FileRead::OpenFailed)
        return fail(CallTreeNoFile, path + ": no call graph was recorded");
    if (result != FileRead::Ok)
        return fail(CallTreeReadError, path + ": the file cannot be read");
    return parse(content.text(), run, path);
}

// What a parse carries from one line to the next.
struct CallTree::Parse
{
    Parse(std::string_view text, const std::string &fileName) : content(text), name(fileName) {}

    std::string_view content;
    // A reference to the caller's string, which outlives the Parse because a Parse lives only
    // within one parse call.
    const std::string &name;
    std::size_t lineNumber = 0;
    // Set only by the RUN line whose number is the wanted run.
    bool inRun = false;
    std::int64_t nodeCount = 0;
    // Per node id: its index, -1 until the node's line was read.
    std::vector<std::int32_t> indexOfId;
    // Per method number of the M lines: the method's index.
    std::unordered_map<std::int64_t, std::int32_t> methodOfNumber;
    // Per node: the method number its line names.
    std::vector<std::int64_t> nodeMethodNumber;

    // The start of an error text about the current line.
    std::string here() const { return name + lineText(lineNumber); }
};

int CallTree::parse(std::string_view content, std::int32_t run, const std::string &name)
{
    *this = CallTree();
    // After the reset, m_run is set before any line is read, because readRunLine compares each RUN
    // line with it.
    m_run = run;
    Parse p{content, name};
    TextLines lines(content);
    while (!lines.atEnd()) {
        std::string_view line = lines.next();
        ++p.lineNumber;
        // Strips the carriage return of CRLF line ends, so those lines match the same prefixes and
        // fields.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        int status = CallTreeOk;
        // Before the wanted RUN line, other runs' M and N lines are skipped, and their RUN lines
        // are only checked for form.
        if (line.starts_with("RUN;")) {
            // Lines after this point are never read, even if they repeat the wanted run number.
            if (p.inRun)
                break; // the next run's record
            status = readRunLine(line, p);
        } else if (!p.inRun) {
            continue;
        } else if (line.starts_with("M;")) {
            status = readMethodLine(line, p);
        } else if (line.starts_with("N;")) {
            status = readNodeLine(line, p);
        } else {
            // Inside the run, any other non-empty line ends the parse.
            status = fail(CallTreeMalformed, p.here() + "a line of a run starts with RUN, M or N");
        }
        if (status != CallTreeOk)
            return status;
    }
    // inRun is still false when no RUN line carried the wanted number.
    if (!p.inRun)
        return fail(CallTreeNoRun, name + ": no call graph of run " + std::to_string(run));
    return finishParse(p);
}

int CallTree::readRunLine(std::string_view line, Parse &p)
{
    std::array<std::string_view, 5> f;
    std::int64_t number = 0, count = 0, foldedFlag = 0, limit = 0;
    // Field 0 is "RUN" and fields 1 to 4 are numbers. A count above the int32 maximum is refused,
    // so node indices fit the int32 fields of CallNode.
    if (!splitFields(line, 5, f) || !wholeNumber(f[1], number) || !wholeNumber(f[2], count) ||
        !wholeNumber(f[3], foldedFlag) || !wholeNumber(f[4], limit) || count < 0 ||
        (foldedFlag != 0 && foldedFlag != 1) || count > std::numeric_limits<std::int32_t>::max())
        return fail(CallTreeMalformed,
                    p.here() + "a RUN line needs run, node count, folded 0 or 1 and node limit");
    // A RUN line of another run only has to be well formed.
    if (number != m_run)
        return CallTreeOk;
    // Each node takes a line of at least 16 bytes: a larger count cannot be
    // true, and must not size the tables.
    if (count > static_cast<std::int64_t>(p.content.size() / 16))
        return fail(CallTreeMalformed, p.here() + "run " + std::to_string(m_run) + " announces " +
                                           std::to_string(count) +
                                           " nodes, more than the file can hold");
    p.inRun = true;
    p.nodeCount = count;
    m_folded = foldedFlag == 1;
    m_nodeLimit = limit;
    // count + 1 entries let ids 1..count index the table directly; slot 0 stays unused because
    // parent 0 means no parent.
    p.indexOfId.assign(static_cast<std::size_t>(count) + 1, -1);
    m_nodes.reserve(static_cast<std::size_t>(count));
    p.nodeMethodNumber.reserve(static_cast<std::size_t>(count));
    return CallTreeOk;
}

int CallTree::readMethodLine(std::string_view line, Parse &p)
{
    std::array<std::string_view, 5> f;
    std::int64_t number = 0;
    // The method number must fit in int32, because CallGraphMethod stores it there.
    if (!splitFields(line, 5, f) || !wholeNumber(f[1], number) || number < 0 ||
        number > std::numeric_limits<std::int32_t>::max())
        return fail(CallTreeMalformed,
                    p.here() + "an M line needs method number, unit, class and method");
    if (p.methodOfNumber.contains(number))
        return fail(CallTreeMalformed,
                    p.here() + "method " + std::string(f[1]) + " is named twice");
    // A method's index is its position among the M lines, not its number.
    p.methodOfNumber.emplace(number, static_cast<std::int32_t>(m_methods.size()));
    m_methods.push_back({static_cast<std::int32_t>(number), std::string(f[2]), std::string(f[3]),
                         std::string(f[4])});
    return CallTreeOk;
}

int CallTree::readNodeLine(std::string_view line, Parse &p)
{
    std::array<std::string_view, 8> f;
    std::array<std::int64_t, 7> v{};
    bool numbers = splitFields(line, 8, f);
    // Fields 1 to 7 go into v in order; each must be 0 or more, so a negative parent, count or
    // time is refused.
    for (std::size_t i = 0; numbers && i < v.size(); ++i)
        numbers = wholeNumber(f[i + 1], v[i]) && v[i] >= 0;
    if (!numbers)
        return fail(CallTreeMalformed, p.here() +
                                           "an N line needs id, parent, thread, method, calls, "
                                           "self and total, whole numbers of 0 or more");
    const auto [id, parent, thread, method, calls, self, total] = v;
    // This range check keeps the indexOfId lookups below within the table.
    if (id < 1 || id > p.nodeCount)
        return fail(CallTreeMalformed, p.here() + "node id " + std::to_string(id) +
                                           " is not within 1.." + std::to_string(p.nodeCount));
    if (p.indexOfId[static_cast<std::size_t>(id)] >= 0)
        return fail(CallTreeMalformed,
                    p.here() + "node " + std::to_string(id) + " is listed twice");
    std::int32_t parentIndex = -1;
    if (parent != 0) {
        // The parent must already be listed. That makes every parent index smaller than its
        // child's, which link needs for depths, and it rules out cycles.
        if (parent > p.nodeCount || p.indexOfId[static_cast<std::size_t>(parent)] < 0)
            return fail(CallTreeMalformed, p.here() + "node " + std::to_string(id) +
                                               " names parent " + std::to_string(parent) +
                                               ", which is not listed before it");
        parentIndex = p.indexOfId[static_cast<std::size_t>(parent)];
    }
    if (thread > std::numeric_limits<std::int32_t>::max())
        return fail(CallTreeMalformed, p.here() + "thread index out of range");
    // A node's index is the order of its N line, not its id.
    p.indexOfId[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(m_nodes.size());
    CallNode node;
    node.parent = parentIndex;
    node.thread = static_cast<std::int32_t>(thread);
    node.calls = calls;
    node.self = self;
    node.total = total;
    m_nodes.push_back(node);
    // The method number is resolved only in finishParse, because M lines may come after the N
    // lines that use them.
    p.nodeMethodNumber.push_back(method);
    return CallTreeOk;
}

int CallTree::finishParse(const Parse &p)
{
    const std::string run = std::to_string(m_run);
    if (static_cast<std::int64_t>(m_nodes.size()) != p.nodeCount)
        return fail(CallTreeMalformed, p.name + ": run " + run + " announces " +
                                           std::to_string(p.nodeCount) + " nodes, " +
                                           std::to_string(m_nodes.size()) + " are listed");
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        // Every node's method number needs an M line somewhere in the run.
        const auto found = p.methodOfNumber.find(p.nodeMethodNumber[i]);
        if (found == p.methodOfNumber.end())
            return fail(CallTreeMalformed, p.name + ": run " + run + ": method " +
                                               std::to_string(p.nodeMethodNumber[i]) +
                                               " of a node has no M line");
        m_nodes[i].method = found->second;
    }
    // link runs only once every node has a valid method index, because it indexes per-method
    // tables with it.
    link();
    return CallTreeOk;
}

void CallTree::link()
{
    const auto count = static_cast<std::int32_t>(m_nodes.size());
    // Children in the order of the file: linked from the last one back.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        CallNode &node = m_nodes[static_cast<std::size_t>(i)];
        if (node.parent >= 0) {
            CallNode &parent = m_nodes[static_cast<std::size_t>(node.parent)];
            node.nextSibling = parent.firstChild;
            parent.firstChild = i;
        }
    }
    // A counting sort: the counts go one slot up, and the prefix sums below turn them into start
    // offsets. Example: node methods [1,0,1] give [0,1,2], then [0,1,3], so method 1 owns entries
    // 1 to 3.
    m_methodStart.assign(m_methods.size() + 1, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        CallNode &node = m_nodes[static_cast<std::size_t>(i)];
        if (node.parent < 0) {
            m_roots.push_back(i);
            m_totalTime += node.total;
        } else {
            // The parent's index is smaller than i, so its depth is already set.
            node.depth = m_nodes[static_cast<std::size_t>(node.parent)].depth + 1;
        }
        if (node.thread != 0)
            m_hasThreads = true;
        ++m_methodStart[static_cast<std::size_t>(node.method) + 1];
    }
    for (std::size_t m = 1; m < m_methodStart.size(); ++m)
        m_methodStart[m] += m_methodStart[m - 1];
    m_methodNodes.resize(m_nodes.size());
    {
        // next starts at each method's offset; filling in node order keeps each method's nodes in
        // file order.
        std::vector<std::size_t> next(m_methodStart.begin(), m_methodStart.end() - 1);
        for (std::int32_t i = 0; i < count; ++i)
            m_methodNodes[next[static_cast<std::size_t>(m_nodes[static_cast<std::size_t>(i)].method)]++] = i;
    }

    // One walk down the tree with the number of calls of each method on the
    // current path: a node is the outermost call of its method when its
    // path holds none yet.
    m_outermost.assign(m_nodes.size(), 1);
    m_outermostEdge.assign(m_nodes.size(), 1);
    // Counts, per method, the nodes of that method on the path from the root to the current node.
    std::vector<std::int32_t> onPath(m_methods.size(), 0);
    const auto methodOf = [this](std::int32_t node) {
        return node < 0 ? -1 : m_nodes[static_cast<std::size_t>(node)].method;
    };
    // A node is pushed once on entering (as itself) and once to be left
    // (as its bitwise complement).
    std::vector<std::int32_t> stack(m_roots.rbegin(), m_roots.rend());
    // A non-negative entry enters a node; a negative one is ~index (~4 is -5) of a node whose
    // subtree is done, and it undoes that node's count.
    while (!stack.empty()) {
        const std::int32_t top = stack.back();
        stack.pop_back();
        if (top < 0) {
            --onPath[static_cast<std::size_t>(methodOf(~top))];
            continue;
        }
        const auto n = static_cast<std::size_t>(top);
        const std::int32_t m = m_nodes[n].method;
        if (onPath[static_cast<std::size_t>(m)] > 0) {
            // A recursive call: the same pair of caller and callee methods
            // can only stand higher up where the callee was called before.
            m_outermost[n] = 0;
            // The caller is -1 for a root, so a root is matched only with another node whose
            // parent is -1.
            const std::int32_t caller = methodOf(m_nodes[n].parent);
            // For the path A→B→A→B, the second B (caller A) finds the first B, also called by A,
            // so its edge is not outermost.
            for (std::int32_t a = m_nodes[n].parent; a >= 0;
                 a = m_nodes[static_cast<std::size_t>(a)].parent) {
                if (methodOf(a) == m && methodOf(m_nodes[static_cast<std::size_t>(a)].parent) == caller) {
                    m_outermostEdge[n] = 0;
                    break;
                }
            }
        }
        ++onPath[static_cast<std::size_t>(m)];
        // The exit marker goes below the children, so it is popped only after the whole subtree.
        stack.push_back(~top);
        // Children pushed so that the first is visited first.
        const std::size_t mark = stack.size();
        for (std::int32_t c = m_nodes[n].firstChild; c >= 0;
             c = m_nodes[static_cast<std::size_t>(c)].nextSibling)
            stack.push_back(c);
        // Reversing puts the first child on top of the stack, so children are visited in file
        // order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

std::int32_t CallTree::findMethod(std::string_view unit, std::string_view cls,
                                  std::string_view method) const
{
    // An exact match returns at once; otherwise the first match ignoring case is kept as the
    // answer.
    std::int32_t caseless = -1;
    for (std::size_t i = 0; i < m_methods.size(); ++i) {
        const CallGraphMethod &m = m_methods[i];
        if (m.method == method && m.cls == cls && m.unit == unit)
            return static_cast<std::int32_t>(i);
        if (caseless < 0 && equalIgnoringAsciiCase(m.method, method) &&
            equalIgnoringAsciiCase(m.cls, cls) && equalIgnoringAsciiCase(m.unit, unit))
            caseless = static_cast<std::int32_t>(i);
    }
    return caseless;
}

std::int32_t CallTree::findNumber(std::int32_t number) const
{
    for (std::size_t i = 0; i < m_methods.size(); ++i) {
        if (m_methods[i].number == number)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

MethodFigures CallTree::figures(std::int32_t method) const
{
    MethodFigures f;
    // An index out of range gives all zeros.
    if (method < 0 || method >= static_cast<std::int32_t>(m_methods.size()))
        return f;
    for (const std::int32_t i : nodesOf(method)) {
        const CallNode &n = m_nodes[static_cast<std::size_t>(i)];
        f.calls += n.calls;
        f.self += n.self;
        // Only outermost nodes add their total. A calling itself, with totals 100 and 60, counts
        // 100 and not 160.
        if (m_outermost[static_cast<std::size_t>(i)])
            f.total += n.total;
    }
    return f;
}

std::vector<CallEdge> CallTree::callers(std::int32_t method) const
{
    EdgeSums sums;
    // An invalid index gives no edges.
    if (method < 0 || method >= static_cast<std::int32_t>(m_methods.size()))
        return {};
    for (const std::int32_t i : nodesOf(method)) {
        const CallNode &n = m_nodes[static_cast<std::size_t>(i)];
        const std::int32_t caller =
            n.parent < 0 ? -1 : m_nodes[static_cast<std::size_t>(n.parent)].method;
        // A root adds an edge with method -1, and only its first occurrence of the same
        // caller–callee pair on a path adds its total.
        sums.add(caller, n, m_outermostEdge[static_cast<std::size_t>(i)]);
    }
    // Shares are parts of the method's own time including callees.
    return sums.finish(figures(method).total);
}

std::vector<CallEdge> CallTree::callees(std::int32_t method) const
{
    // Counts a callee's total unless the same caller–callee pair occurs higher on its path.
    return calleesCounting(method, m_outermostEdge);
}

std::vector<CallEdge> CallTree::calleesOutermost(std::int32_t method) const
{
    // Counts a callee's total only where no ancestor is a call of the callee at all.
    return calleesCounting(method, m_outermost);
}

std::vector<CallEdge> CallTree::calleesCounting(std::int32_t method,
                                                const std::vector<std::uint8_t> &counted) const
{
    EdgeSums sums;
    if (method < 0 || method >= static_cast<std::int32_t>(m_methods.size()))
        return {};
    for (const std::int32_t i : nodesOf(method)) {
        for (std::int32_t c = m_nodes[static_cast<std::size_t>(i)].firstChild; c >= 0;
             c = m_nodes[static_cast<std::size_t>(c)].nextSibling) {
            const CallNode &child = m_nodes[static_cast<std::size_t>(c)];
            // Calls and own time add up at every child, and the total only where the flag in
            // counted is set.
            sums.add(child.method, child, counted[static_cast<std::size_t>(c)]);
        }
    }
    return sums.finish(figures(method).total);
}

std::string CallTree::frameName(std::int32_t method) const
{
    // method must be a valid index; it is not checked here.
    const CallGraphMethod &m = m_methods[static_cast<std::size_t>(method)];
    return methodTitle(m.unit, m.cls, m.method);
}

std::string CallTree::foldedStacks() const
{
    // Names are built once per method rather than once per node.
    std::vector<std::string> names;
    names.reserve(m_methods.size());
    for (std::size_t i = 0; i < m_methods.size(); ++i)
        names.push_back(frameName(static_cast<std::int32_t>(i)));
    std::string out;
    std::string path;
    // Per depth: the length of the path above the node.
    std::vector<std::size_t> pathLength;
    // Depth-first, so that each path extends the one of its parent.
    std::vector<std::int32_t> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        const std::int32_t i = stack.back();
        stack.pop_back();
        const CallNode &n = m_nodes[static_cast<std::size_t>(i)];
        const auto depth = static_cast<std::size_t>(n.depth);
        // A root starts a new path, prefixed by its thread only when the run has threads other
        // than the main thread.
        if (depth == 0) {
            path.clear();
            if (m_hasThreads)
                path = n.thread == 0 ? "main;" : "thread " + std::to_string(n.thread) + ";";
        } else {
            // Cuts back to the parent's path: after "a;b;c", a sibling of b at depth 1 keeps "a"
            // and adds ";" and its own name.
            path.resize(pathLength[depth - 1]);
            path += ';';
        }
        path += names[static_cast<std::size_t>(n.method)];
        if (pathLength.size() <= depth)
            pathLength.resize(depth + 1);
        pathLength[depth] = path.size();
        // Nodes without own time give no line, but their children still extend their path.
        if (n.self > 0) {
            out += path;
            out += ' ';
            out += std::to_string(n.self);
            out += '\n';
        }
        const std::size_t mark = stack.size();
        for (std::int32_t c = n.firstChild; c >= 0;
             c = m_nodes[static_cast<std::size_t>(c)].nextSibling)
            stack.push_back(c);
        // The same reversal as in link, so stacks come out in file order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
    return out;
}

} // namespace tickmeter
