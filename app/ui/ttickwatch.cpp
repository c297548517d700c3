/*
 * Builds and drives the profiler's main window: four mode tabs, the path rows, a warning column,
 * and a progress and Stop row, all at fixed pixel positions. Project state lives in m_project. The
 * tickmeter:: project functions fill it, and afterCoreRefresh and applyWarnings copy it into the
 * controls. Option boxes store each change in the project's settings as they toggle, and
 * closeEvent writes the window's choices to the config file. A run is assembled by runDriver into
 * a RunRequest and executed synchronously by RunDriver. It reports through the nested Observer,
 * which pumps events so Stop still works, while lockForRun greys the other controls.
 */
#include "app/ui/ttickwatch.h"

#include "app/profileini.h"
#include "app/settings.h"
#include "app/ui/askuser.h"
#include "app/ui/pathfield.h"
#include "app/ui/tlogform.h"
#include "app/ui/tsaveform.h"
#include "app/ui/tstepform.h"
#include "base/files.h"
#include "instrument/rundriver.h"
#include "instrument/runobserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolTip>

#include <cmath>
#include <exception>
#include <sys/stat.h>
#include <vector>

namespace tickmeter {

namespace {

// The window is fixed at this size (setFixedSize in sharehint), and these values also centre it
// and place the status bar at 608 - 24 = 584.
constexpr int WindowWidth = 590;
constexpr int WindowHeight = 608;
// Where the labels and the fields of the rows below the tabs begin.
constexpr int RowLabelX = 162;
// The progress bar fills what the Stop button leaves: 590 - 162 - 6 - 64 - 6 = 352 px wide.
constexpr int StopWidth = 64;
// Path fields start here and run to 6 px from the right edge: 590 - 328 - 6 = 256 px wide.
constexpr int RowFieldX = 328;
constexpr const char *SaveAllHint = "Use Kylix Save all command to update";
// The method list a profile run writes; the activating-methods editor opens it.
constexpr const char *MethodListFileName = "proflst.asc";

// The values the emulation of another computer takes: its speed index and
// its clock in MHz.
struct EmulationRange
{
    // Inclusive bounds, used both by the typing validator and by the recheck in ViewResults.
    double bottom;
    double top;
    const char *hint;
};
constexpr EmulationRange SpeedIndexRange{0, 1e12, "The other computer's speed index: 0 or more"};
constexpr EmulationRange ClockRange{60, 100000, "The other computer's clock: 60 to 100000 MHz"};

// Converts through the local 8-bit encoding; ss is its inverse, so paths round-trip between the
// core's std::string and Qt.
QString qs(const std::string &text)
{
    return QString::fromLocal8Bit(text);
}

std::string ss(const QString &text)
{
    return text.toLocal8Bit().toStdString();
}

// Adds a slash only when needed: "/a/" + "x" and "/a" + "x" both give "/a/x". An empty dir gives
// "/x".
std::string joinDir(const std::string &dir, const std::string &name)
{
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Flags are stored as "1" or "0"; loadConfigControls treats exactly 1 as checked.
const char *boolText(bool on)
{
    return on ? "1" : "0";
}

// Works for every widget constructible from (caption, parent), which covers the labels, boxes,
// radio buttons and push buttons here. The default height is 18 px.
template <typename T>
T *place(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h = 18)
{
    auto *widget = new T(caption, parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel *label(QWidget *parent, const QString &text, int x, int y, int w, bool bold = false)
{
    // Plain labels get an empty object name; only named controls are looked up by name.
    auto *l = place<QLabel>(parent, "", text, x, y, w);
    if (bold) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}

// The Edit parameter lets a PathField be built while callers keep a QLineEdit pointer. Every field
// is 21 px high.
template <typename Edit = QLineEdit>
QLineEdit *field(QWidget *parent, const char *name, int x, int y, int w, bool readOnly)
{
    auto *edit = new Edit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, 21);
    edit->setReadOnly(readOnly);
    return edit;
}

// The main window's hints stay up for five seconds. Only plain widget hints
// of this window are taken over; other windows (and item views with hints of
// their own) keep the toolkit's handling.
class HintPause : public QObject
{
public:
    explicit HintPause(QWidget *window) : QObject(window), m_window(window) {}
    // Installed on the whole application, so it sees tooltip events of every widget in every
    // window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // Foreign windows, non-widgets and widgets without their own tooltip fall through to the
        // default handling.
        if (!widget || widget->window() != m_window || widget->toolTip().isEmpty())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        // An empty QRect puts no area limit on the tip, and 5000 ms sets how long it stays.
        // Returning true stops the default tooltip from showing as well.
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), 5000);
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

// The run's reports go straight to the window's controls, each repainted at
// once: the run holds the event loop until it ends.
class TTickwatch::Observer : public RunObserver
{
public:
    // Holds a reference only; the window owns the observer through a unique_ptr, so the window
    // outlives it.
    explicit Observer(TTickwatch &window) : m_window(window) {}

    void statusText(const std::string &text) override { m_window.setStatus(qs(text)); }
    // Clearing also shows the log window and paints it at once, since a run is about to write into
    // it.
    void clearLog() override
    {
        if (TLogForm *log = m_window.m_logForm) {
            log->clear();
            log->show();
            log->repaint();
        }
    }
    void logLine(const std::string &text) override
    {
        if (TLogForm *log = m_window.m_logForm)
            log->addLine(qs(text));
    }
    void showLastLogLines(int count) override
    {
        if (TLogForm *log = m_window.m_logForm)
            log->showLastLines(count);
    }
    void showLogLineAtTop(int index) override
    {
        if (TLogForm *log = m_window.m_logForm)
            log->showLineAtTop(index);
    }
    // Paints the status line and the log synchronously, then lets queued events run if a run is
    // active.
    void repaint() override
    {
        m_window.StatusLine->repaint();
        if (TLogForm *log = m_window.m_logForm)
            log->repaint();
        letEventsRun();
    }
    void progressRange(int minimum, int maximum) override
    {
        // std::max keeps the range valid when the reported maximum is below the minimum: (0, -1)
        // becomes (0, 0).
        m_window.RunProgress->setRange(minimum, std::max(minimum, maximum));
        m_window.RunProgress->repaint();
    }
    void progressPosition(int position) override
    {
        m_window.RunProgress->setValue(position);
        m_window.RunProgress->repaint();
        letEventsRun();
    }
    // The driver polls this; stopRun sets it and lockForRun clears it at both ends of a run.
    bool stopRequested() override { return m_window.m_stopRequested; }
    int AskUser(const std::string &text, AskKind kind, AskStyle style) override
    {
        return tickmeter::AskUser(text, kind, style);
    }

private:
    // The run goes on inside a click handler: Stop, moving or covering the
    // windows and the log's scroll bar need their events meanwhile.
    void letEventsRun()
    {
        // Events are pumped only during a run; outside one, these reports just repaint.
        if (m_window.m_running)
            QCoreApplication::processEvents();
    }

    TTickwatch &m_window;
};

// Order matters: buildControls creates the widgets, connectHandlers connects them, and sharehint
// then loads settings and the project, so the toggled handlers already react to values loaded
// there.
TTickwatch::TTickwatch(Settings &settings, const StartupProject &start, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_observer(std::make_unique<Observer>(*this))
{
    setObjectName(QStringLiteral("Tickwatch"));
    m_project.ProjectDir = start.dir;
    m_project.ProjectName = start.name;
    buildControls();
    connectHandlers();
    sharehint();
}

// Defined here, where Observer is a complete type, so the unique_ptr can delete it.
TTickwatch::~TTickwatch() = default;

void TTickwatch::buildControls()
{
    // Set on the window so every child created afterwards inherits the 8.5 pt font.
    QFont small = font();
    small.setPointSizeF(8.5);
    setFont(small);

    ModeTabs = new QTabWidget(this);
    ModeTabs->setObjectName(QStringLiteral("ModeTabs"));
    ModeTabs->setGeometry(4, 4, WindowWidth - 8, 292);
    ModeTabs->addTab(buildProfilingTab(), QStringLiteral("Profiling"));
    ModeTabs->addTab(buildPmReviewTab(), QStringLiteral("PM Review"));
    ModeTabs->addTab(buildCleanTab(), QStringLiteral("Clean sources"));
    ModeTabs->addTab(buildViewTab(), QStringLiteral("View results"));
    // Nothing to run until a project is selected.
    for (QWidget *w : std::initializer_list<QWidget *>{PreparePro, PreparePomo, InVaccinate})
        w->setEnabled(false);

    buildWarningColumn();
    // Returns 336 + 5 × 28 = 476, the y below the last path row; the rows below are placed
    // relative to it.
    const int y = buildPathRows();
    resize(WindowWidth, WindowHeight);
    // The extra project row takes the same label and field columns, starting at y = 476.
    buildLazarusRow(RowLabelX, RowFieldX, y);

    RunProgress = new QProgressBar(this);
    RunProgress->setObjectName(QStringLiteral("RunProgress"));
    // With y = 476 the bar sits at 536, beside the Stop button.
    RunProgress->setGeometry(RowLabelX, y + 60, WindowWidth - RowLabelX - 6 - StopWidth - 6, 16);
    RunProgress->setRange(0, 100);
    RunProgress->setValue(0);
    RunProgress->setTextVisible(false);
    StopBut = new QPushButton(QStringLiteral("Stop"), this);
    StopBut->setObjectName(QStringLiteral("StopBut"));
    // Placed at x = 590 - 6 - 64 = 520, 3 px above the bar and 6 px taller, so the two share a
    // centre line.
    StopBut->setGeometry(WindowWidth - 6 - StopWidth, y + 57, StopWidth, 22);
    StopBut->setToolTip(QStringLiteral("Stops the run after the file at hand: every file is "
                                       "either done or untouched"));
    // Only lockForRun(true) enables Stop, so it is live just while a run is in progress.
    StopBut->setEnabled(false);

    StatusLine = new QStatusBar(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setSizeGripEnabled(false);
    // Placed by hand along the bottom 24 px instead of through a layout.
    StatusLine->setGeometry(0, WindowHeight - 24, WindowWidth, 24);
    StatusLine->showMessage(QStringLiteral("Waiting"));
}

QWidget *TTickwatch::buildProfilingTab()
{
    // Created without a parent; addTab reparents it into ModeTabs.
    auto *prof = new QWidget;
    prof->setObjectName(QStringLiteral("TabProfiling"));
    label(prof, QStringLiteral("Insert statements for execution time counting into"), 8, 4, 420,
          true);
    label(prof, QStringLiteral("source files"), 8, 20, 420, true);
    label(prof,
          QStringLiteral("Code instrumenting options (changing setting requires reprofiling):"), 8,
          42, 560);
    IniBut = place<QCheckBox>(prof, "IniBut", QStringLiteral("Initialization and Finalization"), 16,
                              60, 200);
    LocalBut = place<QCheckBox>(prof, "LocalBut", QStringLiteral("Profile local procedures"), 220,
                                60, 170);
    AssemblerBut = place<QCheckBox>(prof, "AssemblerBut", QStringLiteral("Assembler procedures"),
                                    400, 60, 170);
    ProfIntBut = place<QCheckBox>(prof, "ProfIntBut", QStringLiteral("No USES ProfInt insertion"),
                                  16, 80, 200);
    ProfProtect = place<QCheckBox>(prof, "ProfProtect", QStringLiteral("Write protected files"),
                                   220, 80, 170);
    // Hidden, but VaccinatePro still copies its state into the run options.
    ProfProtect->hide();
    label(prof, QStringLiteral("Statements:"), 400, 83, 70);
    StatementsBox = new QComboBox(prof);
    StatementsBox->setObjectName(QStringLiteral("StatementsBox"));
    StatementsBox->setGeometry(470, 78, 100, 22);
    StatementsBox->addItem(QStringLiteral("portable"));
    StatementsBox->addItem(QStringLiteral("kylix"));
    // The tooltip lists both statement styles, with descriptions taken from the core, in the box's
    // item order.
    StatementsBox->setToolTip(
        QStringLiteral("portable: %1\nkylix: %2")
            .arg(QString::fromUtf8(StatementStyleDescription(StatementStyle::Portable)),
                 QString::fromUtf8(StatementStyleDescription(StatementStyle::Kylix))));
    label(prof, QStringLiteral("Runtime measurement options:"), 8, 104, 300);
    InhBut = place<QCheckBox>(prof, "InhBut", QStringLiteral("Count inherited calls for caller"),
                              16, 122, 260);
    DeactBut = place<QCheckBox>(prof, "DeactBut", QStringLiteral("Deact. methods consuming < 1µs"),
                                16, 142, 260);
    AsciiBut = place<QCheckBox>(
        prof, "AsciiBut", QStringLiteral("Additional output of results in ASCII"), 16, 162, 260);
    ThreadBut = place<QCheckBox>(prof, "ThreadBut", QStringLiteral("Testee contains threads"), 290,
                                 122, 270);
    MainThreadBut = place<QCheckBox>(prof, "MainThreadBut",
                                     QStringLiteral("Main thread times only"), 306, 142, 254);
    CycleBut = place<QCheckBox>(
        prof, "CycleBut", QStringLiteral("Output in CPU-Cycles instead of µs"), 290, 162, 270);
    // Only Additional enables it, and only while ASCII output is checked; its check state is kept
    // either way.
    CycleBut->setEnabled(false);
    OnTopBut =
        place<QCheckBox>(prof, "OnTopBut", QStringLiteral("Online op on top"), 290, 182, 200);
    OnTopBut->hide();
    label(prof, QStringLiteral("  Activation of measurement:"), 8, 186, 260);
    AutoBut = place<QRadioButton>(prof, "AutoBut",
                                  QStringLiteral("At program start and by online operation window"),
                                  16, 204, 330);
    // This default holds only until loadConfigControls applies the stored AUTO value.
    AutoBut->setChecked(true);
    EventBut = place<QRadioButton>(prof, "EventBut",
                                   QStringLiteral("By entering a selected method"), 16, 222, 330);
    APIBut = place<QRadioButton>(
        prof, "APIBut", QStringLiteral("By API-call and online operation window"), 16, 240, 330);
    HelpBut = place<QPushButton>(prof, "HelpBut", QStringLiteral("Help"), 380, 186, 186, 22);
    Events = place<QPushButton>(prof, "Events", QStringLiteral("Select activating methods only"),
                                380, 212, 186, 22);
    // Only UpdateActivationControls enables it, when method activation is chosen and the method
    // list exists.
    Events->setEnabled(false);
    PreparePro =
        place<QPushButton>(prof, "PreparePro", QStringLiteral("Profile"), 380, 238, 186, 22);
    return prof;
}

QWidget *TTickwatch::buildPmReviewTab()
{
    auto *pm = new QWidget;
    pm->setObjectName(QStringLiteral("TabPMReview"));
    label(pm, QStringLiteral("Insert statements for Post Mortem Review"), 8, 4, 420, true);
    label(pm, QStringLiteral("into source files"), 8, 20, 420, true);
    label(pm, QStringLiteral("Options:"), 8, 50, 200);
    ThreadButP =
        place<QCheckBox>(pm, "ThreadButP", QStringLiteral("Code contains threads"), 16, 70, 260);
    LocalButPMR =
        place<QCheckBox>(pm, "LocalButPMR", QStringLiteral("Local Procedures"), 16, 90, 260);
    PMRProtect = place<QCheckBox>(pm, "PMRProtect", QStringLiteral("Process write protected files"),
                                  16, 110, 260);
    PMRProtect->hide();
    PreparePomo = place<QPushButton>(pm, "PreparePomo", QStringLiteral("Run"), 380, 238, 186, 22);
    return pm;
}

QWidget *TTickwatch::buildCleanTab()
{
    auto *clean = new QWidget;
    clean->setObjectName(QStringLiteral("TabClean"));
    label(clean, QStringLiteral("Delete all Tickmeter statements"), 8, 4, 420, true);
    label(clean, QStringLiteral("from all source files"), 8, 20, 420, true);
    label(clean, QStringLiteral("Options:"), 8, 50, 200);
    DelResBut = place<QCheckBox>(clean, "DelResBut",
                                 QStringLiteral("Delete measurement result files"), 16, 70, 300);
    DelHstBut = place<QCheckBox>(clean, "DelHstBut",
                                 QStringLiteral("Delete measurement history file"), 16, 90, 300);
    DelSysBut = place<QCheckBox>(
        clean, "DelSysBut", QStringLiteral("Delete profile.ini and proflst.asc"), 16, 110, 300);
    CleanProtect = place<QCheckBox>(clean, "CleanProtect",
                                    QStringLiteral("Process write protected files"), 16, 130, 300);
    CleanProtect->hide();
    InVaccinate =
        place<QPushButton>(clean, "InVaccinate", QStringLiteral("Run"), 380, 238, 186, 22);
    return clean;
}

QWidget *TTickwatch::buildViewTab()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("TabView"));
    label(view, QStringLiteral("View the results of profiling"), 8, 4, 420, true);
    label(view, QStringLiteral("Options:"), 8, 30, 200);
    CheckExclude =
        place<QCheckBox>(view, "CheckExclude",
                         QStringLiteral("Exclude methods with runtimes less than"), 16, 50, 270);
    RadioBut1us = place<QRadioButton>(view, "RadioBut1us", QStringLiteral("1 µs"), 290, 50, 60);
    // 1 µs is the threshold ViewResults uses when exclusion is on and no other unit is picked.
    RadioBut1us->setChecked(true);
    RadioBut10us = place<QRadioButton>(view, "RadioBut10us", QStringLiteral("10 µs"), 350, 50, 60);
    RadioBut100us =
        place<QRadioButton>(view, "RadioBut100us", QStringLiteral("100µs"), 410, 50, 70);
    RadioBut1ms = place<QRadioButton>(view, "RadioBut1ms", QStringLiteral("1 ms"), 480, 50, 70);
    VTimeBut = place<QCheckBox>(view, "VTimeBut", QStringLiteral("View results in µs, ms, ..."), 16,
                                76, 270);
    // VTimeBut and VCycleBut are kept opposite by their handlers; loadConfigControls also sets
    // VCycleBut to the complement.
    VTimeBut->setChecked(true);
    VCycleBut =
        place<QCheckBox>(view, "VCycleBut", QStringLiteral("View results in cycles"), 16, 96, 270);
    EmuCheck = place<QCheckBox>(view, "EmuCheck", QStringLiteral("Emulate another computer"), 16,
                                124, 270);
    CorrLab = place<QLabel>(view, "CorrLab", QStringLiteral("Its speed index:"), 34, 148, 120);
    CorrCon = field(view, "CorrCon", 160, 146, 90, false);
    SpeedLab = place<QLabel>(view, "SpeedLab", QStringLiteral("Its Speed (MHz):"), 34, 174, 120);
    Speed = field(view, "Speed", 160, 172, 90, false);
    // Typing keeps to plain decimal numbers in the emulation's range.
    QLocale plain = QLocale::c();
    // With group separators rejected, "1,000" cannot be typed; only plain C-locale decimals such
    // as "1000.5" pass.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    const auto numberInput = [&plain](QLineEdit *edit, const EmulationRange &range) {
        // At most three decimal places, within the range's inclusive bounds.
        auto *valid = new QDoubleValidator(range.bottom, range.top, 3, edit);
        valid->setNotation(QDoubleValidator::StandardNotation);
        valid->setLocale(plain);
        edit->setValidator(valid);
        edit->setText(QStringLiteral("0"));
        // Twelve characters bound the typed text, so the field cannot hold arbitrarily long
        // numbers.
        edit->setMaxLength(12);
        edit->setToolTip(QString::fromLatin1(range.hint));
    };
    numberInput(CorrCon, SpeedIndexRange);
    numberInput(Speed, ClockRange);
    // These stay greyed until the EmuCheck handler, Emulation, enables them.
    for (QWidget *w : std::initializer_list<QWidget *>{CorrLab, SpeedLab, CorrCon, Speed})
        w->setEnabled(false);
    label(view, QStringLiteral("( With reduced accuracy ! )"), 34, 200, 260);
    ViewIt = place<QPushButton>(view, "ViewIt", QStringLiteral("View"), 380, 238, 186, 22);
    return view;
}

// The left column: warnings, the fixed notice and the version selector.
void TTickwatch::buildWarningColumn()
{
    const int warnX = 4, warnW = 156;
    // The label's text is dark red in both active and inactive windows, and it starts disabled. A
    // greyed label means the warning is off; applyWarnings switches it on by enabling it.
    auto warning = [&](const char *name, const QString &text, int y) {
        QLabel *l = place<QLabel>(this, name, text, warnX, y, warnW, 16);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Active, QPalette::WindowText, QColor(128, 0, 0));
        pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(128, 0, 0));
        l->setPalette(pal);
        l->setEnabled(false);
        return l;
    };
    WarnLab = warning("WarnLab", QStringLiteral("Warnings :"), 302);
    QFont bold = WarnLab->font();
    bold.setBold(true);
    WarnLab->setFont(bold);
    NoSelect = warning("NoSelect", QStringLiteral("No project selected ! !"), 320);
    NoOptionFileWarning =
        warning("NoOptionFileWarning", QStringLiteral("Project has no kof-file !"), 338);
    CompileWarning = warning("CompileWarning", QStringLiteral("Please compile !!!"), 354);
    DefineSymbolWarning =
        warning("DefineSymbolWarning", QStringLiteral("Please define the symbol"), 372);
    ProfileSymbolWarning =
        warning("ProfileSymbolWarning", QStringLiteral("PROFILE for your project !"), 388);
    SaveProjectWarning =
        warning("SaveProjectWarning", QStringLiteral("After that save the project !"), 404);
    int noticeY = 426;
    // Four notice lines, 15 px apart, from y = 426 to 471.
    for (const char *line : {"Files in and below the", "Delphi library and source",
                             "directories will not be", "profiled or cleaned !!!"}) {
        label(this, QString::fromLatin1(line), warnX, noticeY, warnW);
        noticeY += 15;
    }
    SelectVersion = new QComboBox(this);
    SelectVersion->setObjectName(QStringLiteral("SelectVersion"));
    SelectVersion->setGeometry(warnX, 490, 120, 22);
}

// The project row and the five path fields; returns the y below them.
int TTickwatch::buildPathRows()
{
    const int labelX = RowLabelX, labelW = 164, fieldX = RowFieldX;
    const int fieldW = WindowWidth - fieldX - 6;
    LabPfad = place<QLabel>(this, "LabPfad", QStringLiteral("Project :"), labelX, 304, 60);
    // Read-only, and disabled until applyWarnings enables it along with the run buttons.
    LabProject = field<PathField>(this, "LabProject", labelX + 62, 302, 252, true);
    LabProject->setEnabled(false);
    SelButton = place<QPushButton>(this, "SelButton", QStringLiteral("Select project"), 482, 301,
                                   WindowWidth - 482 - 6, 23);
    // The members hold references to the window's pointer members, so assigning row.label and
    // row.field fills those members.
    struct Row
    {
        QLabel *&label;
        QLineEdit *&field;
        const char *labelName;
        const char *fieldName;
        const char *caption;
        bool readOnly;
    };
    // Only the exclude row is editable; the four compiler rows show values read from the project.
    const Row rows[] = {
        {DefLabel, AlleDefinitionen, "DefLabel", "AlleDefinitionen",
         "Defined compiler symbols:", true},
        {OptLabel, AlleOptionen, "OptLabel", "AlleOptionen", "Activated compiler switches:", true},
        {ExeLabel, ExeAusgabe, "ExeLabel", "ExeAusgabe", "EXE-/DLL-output directory:", true},
        {PathLabel, Suchpfad, "PathLabel", "Suchpfad", "DPR-dir.+units search path:", true},
        {Exlabel, ExPfad, "Exlabel", "ExPfad", "Exclude from profiling:", false},
    };
    int y = 336;
    for (const Row &row : rows) {
        row.label = place<QLabel>(this, row.labelName, QString::fromLatin1(row.caption), labelX,
                                  y + 2, labelW);
        row.field = field<PathField>(this, row.fieldName, fieldX, y, fieldW, row.readOnly);
        // Read-only rows get the hint and a teal background; sharehint later gives them light text
        // to match.
        if (row.readOnly) {
            row.label->setToolTip(QString::fromLatin1(SaveAllHint));
            row.field->setAutoFillBackground(true);
            QPalette pal = row.field->palette();
            pal.setColor(QPalette::Base, QColor(0, 128, 128));
            row.field->setPalette(pal);
        }
        y += 28;
    }
    return y;
}

void TTickwatch::connectHandlers()
{
    // A tab change first stores the exclude text of the tab being left, then switches the window
    // mode.
    connect(ModeTabs, &QTabWidget::currentChanged, this, &TTickwatch::VerzeichnisPruefen);
    connect(PreparePro, &QPushButton::clicked, this, &TTickwatch::VaccinatePro);
    connect(PreparePomo, &QPushButton::clicked, this, &TTickwatch::VaccinatePomo);
    connect(InVaccinate, &QPushButton::clicked, this, &TTickwatch::DeVaccinate);
    connect(ViewIt, &QPushButton::clicked, this, &TTickwatch::ViewResults);
    connect(SelButton, &QPushButton::clicked, this, &TTickwatch::selectProject);
    connect(Events, &QPushButton::clicked, this, &TTickwatch::showActForm);
    connect(HelpBut, &QPushButton::clicked, this, &TTickwatch::HelpButClick);
    connect(StopBut, &QPushButton::clicked, this, &TTickwatch::stopRun);

    // State changes, from a click or from program code alike.
    connect(AsciiBut, &QCheckBox::toggled, this, &TTickwatch::Additional);
    connect(EmuCheck, &QCheckBox::toggled, this, &TTickwatch::Emulation);
    connect(InhBut, &QCheckBox::toggled, this, &TTickwatch::InhButClick);
    // activated fires only on a user's choice, so setCurrentIndex in afterCoreRefresh does not
    // store the style again.
    connect(StatementsBox, &QComboBox::activated, this, &TTickwatch::StatementsChanged);
    connect(ThreadBut, &QCheckBox::toggled, this, &TTickwatch::ThreadButClick);
    connect(DeactBut, &QCheckBox::toggled, this, &TTickwatch::DeactButClick);
    connect(CycleBut, &QCheckBox::toggled, this, &TTickwatch::CycleButClick);
    connect(OnTopBut, &QCheckBox::toggled, this, &TTickwatch::OnTopButClick);
    connect(VTimeBut, &QCheckBox::toggled, this, &TTickwatch::VTimeButClick);
    connect(VCycleBut, &QCheckBox::toggled, this, &TTickwatch::VCycleButClick);
    // A radio button's handler runs when it becomes the checked one.
    for (QRadioButton *radio : {AutoBut, EventBut, APIBut})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires on the button losing the check and on the one gaining it, so this test
            // runs EventClick once per switch.
            if (on)
                EventClick();
        });
}

// The windows are not owned and may stay null; HelpButClick and ConfirmSourcesSaved check for
// that.
void TTickwatch::setAuxiliaryWindows(TStepForm *stepForm, TLogForm *logForm, TSaveForm *saveForm)
{
    m_stepForm = stepForm;
    m_logForm = logForm;
    m_saveForm = saveForm;
}

// The creation handler.
void TTickwatch::sharehint()
{
    // Set first: VerzeichnisPruefen ignores tab changes until this flag is true.
    m_created = true;
    // The filter has this window as its QObject parent, so it is deleted along with the window.
    qApp->installEventFilter(new HintPause(this));
    setFixedSize(WindowWidth, WindowHeight);
    // Centres the fixed-size window on the primary screen's usable area.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(WindowWidth / 2, WindowHeight / 2));

    // This build serves Kylix 2 and 3; the selector shows the one choice.
    SelectVersion->addItem(QStringLiteral("Kylix 2.0"), 1);
    SelectVersion->setCurrentIndex(0);
    // With a single item the selector stays greyed.
    SelectVersion->setEnabled(SelectVersion->count() > 1);

    setWindowTitle(QStringLiteral("Tickmeter 2.4"));
    m_project.WindowMode = TabMode::Instrument;
    // With tab 1 current, UpdateTabMode sees Instrument equal to the preset WindowMode and returns
    // at once; the call changes things only if another tab is current.
    m_lastTab = 1;
    UpdateTabMode();

    // Config defaults are applied first, so a project's own profile.ini values, copied in
    // afterCoreRefresh, override them.
    loadConfigControls();
    // The local speed index is measured and written at every start; ViewResults reads it back as
    // the local index when emulating.
    if (m_settings.WriteConfigText("LOCALINDEX", SpeedIndexText(MeasureSpeedIndex())) < 0)
        tickmeter::AskUser("Cannot write the settings file " + m_settings.ConfigFile(), 1, 2);

    // Cleared, so without both a directory and a name, the refresh below runs with no project
    // selected.
    m_project.ProjectPath.clear();
    if (!m_project.ProjectDir.empty()) {
        m_dialogDir = qs(m_project.ProjectDir);
        if (!m_project.ProjectName.empty()) {
            // A Kylix project, else the Lazarus project of that name.
            const std::string stem = m_project.ProjectDir + "/" + m_project.ProjectName;
            m_project.ProjectPath = stem + ".dpr";
            // The .lpi path is taken only when the .dpr file is missing and the .lpi file exists.
            if (!QFileInfo::exists(qs(m_project.ProjectPath)) && QFileInfo::exists(qs(stem + ".lpi")))
                ChooseProject(m_project, stem + ".lpi");
            // LoadProject fills m_project and the warnings; RefreshProject at the end of this
            // block runs in every case.
            LoadProject();
        }
    }
    RefreshProject();

    // Read-only path fields: light text on teal.
    for (QLineEdit *edit : {AlleDefinitionen, AlleOptionen, ExeAusgabe, Suchpfad}) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, QColor(240, 251, 255));
        edit->setPalette(pal);
    }
    // Each time the application becomes active, applicationActivated can re-read the project.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            applicationActivated();
    });
}

void TTickwatch::loadConfigControls()
{
    showActivationMode(ActivationModeFromNumber(m_settings.ReadConfigInt("AUTO", 1)));
    // A box is checked only when its stored value is exactly 1; a missing key takes the default,
    // mostly 0, which is unchecked.
    auto box = [this](const char *key, int defaultValue = 0) {
        return m_settings.ReadConfigInt(key, defaultValue) == 1;
    };
    ThreadBut->setChecked(box("THREADS"));
    // Set directly here, because ThreadButClick changes it only after a successful store.
    MainThreadBut->setEnabled(ThreadBut->isChecked());
    ExPfad->clear();
    MainThreadBut->setChecked(box("MAINTHREADONLY"));
    DeactBut->setChecked(box("DEACTIVATE"));
    InhBut->setChecked(box("INHERITED"));
    IniBut->setChecked(box("INITIALIZATION"));
    LocalBut->setChecked(box("LOCAL"));
    AssemblerBut->setChecked(box("ASSEMBLER"));
    AsciiBut->setChecked(box("ASCII"));
    CycleBut->setChecked(box("CYCLES"));
    OnTopBut->setChecked(box("ONTOP"));
    ThreadButP->setChecked(box("PMRTHREADS"));
    LocalButPMR->setChecked(box("PMRLOCAL"));
    VTimeBut->setChecked(box("VIEWTIME", 1));
    // The box is shown only when NOPROFINT is 1; runDriver still reads its state while it is
    // hidden.
    ProfIntBut->setVisible(box("NOPROFINT"));
    VCycleBut->setChecked(!VTimeBut->isChecked());
}

void TTickwatch::LoadProject()
{
    // The core fills m_project from disk; this window only copies the result into the controls.
    tickmeter::LoadProject(m_project, m_settings);
    afterCoreRefresh();
    LabProject->setText(qs(m_project.LabProject));
    applyWarnings();
}

void TTickwatch::RefreshProject()
{
    tickmeter::RefreshProject(m_project, m_settings);
    afterCoreRefresh();
}

// The window's side of a project refresh: the profile.ini values into the
// boxes (their handlers run), the activation controls and the fields.
void TTickwatch::afterCoreRefresh()
{
    // Without a project there is no profile.ini to read, whatever lies in the
    // working directory.
    if (!m_project.ProjectPath.empty() && m_project.measureSettings) {
        // Each setChecked emits toggled only on a change, and those handlers store the new value
        // back into the project's settings.
        const StoredMeasureSettings &m = *m_project.measureSettings;
        ThreadBut->setChecked(m.threads);
        MainThreadBut->setChecked(m.mainThreadOnly);
        DeactBut->setChecked(m.deactivate);
        InhBut->setChecked(m.inherited);
        AsciiBut->setChecked(m.ascii);
        CycleBut->setChecked(m.cycles);
        OnTopBut->setChecked(m.onTop);
        ExPfad->setText(qs(m.exclude));
        showActivationMode(m.autostart);
    }
    // Index 0 stands for Portable and index 1 for any other style.
    StatementsBox->setCurrentIndex(m_project.statements == StatementStyle::Portable ? 0 : 1);
    UpdateActivationControls();
    // With no project, the activating-methods button is off and the no-selection warning is forced
    // on.
    if (m_project.ProjectPath.empty()) {
        Events->setEnabled(false);
        NoSelect->setEnabled(true);
        WarnLab->setEnabled(true);
    }
    showFields();
    showLazarusFields();
}

void TTickwatch::showFields()
{
    AlleDefinitionen->setText(qs(m_project.AlleDefinitionen));
    AlleOptionen->setText(qs(m_project.AlleOptionen));
    Suchpfad->setText(qs(m_project.Suchpfad));
    ExeAusgabe->setText(qs(m_project.ExeAusgabe));
    // Cursor at 0 so long paths show their beginning.
    for (QLineEdit *edit : {AlleDefinitionen, AlleOptionen, Suchpfad, ExeAusgabe})
        edit->setCursorPosition(0);
}

void TTickwatch::UpdateWarnings()
{
    // The field's text is copied back first, so the core checks the symbols the window shows.
    m_project.AlleDefinitionen = ss(AlleDefinitionen->text());
    tickmeter::UpdateWarnings(m_project, m_settings);
    applyWarnings();
}

void TTickwatch::applyWarnings()
{
    const ProjectWarnings &w = m_project.warnings;
    NoSelect->setEnabled(w.NoSelect);
    NoOptionFileWarning->setEnabled(w.NoOptionFileWarning);
    CompileWarning->setEnabled(w.CompileWarning);
    DefineSymbolWarning->setEnabled(w.DefineSymbolWarning);
    ProfileSymbolWarning->setEnabled(w.ProfileSymbolWarning);
    SaveProjectWarning->setEnabled(w.SaveProjectWarning);
    WarnLab->setEnabled(w.WarnLab);
    // The three run buttons and the project field all follow one flag from the core.
    for (QWidget *w2 :
         std::initializer_list<QWidget *>{PreparePro, PreparePomo, InVaccinate, LabProject})
        w2->setEnabled(m_project.runButtonsEnabled);
}

void TTickwatch::greyWarnings()
{
    for (QLabel *l : {NoOptionFileWarning, CompileWarning, NoSelect, DefineSymbolWarning,
                      ProfileSymbolWarning, SaveProjectWarning, WarnLab})
        l->setEnabled(false);
}

// The index is unused because UpdateTabMode reads the current index itself.
void TTickwatch::VerzeichnisPruefen(int index)
{
    Q_UNUSED(index);
    if (!m_created)
        return;
    // Saves the exclude text typed on the tab being left before the mode changes.
    if (!m_project.ProjectPath.empty())
        checkStore(StoreExclude(m_settings, m_project.ProjectPath, ss(ExPfad->text())));
    UpdateTabMode();
}

void TTickwatch::UpdateTabMode()
{
    // Tabs count from 1 here: tabs 1 and 2 map to Instrument, tab 3 to Clean, and tab 4 to
    // ViewResults.
    const int tab = ModeTabs->currentIndex() + 1;
    const TabMode mode = tab <= 2   ? TabMode::Instrument
                         : tab == 3 ? TabMode::Clean
                                    : TabMode::ViewResults;
    // Moving between Profiling and PM Review keeps the mode, so nothing below runs and m_lastTab
    // keeps its value.
    if (mode == m_project.WindowMode)
        return;
    m_project.WindowMode = mode;
    const bool moreVersions = SelectVersion->count() > 1;

    if (mode != TabMode::ViewResults) {
        // Both instrumenting and cleaning re-read the project, so the fields reflect its saved
        // options.
        RefreshProject();
        if (mode == TabMode::Instrument) {
            for (QWidget *w : std::initializer_list<QWidget *>{DefLabel, AlleDefinitionen, OptLabel,
                                                               AlleOptionen, ExeLabel, ExeAusgabe})
                w->setEnabled(true);
            SelectVersion->setEnabled(moreVersions);
            LabPfad->setText(QStringLiteral("Project:"));
            SelButton->setText(QStringLiteral("Select project"));
            // Restores the output directory that clearUnusedFields emptied in the other modes.
            m_project.ExeAusgabe = m_project.OutputDir;
            ExeAusgabe->setText(qs(m_project.OutputDir));
        }
        LabProject->setText(qs(m_project.ProjectPath));
        UpdateWarnings();
        Suchpfad->setEnabled(true);
        PathLabel->setEnabled(true);
    }
    // Returns at once in Instrument mode; otherwise it greys and empties the rows that mode does
    // not use.
    clearUnusedFields();
    if (mode == TabMode::ViewResults) {
        SelectVersion->setEnabled(false);
        LabProject->setText(qs(m_project.ResultFilePath));
        LabPfad->setText(QStringLiteral("Results:"));
        SelButton->setText(QStringLiteral("Select results"));
        greyWarnings();
        // View is enabled only if the shown result file exists.
        UpdateViewButton();
    }
    if (mode == TabMode::Clean) {
        SelectVersion->setEnabled(moreVersions);
        LabPfad->setText(QStringLiteral("Project:"));
        SelButton->setText(QStringLiteral("Select project"));
        LabProject->setText(qs(m_project.ProjectPath));
    }
    m_lastTab = tab;
    setStatus(QStringLiteral("Waiting"));
}

// Cleaning needs no compiler settings and viewing needs no project: their
// tabs grey and empty the fields they do not use.
void TTickwatch::clearUnusedFields()
{
    const TabMode mode = m_project.WindowMode;
    if (mode == TabMode::Instrument)
        return;
    // Clean greys the three compiler rows; ViewResults also greys the search path.
    std::vector<std::pair<QLabel *, QLineEdit *>> rows = {
        {DefLabel, AlleDefinitionen}, {OptLabel, AlleOptionen}, {ExeLabel, ExeAusgabe}};
    m_project.AlleDefinitionen.clear();
    m_project.AlleOptionen.clear();
    m_project.ExeAusgabe.clear();
    if (mode == TabMode::ViewResults) {
        rows.emplace_back(PathLabel, Suchpfad);
        m_project.Suchpfad.clear();
    }
    for (auto [l, f] : rows) {
        l->setEnabled(false);
        f->setEnabled(false);
        f->clear();
    }
}

// An empty name disables View and leaves the project field as it is. Otherwise both follow whether
// the file exists.
void TTickwatch::UpdateViewButton()
{
    const QString file = LabProject->text();
    if (file.isEmpty()) {
        ViewIt->setEnabled(false);
        return;
    }
    const bool exists = FileExists(ss(file));
    ViewIt->setEnabled(exists);
    LabProject->setEnabled(exists);
}

void TTickwatch::UpdateActivationControls()
{
    // Method activation relabels Profile and enables the editor button only if the method list
    // file exists.
    if (EventBut->isChecked()) {
        PreparePro->setText(QStringLiteral("Profile and select activ. meth."));
        const std::string list = methodListPath();
        Events->setEnabled(!list.empty() && FileExists(list));
    } else {
        Events->setEnabled(false);
        PreparePro->setText(QStringLiteral("Profile"));
    }
}

// Nothing leaves the radio buttons as they are.
void TTickwatch::showActivationMode(std::optional<ActivationMode> mode)
{
    if (mode == ActivateAtStart)
        AutoBut->setChecked(true);
    else if (mode == ActivateByApi)
        APIBut->setChecked(true);
    else if (mode == ActivateByMethod)
        EventBut->setChecked(true);
}

ActivationMode TTickwatch::activationMode() const
{
    // When neither Auto nor API is checked, activation by method is assumed.
    if (AutoBut->isChecked())
        return ActivateAtStart;
    if (APIBut->isChecked())
        return ActivateByApi;
    return ActivateByMethod;
}

void TTickwatch::EventClick()
{
    UpdateActivationControls();
    // StoreActivationMode
    if (!m_project.ProjectPath.empty())
        checkStore(StoreActivationMode(m_settings, m_project.ProjectPath, activationMode()));
}

void TTickwatch::Additional()
{
    // Cycle output is offered only together with ASCII output.
    CycleBut->setEnabled(AsciiBut->isChecked());
    if (!m_project.ProjectPath.empty())
        checkStore(StoreAsciiExport(m_settings, m_project.ProjectPath, AsciiBut->isChecked()));
}

void TTickwatch::StatementsChanged()
{
    const StatementStyle style =
        StatementsBox->currentIndex() == 0 ? StatementStyle::Portable : StatementStyle::Kylix;
    m_project.statements = style;
    if (!m_project.ProjectPath.empty())
        checkStore(StoreStatements(m_settings, m_project.ProjectPath, style));
}

void TTickwatch::InhButClick()
{
    if (!m_project.ProjectPath.empty())
        checkStore(StoreInherited(m_settings, m_project.ProjectPath, InhBut->isChecked()));
}

void TTickwatch::ThreadButClick()
{
    if (m_project.ProjectPath.empty())
        return;
    // Without a profile.ini the dependent box keeps its state.
    const int rc = StoreThreads(m_settings, m_project.ProjectPath, ThreadBut->isChecked());
    // Only rc 0 changes MainThreadBut. checkStore then reports negative results; positive ones are
    // neither applied nor reported.
    if (rc == 0)
        MainThreadBut->setEnabled(ThreadBut->isChecked());
    checkStore(rc);
}

void TTickwatch::DeactButClick()
{
    if (!m_project.ProjectPath.empty())
        checkStore(StoreDeactivate(m_settings, m_project.ProjectPath, DeactBut->isChecked()));
}

void TTickwatch::CycleButClick()
{
    if (!m_project.ProjectPath.empty())
        checkStore(StoreCycles(m_settings, m_project.ProjectPath, CycleBut->isChecked()));
}

void TTickwatch::OnTopButClick()
{
    if (!m_project.ProjectPath.empty())
        checkStore(StoreOnTop(m_settings, m_project.ProjectPath, OnTopBut->isChecked()));
}

void TTickwatch::VTimeButClick()
{
    // Each of these two handlers sets the other box to its complement. toggled fires only on a
    // change, so the exchange stops after one bounce: checking VTime unchecks VCycle, whose
    // handler re-checks VTime, which is already checked, so no signal follows.
    VCycleBut->setChecked(!VTimeBut->isChecked());
}

void TTickwatch::VCycleButClick()
{
    VTimeBut->setChecked(!VCycleBut->isChecked());
}

void TTickwatch::Emulation()
{
    const bool on = EmuCheck->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{CorrLab, SpeedLab, CorrCon, Speed})
        w->setEnabled(on);
    // The hint appears only while emulation is on.
    CorrLab->setToolTip(on ? QStringLiteral("The LOCALINDEX value in profiler.cfi of the other "
                                            "computer")
                           : QString());
}

void TTickwatch::HelpButClick()
{
    // Nothing happens if no step form was given through setAuxiliaryWindows.
    if (m_stepForm) {
        m_stepForm->show();
        m_stepForm->raise();
    }
}

void TTickwatch::showActForm()
{
    const std::string listPath = methodListPath();
    if (!listPath.empty() && FileExists(listPath))
        openActivationEditor(listPath);
}

std::string TTickwatch::methodListPath() const
{
    // Runs write the list into the output directory and the program reads it
    // from there: that is the list whose marks count.
    std::string dir = m_project.OutputDir.empty() ? m_project.ProjectDir : m_project.OutputDir;
    // Trailing colons are stripped: "out::" gives "out", then joinDir adds the list's file name. A
    // result that is empty or only colons yields an empty path.
    while (!dir.empty() && dir.back() == ':')
        dir.pop_back();
    return dir.empty() ? std::string() : joinDir(dir, MethodListFileName);
}

void TTickwatch::openActivationEditor(const std::string &listPath)
{
    // m_activationEditor may be an empty callable; the status line then says so and the window
    // stays visible.
    if (!m_activationEditor) {
        setStatus(QStringLiteral("The activating-methods editor is not available in this build"));
        return;
    }
    m_activationEditor(listPath);
    // The main window hides once the list is handed to the editor.
    hide();
}

void TTickwatch::selectProject()
{
    const bool results = m_project.WindowMode == TabMode::ViewResults;
    QString title, filter;
    if (results) {
        title = QStringLiteral("Select result file");
        filter = QStringLiteral("Result files (*.txt *.TXT)");
        // In view mode the warnings are greyed before the dialog opens, whatever the user picks.
        greyWarnings();
    } else {
        title = QStringLiteral("Select project");
        filter = QStringLiteral("Project files (*.dpr *.DPR *.lpi *.lpr)");
    }
    // Results are written into the output directory: the result file dialog starts there.
    const std::string &start =
        results && !m_project.OutputDir.empty() ? m_project.OutputDir : m_project.ProjectDir;
    // m_dialogDir, set in sharehint from the start directory, is used when no directory is known.
    const QString dir = start.empty() ? m_dialogDir : qs(start);
    // A set m_fileChooser replaces the file dialog with the same title, start directory and
    // filter.
    const QString chosen = m_fileChooser ? m_fileChooser(title, dir, filter)
                                         : QFileDialog::getOpenFileName(this, title, dir, filter);
    // An empty result, a cancelled dialog, leaves everything unchanged.
    if (chosen.isEmpty())
        return;
    // A result file only replaces the shown path; the project is not touched.
    if (results) {
        m_project.ResultFilePath = ss(chosen);
        LabProject->setText(chosen);
        UpdateViewButton();
        return;
    }
    // rc below 0 means the settings file could not be written; that is reported after the load
    // error, if there is one.
    const int rc = SelectProjectFile(m_project, m_settings, ss(chosen));
    afterCoreRefresh();
    LabProject->setText(qs(m_project.LabProject));
    applyWarnings();
    if (!m_project.loadError.empty())
        tickmeter::AskUser(m_project.loadError, 1, 2);
    if (rc < 0)
        tickmeter::AskUser("Cannot write the settings file " + m_settings.ConfigFile(), 1, 2);
}

// Returns true only when a project is selected, the save form exists, and the answer is "Yes", or
// "No" confirmed by the user.
bool TTickwatch::ConfirmSourcesSaved()
{
    if (m_project.ProjectPath.empty() || m_project.ProjectName.empty()) {
        setStatus(QStringLiteral("Nothing selected"));
        return false;
    }
    if (!m_saveForm)
        return false;
    m_saveForm->ask(this);
    // The main window stays hidden while the save form is up, and comes back on every exit path
    // below.
    hide();
    // The dialog is not modal: wait for its answer while windows keep working.
    while (m_saveForm->SaveAnswer == TSaveForm::Pending)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int answer = m_saveForm->SaveAnswer;
    if (answer == TSaveForm::Cancelled) {
        show();
        return false;
    }
    if (answer == TSaveForm::SavedNo &&
        tickmeter::AskUser("Do you really want to continue ?", 2, 0) != 3) {
        show();
        return false;
    }
    show();
    // Painted before the run starts, since the run holds the event loop.
    repaint();
    return true;
}

void TTickwatch::VaccinatePro()
{
    if (!ConfirmSourcesSaved())
        return;
    m_runOptions.ProcessInitFinal = IniBut->isChecked();
    m_runOptions.ProcessWriteProtected = ProfProtect->isChecked();
    StartRun(RunMode::Profile);
}

void TTickwatch::VaccinatePomo()
{
    if (!ConfirmSourcesSaved())
        return;
    // A post-mortem run always processes initialization and finalization; the write-protected
    // setting keeps its last value.
    m_runOptions.ProcessInitFinal = true;
    StartRun(RunMode::PostMortem);
}

void TTickwatch::DeVaccinate()
{
    if (m_project.ProjectPath.empty() || m_project.ProjectName.empty()) {
        setStatus(QStringLiteral("Nothing selected"));
        return;
    }
    // The driver receives the project directory with a trailing slash.
    appendProjectDirSlash();
    runDriver(RunMode::Clean);
}

void TTickwatch::StartRun(RunMode mode)
{
    // The method counter in the run state starts from zero for each profile or post-mortem run.
    m_project.run.methodCounter = 0;
    appendProjectDirSlash();
    const bool profile = mode == RunMode::Profile;
    // Local procedures come from the box of the tab whose button was clicked.
    m_runOptions.ProfileLocalProcs = profile ? LocalBut->isChecked() : LocalButPMR->isChecked();
    const bool started = runDriver(profile ? RunMode::Profile : RunMode::PostMortem);
    // The driver has closed the method list it wrote.
    if (started && profile && EventBut->isChecked())
        openActivationEditor(methodListPath());
}

void TTickwatch::appendProjectDirSlash()
{
    if (m_project.ProjectDir.empty() || m_project.ProjectDir.back() != '/')
        m_project.ProjectDir += '/';
}

bool TTickwatch::runDriver(RunMode mode)
{
    // The request mixes m_project with the controls' current state. Definitions, search path and
    // exclusions are taken from the fields' text, not from m_project.
    RunRequest r;
    r.mode = mode;
    r.projectDir = m_project.ProjectDir;
    r.outputDir = m_project.OutputDir;
    r.resultFilePath = m_project.ResultFilePath;
    r.kylixDir = m_project.KylixDir;
    r.definedSymbols = ss(AlleDefinitionen->text());
    r.switches = m_project.switches;
    r.searchPath = ss(Suchpfad->text());
    r.includePath = m_project.IncludePath;
    r.excludeText = ss(ExPfad->text());
    r.options.statements = m_project.statements;
    r.options.localProcedures = m_runOptions.ProfileLocalProcs;
    r.options.initFinal = m_runOptions.ProcessInitFinal;
    r.options.assemblerProcedures = AssemblerBut->isChecked();
    r.options.noUsesInsertion = ProfIntBut->isChecked();
    r.writeProtected = m_runOptions.ProcessWriteProtected;
    r.deleteResults = DelResBut->isChecked();
    r.deleteHistory = DelHstBut->isChecked();
    r.deleteSettings = DelSysBut->isChecked();
    MeasureOptions &m = r.measure;
    m.threads = ThreadBut->isChecked();
    m.mainThreadOnly = MainThreadBut->isChecked();
    m.inheritedCalls = InhBut->isChecked();
    m.activation = activationMode();
    m.deactivate = DeactBut->isChecked();
    m.asciiOutput = AsciiBut->isChecked();
    m.cycles = CycleBut->isChecked();
    m.onTop = OnTopBut->isChecked();
    m.pmThreads = ThreadButP->isChecked();
    // The driver reports through the window's observer and works on m_project.run, which persists
    // between runs.
    RunDriver driver(*m_observer, m_project.run);
    bool started = false;
    {
        // The controls come back however the run ends.
        struct RunLock
        {
            TTickwatch &window;
            explicit RunLock(TTickwatch &w) : window(w) { window.lockForRun(true); }
            ~RunLock() { window.lockForRun(false); }
            RunLock(const RunLock &) = delete;
            RunLock &operator=(const RunLock &) = delete;
        } lock(*this);
        started = driver.Run(r);
    }
    // A run may have written or removed the method list.
    UpdateActivationControls();
    // A close requested during the run is carried out now. m_running is false by then, so
    // closeEvent saves and accepts. Returning false keeps the caller from opening the editor.
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        close();
        return false;
    }
    // A stopped run leaves nothing for the activation editor.
    return started && driver.outcome() != RunDriver::Outcome::Stopped;
}

void TTickwatch::lockForRun(bool locked)
{
    m_running = locked;
    // Cleared at both ends, so a Stop pressed in one run never carries into the next.
    m_stopRequested = false;
    StopBut->setEnabled(locked);
    if (!locked) {
        for (QWidget *w : m_lockedForRun)
            w->setEnabled(true);
        m_lockedForRun.clear();
        return;
    }
    // Direct children only: the tab widget is disabled as a whole, which greys every control on
    // its pages.
    const QList<QWidget *> controls = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : controls) {
        // Already disabled controls are skipped, so unlocking re-enables only what locking greyed
        // and keeps every other state.
        if (w == StopBut || w == RunProgress || w == StatusLine || !w->isEnabled())
            continue;
        w->setEnabled(false);
        m_lockedForRun.push_back(w);
    }
}

void TTickwatch::stopRun()
{
    // Ignored outside a run. One press disables Stop, so the request is set once.
    if (!m_running)
        return;
    m_stopRequested = true;
    StopBut->setEnabled(false);
    setStatus(QStringLiteral("Stopping after the file at hand"));
}

void TTickwatch::ViewResults()
{
    // The field holds the result path picked in view mode.
    const QString file = LabProject->text();
    if (file.isEmpty()) {
        setStatus(QStringLiteral("No resultfile selected"));
        return;
    }
    ViewRequest request;
    request.resultFile = file;
    if (EmuCheck->isChecked()) {
        // A real number as typed, within its range; "nan" and "inf" are no speeds.
        auto number = [](const QLineEdit *edit, const EmulationRange &range, double &value) {
            bool ok = false;
            // Parsed in the C locale after trimming: "1.5" passes and "1,5" fails. isfinite then
            // rejects nan and inf.
            value = QLocale::c().toDouble(edit->text().trimmed(), &ok);
            return ok && std::isfinite(value) && value >= range.bottom && value <= range.top;
        };
        if (!number(CorrCon, SpeedIndexRange, request.otherIndex)) {
            tickmeter::AskUser("Wrong value for OTHER computers speed index", 1, 2);
            return;
        }
        if (!number(Speed, ClockRange, request.otherMHz)) {
            tickmeter::AskUser("Wrong value for Speed", 1, 2);
            return;
        }
        // The local index is the one sharehint measured and stored at startup.
        request.localIndex = m_settings.ReadConfigInt("LOCALINDEX", 0);
    }
    // The threshold is in µs: 1, 10, 100 or 1000, and 0 when exclusion is off.
    m_threshold = 0;
    if (CheckExclude->isChecked()) {
        if (RadioBut1us->isChecked())
            m_threshold = 1.0;
        if (RadioBut10us->isChecked())
            m_threshold = 10.0;
        if (RadioBut100us->isChecked())
            m_threshold = 100.0;
        if (RadioBut1ms->isChecked())
            m_threshold = 1000.0;
    }
    request.threshold = m_threshold;
    request.cycles = VCycleBut->isChecked();
    // Checked only after the inputs are validated, so bad values are reported even when no viewer
    // exists.
    if (!m_viewer) {
        setStatus(QStringLiteral("The result viewer is not available in this build"));
        return;
    }
    int status = 0;
    try {
        status = m_viewer(request);
    } catch (const std::exception &) {
        // The header file's name is the result name with its last character replaced by '2':
        // "run.txt" gives "run.tx2".
        QString header = qs(m_project.ResultFilePath);
        if (!header.isEmpty())
            header[header.size() - 1] = QLatin1Char('2');
        ShowMessageBox(QStringLiteral("Tickwatch - Exception in viewer"),
                       QStringLiteral("The viewer failed on the result file\n%1\nand its run "
                                      "header file\n%2\nPlease send both files for analysis.")
                           .arg(qs(m_project.ResultFilePath), header),
                       1, 2);
        status = -1;
    }
    // Status 0 or more means success; -3 and -2 have their own messages, and every other negative
    // value, including -1 from a caught exception, reports a file access error.
    if (status >= 0)
        setStatus(QStringLiteral("Waiting"));
    else if (status == -3)
        setStatus(QStringLiteral("Error in History File"));
    else if (status == -2)
        setStatus(QStringLiteral("File empty"));
    else
        setStatus(QStringLiteral("Error at file access"));
}

void TTickwatch::applicationActivated()
{
    // A run in progress has read the project already.
    if (m_running)
        return;
    // Before the window's first WindowActivate, only the View button is refreshed.
    if (!m_formActivated) {
        // Aktiviert
        if (m_project.WindowMode == TabMode::ViewResults)
            UpdateViewButton();
        return;
    }
    // Viewing shows a result file, not the project: only View may change.
    if (m_project.WindowMode == TabMode::ViewResults) {
        UpdateViewButton();
        return;
    }
    // RefreshOnActivate: the IDE may have saved new options meanwhile.
    if (!m_project.ProjectPath.empty()) {
        // Re-reads the project, then recomputes the warnings and re-empties the fields the current
        // mode does not use.
        RefreshProject();
        UpdateWarnings();
        clearUnusedFields();
    }
}

bool TTickwatch::event(QEvent *e)
{
    // Set on the first activation and never cleared in this file.
    if (e->type() == QEvent::WindowActivate)
        m_formActivated = true;
    return QWidget::event(e);
}

void TTickwatch::closeEvent(QCloseEvent *e)
{
    // Closing during a run stops it; the window closes when it has.
    if (m_running) {
        // The close is deferred: runDriver closes the window once the driver returns.
        m_closeAfterRun = true;
        stopRun();
        e->ignore();
        return;
    }
    // ASSEMBLER and KEEPTIME both store the assembler box's state.
    const std::string assembler = boolText(AssemblerBut->isChecked());
    const std::pair<const char *, std::string> keys[] = {
        {"VERSION", std::to_string(SelectVersion->currentData().toInt() + 1)},
        {"AUTO", std::to_string(activationMode())},
        {"ASSEMBLER", assembler},
        {"KEEPTIME", assembler},
        {"THREADS", boolText(ThreadBut->isChecked())},
        {"MAINTHREADONLY", boolText(MainThreadBut->isChecked())},
        {"DEACTIVATE", boolText(DeactBut->isChecked())},
        {"INHERITED", boolText(InhBut->isChecked())},
        {"INITIALIZATION", boolText(IniBut->isChecked())},
        {"LOCAL", boolText(LocalBut->isChecked())},
        {"ASCII", boolText(AsciiBut->isChecked())},
        {"CYCLES", boolText(CycleBut->isChecked())},
        {"ONTOP", boolText(OnTopBut->isChecked())},
        {"PMRTHREADS", boolText(ThreadButP->isChecked())},
        {"PMRLOCAL", boolText(LocalButPMR->isChecked())},
        {"VIEWTIME", boolText(VTimeBut->isChecked())},
    };
    for (const auto &[key, value] : keys) {
        if (m_settings.WriteConfigText(key, value) < 0) {
            // The rest would fail the same way; the program still ends.
            tickmeter::AskUser("Cannot write the settings file " + m_settings.ConfigFile(), 1, 2);
            break;
        }
    }
    e->accept();
    // Emitted only when the close is accepted; a close during a run emits it later, from the
    // deferred close.
    emit closed();
}

void TTickwatch::setStatus(const QString &text)
{
    StatusLine->showMessage(text);
    // Painted at once because a run may be holding the event loop.
    StatusLine->repaint();
}

QString TTickwatch::statusText() const
{
    // Returns the message last shown through setStatus, or the initial "Waiting".
    return StatusLine->currentMessage();
}

void TTickwatch::checkStore(int result)
{
    // Zero and positive results pass silently; a negative one names the measurement settings file,
    // not the config file.
    if (result >= 0)
        return;
    tickmeter::AskUser("Cannot write the settings file " + m_settings.MeasureFile(), 1, 2);
}

} // namespace tickmeter
