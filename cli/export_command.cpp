// `tickmeter export`: a run of a result file in the formats other tools read
// (CSV and JSON of the flat table, callgrind and folded stacks of the call
// graph), and `tickmeter compare`: two runs side by side, as a CI gate.
#include "cli/commands.h"

#include "viewer/calltree.h"
#include "viewer/flatrun.h"
#include "viewer/resultexport.h"
#include "viewer/runcompare.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace tickmeter::cli {

namespace {

// Unlike the command-named usageError in commands.h, this one prints "tickmeter: MESSAGE" and the
// usage text to standard error, and gives the usage status 2.
int usageError(const std::string &message)
{
    std::cerr << "tickmeter: " << message << "\n" << usageText();
    return 2;
}

// Accepts only a whole decimal number from 1 up: "3" gives 3, while "0", "-2" or "3x" give
// nullopt, through the range check or the unread tail.
std::optional<std::int32_t> runNumber(const std::string &text)
{
    std::int32_t run = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), run);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || run < 1)
        return std::nullopt;
    return run;
}

// Accepts a plain decimal that is finite and at least 0: "2.5" gives 2.5, while "-1", "inf" or
// "5%" give nullopt.
std::optional<double> nonNegative(const std::string &text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0 ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Takes the value of "--run" at args[i + 1]; returns 0 or a usage error's status.
int runOption(const std::vector<std::string> &args, std::size_t &i, std::int32_t &run)
{
    // The value word is used up even when it is not a valid number, because ++i runs before
    // runNumber; with no word after "--run", i stays where it is.
    const auto number = i + 1 < args.size() ? runNumber(args[++i]) : std::nullopt;
    if (!number)
        return usageError("--run needs a run number from 1");
    run = *number;
    return 0;
}

// Writes `text` to `file`, or to standard output when `file` is empty.
int writeOutput(const std::string &file, const std::string &text)
{
    // The status is 1 when standard output is in a failed state after the flush.
    if (file.empty()) {
        std::cout << text << std::flush;
        return std::cout ? 0 : 1;
    }
    // Written beside the target and renamed over it, so that a failed
    // write never leaves half a file under the wanted name.
    const std::string partial = file + ".partial";
    {
        // trunc empties any file already named .partial, and close() comes before the check so
        // that errors in writing the buffered text show in the stream state.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::cerr << "tickmeter: cannot write " << file << ": " << std::strerror(errno)
                      << "\n";
            std::filesystem::remove(partial);
            return 1;
        }
    }
    std::error_code ec;
    // On POSIX, rename replaces an existing target file. The error_code overload of remove is used
    // here so that a second failure does not throw.
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::cerr << "tickmeter: cannot write " << file << ": " << ec.message() << "\n";
        std::filesystem::remove(partial, ec);
        return 1;
    }
    return 0;
}

// A bare file name has no parent, so "results" gives "." and "out/results" gives "out".
std::string directoryOf(const std::string &file)
{
    const std::string parent = std::filesystem::path(file).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Takes microseconds and shows milliseconds with three decimals: 1500 gives "1.500 ms".
std::string milliseconds(double us)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f ms", us / 1000.0);
    return text;
}

// Always shows a sign: -250 gives "-0.250 ms", and 0 gives "+0.000 ms".
std::string signedMilliseconds(double us)
{
    char text[48];
    std::snprintf(text, sizeof text, "%+.3f ms", us / 1000.0);
    return text;
}

// The change in percent, or what else a method's row says instead.
std::string changeText(const MethodChange &m)
{
    // Whether the method is present in each run is checked before the percent. A method only in
    // NEW reads "new", one only in BASE reads "gone", and one for which hasPercent is false reads
    // "-". Otherwise the change is shown with a sign and one decimal, e.g. "+12.5%".
    if (!m.inBase)
        return "new";
    if (!m.inNew)
        return "gone";
    if (!m.hasPercent())
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f%%", m.changePercent());
    return text;
}

std::string padLeft(const std::string &text, std::size_t width)
{
    // Longer text is returned whole, not cut, so a wide value shifts its row rather than losing
    // characters.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

int exportCommand(const std::vector<std::string> &args)
{
    std::string resultFile, format, output, locFile;
    std::int32_t run = 1;
    // Options and the result file may come in any order.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--run") {
            if (const int status = runOption(args, i, run))
                return status;
        } else if (arg == "--format" && hasValue) {
            format = args[++i];
        } else if ((arg == "-o" || arg == "--output") && hasValue) {
            output = args[++i];
        } else if (arg == "--loc" && hasValue) {
            locFile = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // This is reached both for unknown options and for known ones with nothing after them:
            // a trailing "--format" is reported here. A lone "-" is not an option, so it becomes
            // the result file.
            return usageError("unknown option or missing value \"" + arg + "\"");
        } else if (resultFile.empty()) {
            resultFile = arg;
        } else {
            return usageError("only one result file can be given");
        }
    }
    if (resultFile.empty())
        return usageError("a result file is needed");
    // An empty format also fails here, so --format must be given.
    if (format != "csv" && format != "json" && format != "callgrind" && format != "folded")
        return usageError("--format needs csv, json, callgrind or folded");

    std::string text;
    // CSV and JSON come from the run's flat table. Callgrind and folded come from the call graph,
    // read from the path callGraphPath derives from the result file.
    if (format == "csv" || format == "json") {
        FlatRun flat;
        std::string error;
        // A negative return means failure, with the reason in `error`. The exit status is 1, not
        // 2, because the command line itself was valid.
        if (readFlatRun(resultFile, run, flat, error) < 0) {
            std::cerr << "tickmeter: " << error << "\n";
            return 1;
        }
        text = format == "csv" ? exportCsv(flat) : exportJson(flat);
    } else {
        CallTree tree;
        if (tree.read(callGraphPath(resultFile), run) < 0) {
            std::cerr << "tickmeter: " << tree.error() << "\n"
                      << "tickmeter: the " << format
                      << " export needs the call graph, which the runtime records while "
                         "CALLGRAPH=1 in profile.ini\n";
            return 1;
        }
        if (format == "folded") {
            text = latin1ToUtf8(tree.foldedStacks());
        } else {
            std::vector<MethodLocation> locations;
            // Without --loc, the locations file is looked for in the result file's directory.
            const std::string locationsFile =
                locFile.empty() ? methodLocationsPath(directoryOf(resultFile)) : locFile;
            // An unreadable default locations file does not stop the export, which goes on with
            // the list as readMethodLocations left it. Only an explicit --loc that cannot be read
            // ends the command.
            if (!readMethodLocations(locationsFile, locations) && !locFile.empty()) {
                std::cerr << "tickmeter: cannot read the method locations " << locFile << "\n";
                return 1;
            }
            // The last argument labels the export, e.g. "out/results run 2".
            text = exportCallgrind(tree, locations, resultFile + " run " + std::to_string(run));
        }
    }
    // Nothing is written before this point, so an earlier failure creates no output file.
    return writeOutput(output, text);
}

int compareCommand(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    std::vector<std::int32_t> runs;
    std::optional<double> failAbove;
    double minTimeMs = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--run") {
            std::int32_t run = 0;
            if (const int status = runOption(args, i, run))
                return status;
            // This count is checked after the value is parsed, so a third --run with a bad number
            // reports the number first.
            if (runs.size() == 2)
                return usageError("--run can be given twice at most");
            runs.push_back(run);
        } else if (arg == "--fail-above") {
            // A bad or missing value leaves failAbove empty, so the single check below catches
            // both cases.
            failAbove = hasValue ? nonNegative(args[++i]) : std::nullopt;
            if (!failAbove)
                return usageError("--fail-above needs a percentage, 0 or more");
        } else if (arg == "--min-time") {
            const auto value = hasValue ? nonNegative(args[++i]) : std::nullopt;
            if (!value)
                return usageError("--min-time needs milliseconds, 0 or more");
            // minTimeMs is read only by the gate, so it matters only together with --fail-above.
            minTimeMs = *value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option \"" + arg + "\"");
        } else {
            // Every other word, including a lone "-", counts as a file; the count is checked after
            // the loop.
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return usageError("compare needs two result files, BASE and NEW");
    // One --run names the run of both files; two name BASE's and NEW's.
    const std::int32_t baseRun = runs.empty() ? 1 : runs[0];
    // With no --run, both runs are 1. "--run 3" compares run 3 of both files, and "--run 2 --run
    // 5" compares run 2 of BASE with run 5 of NEW.
    const std::int32_t newRun = runs.size() < 2 ? baseRun : runs[1];

    FlatRun base, next;
    std::string error;
    // The || stops at the first failure, so `error` holds that file's reason. Unlike export, this
    // exits 2.
    if (readFlatRun(files[0], baseRun, base, error) < 0 ||
        readFlatRun(files[1], newRun, next, error) < 0) {
        std::cerr << "tickmeter: " << error << "\n";
        return 2;
    }
    const RunComparison comparison = compareRuns(base, next);

    std::cout << "Own time (RT-Sum) per method: run " << baseRun << " of " << files[0]
              << " (base) against run " << newRun << " of " << files[1] << " (new)\n";
    // The widths 14, 16, 16 and 10 are the same as in each row below, so the columns line up.
    std::cout << padLeft("change", 14) << padLeft("base", 16) << padLeft("new", 16)
              << padLeft("change %", 10) << "  method\n";
    for (const MethodChange &m : comparison.methods) {
        // A column for a run the method is missing from shows "-".
        std::cout << padLeft(signedMilliseconds(m.changeUs()), 14)
                  << padLeft(m.inBase ? milliseconds(m.baseUs) : "-", 16)
                  << padLeft(m.inNew ? milliseconds(m.newUs) : "-", 16) << padLeft(changeText(m), 10)
                  << "  " << latin1ToUtf8(methodTitle(m.unit, m.cls, m.method)) << "\n";
    }
    char total[64];
    std::snprintf(total, sizeof total, "%+.1f%%", comparison.totalChangePercent());
    std::cout << "Total: " << milliseconds(comparison.baseTotalUs) << " -> "
              << milliseconds(comparison.newTotalUs) << " (" << total << ")\n";
    // Without --fail-above, the table is only a report and the exit status is 0.
    if (!failAbove)
        return 0;
    // The threshold is in percent and the minimum in milliseconds. Each reason is printed as a
    // "Slower:" line before the verdict, and a failed gate exits 1.
    const GateVerdict verdict = judgeComparison(comparison, *failAbove, minTimeMs);
    for (const std::string &reason : verdict.reasons)
        std::cout << "Slower: " << latin1ToUtf8(reason) << "\n";
    std::cout << (verdict.failed ? "FAILED" : "PASSED") << "\n";
    return verdict.failed ? 1 : 0;
}

} // namespace tickmeter::cli
