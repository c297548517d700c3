#pragma once

#include "app/project.h"
#include "app/ui/startup.h"
#include "instrument/enginestate.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace tickmeter {

class Settings;
class TLogForm;
class TSaveForm;
class TStepForm;

// The profiler's main window: the project, the option boxes of the four
// tabs and the buttons that start a run or the viewer. Runs execute inside
// the click handler; the run reports to the status bar, the progress bar and
// the log window as it goes, and lets the window's events run between its
// files: while it runs, Stop (or closing the window) ends it after the file
// at hand, and the other controls are disabled.
//
// Every check box and radio button handler is bound to the state change, not
// to the mouse click, so setting a box from program code (loading
// profiler.cfi or profile.ini) runs its handler exactly as a click does.
class TTickwatch : public QWidget
{
    Q_OBJECT
public:
    TTickwatch(Settings &settings, const StartupProject &start, QWidget *parent = nullptr);
    ~TTickwatch() override;

    // The windows that are created after the main window.
    void setAuxiliaryWindows(TStepForm *stepForm, TLogForm *logForm, TSaveForm *saveForm);

    // The file dialog of "Select project" / "Select results": gets title,
    // initial directory and name filter, returns the chosen path or nothing.
    using FileChooser =
        std::function<QString(const QString &title, const QString &dir, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // What "View" passes to the result viewer.
    struct ViewRequest
    {
        QString resultFile;
        bool cycles = false;
        double threshold = 0;  // µs; 0: nothing excluded
        double otherIndex = 0; // speed index of the emulated computer
        double localIndex = 0; // LOCALINDEX of this computer
        double otherMHz = 0;   // clock of the emulated computer
    };
    // The viewer: sizes its window to 780 x 520, shows it, lets pending
    // window events run once, loads and shows the run and returns its load
    // status (0 or more success, -2 empty file, -3 history error, other
    // negative: file access). Until one is set, "View" says that the viewer
    // is not available.
    using Viewer = std::function<int(const ViewRequest &)>;
    void setViewer(Viewer viewer) { m_viewer = std::move(viewer); }
    // The activating-methods editor, opened on a method list file; the main
    // window hides while it is open. Until one is set, opening it says so in
    // the status bar.
    using ActivationEditor = std::function<void(const std::string &listPath)>;
    void setActivationEditor(ActivationEditor editor) { m_activationEditor = std::move(editor); }

    struct RunOptions
    {
        bool ProfileLocalProcs = false;
        bool ProcessInitFinal = false;
        bool ProcessWriteProtected = false;
    };

    const ProjectState &project() const { return m_project; }
    TabMode windowMode() const { return m_project.WindowMode; }
    const RunOptions &runOptions() const { return m_runOptions; }
    double exclusionThreshold() const { return m_threshold; }
    QString statusText() const;
    TLogForm *logForm() const { return m_logForm; }

    // The application became active again (after a "Save all" in the IDE).
    void applicationActivated();

    // Operations the other windows use.
    void UpdateTabMode();
    void UpdateWarnings();
    void UpdateViewButton();
    void UpdateActivationControls();
    void RefreshProject();
    bool ConfirmSourcesSaved();
    // A Profile or PM Review run (any other mode is taken as PM Review).
    void StartRun(RunMode mode);
    bool running() const { return m_running; }

public slots:
    void VaccinatePro();
    void VaccinatePomo();
    void DeVaccinate();
    void ViewResults();
    void selectProject();
    void showActForm();
    // The method list that runs write and the program reads: "proflst.asc"
    // in the output directory; empty without a project.
    std::string methodListPath() const;
    void HelpButClick();
    // Asks the run in progress to stop after the file at hand.
    void stopRun();

signals:
    // The window was closed and the settings saved: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override; // AppSchliessen
    bool event(QEvent *event) override;           // FormAktivieren

private:
    class Observer;

    void buildControls();
    // One function per tab; each returns the tab's page.
    QWidget *buildProfilingTab();
    QWidget *buildPmReviewTab();
    QWidget *buildCleanTab();
    QWidget *buildViewTab();
    void buildWarningColumn();
    int buildPathRows();
    void connectHandlers();
    void sharehint();
    void loadConfigControls();
    void LoadProject();
    void afterCoreRefresh();
    void applyWarnings();
    void showFields();
    void greyWarnings();
    void clearUnusedFields();
    void VerzeichnisPruefen(int index);
    void EventClick();
    void Additional();
    void Emulation();
    void InhButClick();
    void StatementsChanged();
    void ThreadButClick();
    void DeactButClick();
    void CycleButClick();
    void OnTopButClick();
    void VTimeButClick();
    void VCycleButClick();
    ActivationMode activationMode() const;
    void showActivationMode(std::optional<ActivationMode> mode);
    void setStatus(const QString &text);
    void checkStore(int result);
    void openActivationEditor(const std::string &listPath);
    // Runs the driver; true when the run went through to its end.
    bool runDriver(RunMode mode);
    // Disables every control but Stop while a run goes on, and back.
    void lockForRun(bool locked);
    void appendProjectDirSlash();
    // The Lazarus row (ttickwatch_lazarus.cpp).
    void buildLazarusRow(int labelX, int fieldX, int y);
    void showLazarusFields();
    void lazarusChoiceChanged();

    Settings &m_settings;
    ProjectState m_project;
    RunOptions m_runOptions;
    std::unique_ptr<Observer> m_observer;
    bool m_created = false;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_closeAfterRun = false;
    std::vector<QWidget *> m_lockedForRun;
    bool m_formActivated = false; // FormAktivieren has replaced Aktiviert
    int m_lastTab = 1;
    double m_threshold = 0;
    QString m_dialogDir;

    TStepForm *m_stepForm = nullptr;
    TLogForm *m_logForm = nullptr;
    TSaveForm *m_saveForm = nullptr;
    FileChooser m_fileChooser;
    Viewer m_viewer;
    ActivationEditor m_activationEditor;

    QTabWidget *ModeTabs = nullptr;
    // "Profiling"
    QCheckBox *IniBut, *LocalBut, *AssemblerBut, *ProfIntBut, *ProfProtect;
    QCheckBox *InhBut, *ThreadBut, *MainThreadBut, *DeactBut, *AsciiBut, *CycleBut, *OnTopBut;
    QRadioButton *AutoBut, *EventBut, *APIBut;
    QPushButton *HelpBut, *Events, *PreparePro;
    // "PM Review"
    QCheckBox *ThreadButP, *LocalButPMR, *PMRProtect;
    QPushButton *PreparePomo;
    // "Clean sources"
    QCheckBox *DelResBut, *DelHstBut, *DelSysBut, *CleanProtect;
    QPushButton *InVaccinate;
    // "View results"
    QCheckBox *CheckExclude, *VTimeBut, *VCycleBut, *EmuCheck;
    QRadioButton *RadioBut1us, *RadioBut10us, *RadioBut100us, *RadioBut1ms;
    QLabel *CorrLab, *SpeedLab;
    QLineEdit *CorrCon, *Speed;
    QPushButton *ViewIt;
    // Below the tabs.
    QLabel *LabPfad, *DefLabel, *OptLabel, *ExeLabel, *PathLabel, *Exlabel;
    QLineEdit *LabProject, *AlleDefinitionen, *AlleOptionen, *ExeAusgabe, *Suchpfad, *ExPfad;
    QPushButton *SelButton;
    QLabel *WarnLab, *NoOptionFileWarning, *CompileWarning, *NoSelect, *DefineSymbolWarning,
        *ProfileSymbolWarning, *SaveProjectWarning;
    QComboBox *SelectVersion;
    // Lazarus projects: build mode, packages to profile, package directories.
    QLabel *ModeLabel, *PkgLabel, *PkgDirLabel;
    QComboBox *BuildModeBox;
    // The statement style of the next Profile or PM run.
    QComboBox *StatementsBox;
    QLineEdit *WithPackages, *PackageDirs;
    QProgressBar *RunProgress;
    QPushButton *StopBut;
    QStatusBar *StatusLine;
};

} // namespace tickmeter
