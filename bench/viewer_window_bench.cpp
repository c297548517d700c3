// Benchmark of the viewer window: drives the real window offscreen on
// generated runs and prints, one line each as "NAME VALUE":
//   view_32k           ms to click View on a run of 32,000 methods with a
//                      history file, until the window has painted the run
//   sort_32k           ms for one sort of its Details table, painted
//   page_32k           ms for one page change, painted
//   view_200k          ms to click View on a run of 200,000 methods
//   memory_200k_ratio  the resident memory that the window adds to the
//                      viewer's own for the 200,000-method run, over the
//                      result file's size: a process that shows the run in
//                      the window less one that only loads it
// Times are processor time of this process (the machine may be busy with
// other work), each the median of several repeats.
//
// With "--shots DIR" it instead shows the 32,000-method run with its
// history at the window's default size on the display and saves a picture
// of the whole screen per page into DIR (with ImageMagick's import), for a
// look by eye under Xvfb.
#include "viewer/ui/tviewform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double processMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Resident memory of this process in bytes.
long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One run of `methods` methods in 200 units of up to 16 classes, with a
// history file of the same methods when asked. Returns the result file.
std::string writeRun(const std::filesystem::path &dir, const std::string &name, int methods,
                     bool history, unsigned seed)
{
    std::mt19937_64 random(seed);
    const std::filesystem::path result = dir / (name + ".txt");
    std::ofstream out(result, std::ios::binary);
    std::ofstream hst;
    if (history)
        hst.open(dir / (name + ".hst"), std::ios::binary);
    const int perUnit = std::max(1, methods / 200);
    for (int i = 0; i < methods; ++i) {
        const std::string unit = "Unit" + std::to_string(i / perUnit);
        const int c = (i / 25) % 16;
        const std::string cls = c == 0 ? std::string("---") : "TClass" + std::to_string(c);
        const std::string method = "Method" + std::to_string(i);
        const long long calls = 1 + static_cast<long long>(random() % 5000);
        const long long perCall = 20 + static_cast<long long>(random() % 200000);
        const long long sum = calls * perCall;
        const long long childSum = sum + static_cast<long long>(random() % 1000000);
        out << "1;" << unit << ';' << cls << ';' << method << ';' << random() % 3 << ';' << calls
            << ';' << perCall << ';' << sum << ';' << childSum / calls << ';' << childSum << ';'
            << random() % 5 << '\n';
        if (history) {
            // The reference ran a little faster or slower.
            const long long before = sum + static_cast<long long>(random() % 2001) - 1000;
            hst << unit << ',' << cls << ',' << method << ',' << calls << ','
                << std::max(before, 1LL) << ',' << childSum << '\n';
        }
    }
    std::ofstream(dir / (name + ".tx2"), std::ios::binary) << "1;2400;generated run\n";
    std::ofstream(dir / (name + ".nev"), std::ios::binary)
        << "Unit0;TIdle;Unused1\nUnit1;---;Unused2\n";
    return result.string();
}

// Clicks View and lets the window paint what it shows.
double timeView(tickmeter::TViewForm &form, const std::string &file)
{
    const double start = processMilliseconds();
    form.View(file, false, 0, 0, 0, 0);
    form.repaint();
    return processMilliseconds() - start;
}

// Resident memory that loading `file` adds to a fresh process, measured in
// a child process: through the window, or through the viewer alone.
long long memoryOfShowing(const std::string &file, bool window, int argc, char **argv)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        long long gained = 0;
        if (window) {
            QApplication app(argc, argv);
            tickmeter::TViewForm form;
            form.show();
            QCoreApplication::processEvents();
            const long long before = residentBytes();
            form.View(file, false, 0, 0, 0, 0);
            form.repaint();
            gained = residentBytes() - before;
        } else {
            tickmeter::ResultViewer viewer;
            viewer.setResultFile(file);
            const long long before = residentBytes();
            viewer.ShowResults(false, 0, 0, 0, 0);
            gained = residentBytes() - before;
        }
        const ssize_t written = write(channel[1], &gained, sizeof gained);
        _exit(written == sizeof gained ? 0 : 1);
    }
    close(channel[1]);
    long long gained = -1;
    if (read(channel[0], &gained, sizeof gained) != sizeof gained)
        gained = -1;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return gained;
}

} // namespace

// Shows each page of the viewer in turn and saves the screen.
int takeShots(int argc, char **argv, const std::filesystem::path &dir, const std::string &file)
{
    QApplication app(argc, argv);
    tickmeter::TViewForm form;
    form.View(file, false, 0, 0, 0, 0);
    for (int p = 0; p < form.Pages->count(); ++p) {
        form.Pages->setCurrentIndex(p);
        const double until = processMilliseconds() + 300;
        while (processMilliseconds() < until)
            QCoreApplication::processEvents();
        char name[32];
        std::snprintf(name, sizeof name, "page%d.png", p + 1);
        const std::string command = "import -window root '" + (dir / name).string() + "'";
        if (std::system(command.c_str()) != 0)
            return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--shots") {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "tickmeter_viewer_window_shots";
        std::filesystem::create_directories(dir);
        const int status =
            takeShots(argc, argv, argv[2], writeRun(dir, "run32k", 32000, true, 20260101));
        std::filesystem::remove_all(dir);
        return status;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    constexpr int kRepeats = 7;

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "tickmeter_viewer_window_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Two runs of each size, shown in turn, so that every View shows other
    // numbers than the one before.
    const std::string runs32k[2] = {writeRun(dir, "run32k", 32000, true, 20260101),
                                    writeRun(dir, "other32k", 32000, true, 20260202)};
    const std::string runs200k[2] = {writeRun(dir, "run200k", 200000, false, 20260101),
                                     writeRun(dir, "other200k", 200000, false, 20260202)};

    const long long windowMemory = memoryOfShowing(runs200k[0], true, argc, argv);
    const long long viewerMemory = memoryOfShowing(runs200k[0], false, argc, argv);

    QApplication app(argc, argv);
    tickmeter::TViewForm form;
    form.show();
    QCoreApplication::processEvents();

    std::vector<double> views200k;
    for (int i = 0; i < 3; ++i)
        views200k.push_back(timeView(form, runs200k[i % 2]));
    if (form.viewer().state().measuredCount != 200000) {
        std::fprintf(stderr, "viewer_window_bench: the 200,000-method run did not load\n");
        return 1;
    }

    std::vector<double> views32k;
    for (int i = 0; i < kRepeats; ++i)
        views32k.push_back(timeView(form, runs32k[i % 2]));
    if (form.viewer().state().measuredCount != 32000 || !form.viewer().state().historyLoaded) {
        std::fprintf(stderr, "viewer_window_bench: the 32,000-method run did not load\n");
        return 1;
    }

    // Sorts by every order of the menu, one after the other.
    std::vector<double> sorts;
    const QList<QAction *> orders = form.SortMenu->actions();
    for (int i = 0; i < kRepeats; ++i) {
        for (QAction *order : orders) {
            const double start = processMilliseconds();
            order->trigger();
            form.repaint();
            sorts.push_back(processMilliseconds() - start);
        }
    }

    // Every page in turn, and back to Details.
    std::vector<double> pages;
    const int count = form.Pages->count();
    for (int i = 0; i < kRepeats; ++i) {
        for (int p = 1; p <= count; ++p) {
            const double start = processMilliseconds();
            form.Pages->setCurrentIndex(p % count);
            form.repaint();
            pages.push_back(processMilliseconds() - start);
        }
    }

    const auto fileSize = static_cast<double>(std::filesystem::file_size(runs200k[0]));
    std::printf("view_32k %.1f\n", median(views32k));
    std::printf("sort_32k %.1f\n", median(sorts));
    std::printf("page_32k %.1f\n", median(pages));
    std::printf("view_200k %.1f\n", median(views200k));
    std::printf("memory_200k_ratio %.2f\n",
                static_cast<double>(windowMemory - viewerMemory) / fileSize);
    std::fprintf(stderr,
                 "(first view of 32k %.1f ms, slowest sort %.1f ms, slowest page %.1f ms; "
                 "200k file %.1f MB; resident memory gained: window process %.1f MB, "
                 "viewer alone %.1f MB)\n",
                 views32k.front(), *std::max_element(sorts.begin(), sorts.end()),
                 *std::max_element(pages.begin(), pages.end()), fileSize / 1e6,
                 static_cast<double>(windowMemory) / 1e6, static_cast<double>(viewerMemory) / 1e6);
    std::filesystem::remove_all(dir);
    return 0;
}
