#include "app/project.h"

#include "app/settings.h"
#include "base/ascii.h"
#include "ini/inifile.h"
#include "instrument/paths.h"

#include <cctype>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tickmeter {

namespace {

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

void removeTrailing(std::string &text, char c)
{
    while (!text.empty() && text.back() == c)
        text.pop_back();
}

// Letters read from [Compiler]; E, F, K and N are no switches.
bool isNoSwitch(char letter)
{
    return letter == 'E' || letter == 'F' || letter == 'K' || letter == 'N';
}

// A switch value fits one byte. The IDE writes 0 or 1 (A: the alignment);
// beyond the byte a negative value counts as off and a larger one as on.
unsigned char switchByte(int value)
{
    if (value < 0)
        return SwitchTable::Off;
    if (value > 255)
        return SwitchTable::On;
    return static_cast<unsigned char>(value);
}

void resetSwitches(SwitchTable &switches)
{
    for (char letter = 'A'; letter <= 'Y'; ++letter)
        switches.setState(letter, isNoSwitch(letter) ? SwitchTable::Unknown : SwitchTable::Off);
}

std::string joinList(const std::vector<std::string> &items, const char *separator)
{
    std::string text;
    for (const std::string &item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

// The fields of a Lazarus project from its .lpi, for the chosen build mode.
void refreshLazarusProject(ProjectState &state)
{
    LazarusProject &lp = state.lazarusProject;
    state.projectWarnings.clear();
    state.IncludePath.clear();
    state.ExeAusgabe.clear();
    if (ReadLazarusProject(state.ProjectPath, state.lazarusOptions, lp, state.loadError) < 0) {
        state.AlleDefinitionen.clear();
        state.AlleOptionen.clear();
        return;
    }
    state.optionFileUsable = true;
    state.run.optimisation = false;
    state.projectWarnings = lp.warnings;

    // The documented lazbuild build defines PROFILE; the instrumenter sees
    // the sources as that build compiles them.
    std::vector<std::string> symbols = lp.defines;
    bool profile = false;
    for (const std::string &symbol : symbols)
        profile = profile || UpperCase(symbol) == "PROFILE";
    if (!profile)
        symbols.push_back("PROFILE");
    state.AlleDefinitionen = joinList(symbols, " ") + " " + FreePascalSymbols(lp.targetCPU, lp.targetOS);

    // Free Pascal's defaults as Lazarus compiles (debug information,
    // extended syntax), with the checks of the build mode. Optimisation stays
    // off in the table: it does not harm the statements of Free Pascal.
    const std::pair<char, bool> letters[] = {
        {'C', lp.assertions},  {'D', true},           {'H', lp.ansiStrings},
        {'I', lp.ioChecks},    {'Q', lp.overflowChecks}, {'R', lp.rangeChecks},
        {'S', lp.stackChecks}, {'X', true},
    };
    std::string switchText;
    for (const auto &[letter, on] : letters) {
        state.switches.setState(letter, on ? SwitchTable::On : SwitchTable::Off);
        if (on)
            switchText += std::string(1, letter) + "+ ";
    }
    state.AlleOptionen = switchText;

    state.Suchpfad = joinList(lp.sourceDirs, ":");
    state.IncludePath = joinList(lp.includeDirs, ":");
    // The runtime writes its files beside the executable, named after it.
    const std::filesystem::path target(lp.targetFile);
    state.OutputDir = target.parent_path().string();
    state.ResultFilePath = state.OutputDir + "/" + target.stem().string() + ".txt";
    if (state.WindowMode == TabMode::Instrument)
        state.ExeAusgabe = state.OutputDir;
}

} // namespace

std::string UserHomeDirectory()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry
    {
    };
    struct passwd *result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_dir)
        return {};
    return result->pw_dir;
}

std::string ExpandDirectoryMacros(const std::string &text, const std::string &kylixDir,
                                  const std::string &homeDir)
{
    std::string out = replaceAll(text, "$(DELPHI)", kylixDir);
    out = replaceAll(out, "$(HOME)", homeDir);
    // "$HOME" only as a whole name: "$HOMEPAGE" is left alone.
    static const std::string bare = "$HOME";
    for (std::size_t pos = out.find(bare); pos != std::string::npos; pos = out.find(bare, pos)) {
        const std::size_t after = pos + bare.size();
        if (after < out.size() &&
            (std::isalnum(static_cast<unsigned char>(out[after])) || out[after] == '_')) {
            pos = after;
            continue;
        }
        out.replace(pos, bare.size(), homeDir);
        pos += homeDir.size();
    }
    return out;
}

std::string RemovePathEntries(std::string list, const std::string &entry)
{
    if (list.empty() || entry.empty())
        return list;
    for (std::size_t p = list.find(entry); p != std::string::npos; p = list.find(entry)) {
        // The whole entry goes, from just after the ":" in front of it, so
        // that «/a/lib/x» less «/lib» leaves no «/a» to run into the next one.
        const std::size_t colon = p == 0 ? std::string::npos : list.rfind(':', p - 1);
        const std::size_t begin = colon == std::string::npos ? 0 : colon + 1;
        std::size_t sep = list.find(':', p);
        if (sep == std::string::npos)
            sep = list.find(' ', p);
        if (sep == std::string::npos)
            list.erase(begin); // the last entry: its separator in front stays
        else
            list.erase(begin, sep + 1 - begin);
    }
    return list;
}

void ChooseProject(ProjectState &state, const std::string &dprPath)
{
    state.lazarus = IsLazarusProjectFile(dprPath);
    state.ProjectPath = state.lazarus ? LazarusInfoFile(dprPath) : dprPath;
    const std::string &path = state.ProjectPath;
    const std::size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find('.');
    state.ProjectName = dot == std::string::npos ? std::string() : file.substr(0, dot);
    state.ProjectDir = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int SelectProjectFile(ProjectState &state, Settings &settings, const std::string &dprPath)
{
    ChooseProject(state, dprPath);
    LoadProject(state, settings);
    std::string dir = state.ProjectDir;
    removeTrailing(dir, '/');
    int rc = settings.WriteConfigText("PATH", dir);
    if (rc >= 0)
        rc = settings.WriteConfigText("PROJECT", state.ProjectName);
    ClearProjectFields(state);
    return rc < 0 ? rc : 0;
}

const char *StatementStyleDescription(StatementStyle style)
{
    return style == StatementStyle::Portable
               ? "portable: plain Pascal calls, for Free Pascal on any processor"
               : "kylix: 32-bit x86 assembler, builds only for i386";
}

void LoadProject(ProjectState &state, Settings &settings)
{
    if (state.lazarus) {
        // The .lpi is the option file; its name is shown as it is.
        state.LabProject = state.ProjectPath;
        state.OptionFilePath = state.ProjectPath;
    } else {
        state.LabProject = state.ProjectDir + "/" + state.ProjectName + ".dpr";
        state.OptionFilePath = state.ProjectDir + "/" + state.ProjectName + ".kof";
    }
    RefreshProject(state, settings);
    UpdateWarnings(state, settings);
}

namespace {

// The style stored by the window in the project's profile.ini, else the one
// the last run wrote beside the executable, else the project kind's default.
StatementStyle storedStatements(const ProjectState &state)
{
    StatementStyle style = StatementStyle::Kylix;
    if (state.measureSettings && state.measureSettings->statements)
        return *state.measureSettings->statements;
    if (!state.OutputDir.empty()) {
        const IniFile ini(state.OutputDir + "/" + MeasureFileName);
        if (ParseStatementStyle(ini.readText("PROFILER", "STATEMENTS", ""), style))
            return style;
    }
    // Lazarus projects are built by today's Free Pascal.
    return state.lazarus ? StatementStyle::Portable : StatementStyle::Kylix;
}

void refreshOptionFields(ProjectState &state, Settings &settings);

} // namespace

void RefreshProject(ProjectState &state, Settings &settings)
{
    refreshOptionFields(state, settings);
    state.statements = storedStatements(state);
}

namespace {

// Without a usable option file the IDE's defaults hold: the usual switches,
// and the project directory as the only source and output directory.
void fillDefaultOptions(ProjectState &state, const std::string &projectDir)
{
    state.AlleOptionen = DefaultSwitchText;
    for (char letter : std::string("ACDHIJOPVX"))
        state.switches.setState(letter, SwitchTable::On);
    state.Suchpfad = projectDir;
    state.OutputDir = projectDir;
    state.ResultFilePath = state.OutputDir + "/" + state.ProjectName + ".txt";
    if (state.WindowMode == TabMode::Instrument)
        state.ExeAusgabe = state.OutputDir;
}

// The switch table and the switch text ("X+ " for each switch on) from the
// option file's [Compiler] section.
void readSwitches(ProjectState &state, Settings &settings)
{
    std::string switchText;
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        if (state.switches.state(letter) == SwitchTable::Unknown)
            continue;
        const int value = settings.ReadOptionInt("Compiler", std::string(1, letter), 0);
        if (letter == 'A') {
            // A holds the alignment in bytes: wider than one byte is "A+".
            state.switches.setState('A', value > 1 ? SwitchTable::On : SwitchTable::Off);
            if (value > 1)
                switchText += "A+ ";
            continue;
        }
        state.switches.setState(letter, switchByte(value));
        if (value > 0)
            switchText += std::string(1, letter) + "+ ";
    }
    state.AlleOptionen = switchText;
}

// The directories a run visits: the option file's SearchPath without the
// IDE's own trees, resolved against the project directory, which comes first.
std::string searchPathList(const ProjectState &state, Settings &settings, const std::string &home,
                           const std::string &projectDir)
{
    std::string listed = settings.ReadOptionText("SearchPath", "");
    // The IDE's own library and source trees are never profiled.
    for (const std::string &ideDir : {std::string("$(DELPHI)/lib"), state.KylixDir + "/lib",
                                      std::string("$(DELPHI)/source"), state.KylixDir + "/source"})
        listed = RemovePathEntries(listed, ideDir);
    listed = ExpandDirectoryMacros(listed, state.KylixDir, home);
    if (listed.empty())
        return projectDir;
    std::string list = NormalizePathList(listed);
    std::string resolved = list;
    if (ResolvePathList(resolved, state.ProjectDir) == 0)
        list = resolved;
    list += ":";
    // The project directory comes first unless the list already names it.
    const std::string first = projectDir + ":";
    if ((":" + list).find(":" + first) == std::string::npos)
        list = first + list;
    removeTrailing(list, ':');
    return list;
}

// The option file's OutPutDir, resolved against the project directory; the
// project directory when it names none.
std::string outputDirectory(const ProjectState &state, Settings &settings, const std::string &home,
                            const std::string &projectDir)
{
    std::string dir =
        ExpandDirectoryMacros(settings.ReadOptionText("OutPutDir", ""), state.KylixDir, home);
    if (dir.empty())
        return projectDir;
    dir = NormalizePathList(dir);
    removeTrailing(dir, ':');
    std::string resolved = dir;
    if (ResolvePathList(resolved, state.ProjectDir) == 0)
        dir = resolved;
    return dir;
}

void refreshOptionFields(ProjectState &state, Settings &settings)
{
    state.measureSettings = LoadMeasureSettings(settings, state.ProjectPath);
    state.Suchpfad.clear();
    state.OutputDir.clear();
    state.ResultFilePath.clear();
    state.optionFileUsable = false;
    state.loadError.clear();
    if (state.ProjectPath.empty()) {
        state.AlleDefinitionen.clear();
        state.AlleOptionen.clear();
        state.warnings.NoSelect = true;
        return;
    }

    state.KylixDir = settings.GetKylixDir();
    state.AlleDefinitionen = PredefinedSymbols;
    resetSwitches(state.switches);
    if (state.lazarus) {
        refreshLazarusProject(state);
        return;
    }

    // The alignment key A doubles as the test for a usable option file: the
    // IDE always writes it, and 9 is no alignment it knows.
    settings.SetOptionFile(state.OptionFilePath);
    const std::string projectDir = NormalizePathList(state.ProjectDir);
    if (settings.ReadOptionInt("Compiler", "A", 9) == 9) {
        fillDefaultOptions(state, projectDir);
        return;
    }

    state.optionFileUsable = true;
    state.run.optimisation = false;
    const std::string conditionals = settings.ReadOptionText("Conditionals", "");
    if (!conditionals.empty())
        state.AlleDefinitionen = conditionals + " " + PredefinedSymbols;
    readSwitches(state, settings);

    const std::string home = UserHomeDirectory();
    state.Suchpfad = searchPathList(state, settings, home, projectDir);
    state.OutputDir = outputDirectory(state, settings, home, projectDir);
    if (state.WindowMode == TabMode::Instrument)
        state.ExeAusgabe = state.OutputDir;
    state.ResultFilePath = state.OutputDir + "/" + state.ProjectName + ".txt";
}

} // namespace

void UpdateWarnings(ProjectState &state, Settings &settings)
{
    ProjectWarnings &w = state.warnings;
    const bool selected = !state.ProjectName.empty();
    w.NoSelect = !selected;
    state.runButtonsEnabled = selected;

    bool usable = true;
    if (!selected) {
        // Without a project there are no options to warn about.
        w.NoOptionFileWarning = w.CompileWarning = false;
        w.DefineSymbolWarning = w.ProfileSymbolWarning = w.SaveProjectWarning = false;
        w.WarnLab = true;
        return;
    }
    if (state.lazarus) {
        usable = state.loadError.empty();
        state.runButtonsEnabled = usable;
    } else {
        settings.SetOptionFile(state.OptionFilePath);
        usable = settings.ReadOptionInt("Compiler", "A", 9) != 9;
    }
    if (usable) {
        w.NoOptionFileWarning = w.CompileWarning = false;
        // A plain substring test: NOPROFILE counts as well.
        const bool profile = UpperCase(state.AlleDefinitionen).find("PROFILE") != std::string::npos;
        w.DefineSymbolWarning = w.ProfileSymbolWarning = w.SaveProjectWarning = !profile;
    } else {
        w.NoOptionFileWarning = w.CompileWarning = true;
        w.DefineSymbolWarning = w.ProfileSymbolWarning = w.SaveProjectWarning = true;
    }
    w.WarnLab = w.NoOptionFileWarning || w.NoSelect || w.DefineSymbolWarning;
}

void ClearProjectFields(ProjectState &state)
{
    if (state.WindowMode == TabMode::Clean) {
        state.AlleDefinitionen.clear();
        state.AlleOptionen.clear();
    }
}

} // namespace tickmeter
