// tickmeter profile / pm / clean: the main window's three runs, headless. The
// log goes to standard output line by line; status texts and message boxes go
// to standard error; a Yes/No question is answered Yes.
#include "cli/commands.h"
#include "cli/consolebuffer.h"

#include "app/profileini.h"
#include "app/project.h"
#include "instrument/rundriver.h"
#include "instrument/runobserver.h"

#include <csignal>
#include <iostream>
#include <optional>

namespace tickmeter::cli {

namespace {

// Set by the first SIGINT or SIGTERM; a second one ends the program at once.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void requestStop(int signal)
{
    stopSignal = signal;
}

// Ctrl-C or a TERM signal stops the run between two files. The default
// action comes back with the first signal, so that a second one still
// ends a run that hangs.
void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

class ConsoleObserver : public RunObserver
{
public:
    bool stopRequested() override { return stopSignal != 0; }
    // The lines are collected and written in large pieces, not one system call each.
    void statusText(const std::string &text) override { m_console.line(ConsoleBuffer::Err, text); }
    void clearLog() override {}
    void logLine(const std::string &text) override { m_console.line(ConsoleBuffer::Out, text); }
    void showLastLogLines(int) override {}
    void showLogLineAtTop(int) override {}
    void progressRange(int, int) override {}
    void progressPosition(int) override {}
    int AskUser(const std::string &text, AskKind kind, AskStyle) override
    {
        m_console.line(ConsoleBuffer::Err, text);
        m_console.flush();
        return kind == YesNoBox ? AnswerYes : AnswerOk;
    }

private:
    ConsoleBuffer m_console;
};

// The options of one command and what each sets in the request.
struct Parsed
{
    ProjectChoice choice;
    std::optional<StatementStyle> statements;
    RunRequest request;
};

enum class OptionResult { NotMine, Taken, Error };

// The words of a command line, read one after the other.
struct Words
{
    const std::vector<std::string> &args;
    std::size_t i = 0;

    const std::string &current() const { return args[i]; }
    // Take the next word as the current one's value; false when there is none.
    bool value(std::string &into)
    {
        if (i + 1 >= args.size())
            return false;
        into = args[++i];
        return true;
    }
};

// The options of all three runs (the engine's options not in clean runs).
OptionResult takeRunOption(Words &words, Parsed &parsed, std::string &error)
{
    const std::string &arg = words.current();
    RunRequest &request = parsed.request;
    const bool clean = request.mode == RunMode::Clean;
    if (arg == "--kylix-dir") {
        std::string dir;
        if (!words.value(dir)) {
            error = "--kylix-dir needs a directory";
            return OptionResult::Error;
        }
        parsed.choice.kylixDir = dir;
    } else if (arg == "--exclude") {
        if (!words.value(request.excludeText)) {
            error = "--exclude needs a directory list";
            return OptionResult::Error;
        }
    } else if (arg == "--local" && !clean) {
        request.options.localProcedures = true;
    } else if (arg == "--statements" && !clean) {
        std::string name;
        StatementStyle style = StatementStyle::Kylix;
        if (!words.value(name) || !ParseStatementStyle(name, style)) {
            error = "--statements takes portable or kylix";
            return OptionResult::Error;
        }
        parsed.statements = style;
    } else if (arg == "--asm" && !clean) {
        request.options.assemblerProcedures = true;
    } else if (arg == "--threads" && !clean) {
        MeasureOptions &m = request.measure;
        (request.mode == RunMode::Profile ? m.threads : m.pmThreads) = true;
    } else {
        return OptionResult::NotMine;
    }
    return OptionResult::Taken;
}

// The options of profile runs only: engine options and profile.ini settings.
OptionResult takeProfileOption(Words &words, RunRequest &request, std::string &error)
{
    const std::string &arg = words.current();
    MeasureOptions &m = request.measure;
    if (arg == "--init-final")
        request.options.initFinal = true;
    else if (arg == "--no-uses")
        request.options.noUsesInsertion = true;
    else if (arg == "--main-thread-only")
        m.mainThreadOnly = true;
    else if (arg == "--inherited")
        m.inheritedCalls = true;
    else if (arg == "--deactivate")
        m.deactivate = true;
    else if (arg == "--ascii")
        m.asciiOutput = true;
    else if (arg == "--cycles")
        m.cycles = true;
    else if (arg == "--on-top")
        m.onTop = true;
    else if (arg == "--activation") {
        std::string how;
        if (!words.value(how)) {
            error = "--activation needs start, api or method";
            return OptionResult::Error;
        }
        if (how == "start")
            m.activation = ActivateAtStart;
        else if (how == "api")
            m.activation = ActivateByApi;
        else if (how == "method")
            m.activation = ActivateByMethod;
        else {
            error = "--activation takes start, api or method, not \"" + how + "\"";
            return OptionResult::Error;
        }
    } else
        return OptionResult::NotMine;
    return OptionResult::Taken;
}

// The deletions a clean run may add.
OptionResult takeCleanOption(const std::string &arg, RunRequest &request)
{
    if (arg == "--delete-results")
        request.deleteResults = true;
    else if (arg == "--delete-history")
        request.deleteHistory = true;
    else if (arg == "--delete-settings")
        request.deleteSettings = true;
    else
        return OptionResult::NotMine;
    return OptionResult::Taken;
}

// Read the command line into `parsed`; false, with `error` set, on a usage error.
bool parseRunOptions(const std::vector<std::string> &args, Parsed &parsed, std::string &error)
{
    const RunMode mode = parsed.request.mode;
    for (Words words{args}; words.i < args.size(); ++words.i) {
        const std::string &arg = words.current();
        const LazarusOptionResult lazarus =
            parseLazarusOption(args, words.i, parsed.choice.lazarus, error);
        if (lazarus == LazarusOptionResult::Error)
            return false;
        if (lazarus == LazarusOptionResult::Taken)
            continue;
        OptionResult taken = takeRunOption(words, parsed, error);
        if (taken == OptionResult::NotMine && mode == RunMode::Profile)
            taken = takeProfileOption(words, parsed.request, error);
        else if (taken == OptionResult::NotMine && mode == RunMode::Clean)
            taken = takeCleanOption(arg, parsed.request);
        if (taken == OptionResult::Error)
            return false;
        if (taken == OptionResult::Taken)
            continue;
        if (arg.starts_with("--")) {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
        if (parsed.choice.project) {
            error = "more than one project given";
            return false;
        }
        parsed.choice.project = arg;
    }
    return true;
}

// The project's fields that a run reads.
void takeProjectFields(const ProjectState &state, RunRequest &request)
{
    request.projectDir = state.ProjectDir;
    request.outputDir = state.OutputDir;
    request.resultFilePath = state.ResultFilePath;
    request.kylixDir = state.KylixDir;
    request.definedSymbols = state.AlleDefinitionen;
    request.switches = state.switches;
    request.searchPath = state.Suchpfad;
    request.includePath = state.IncludePath;
}

int runCommand(const std::string &command, RunMode mode, const std::vector<std::string> &args)
{
    Parsed parsed;
    RunRequest &request = parsed.request;
    request.mode = mode;
    std::string error;
    if (!parseRunOptions(args, parsed, error))
        return usageError(command, error);

    ProjectState state;
    if (const int status = loadChosenProject(command, parsed.choice, state); status != 0)
        return status;
    for (const std::string &text : state.projectWarnings)
        std::cerr << "Warning: " << text << "\n";

    takeProjectFields(state, request);
    request.options.statements = parsed.statements.value_or(state.statements);
    if (mode == RunMode::PostMortem)
        request.options.initFinal = true;

    // A file size limit must show as a failed write, not end the program
    // between a file's two names.
    std::signal(SIGXFSZ, SIG_IGN);

    ConsoleObserver observer;
    RunDriver driver(observer, state.run);
    catchStopSignals();
    driver.Run(request);
    if (stopSignal != 0)
        return 128 + stopSignal;
    return driver.outcome() == RunDriver::Outcome::Ready ? 0 : 1;
}

} // namespace

int profileCommand(const std::vector<std::string> &args)
{
    return runCommand("profile", RunMode::Profile, args);
}

int postMortemCommand(const std::vector<std::string> &args)
{
    return runCommand("pm", RunMode::PostMortem, args);
}

int cleanCommand(const std::vector<std::string> &args)
{
    return runCommand("clean", RunMode::Clean, args);
}

} // namespace tickmeter::cli
