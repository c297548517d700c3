// Opening benchmark of the viewer's "Calls" page: a run of 32,000 methods
// whose call graph has 121,051 paths, five levels deep. Times, with the run
// loaded in the viewer window, the change to the page until it is painted:
// reading the call graph, the callers and callees of the chosen method and
// the flame graph. Processor time of this process (the machine may be busy
// with other work, and waiting for a processor is no part of the figure)
// and wall-clock time, each the median of several openings, with the
// reading of the call graph alone beside them.
//
//   calls_page [--show SECONDS [RESULTFILE]]
// --show keeps the window up for a look, on the Calls page of RESULTFILE's
// first run when one is given (then nothing is timed).
#include "viewer/calltree.h"
#include "viewer/ui/callspage.h"
#include "viewer/ui/tviewform.h"
#include "widgets/flamegraph.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr int kMethods = 32000;
constexpr int kRepeats = 9;
// Paths per level below the main program: 50 handlers, 20 calls each, 30
// below each of those, 3 below each of those.
constexpr int kFanOut[] = {50, 20, 30, 3};

struct Node
{
    int parent, method;
    long long calls, self, total;
};

std::string unitOf(int method)
{
    return "Unit" + std::to_string(method / 400);
}

std::string classOf(int method)
{
    const int cls = (method / 25) % 16;
    return cls == 0 ? std::string("---") : "TClass" + std::to_string(cls);
}

// The tree, the result files and the call-graph file of run 1. Every level
// takes its methods from its own range, so that no path repeats a method
// and the flat "with callees" sums are plain sums of the paths' totals.
void writeFiles(const std::filesystem::path &dir)
{
    std::mt19937_64 random(20260202);
    std::vector<Node> nodes = {{-1, 0, 1, 0, 0}};
    std::vector<int> level = {0};
    int firstMethod = 1;
    for (const int fanOut : kFanOut) {
        std::vector<int> next;
        const int span = std::max(1, std::min<int>(static_cast<int>(level.size()) * fanOut,
                                                   kMethods - firstMethod));
        int k = 0;
        for (const int parent : level) {
            for (int i = 0; i < fanOut; ++i, ++k) {
                next.push_back(static_cast<int>(nodes.size()));
                nodes.push_back({parent, firstMethod + k % span,
                                 1 + static_cast<long long>(random() % 50),
                                 100 + static_cast<long long>(random() % 100000), 0});
            }
        }
        firstMethod += span;
        level = std::move(next);
    }
    for (std::size_t i = nodes.size(); i-- > 0;) {
        nodes[i].total += nodes[i].self;
        if (nodes[i].parent >= 0)
            nodes[static_cast<std::size_t>(nodes[i].parent)].total += nodes[i].total;
    }

    std::ofstream cgr(dir / "bench.cgr", std::ios::binary);
    cgr << "RUN;1;" << nodes.size() << ";0;1000000\n";
    std::vector<long long> calls(kMethods), self(kMethods), total(kMethods);
    std::vector<bool> seen(kMethods);
    for (const Node &n : nodes) {
        if (!seen[static_cast<std::size_t>(n.method)]) {
            seen[static_cast<std::size_t>(n.method)] = true;
            cgr << "M;" << n.method << ";" << unitOf(n.method) << ";" << classOf(n.method)
                << ";Method" << n.method << "\n";
        }
        calls[static_cast<std::size_t>(n.method)] += n.calls;
        self[static_cast<std::size_t>(n.method)] += n.self;
        total[static_cast<std::size_t>(n.method)] += n.total;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node &n = nodes[i];
        cgr << "N;" << i + 1 << ";" << n.parent + 1 << ";0;" << n.method << ";" << n.calls << ";"
            << n.self << ";" << n.total << "\n";
    }
    std::ofstream result(dir / "bench.txt", std::ios::binary);
    for (int m = 0; m < kMethods; ++m) {
        if (!seen[static_cast<std::size_t>(m)])
            continue;
        const long long c = calls[static_cast<std::size_t>(m)];
        const long long s = self[static_cast<std::size_t>(m)];
        const long long t = total[static_cast<std::size_t>(m)];
        result << "1;" << unitOf(m) << ";" << classOf(m) << ";Method" << m << ";0;" << c << ";"
               << s / c << ";" << s << ";" << t / c << ";" << t << ";0\n";
    }
    std::ofstream header(dir / "bench.tx2", std::ios::binary);
    header << "1;2400;call graph benchmark\n";
    std::printf("%zu paths over %d methods\n", nodes.size(),
                static_cast<int>(std::count(seen.begin(), seen.end(), true)));
}

double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int showSeconds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--show")
            showSeconds = std::stoi(argv[i + 1]);
    }
    if (showSeconds > 0 && argc > 3) {
        tickmeter::TViewForm form;
        form.View(argv[3], false, 0, 0, 0, 0);
        form.Pages->setCurrentWidget(form.callsPage());
        QTimer::singleShot(showSeconds * 1000, &app, &QApplication::quit);
        return app.exec();
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "tickmeter_calls_page_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    writeFiles(dir);
    const std::string resultFile = (dir / "bench.txt").string();

    std::vector<double> readTimes;
    for (int i = 0; i < kRepeats; ++i) {
        const double start = cpuMilliseconds();
        tickmeter::CallTree tree;
        if (tree.read(tickmeter::callGraphPath(resultFile), 1) != 0) {
            std::fprintf(stderr, "%s\n", tree.error().c_str());
            return 1;
        }
        readTimes.push_back(cpuMilliseconds() - start);
    }

    tickmeter::TViewForm form;
    if (form.View(resultFile, false, 0, 0, 0, 0) < 0) {
        std::fprintf(stderr, "the benchmark run does not load\n");
        return 1;
    }
    tickmeter::CallsPage *page = form.callsPage();
    std::vector<double> openTimes, openWallTimes;
    for (int i = 0; i < kRepeats; ++i) {
        form.Pages->setCurrentIndex(0);
        QCoreApplication::processEvents();
        page->runLoaded(); // as after a new load: the page reads again
        const double start = cpuMilliseconds();
        const auto wallStart = std::chrono::steady_clock::now();
        form.Pages->setCurrentWidget(page);
        page->repaint();
        page->Flame->repaint();
        openTimes.push_back(cpuMilliseconds() - start);
        openWallTimes.push_back(millisecondsSince(wallStart));
    }
    std::printf("call graph read (cpu):        median %.1f ms (min %.1f) of %d\n",
                median(readTimes), *std::min_element(readTimes.begin(), readTimes.end()),
                kRepeats);
    std::printf("Calls page open+paint (cpu):  median %.1f ms (min %.1f) of %d\n",
                median(openTimes), *std::min_element(openTimes.begin(), openTimes.end()),
                kRepeats);
    std::printf("Calls page open+paint (wall): median %.1f ms (min %.1f) of %d\n",
                median(openWallTimes),
                *std::min_element(openWallTimes.begin(), openWallTimes.end()), kRepeats);
    std::printf("flame graph: %zu frames, %zu drawn\n", page->Flame->frames().size(),
                page->Flame->boxes().size());
    if (showSeconds > 0) {
        QTimer::singleShot(showSeconds * 1000, &app, &QApplication::quit);
        return app.exec();
    }
    return 0;
}
