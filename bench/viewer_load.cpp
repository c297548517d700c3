// Loading benchmark of the result viewer: a result file with 32,001
// measured methods in each of 3 runs and a history file of run 1. Times
// loading run 2 (records, history comparison, rankings, Details table)
// against merely reading the same files and splitting them into lines, and
// after each load the reading of every table cell, as a window does.
#include "viewer/resultfiles.h"
#include "viewer/resultviewer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

namespace {

// Processor time of this process: the machine may be busy with other work,
// and waiting for a processor is no part of either figure.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return time_point(duration(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec));
    }
};
constexpr int kMethods = 32001;
constexpr int kRuns = 3;
constexpr int kRepeats = 15;

struct Method
{
    std::string unit, cls, name;
};

std::vector<Method> makeMethods()
{
    std::vector<Method> methods;
    methods.reserve(kMethods);
    for (int i = 0; i < kMethods; ++i) {
        const int unit = i / 400;
        const int cls = (i / 25) % 16;
        methods.push_back({"Unit" + std::to_string(unit),
                           cls == 0 ? std::string("---") : "TClass" + std::to_string(cls),
                           "Method" + std::to_string(i)});
    }
    return methods;
}

void writeFiles(const std::filesystem::path &dir)
{
    const std::vector<Method> methods = makeMethods();
    std::mt19937_64 random(20260101);
    std::ofstream result(dir / "bench.txt", std::ios::binary);
    std::ofstream history(dir / "bench.hst", std::ios::binary);
    std::ofstream never(dir / "bench.nev", std::ios::binary);
    std::string line;
    for (int run = 1; run <= kRuns; ++run) {
        for (const Method &m : methods) {
            const long long calls = 1 + static_cast<long long>(random() % 5000);
            const long long perCall = 20 + static_cast<long long>(random() % 200000);
            const long long sum = calls * perCall;
            const long long childSum = sum + static_cast<long long>(random() % 1000000);
            line = std::to_string(run) + ";" + m.unit + ";" + m.cls + ";" + m.name + ";" +
                   std::to_string(random() % 3) + ";" + std::to_string(calls) + ";" +
                   std::to_string(perCall) + ";" + std::to_string(sum) + ";" +
                   std::to_string(childSum / calls) + ";" + std::to_string(childSum) + ";" +
                   std::to_string(random() % 5) + "\n";
            result << line;
            if (run == 1)
                history << m.unit << ',' << m.cls << ',' << m.name << ',' << calls << ',' << sum
                        << ',' << childSum << '\n';
        }
    }
    for (int i = 0; i < 500; ++i)
        never << "Unit" << i % 80 << ";TIdle;Unused" << i << '\n';
    std::ofstream header(dir / "bench.tx2", std::ios::binary);
    header << "1;2400;first run\n2;2400;second run\n3;2400;third run\n";
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads every file the load reads and splits each into lines. Like the
// viewer, which keeps its buffers from one load to the next, it keeps its
// file buffer and line table between repeats, so that neither figure pays
// for fresh memory.
struct LineSplitter
{
    std::size_t readAndSplit(const std::vector<std::string> &files)
    {
        std::size_t lines = 0;
        for (const std::string &file : files) {
            if (buffer.read(file) != tickmeter::FileRead::Ok)
                return 0;
            split.clear();
            tickmeter::TextLines text(buffer.text());
            while (!text.atEnd())
                split.push_back(text.next());
            lines += split.size();
        }
        return lines;
    }
    tickmeter::FileBuffer buffer;
    std::vector<std::string_view> split;
};

// Notes when each progress text of a load appears.
class PhaseClock : public tickmeter::ViewerObserver
{
public:
    void statusChanged(const std::string &text) override
    {
        phases.emplace_back(text, Clock::now());
    }
    std::vector<std::pair<std::string, Clock::time_point>> phases;
};

} // namespace

int main()
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "tickmeter_viewer_load_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    writeFiles(dir);
    const std::string resultFile = (dir / "bench.txt").string();
    const std::vector<std::string> files = {tickmeter::runHeaderPath(resultFile), resultFile,
                                            tickmeter::historyPath(resultFile),
                                            tickmeter::neverCalledPath(resultFile)};

    PhaseClock phaseClock;
    tickmeter::ResultViewer viewer(&phaseClock);
    viewer.setResultFile(resultFile);
    viewer.ShowResults(false, 0, 0, 0, 0); // run 1; tells that run 2 exists
    const tickmeter::ViewerState &state = viewer.state();
    if (state.loadStatus < 0 || !state.nextEnabled) {
        std::fprintf(stderr, "viewer_load: run 1 did not load (status %d)\n", state.loadStatus);
        return 1;
    }

    std::vector<double> loads, reads, cells;
    std::size_t cellBytes = 0;
    std::size_t lines = 0;
    LineSplitter splitter;
    for (int i = 0; i < kRepeats; ++i) {
        auto start = Clock::now();
        lines = splitter.readAndSplit(files);
        reads.push_back(millisecondsSince(start));

        phaseClock.phases.clear();
        start = Clock::now();
        const int status = viewer.LoadRun(2, false);
        loads.push_back(millisecondsSince(start));
        if (status < 0 || state.measuredCount != kMethods || !state.historyLoaded) {
            std::fprintf(stderr, "viewer_load: run 2 did not load (status %d)\n", status);
            return 1;
        }

        // A window then reads every cell once; the tables write the calls
        // and runtimes out as text when a cell is first read.
        start = Clock::now();
        cellBytes = 0;
        for (const tickmeter::ResultGrid &grid : state.grids) {
            for (int row = 0; row < grid.rowCount(); ++row)
                for (int column = 0; column < grid.columnCount(); ++column)
                    cellBytes += grid.cell(column, row).size();
        }
        cells.push_back(millisecondsSince(start));
    }
    std::sort(loads.begin(), loads.end());
    std::sort(reads.begin(), reads.end());
    std::sort(cells.begin(), cells.end());
    const double load = loads[kRepeats / 2];
    const double read = reads[kRepeats / 2];
    std::printf("files: %d methods x %d runs, history of %d lines, %zu lines in all\n", kMethods,
                kRuns, kMethods, lines);
    std::printf("read and split lines:                 %8.2f ms processor time (median of %d)\n",
                read, kRepeats);
    std::printf("load run 2 with rankings and history: %8.2f ms processor time (median of %d)\n",
                load, kRepeats);
    std::printf("ratio: %.2f (target: within 3)\n", load / read);
    std::printf("then reading every table cell once:   %8.2f ms processor time (median of %d, "
                "%zu bytes)\n",
                cells[kRepeats / 2], kRepeats, cellBytes);
    std::printf("phases of the last load:\n");
    for (std::size_t i = 0; i + 1 < phaseClock.phases.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(
                              phaseClock.phases[i + 1].second - phaseClock.phases[i].second)
                              .count();
        std::printf("  %8.2f ms %s\n", ms, phaseClock.phases[i].first.c_str());
    }
    std::filesystem::remove_all(dir);
    return 0;
}
