// tickmeter info: the project as the main window shows it after choosing the
// .dpr file: its fields and the warnings that would be shown.
#include "cli/commands.h"

#include "app/project.h"
#include "app/settings.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace tickmeter::cli {

namespace {

int usageError(const std::string &message)
{
    std::cerr << "tickmeter info: " << message << "\n" << usageText();
    return 2;
}

} // namespace

int infoCommand(const std::vector<std::string> &args)
{
    std::optional<std::string> project;
    std::optional<std::string> kylixDir;
    LazarusOptions lazarus;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        const LazarusOptionResult taken = parseLazarusOption(args, i, lazarus, error);
        if (taken == LazarusOptionResult::Error)
            return usageError(error);
        if (taken == LazarusOptionResult::Taken)
            continue;
        if (args[i] == "--kylix-dir") {
            if (i + 1 >= args.size())
                return usageError("--kylix-dir needs a directory");
            kylixDir = args[++i];
        } else if (args[i].starts_with("--")) {
            return usageError("unknown option \"" + args[i] + "\"");
        } else if (project) {
            return usageError("more than one project given");
        } else {
            project = args[i];
        }
    }
    if (!project)
        return usageError("no project file given");

    std::error_code ec;
    if (!std::filesystem::is_regular_file(*project, ec)) {
        std::cerr << "tickmeter info: no project file \"" << *project << "\"\n";
        return 2;
    }
    // The window's file dialog hands over an absolute path; so does this.
    const std::string dprPath = std::filesystem::absolute(*project, ec).lexically_normal().string();
    if (ec)
        return usageError("cannot make \"" + *project + "\" an absolute path");

    Settings settings;
    settings.SetConfigFile(configFileBesideProgram());
    settings.SetKylixDirOverride(kylixDir);

    ProjectState state;
    state.lazarusOptions = lazarus;
    ChooseProject(state, dprPath);
    LoadProject(state, settings);
    if (!state.loadError.empty()) {
        std::cerr << "tickmeter info: " << state.loadError << "\n";
        return 2;
    }

    std::cout << "Project:\t" << state.LabProject << "\n"
              << "Defined compiler symbols:\t" << state.AlleDefinitionen << "\n"
              << "Activated compiler switches:\t" << state.AlleOptionen << "\n"
              << "EXE-/DLL-output directory:\t" << state.ExeAusgabe << "\n"
              << "DPR-dir.+units search path:\t" << state.Suchpfad << "\n"
              << "Results:\t" << state.ResultFilePath << "\n"
              << "Statements:\t" << StatementStyleDescription(state.statements) << "\n";
    if (state.lazarus) {
        const LazarusProject &lp = state.lazarusProject;
        std::string modes;
        for (const std::string &mode : lp.buildModes)
            modes += (modes.empty() ? "" : ", ") + mode;
        std::cout << "Build mode:\t" << lp.buildMode << " (of " << modes << ")\n"
                  << "Main source:\t" << lp.mainSource << "\n"
                  << "Include path:\t" << state.IncludePath << "\n";
        for (const LazarusPackage &p : lp.packages)
            std::cout << "Package:\t" << p.name << "\t"
                      << (p.lpkFile.empty() ? "not found"
                                            : (p.instrumented ? "profiled" : "library"))
                      << "\t" << p.lpkFile << "\n";
    }
    const ProjectWarnings &w = state.warnings;
    const std::pair<bool, const char *> labels[] = {
        {w.NoOptionFileWarning, "Project has no kof-file !"},
        {w.CompileWarning, "Please compile !!!"},
        {w.NoSelect, "No project selected ! !"},
        {w.DefineSymbolWarning, "Please define the symbol"},
        {w.ProfileSymbolWarning, "PROFILE for your project !"},
        {w.SaveProjectWarning, "After that save the project !"},
    };
    for (const auto &[shown, text] : labels)
        if (shown)
            std::cout << "Warnings :\t" << text << "\n";
    for (const std::string &text : state.projectWarnings)
        std::cout << "Warnings :\t" << text << "\n";
    return 0;
}

} // namespace tickmeter::cli
