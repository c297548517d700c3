#pragma once

#include <optional>
#include <string>

namespace tickmeter {

// Section of profiler.cfi and profile.ini that holds every key.
inline constexpr const char *ProfilerSection = "PROFILER";
// Section of the project option file that text reads use.
inline constexpr const char *DirectoriesSection = "Directories";
// IDE directory used when profiler.cfi names none.
inline constexpr const char *DefaultKylixDir = "/root/kylix";

// Settings access: the one way the profiler reads and writes its ini files.
// It holds one current path per file role: the configuration file
// profiler.cfi, the measurement settings file profile.ini and the project's
// option file. Every call opens the file, reads or writes one key and closes
// it again; nothing is cached, so changes made meanwhile by the IDE, the
// installer or the measurement runtime are seen at the next call.
//
// Writes return 0 on success and a negative IniResult when the file could
// not be read or written; a failed write leaves the old file as it was.
class Settings
{
public:
    void SetConfigFile(const std::string &path) { m_configFile = path; }
    const std::string &ConfigFile() const { return m_configFile; }
    std::string ReadConfigText(const std::string &key, const std::string &defaultText) const;
    int ReadConfigInt(const std::string &key, int defaultValue) const;
    int WriteConfigText(const std::string &key, const std::string &value) const;

    void SetMeasureFile(const std::string &path) { m_measureFile = path; }
    const std::string &MeasureFile() const { return m_measureFile; }
    std::string ReadMeasureText(const std::string &key, const std::string &defaultText) const;
    int ReadMeasureInt(const std::string &key, int defaultValue) const;
    int WriteMeasureText(const std::string &key, const std::string &value) const;

    // The option file is the IDE's: its keys are matched without regard to
    // letter case, as the IDE's spelling of them varies.
    void SetOptionFile(const std::string &path) { m_optionFile = path; }
    const std::string &OptionFile() const { return m_optionFile; }
    // Text of `key` in section Directories.
    std::string ReadOptionText(const std::string &key, const std::string &defaultText) const;
    int ReadOptionInt(const std::string &section, const std::string &key, int defaultValue) const;

    // The IDE installation directory: DLIB of profiler.cfi, "/root/kylix"
    // when missing. A directory given with SetKylixDirOverride (the command
    // line's choice) takes its place.
    std::string GetKylixDir() const;
    void SetKylixDirOverride(std::optional<std::string> dir)
    {
        m_kylixDirOverride = std::move(dir);
    }

private:
    std::string m_configFile;
    std::string m_measureFile;
    std::string m_optionFile;
    std::optional<std::string> m_kylixDirOverride;
};

// The speed index of this computer: the fewest time-stamp counter cycles
// that ten far-apart memory reads take, over 400 tries, less the cost of
// reading the counter. Needs 20,000,004 bytes while it runs; returns 0 when
// they cannot be had. Comparable only with indexes taken the same way.
double MeasureSpeedIndex();

// The index as stored in LOCALINDEX: rounded, no decimals.
std::string SpeedIndexText(double index);

} // namespace tickmeter
