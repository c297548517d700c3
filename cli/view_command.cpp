// `tickmeter view` and `tickmeter history`: the result viewer without its
// window. `view` prints one page of a loaded run as tab-separated lines.
//
// Result files are 8-bit text and the viewer keeps their bytes; names are
// taken to be Latin-1 (the encoding of the measuring systems of the time)
// and printed as UTF-8, like the viewer's own " µs" unit.
#include "cli/commands.h"

#include "viewer/resultexport.h"
#include "viewer/resultfiles.h"
#include "viewer/resultviewer.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace tickmeter::cli {

namespace {

// A decimal number that is the whole of `text`.
std::optional<double> parseNumber(const std::string &text)
{
    // Empty text is refused here because strtod would give 0 with end at the start, and with a
    // size of 0 that would pass the whole-text check below.
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first byte that cannot belong to the number, so trailing text such as
    // "12us" leaves end short and the value is refused. Leading blanks are skipped by strtod and
    // so accepted.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// Prints the message, then the whole usage text, to standard error. Each parse failure in this
// file hands the 2 back as the command's status.
int usageError(const std::string &message)
{
    std::cerr << "tickmeter: " << message << "\n" << usageText();
    return 2;
}

// Maps a --page word to the viewer table printed for it.
struct PageChoice
{
    const char *name;
    tickmeter::ViewTable table;
};

constexpr PageChoice kPages[] = {{"details", ViewTable::Details},
                                 {"max-rt-t", ViewTable::MaxRT},
                                 {"max-rt-g", ViewTable::MaxRTG},
                                 {"max-calls-t", ViewTable::MaxCalls},
                                 {"max-calls-g", ViewTable::MaxCallsG},
                                 {"max-child-t", ViewTable::MaxChild},
                                 {"max-child-g", ViewTable::MaxChildG},
                                 {"classes", ViewTable::Classes},
                                 {"units", ViewTable::Units}};

// Parsed settings. The run counts from 1, and the three emulation numbers stay 0 unless --emulate
// is given.
struct ViewOptions
{
    std::string resultFile;
    int run = 1;
    bool cycles = false;
    double threshold = 0;
    double otherIndex = 0, localIndex = 0, otherMHz = 0;
    std::string page = "details";
    std::optional<std::string> sortItem;
    bool marks = false;
};

// Parses the words after the command; returns 0 or a usage error's status.
int parseOptions(const std::vector<std::string> &args, bool viewOptions, ViewOptions &options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Takes the next word as this option's value and moves i past it, so the loop does not see
        // it again as an option or a file. At the last word it gives null and leaves i alone.
        const auto value = [&]() -> const std::string * {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (arg == "--run") {
            const std::string *text = value();
            const auto number = text ? parseNumber(*text) : std::nullopt;
            // The run must be a whole number within the int range. "2.5" changes on the round trip
            // through long long and is refused, and "0" fails the lower bound.
            if (!number || *number < 1 || *number > 2147483647.0 ||
                *number != static_cast<double>(static_cast<long long>(*number)))
                return usageError("--run needs a run number from 1");
            options.run = static_cast<int>(*number);
        } else if (viewOptions && arg == "--cycles") {
            options.cycles = true;
        } else if (viewOptions && arg == "--marks") {
            options.marks = true;
        } else if (viewOptions && arg == "--threshold") {
            const std::string *text = value();
            const auto number = text ? parseNumber(*text) : std::nullopt;
            if (!number || *number < 0)
                return usageError("--threshold needs a number of microseconds, 0 or more");
            options.threshold = *number;
        } else if (viewOptions && arg == "--emulate") {
            const std::string *text = value();
            if (!text)
                return usageError("--emulate needs OTHERINDEX:LOCALINDEX:MHZ");
            // Splits at the first two colons, and everything after the second is the speed.
            // "1.5:2:800" gives other 1.5, local 2 and 800 MHz. A third colon stays in the speed
            // text, so parseNumber refuses it.
            const std::size_t first = text->find(':');
            const std::size_t second =
                first == std::string::npos ? first : text->find(':', first + 1);
            if (second == std::string::npos)
                return usageError("--emulate needs OTHERINDEX:LOCALINDEX:MHZ");
            const auto other = parseNumber(text->substr(0, first));
            const auto local = parseNumber(text->substr(first + 1, second - first - 1));
            const auto mhz = parseNumber(text->substr(second + 1));
            if (!other || *other < 0)
                return usageError("Wrong value for OTHER computers speed index");
            if (!local || *local < 0)
                return usageError("Wrong value for the local speed index");
            if (!mhz || *mhz < 60)
                return usageError("Wrong value for Speed");
            options.otherIndex = *other;
            options.localIndex = *local;
            options.otherMHz = *mhz;
        } else if (viewOptions && arg == "--page") {
            const std::string *text = value();
            if (!text)
                return usageError("--page needs a page name");
            options.page = *text;
        } else if (viewOptions && arg == "--sort") {
            const std::string *text = value();
            if (!text)
                return usageError("--sort needs a sort menu item");
            options.sortItem = *text;
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            return usageError("unknown option \"" + arg + "\"");
        } else if (options.resultFile.empty()) {
            options.resultFile = arg;
        } else {
            return usageError("only one result file can be given");
        }
    }
    if (options.resultFile.empty())
        return usageError("a result file is needed");
    return 0;
}

// The View command, then ">>" up to the wanted run. Returns 0 or the
// command's exit status after printing why it stopped.
int loadRun(ResultViewer &viewer, const ViewOptions &options)
{
    viewer.setResultFile(options.resultFile);
    viewer.ShowResults(options.cycles, options.threshold, options.otherIndex, options.localIndex,
                       options.otherMHz);
    const ViewerState &state = viewer.state();
    // state is a reference into the viewer, so each test sees what the previous DoNext did.
    // Stepping stops once the current run reaches the wanted one or a load fails.
    while (state.loadStatus >= 0 && state.currentRun < options.run) {
        // No further run can be reached, so the wanted run lies past the file's end, and the
        // current run is reported as the last one.
        if (!state.nextEnabled) {
            std::cerr << "tickmeter: the result file has no run " << options.run
                      << " (the last run is " << state.currentRun << ")\n";
            return 1;
        }
        viewer.DoNext();
    }
    // A failed load also ends the loop above through loadStatus, so this one check covers a
    // failure in ShowResults or in any DoNext.
    if (state.loadStatus < 0) {
        std::cerr << loadStatusText(state.loadStatus) << "\n";
        if (!state.loadError.empty())
            std::cerr << "tickmeter: " << state.loadError << "\n";
        return 1;
    }
    return 0;
}

// Cells are converted from Latin-1 to UTF-8, and the marks text is appended unchanged. A null
// marks pointer leaves the column out, while an empty string still adds a trailing tab.
void printRow(const std::vector<std::string> &cells, const std::string *marks)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += latin1ToUtf8(cells[i]);
    }
    if (marks) {
        line += '\t';
        line += *marks;
    }
    std::cout << line << '\n';
}

// Answers yes to every yes/no question the viewer puts to its observer, so the history save needs
// no one at the terminal.
class AnswerYes : public ViewerObserver
{
public:
    bool askYesNo(const std::string &) override { return true; }
};

} // namespace

int viewCommand(const std::vector<std::string> &args)
{
    ViewOptions options;
    if (const int status = parseOptions(args, true, options))
        return status;
    // The loop has no break, so if names repeated the last one would win.
    const PageChoice *page = nullptr;
    for (const PageChoice &choice : kPages) {
        if (options.page == choice.name)
            page = &choice;
    }
    // "never" matches no table and selects the listing of never-called methods instead.
    if (!page && options.page != "never")
        return usageError("unknown page \"" + options.page + "\"");
    // The sort text is checked before loading, so a misspelt menu item fails with status 2 at
    // once. The sort itself can only run on a loaded run, and a false from it is reported as a
    // missing history.
    SortOrder order{};
    if (options.sortItem && !sortOrderFromMenuText(*options.sortItem, order))
        return usageError("no sort menu item reads \"" + *options.sortItem + "\"");

    ResultViewer viewer;
    if (const int status = loadRun(viewer, options))
        return status;
    if (options.sortItem && !viewer.sort(order)) {
        std::cerr << "tickmeter: \"" << *options.sortItem << "\" needs a history to compare with\n";
        return 1;
    }

    const ViewerState &state = viewer.state();
    const std::string marksTitle = "marks";
    if (!page) {
        // The never-called records, after the measured ones.
        printRow({"Unit", "Class", "Method"}, options.marks ? &marksTitle : nullptr);
        const std::string noMarks;
        // Never-called records are stored after the measured ones, so the i-th one sits at slot
        // measuredCount + i. With 40 measured and 3 never-called, slots 41 to 43 are printed.
        for (std::int32_t i = 1; i <= state.neverCount; ++i) {
            const TMessDaten &r = state.slot(state.measuredCount + i);
            printRow({r.UnitName, r.ClassName, r.MethodName}, options.marks ? &noMarks : nullptr);
        }
    } else {
        const ResultGrid &grid = state.grid(page->table);
        // Details has one row per measured record, and the other pages use their own filled count,
        // indexed by the table's enum value.
        const int rows = page->table == ViewTable::Details
                             ? state.measuredCount
                             : state.filledRows[static_cast<std::size_t>(page->table)];
        // Row 0 is the heading, so the loop includes rows itself: 5 data rows print 6 lines.
        for (int row = 0; row <= rows; ++row) {
            std::vector<std::string> cells;
            std::string marks;
            for (int column = 0; column < grid.columnCount(); ++column) {
                cells.emplace_back(grid.cell(column, row));
                // Only nonzero marks are listed, as column=mark pairs separated by spaces, such as
                // "2=1 4=3".
                if (const int mark = grid.mark(column, row)) {
                    if (!marks.empty())
                        marks += ' ';
                    marks += std::to_string(column) + "=" + std::to_string(mark);
                }
            }
            // The heading row gets the title "marks" in place of any marks of its own.
            printRow(cells, options.marks ? (row == 0 ? &marksTitle : &marks) : nullptr);
        }
    }
    // The status and comment panels follow the table as two tagged lines.
    std::cout << "status\t" << latin1ToUtf8(state.statusPanel) << '\n';
    std::cout << "comment\t" << latin1ToUtf8(state.commentPanel) << '\n';
    return 0;
}

int historyCommand(const std::vector<std::string> &args)
{
    ViewOptions options;
    // With false, only --run is accepted besides the file name, and every view option is reported
    // as unknown.
    if (const int status = parseOptions(args, false, options))
        return status;
    AnswerYes yes;
    ResultViewer viewer(&yes);
    if (const int status = loadRun(viewer, options))
        return status;
    // A negative result means the save failed. The printed path is derived from the result file
    // name by historyPath.
    const int saved = viewer.SaveHistory();
    const std::string file = historyPath(options.resultFile);
    if (saved < 0) {
        std::cerr << "tickmeter: cannot write the history file " << file << "\n";
        return 1;
    }
    std::cout << "Saved run " << viewer.state().currentRun << " as history: " << file << "\n";
    return 0;
}

} // namespace tickmeter::cli
