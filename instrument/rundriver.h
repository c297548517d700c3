#pragma once

#include "activation/methodlisttable.h"
#include "instrument/conditionals.h"
#include "instrument/enginestate.h"
#include "instrument/methodlist.h"

#include <string>
#include <vector>

namespace tickmeter {

class RunObserver;

// How measurement is switched on in the measured program (AUTOSTART).
enum ActivationMode : int {
    ActivateByApi = 0,    // "By API-call and online operation window"
    ActivateAtStart = 1,  // "At program start and by online operation window"
    ActivateByMethod = 2, // "By entering a selected method"
};

// The values of the measurement settings file "profile.ini" that a run takes
// from the main window's controls.
struct MeasureOptions
{
    bool threads = false;        // "Testee contains threads"
    bool mainThreadOnly = false; // "Main thread times only"
    bool inheritedCalls = false; // "Count inherited calls for caller"
    ActivationMode activation = ActivateAtStart;
    bool deactivate = false;  // "Deact. methods consuming < 1µs"
    bool asciiOutput = false; // "Additional output of results in ASCII"
    bool cycles = false;      // "Output in CPU-Cycles instead of µs"
    bool onTop = false;       // "Online op on top"
    bool pmThreads = false;   // "Code contains threads" (post-mortem review)
};

// Everything a run reads: the loaded project and the main window's controls.
struct RunRequest
{
    RunMode mode = RunMode::Profile;

    std::string projectDir; // absolute; a missing trailing "/" is added
    std::string outputDir;  // resolved output directory, no trailing "/" (trailing ":" are dropped)
    std::string resultFilePath; // outputDir + "/" + project name + ".txt"
    std::string kylixDir;       // replaces every "$(DELPHI)"
    std::string definedSymbols; // "Defined compiler symbols"
    SwitchTable switches;       // the project's compiler switches
    std::string searchPath;     // ":"-separated directories, the project directory first
    // ":"-separated directories where include files are looked for (after the
    // including file's own directory), before the search path.
    std::string includePath;
    std::string excludeText;    // "Exclude from profiling:"

    // Local procedures, initialization/finalization (always on in post-mortem
    // runs), assembler procedures, no uses insertion.
    EngineOptions options;
    bool writeProtected = false; // "Write protected files"

    // "Clean sources" page.
    bool deleteResults = false;  // "Delete measurement result files"
    bool deleteSettings = false; // "Delete profile.ini and proflst.asc"
    bool deleteHistory = false;  // "Delete measurement history file"

    MeasureOptions measure;
};

// Runs profile, clean and post-mortem passes over a project's source files.
// Every file is renamed to its backup name ("unit1.pas" -> "unit1.paY"),
// rewritten under its own name and the backup removed once the new file is
// complete; whatever fails, a source is never left without one intact copy.
class RunDriver
{
public:
    enum class Outcome {
        NoFiles, // the project directory holds no source file: nothing touched
        Stopped, // an error stopped the run (reported through the observer)
        Ready,   // the run went through
    };

    // ProcessFile results.
    enum ProcessResult : int {
        ProcessOk = 0,
        // The file could not be moved to its backup name or opened: it is untouched.
        ProcessMoveFailed = -1,
        // The new file could not be created: the source has its own name back.
        ProcessCreateFailed = -2,
        // Reading the backup or writing the new file failed: the backup stays.
        ProcessWriteFailed = -3,
        // A backup of an earlier run is in the way: nothing touched.
        ProcessBackupExists = -4,
    };

    // `runState` holds the method counter and the optimisation state, which
    // outlives a run; `previousList` receives the project's previous method list.
    RunDriver(RunObserver &observer, InstrumentRunState &runState,
              MethodListTable &previousList = sharedMethodTable());

    // Run the request. True once the run got past its start (the files were
    // listed and, in profile and post-mortem runs, the method list created);
    // false when the project directory holds no source file or the method list
    // cannot be created. The method list ("proflst.asc" in the output
    // directory) is closed, and its close checked, before Run returns.
    bool Run(const RunRequest &request);
    Outcome outcome() const { return m_outcome; }

    // Rewrite one file in `mode` through its backup name, with the options of
    // the last Run (the defaults before the first); one of ProcessResult.
    int ProcessFile(const std::string &path, RunMode mode);

    // "unit1.pas" -> "unit1.paY": the path with its last character replaced by "Y".
    static std::string BackupName(const std::string &path);

private:
    class EngineLog;
    friend class EngineLog;

    // The steps of Run.
    void startRun(const RunRequest &request);
    // The directories of "Exclude from profiling:", resolved, each with a "/".
    void listExcludedDirectories();
    // Make the output directory `outputDir` when the project names one that
    // does not exist yet (`made`); false, with the run stopped, when it cannot be made.
    bool makeOutputDirectory(const std::string &outputDir, bool &made);
    // Load the previous method list and open the new one; false when it cannot be created.
    bool startMethodList();
    // Count the files of the search path's directories, then process them;
    // false when the run stopped.
    bool processSearchPath(const std::string &searchPath);
    // The method list, profile.ini or the deletions of a clean run, and the
    // closing reports.
    void finishRun(bool instrumenting);

    // The directories to visit for the search path's `entries`, each once and
    // resolved, without the excluded ones, and the number of source files in
    // them; false when the run stopped (an entry that cannot be resolved, a
    // backup of an earlier run in the way).
    bool listSearchDirectories(const std::vector<std::string> &entries,
                               std::vector<std::string> &dirs, int &fileCount);
    bool processDirectory(const std::string &dir);
    // The run leaves files without the owner's write permission alone: each
    // is logged, and in a clean run one that still holds inserted statements
    // is kept for the closing report.
    void noteWriteProtected(const std::string &dir, const std::vector<std::string> &names);
    // A clean run that left write-protected files with inserted statements
    // reports them and does not end "Ready"; false then.
    bool reportUncleanedFiles();
    // The user asked the run to stop between two files: report it.
    void stoppedByUser();
    class OpenDirectory;
    bool processFileSteps(OpenDirectory &directory, const std::string &name);
    // The end of processFileSteps: what the file's ProcessResult means for the run.
    bool fileProcessed(int result, const std::string &name, const std::string &path);
    // Report a failure at the file `name` (with the log line `detail` when
    // not empty) and stop the run; false.
    bool fileFailed(const std::string &name, const std::string &detail);
    // The start of the file being rewritten, read into the read buffer.
    struct Preloaded
    {
        std::size_t bytes = 0;
        bool whole = false; // the bytes are all of the file
    };
    // ProcessFile for the file `name` relative to the directory `dirFd`
    // (`path` is its full path), whose permissions are `permissions`. `inFd`,
    // when not -1, is the file opened under its own name (closed here), with
    // `preloaded` read from it.
    int processFileAt(int dirFd, const std::string &name, const std::string &path,
                      unsigned permissions, RunMode mode, int inFd, Preloaded preloaded);
    bool openMethodList();
    // Closes the new list; a complete one (or the first list of the project)
    // replaces "proflst.asc", any other is deleted.
    bool closeMethodList(bool complete = false);
    void finishClean();
    bool finishInstrumenting();
    int rewrite(int inFd, int outFd, const std::string &path, RunMode mode, Preloaded preloaded);
    void log(const std::string &text);
    void stop(const std::string &text);
    void errorBox(const std::string &text);

    RunObserver &m_observer;
    InstrumentRunState &m_runState;
    MethodListTable &m_previousList;
    RunRequest m_request; // the request of the current (or last) run
    Outcome m_outcome = Outcome::NoFiles;

    std::string m_projectDir;
    std::string m_outputDir; // the output directory with a trailing "/"
    std::vector<std::string> m_excludeList;
    // "file;line" of each method number of the run, for proflst.loc.
    std::vector<std::string> m_sourceLocations;
    void noteSourceLocations(const std::string &path);
    void writeSourceLocations();
    FileListSink m_listFile;
    std::string m_listTempPath; // where the new list is written until it is complete
    bool m_hadPreviousList = false;
    MethodListWriter m_listWriter;
    // The read buffer of the file being rewritten, and the write buffer of
    // its new version; both kept from file to file.
    std::vector<char> m_readBuffer;
    std::vector<char> m_writeBuffer;
    int m_logLines = 0;
    int m_splitWarningLine = -1;
    int m_progress = 0;
    int m_fileCount = 0; // source files of the run's directories
    std::vector<std::string> m_uncleaned; // write-protected files that hold statements
};

} // namespace tickmeter
