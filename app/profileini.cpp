/*
 * Reads and updates the measurement settings file, profile.ini, that sits in the project's
 * directory. LoadMeasureSettings and every Store function first go through selectProjectFile,
 * which points the shared Settings object at that file only when a project is given and the file
 * exists; otherwise Settings keeps whatever measure file it had before. Loading treats a box as
 * checked only when its key reads as the integer 1. Storing writes "1" or "0" as text, one key at
 * a time, through writeKeys.
 */
#include "app/profileini.h"

#include "app/settings.h"
#include "ini/inifile.h"

#include <utility>
#include <vector>

namespace tickmeter {

namespace {

// Box values in the form the load side reads them: "1" counts as checked, "0" does not.
const char *flag(bool on)
{
    return on ? "1" : "0";
}

// AUTOSTART of the radio buttons: "1" at start, "0" by API call, "2" otherwise.
const char *activationText(ActivationMode activation)
{
    if (activation == ActivateAtStart)
        return "1";
    if (activation == ActivateByApi)
        return "0";
    return "2";
}

// Write `keys` one at a time, in order; stop at the first failure.
int writeKeys(Settings &settings, const std::vector<std::pair<const char *, std::string>> &keys)
{
    // Keys written before a failure stay written. For example, if StoreAsciiExport fails on
    // SUMMARY, ASCIIEXPORT is already updated and DETAILS is never written.
    for (const auto &[key, value] : keys)
        if (const int rc = settings.WriteMeasureText(key, value); rc < 0)
            return rc;
    return 0;
}

// Select the project's profile.ini when it exists; false when it does not.
bool selectProjectFile(Settings &settings, const std::string &projectPath)
{
    // Without a project there is no project directory, and a profile.ini in
    // whatever directory the program runs in is none of its business.
    if (projectPath.empty())
        return false;
    const std::string path = ProjectMeasureFile(projectPath);
    if (!IniFile(path).exists())
        return false;
    settings.SetMeasureFile(path);
    return true;
}

// Returning 1 without writing lets callers tell "no file to store into" apart from a failed write,
// which comes back negative from writeKeys.
int storeKeys(Settings &settings, const std::string &projectPath,
              const std::vector<std::pair<const char *, std::string>> &keys)
{
    if (!selectProjectFile(settings, projectPath))
        return 1;
    return writeKeys(settings, keys);
}

} // namespace

std::string ProjectMeasureFile(const std::string &projectPath)
{
    // The directory keeps its trailing slash, so "/src/app.dpr" gives "/src/profile.ini". A path
    // without "/" gives the bare file name, relative to the working directory.
    const std::size_t slash = projectPath.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string() : projectPath.substr(0, slash + 1);
    return dir + MeasureFileName;
}

std::optional<ActivationMode> ActivationModeFromNumber(int number)
{
    // The case labels are the enum values themselves, so the cast only ever produces a declared
    // mode. Any other number, such as 3 or -1, yields nothing.
    switch (number) {
    case ActivateByApi:
    case ActivateAtStart:
    case ActivateByMethod:
        return static_cast<ActivationMode>(number);
    default:
        return std::nullopt;
    }
}

std::optional<StoredMeasureSettings> LoadMeasureSettings(Settings &settings,
                                                         const std::string &projectPath)
{
    if (!selectProjectFile(settings, projectPath))
        return std::nullopt;
    StoredMeasureSettings stored;
    // A missing key reads as 0, which means unchecked. Any value other than 1, for example 2, is
    // also unchecked.
    auto box = [&](const char *key) { return settings.ReadMeasureInt(key, 0) == 1; };
    stored.threads = box("THREADS");
    stored.mainThreadOnly = box("MAINTHREADONLY");
    stored.deactivate = box("DEACTIVATE");
    stored.inherited = box("INHERITED");
    stored.ascii = box("ASCIIEXPORT");
    stored.cycles = box("CYCLES");
    stored.onTop = box("ONTOP");
    // A missing AUTOSTART key reads as ActivateAtStart. A stored number outside the three modes
    // leaves autostart empty.
    stored.autostart =
        ActivationModeFromNumber(settings.ReadMeasureInt("AUTOSTART", ActivateAtStart));
    stored.exclude = settings.ReadMeasureText("EXCLUDE", "");
    // Kylix is only a starting value for the parser's output parameter; statements stays empty
    // unless the stored text parses.
    StatementStyle style = StatementStyle::Kylix;
    if (ParseStatementStyle(settings.ReadMeasureText("STATEMENTS", ""), style))
        stored.statements = style;
    return stored;
}

int StoreInherited(Settings &settings, const std::string &projectPath, bool checked)
{
    return storeKeys(settings, projectPath, {{"INHERITED", flag(checked)}});
}

int StoreThreads(Settings &settings, const std::string &projectPath, bool checked)
{
    return storeKeys(settings, projectPath, {{"THREADS", flag(checked)}});
}

int StoreDeactivate(Settings &settings, const std::string &projectPath, bool checked)
{
    return storeKeys(settings, projectPath, {{"DEACTIVATE", flag(checked)}});
}

int StoreAsciiExport(Settings &settings, const std::string &projectPath, bool checked)
{
    // All three keys receive the same flag and are written in this order.
    return storeKeys(
        settings, projectPath,
        {{"ASCIIEXPORT", flag(checked)}, {"SUMMARY", flag(checked)}, {"DETAILS", flag(checked)}});
}

int StoreCycles(Settings &settings, const std::string &projectPath, bool checked)
{
    return storeKeys(settings, projectPath, {{"CYCLES", flag(checked)}});
}

int StoreOnTop(Settings &settings, const std::string &projectPath, bool checked)
{
    return storeKeys(settings, projectPath, {{"ONTOP", flag(checked)}});
}

int StoreActivationMode(Settings &settings, const std::string &projectPath,
                        ActivationMode activation)
{
    return storeKeys(settings, projectPath, {{"AUTOSTART", activationText(activation)}});
}

int StoreStatements(Settings &settings, const std::string &projectPath, StatementStyle style)
{
    return storeKeys(settings, projectPath, {{"STATEMENTS", StatementStyleName(style)}});
}

int StoreExclude(Settings &settings, const std::string &projectPath, const std::string &text)
{
    return storeKeys(settings, projectPath, {{"EXCLUDE", text}});
}

} // namespace tickmeter
