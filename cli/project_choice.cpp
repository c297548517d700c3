// Loading the project that the info, profile, pm and clean commands name.
#include "cli/commands.h"

#include "app/lazarusproject.h"
#include "app/settings.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace tickmeter::cli {

int usageError(const std::string &command, const std::string &message)
{
    std::cerr << "tickmeter " << command << ": " << message << "\n" << usageText();
    return 2;
}

int loadChosenProject(const std::string &command, const ProjectChoice &choice, ProjectState &state)
{
    if (!choice.project)
        return usageError(command, "no project file given");
    const std::string &project = *choice.project;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(project, ec)) {
        std::cerr << "tickmeter " << command << ": no project file \"" << project << "\"\n";
        return 2;
    }
    // The project's name is taken from the file's: any other file would name a
    // project that is not there and have the sources beside it rewritten.
    if (!project.ends_with(".dpr") && !IsLazarusProjectFile(project)) {
        std::cerr << "tickmeter " << command << ": \"" << project
                  << "\" is not a project file (a .dpr, .lpi or .lpr)\n";
        return 2;
    }
    // The window's file dialog hands over an absolute path; so does this.
    const std::string dprPath = std::filesystem::absolute(project, ec).lexically_normal().string();
    if (ec)
        return usageError(command, "cannot make \"" + project + "\" an absolute path");

    Settings settings;
    settings.SetConfigFile(configFileBesideProgram());
    settings.SetKylixDirOverride(choice.kylixDir);
    state.lazarusOptions = choice.lazarus;
    ChooseProject(state, dprPath);
    LoadProject(state, settings);
    // A project file that cannot be read stops the command before any file is touched.
    if (!state.loadError.empty()) {
        std::cerr << "tickmeter " << command << ": " << state.loadError << "\n";
        return 2;
    }
    return 0;
}

} // namespace tickmeter::cli
