// tickmeter info: the project as the main window shows it after choosing the
// .dpr file: its fields and the warnings that would be shown.
#include "cli/commands.h"

#include <iostream>
#include <unistd.h>

namespace tickmeter::cli {

namespace {

// The project's fields as the main window shows them, one "label<TAB>value"
// line each, then the warnings it would show.
void printProject(const ProjectState &state)
{
    // Each field is printed as one line of label, tab and value, in the order the window shows
    // them.
    std::cout << "Project:\t" << state.LabProject << "\n"
              << "Defined compiler symbols:\t" << state.AlleDefinitionen << "\n"
              << "Activated compiler switches:\t" << state.AlleOptionen << "\n"
              << "EXE-/DLL-output directory:\t" << state.ExeAusgabe << "\n"
              << "DPR-dir.+units search path:\t" << state.Suchpfad << "\n"
              << "Results:\t" << state.ResultFilePath << "\n"
              << "Statements:\t" << StatementStyleDescription(state.statements) << "\n";
    // Only Lazarus projects add a build mode, a main source, an include path and packages. The
    // known modes are joined with ", ", e.g. Debug and Release give "(of Debug, Release)".
    if (state.lazarus) {
        const LazarusProject &lp = state.lazarusProject;
        std::string modes;
        for (const std::string &mode : lp.buildModes)
            modes += (modes.empty() ? "" : ", ") + mode;
        std::cout << "Build mode:\t" << lp.buildMode << " (of " << modes << ")\n"
                  << "Main source:\t" << lp.mainSource << "\n"
                  << "Include path:\t" << state.IncludePath << "\n";
        // A package with no .lpk file found prints "not found"; otherwise its instrumented flag
        // picks "profiled" or "library".
        for (const LazarusPackage &p : lp.packages)
            std::cout << "Package:\t" << p.name << "\t"
                      << (p.lpkFile.empty() ? "not found"
                                            : (p.instrumented ? "profiled" : "library"))
                      << "\t" << p.lpkFile << "\n";
    }
    const ProjectWarnings &w = state.warnings;
    // The fixed warnings are printed in this table's order, each only when its flag is set. The
    // project's own warning texts follow them.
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
}

} // namespace

int infoCommand(const std::vector<std::string> &args)
{
    ProjectChoice choice;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        // Lazarus options are tried first on each word. When one is Taken, i has already moved
        // past its value, so the loop goes on from there.
        const LazarusOptionResult taken = parseLazarusOption(args, i, choice.lazarus, error);
        if (taken == LazarusOptionResult::Error)
            return usageError("info", error);
        if (taken == LazarusOptionResult::Taken)
            continue;
        // Any other word starting with "--" is refused. The first plain word is the project, and a
        // second one is a usage error.
        if (args[i] == "--kylix-dir") {
            if (i + 1 >= args.size())
                return usageError("info", "--kylix-dir needs a directory");
            choice.kylixDir = args[++i];
        } else if (args[i].starts_with("--")) {
            return usageError("info", "unknown option \"" + args[i] + "\"");
        } else if (choice.project) {
            return usageError("info", "more than one project given");
        } else {
            choice.project = args[i];
        }
    }
    ProjectState state;
    // loadChosenProject has already written the reason to standard error, so its status is passed
    // back unchanged.
    if (const int status = loadChosenProject("info", choice, state); status != 0)
        return status;
    printProject(state);
    return 0;
}

} // namespace tickmeter::cli
