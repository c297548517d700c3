// tickmeter profile / pm / clean: the main window's three runs, headless. The
// log goes to standard output line by line; status texts and message boxes go
// to standard error; a Yes/No question is answered Yes.
#include "cli/commands.h"
#include "cli/consolebuffer.h"

#include "app/project.h"
#include "app/settings.h"
#include "instrument/rundriver.h"
#include "instrument/runobserver.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

namespace tickmeter::cli {

namespace {

class ConsoleObserver : public RunObserver
{
public:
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
    std::optional<std::string> project;
    std::optional<std::string> kylixDir;
    LazarusOptions lazarus;
    RunRequest request;
};

int usageError(const std::string &command, const std::string &message)
{
    std::cerr << "tickmeter " << command << ": " << message << "\n" << usageText();
    return 2;
}

int runCommand(const std::string &command, RunMode mode, const std::vector<std::string> &args)
{
    Parsed parsed;
    RunRequest &request = parsed.request;
    std::optional<StatementStyle> statements;
    request.mode = mode;
    const bool profile = mode == RunMode::Profile;
    const bool postMortem = mode == RunMode::PostMortem;
    const bool clean = mode == RunMode::Clean;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const auto value = [&](std::string &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        bool known = true;
        std::string error;
        const LazarusOptionResult taken = parseLazarusOption(args, i, parsed.lazarus, error);
        if (taken == LazarusOptionResult::Error)
            return usageError(command, error);
        if (taken == LazarusOptionResult::Taken)
            continue;
        if (arg == "--kylix-dir") {
            std::string dir;
            if (!value(dir))
                return usageError(command, "--kylix-dir needs a directory");
            parsed.kylixDir = dir;
        } else if (arg == "--exclude") {
            if (!value(request.excludeText))
                return usageError(command, "--exclude needs a directory list");
        } else if (arg == "--local" && !clean) {
            request.options.localProcedures = true;
        } else if (arg == "--statements" && !clean) {
            std::string name;
            StatementStyle style = StatementStyle::Kylix;
            if (!value(name) || !ParseStatementStyle(name, style))
                return usageError(command, "--statements takes portable or kylix");
            statements = style;
        } else if (arg == "--asm" && !clean) {
            request.options.assemblerProcedures = true;
        } else if (arg == "--threads" && !clean) {
            (profile ? request.measure.threads : request.measure.pmThreads) = true;
        } else if (profile) {
            if (arg == "--init-final")
                request.options.initFinal = true;
            else if (arg == "--no-uses")
                request.options.noUsesInsertion = true;
            else if (arg == "--main-thread-only")
                request.measure.mainThreadOnly = true;
            else if (arg == "--inherited")
                request.measure.inheritedCalls = true;
            else if (arg == "--deactivate")
                request.measure.deactivate = true;
            else if (arg == "--ascii")
                request.measure.asciiOutput = true;
            else if (arg == "--cycles")
                request.measure.cycles = true;
            else if (arg == "--on-top")
                request.measure.onTop = true;
            else if (arg == "--activation") {
                std::string how;
                if (!value(how))
                    return usageError(command, "--activation needs start, api or method");
                if (how == "start")
                    request.measure.activation = 1;
                else if (how == "api")
                    request.measure.activation = 0;
                else if (how == "method")
                    request.measure.activation = 2;
                else
                    return usageError(command, "--activation takes start, api or method, not \"" +
                                                   how + "\"");
            } else
                known = false;
        } else if (clean) {
            if (arg == "--delete-results")
                request.deleteResults = true;
            else if (arg == "--delete-history")
                request.deleteHistory = true;
            else if (arg == "--delete-settings")
                request.deleteSettings = true;
            else
                known = false;
        } else {
            known = false;
        }
        if (known)
            continue;
        if (arg.starts_with("--"))
            return usageError(command, "unknown option \"" + arg + "\"");
        if (parsed.project)
            return usageError(command, "more than one project given");
        parsed.project = arg;
    }
    if (!parsed.project)
        return usageError(command, "no project file given");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*parsed.project, ec)) {
        std::cerr << "tickmeter " << command << ": no project file \"" << *parsed.project << "\"\n";
        return 2;
    }
    // The window's file dialog hands over an absolute path; so does this.
    const std::string dprPath =
        std::filesystem::absolute(*parsed.project, ec).lexically_normal().string();
    if (ec)
        return usageError(command, "cannot make \"" + *parsed.project + "\" an absolute path");

    Settings settings;
    settings.SetConfigFile(configFileBesideProgram());
    settings.SetKylixDirOverride(parsed.kylixDir);
    ProjectState state;
    state.lazarusOptions = parsed.lazarus;
    ChooseProject(state, dprPath);
    LoadProject(state, settings);
    // A project file that cannot be read stops the command before any file is touched.
    if (!state.loadError.empty()) {
        std::cerr << "tickmeter " << command << ": " << state.loadError << "\n";
        return 2;
    }
    for (const std::string &text : state.projectWarnings)
        std::cerr << "Warning: " << text << "\n";

    request.projectDir = state.ProjectDir;
    request.outputDir = state.OutputDir;
    request.resultFilePath = state.ResultFilePath;
    request.kylixDir = state.KylixDir;
    request.definedSymbols = state.AlleDefinitionen;
    request.switches = state.switches;
    request.searchPath = state.Suchpfad;
    request.includePath = state.IncludePath;
    request.options.statements = statements.value_or(state.statements);
    if (postMortem)
        request.options.initFinal = true;

    // A file size limit must show as a failed write, not end the program
    // between a file's two names.
    std::signal(SIGXFSZ, SIG_IGN);

    ConsoleObserver observer;
    RunDriver driver(observer, state.run);
    driver.Run(request);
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
