// The profiler's windows, offscreen: texts, enabled states, what clicks and
// state changes write to profiler.cfi and profile.ini, and runs started from
// the main window on a small project.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "activation/ui/tactform.h"
#include "app/settings.h"
#include "app/ui/askuser.h"
#include "app/ui/pathfield.h"
#include "app/ui/profilerwindows.h"
#include "app/ui/startup.h"
#include "app/ui/tlogform.h"
#include "app/ui/tsaveform.h"
#include "app/ui/tstepform.h"
#include "app/ui/ttickwatch.h"
#include "viewer/ui/tviewform.h"

#include "tests/common/testfiles.h"
#include "tests/common/widgets.h"

using namespace tickmeter;
using tickmeter::test::TempDir;
using tickmeter::test::child;
using tickmeter::test::readFile;
using tickmeter::test::writeFile;
namespace fs = std::filesystem;

namespace {

void saveShot(QWidget *w, const char *name)
{
    // Saves the widget's current look as a PNG under TICKMETER_SHOT_DIR. The save result is not
    // checked, so a missing directory fails no test.
    w->grab().save(QStringLiteral(TICKMETER_SHOT_DIR "/") + QString::fromLatin1(name));
}

// Answers the message boxes in place of a user and records what they said.
struct BoxRecorder
{
    struct Box
    {
        // What one answered box showed: its title, its text and its icon, kept in the order the
        // boxes came.
        QString caption;
        QString text;
        QMessageBox::Icon icon;
    };
    QList<Box> boxes;
    QList<QMessageBox::StandardButton> answers; // taken in order; OK or No when empty

    BoxRecorder()
    {
        // Installs the answerer for the whole program. The lambda holds `this`, so the recorder
        // must outlive every box it answers. The destructor removes the answerer so later boxes
        // never reach a destroyed recorder.
        SetMessageBoxAnswerer([this](QMessageBox &box) {
            boxes.push_back({box.windowTitle(), box.text(), box.icon()});
            if (!answers.isEmpty())
                return answers.takeFirst();
            // With no queued answer, a box offering OK is confirmed and anything else is declined
            // with No. An unplanned question therefore never lets a run go on.
            return box.standardButtons().testFlag(QMessageBox::Ok) ? QMessageBox::Ok
                                                                   : QMessageBox::No;
        });
    }
    ~BoxRecorder() { SetMessageBoxAnswerer({}); }
    QStringList texts() const
    {
        QStringList out;
        for (const Box &b : boxes)
            out << b.text;
        return out;
    }
};

// A profiler.cfi in a temporary directory and the windows over it.
struct Profiler
{
    // Members are destroyed in reverse order: the windows go before the Settings they were given,
    // and the temporary directory goes last.
    TempDir tmp;
    Settings settings;
    ProfilerWindows windows;

    explicit Profiler(const std::string &cfi = "[PROFILER]\nDLIB=/opt/kylix3\n")
    {
        settings.SetConfigFile(tmp / "profiler.cfi");
        // An empty `cfi` writes no file at all, for tests of a first start. The default text names
        // only DLIB.
        if (!cfi.empty())
            writeFile(tmp / "profiler.cfi", cfi);
    }
    // A copy of the fixture project; returns its directory.
    std::string copyProject()
    {
        // Runs change the sources, so each test copies the fixture project into its own temporary
        // directory.
        const std::string dir = tmp / "prj";
        fs::create_directories(dir);
        fs::copy(TICKMETER_TEST_DATA "/app_ui/prj", dir, fs::copy_options::recursive);
        return dir;
    }
    TTickwatch *open(const StartupProject &start = {})
    {
        // Assigning replaces any windows opened before. The returned main window is owned by
        // `windows` and lives as long as this Profiler.
        windows = CreateProfilerWindows(settings, start);
        return windows.main.get();
    }
    // The project name is always prj, matching the fixture's prj.dpr.
    TTickwatch *openProject(const std::string &dir) { return open({dir, "prj"}); }
    std::string cfi() const { return readFile(tmp / "profiler.cfi"); }
};

// Click the save dialog's button `name` as soon as the window waits for it.
void answerSaveDialog(TSaveForm *form, const char *name)
{
    // A zero-delay timer fires only when the event loop runs, which happens while the window waits
    // for the dialog's answer after a run button is clicked. With the form as the timer's context,
    // Qt drops the call if the form is destroyed first. A failing QVERIFY here leaves only the
    // lambda, recording the failure.
    QTimer::singleShot(0, form, [form, name] {
        QVERIFY(form->isVisible());
        child<QPushButton>(form, name)->click();
    });
}

} // namespace

class AppUiTest : public QObject
{
    Q_OBJECT

private slots:
    void startupProjectFromCommandLine_data()
    {
        // A command line counts only with two arguments, the first being an executable path with a
        // slash and an app.dpr of the same name beside it. Otherwise the stored project is used,
        // and nothing at all when its directory is gone.
        QTest::addColumn<int>("argCount");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<bool>("storedDirExists");
        QTest::addColumn<QString>("expectDir");
        QTest::addColumn<QString>("expectName");
        // «new» has a .dpr beside its executable, «stored» is in profiler.cfi.
        QTest::newRow("IDE call with matching dpr") << 2 << "NEW/app" << true << "NEW"
                                                    << "app";
        QTest::newRow("one argument") << 1 << "NEW/app" << true << "OLD"
                                      << "old";
        QTest::newRow("no dpr of that name") << 2 << "NEW/other" << true << "OLD"
                                             << "old";
        QTest::newRow("no slash in the path") << 2 << "app" << true << "OLD"
                                              << "old";
        QTest::newRow("stored directory gone") << 0 << "" << false << ""
                                               << "";
    }
    void startupProjectFromCommandLine()
    {
        QFETCH(int, argCount);
        QFETCH(QString, exe);
        QFETCH(bool, storedDirExists);
        QFETCH(QString, expectDir);
        QFETCH(QString, expectName);
        TempDir tmp;
        const std::string newDir = tmp / "new", oldDir = tmp / "old";
        writeFile(newDir + "/app.dpr", "program app;\nend.\n");
        if (storedDirExists)
            writeFile(oldDir + "/old.dpr", "program old;\nend.\n");
        Settings settings;
        settings.SetConfigFile(tmp / "profiler.cfi");
        writeFile(tmp / "profiler.cfi", "[PROFILER]\nPATH=" + oldDir + "\nPROJECT=old\n");

        std::vector<std::string> args;
        std::string first = exe.toStdString();
        // "NEW/app" becomes newDir + "/app", because substr(3) keeps the slash after NEW. A plain
        // "app" is left as it is and has no slash.
        if (first.rfind("NEW/", 0) == 0)
            first = newDir + first.substr(3);
        // The first argument is the executable path, the second is /D3. argCount decides how many
        // of them are passed.
        if (argCount >= 1)
            args.push_back(first);
        if (argCount >= 2)
            args.push_back("/D3");
        const StartupProject p = ResolveStartupProject(args, settings);
        // NEW and OLD name the two temporary directories; an empty expectation means no project at
        // all.
        const std::string wantDir = expectDir == "NEW"   ? newDir
                                    : expectDir == "OLD" ? oldDir
                                                         : std::string();
        QCOMPARE(p.dir, wantDir);
        QCOMPARE(QString::fromStdString(p.name), expectName);
        // Only a usable command line rewrites the stored project.
        QCOMPARE(settings.ReadConfigText("PATH", "?"), expectDir == "NEW" ? newDir : oldDir);
    }

    void storedProjectWithoutDprKeepsTheDirectory()
    {
        // A stored PATH that exists is kept even when PROJECT names no .dpr there, and the name
        // then comes back empty.
        TempDir tmp;
        fs::create_directories(tmp / "prj");
        Settings settings;
        settings.SetConfigFile(tmp / "profiler.cfi");
        writeFile(tmp / "profiler.cfi", "[PROFILER]\nPATH=" + (tmp / "prj") + "\nPROJECT=gone\n");
        const StartupProject p = ResolveStartupProject({}, settings);
        QCOMPARE(p.dir, tmp / "prj");
        QVERIFY(p.name.empty());
    }

    void freshInstallationStartsWithDefaultsAndCloseWritesEveryKey()
    {
        Profiler prof;
        BoxRecorder boxes;
        TTickwatch *w = prof.open();
        // Defaults at a first start: automatic activation and the time view are on, and every
        // other option box is off. The boxes that depend on others are disabled, and three boxes
        // are hidden.
        QCOMPARE(w->windowTitle(), QStringLiteral("Tickmeter 2.4"));
        QCOMPARE(w->size(), QSize(590, 608));
        QCOMPARE(w->statusText(), QStringLiteral("Waiting"));
        QVERIFY(child<QRadioButton>(w, "AutoBut")->isChecked());
        QVERIFY(child<QCheckBox>(w, "VTimeBut")->isChecked());
        for (const char *name : {"IniBut", "LocalBut", "AssemblerBut", "ProfIntBut", "InhBut",
                                 "ThreadBut", "MainThreadBut", "DeactBut", "AsciiBut", "CycleBut",
                                 "ThreadButP", "LocalButPMR", "VCycleBut", "EmuCheck"})
            QVERIFY2(!child<QCheckBox>(w, name)->isChecked(), name);
        QVERIFY(!child<QCheckBox>(w, "CycleBut")->isEnabled());
        QVERIFY(!child<QCheckBox>(w, "MainThreadBut")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "Events")->isEnabled());
        QVERIFY(child<QCheckBox>(w, "ProfIntBut")->isHidden());
        QVERIFY(child<QCheckBox>(w, "ProfProtect")->isHidden());
        QVERIFY(child<QCheckBox>(w, "OnTopBut")->isHidden());
        QCOMPARE(child<QPushButton>(w, "PreparePro")->text(), QStringLiteral("Profile"));
        QCOMPARE(child<QLabel>(w, "LabPfad")->text(), QStringLiteral("Project :"));
        QVERIFY(!child<QComboBox>(w, "SelectVersion")->isEnabled());
        QCOMPARE(child<QComboBox>(w, "SelectVersion")->currentText(), QStringLiteral("Kylix 2.0"));

        // No project: its warning shows, the run buttons are off, nothing else warns.
        QVERIFY(w->project().ProjectPath.empty());
        QVERIFY(child<QLabel>(w, "NoSelect")->isEnabled());
        QVERIFY(!child<QLabel>(w, "NoOptionFileWarning")->isEnabled());
        for (const char *name : {"PreparePro", "PreparePomo", "InVaccinate"})
            QVERIFY2(!child<QPushButton>(w, name)->isEnabled(), name);
        QVERIFY(child<QLabel>(w, "WarnLab")->isVisible());

        // A LOCALINDEX is written at start even without a project; only that it is not empty is
        // checked.
        QVERIFY(prof.settings.ReadConfigText("LOCALINDEX", "").size() > 0);
        // Teal path fields with their light text.
        auto *defs = child<QLineEdit>(w, "AlleDefinitionen");
        QCOMPARE(defs->palette().color(QPalette::Base), QColor(0, 128, 128));
        QCOMPARE(defs->palette().color(QPalette::Text), QColor(240, 251, 255));

        // Two changes from the defaults: ASSEMBLER becomes 1, and API activation is stored as
        // AUTO=0. Automatic activation is 1 and event activation 2.
        child<QCheckBox>(w, "AssemblerBut")->click();
        child<QRadioButton>(w, "APIBut")->click();
        w->close();
        const std::string cfi = prof.cfi();
        // Each key must start a line and be found no earlier than the one before it, which checks
        // both presence and the order close writes them in. `last` starts at 0, so DLIB may sit
        // anywhere.
        std::size_t last = 0;
        for (const char *key :
             {"DLIB=/opt/kylix3", "LOCALINDEX=", "VERSION=2", "AUTO=0", "ASSEMBLER=1", "KEEPTIME=1",
              "THREADS=0", "MAINTHREADONLY=0", "DEACTIVATE=0", "INHERITED=0", "INITIALIZATION=0",
              "LOCAL=0", "ASCII=0", "CYCLES=0", "ONTOP=0", "PMRTHREADS=0", "PMRLOCAL=0",
              "VIEWTIME=1"}) {
            const std::size_t at = cfi.find(std::string("\n") + key);
            QVERIFY2(at != std::string::npos && at >= last, key);
            last = at;
        }
        // NOPROFINT was not in the file and is not among the keys close writes.
        QVERIFY(cfi.find("NOPROFINT") == std::string::npos);
        QVERIFY(boxes.boxes.isEmpty());
    }

    void missingConfigurationIsCreatedAtStart()
    {
        // With no profiler.cfi, opening creates it with LOCALINDEX as the first key, and closing
        // adds the rest.
        Profiler prof("");
        TTickwatch *w = prof.open();
        QVERIFY(prof.cfi().find("[PROFILER]\nLOCALINDEX=") == 0);
        QVERIFY(child<QRadioButton>(w, "AutoBut")->isChecked());
        w->close();
        QVERIFY(prof.cfi().find("\nVIEWTIME=1") != std::string::npos);
    }

    void storedSettingsRunTheBoxHandlers()
    {
        // AUTO=2 selects event activation and VIEWTIME=0 the cycle view. NOPROFINT=1 makes
        // ProfIntBut appear, though unchecked, and PMRLOCAL=1 checks LocalButPMR. Each of these
        // runs the box's handler, so dependent boxes follow.
        Profiler prof("[PROFILER]\nAUTO=2\nASCII=1\nCYCLES=1\nTHREADS=1\nVIEWTIME=0\n"
                      "NOPROFINT=1\nPMRLOCAL=1\n");
        TTickwatch *w = prof.open();
        // Each box set from the file ran its handler as a click would.
        QVERIFY(child<QCheckBox>(w, "CycleBut")->isEnabled());
        QVERIFY(child<QCheckBox>(w, "CycleBut")->isChecked());
        QVERIFY(child<QCheckBox>(w, "MainThreadBut")->isEnabled());
        QVERIFY(child<QRadioButton>(w, "EventBut")->isChecked());
        QCOMPARE(child<QPushButton>(w, "PreparePro")->text(),
                 QStringLiteral("Profile and select activ. meth."));
        QVERIFY(!child<QCheckBox>(w, "VTimeBut")->isChecked());
        QVERIFY(child<QCheckBox>(w, "VCycleBut")->isChecked());
        // isVisibleTo is used because the window itself is never shown in this test.
        QVERIFY(child<QCheckBox>(w, "ProfIntBut")->isVisibleTo(w));
        QVERIFY(!child<QCheckBox>(w, "ProfIntBut")->isChecked());
        QVERIFY(child<QCheckBox>(w, "LocalButPMR")->isChecked());

        // The two view boxes stay opposite, from code or from a click.
        child<QCheckBox>(w, "VTimeBut")->setChecked(true);
        QVERIFY(!child<QCheckBox>(w, "VCycleBut")->isChecked());
        child<QCheckBox>(w, "VCycleBut")->click();
        QVERIFY(!child<QCheckBox>(w, "VTimeBut")->isChecked());
        // Emulation enables its four controls, and CorrLab's hint, only while checked.
        child<QCheckBox>(w, "EmuCheck")->click();
        QVERIFY(child<QLineEdit>(w, "CorrCon")->isEnabled());
        QVERIFY(child<QLabel>(w, "SpeedLab")->isEnabled());
        QVERIFY(!child<QLabel>(w, "CorrLab")->toolTip().isEmpty());
        child<QCheckBox>(w, "EmuCheck")->click();
        QVERIFY(!child<QLineEdit>(w, "Speed")->isEnabled());
        QVERIFY(child<QLabel>(w, "CorrLab")->toolTip().isEmpty());
    }

    void projectProfileIniIsLoadedAndKeptCurrent()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        const std::string ini = dir + "/profile.ini";
        // SCREEN-X is a key the window has no box for; the test checks it survives the rewrites.
        // SUMMARY and DETAILS start at 0 to show that loading ASCIIEXPORT=1 rewrites them.
        writeFile(ini, "[PROFILER]\nSCREEN-X=12\nTHREADS=0\nASCIIEXPORT=1\nSUMMARY=0\nDETAILS=0\n"
                       "AUTOSTART=0\nEXCLUDE=lib:old\n");
        TTickwatch *w = prof.openProject(dir);
        QCOMPARE(w->project().ProjectPath, dir + "/prj.dpr");
        QCOMPARE(child<QLineEdit>(w, "LabProject")->text(),
                 QString::fromStdString(dir + "/prj.dpr"));
        QVERIFY(child<QCheckBox>(w, "AsciiBut")->isChecked());
        QVERIFY(child<QRadioButton>(w, "APIBut")->isChecked());
        QCOMPARE(child<QLineEdit>(w, "ExPfad")->text(), QStringLiteral("lib:old"));
        // Loading ASCIIEXPORT ran its handler, which rewrote SUMMARY and DETAILS.
        Settings &s = prof.settings;
        // The reads go through the test's Settings, pointed at the project's profile.ini.
        s.SetMeasureFile(ini);
        QCOMPARE(s.ReadMeasureText("SUMMARY", ""), "1");
        QCOMPARE(s.ReadMeasureText("DETAILS", ""), "1");
        QCOMPARE(s.ReadMeasureText("SCREEN-X", ""), "12");

        // Setting a box from code writes it like a click does.
        child<QCheckBox>(w, "ThreadBut")->setChecked(true);
        QCOMPARE(s.ReadMeasureText("THREADS", ""), "1");
        QVERIFY(child<QCheckBox>(w, "MainThreadBut")->isEnabled());
        // Clicking AsciiBut off writes 0 to all three keys and disables CycleBut again.
        child<QCheckBox>(w, "AsciiBut")->click();
        for (const char *key : {"ASCIIEXPORT", "SUMMARY", "DETAILS"})
            QCOMPARE(s.ReadMeasureText(key, ""), "0");
        QVERIFY(!child<QCheckBox>(w, "CycleBut")->isEnabled());
        child<QRadioButton>(w, "EventBut")->click();
        QCOMPARE(s.ReadMeasureText("AUTOSTART", ""), "2");
        for (const char *name : {"InhBut", "DeactBut"})
            child<QCheckBox>(w, name)->click();
        QCOMPARE(s.ReadMeasureText("INHERITED", ""), "1");
        QCOMPARE(s.ReadMeasureText("DEACTIVATE", ""), "1");

        // A tab change stores the exclusion text.
        child<QLineEdit>(w, "ExPfad")->setText(QStringLiteral("gen"));
        // Moving to tab 1 is enough to write ExPfad's text as EXCLUDE.
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(1);
        QCOMPARE(s.ReadMeasureText("EXCLUDE", ""), "gen");
    }

    void optionClicksWithoutProfileIniChangeOnlyTheWindow()
    {
        // Without profile.ini the clicks change only the window. Unlike the case with the file,
        // MainThreadBut stays disabled after ThreadBut is checked.
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        QVERIFY(!child<QCheckBox>(w, "MainThreadBut")->isEnabled());
        child<QCheckBox>(w, "ThreadBut")->click();
        QVERIFY(!child<QCheckBox>(w, "MainThreadBut")->isEnabled());
        child<QCheckBox>(w, "AsciiBut")->click();
        QVERIFY(child<QCheckBox>(w, "CycleBut")->isEnabled());
        child<QRadioButton>(w, "EventBut")->click();
        child<QCheckBox>(w, "InhBut")->click();
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(2);
        QVERIFY(!fs::exists(dir + "/profile.ini"));
        // Without a proflst.asc there is nothing to select activating methods in.
        QVERIFY(!child<QPushButton>(w, "Events")->isEnabled());
        // A flag replaces the editor so no real window opens. showActForm without a list must
        // neither call it nor hide the main window.
        bool opened = false;
        w->setActivationEditor([&](const std::string &) { opened = true; });
        w->showActForm();
        QVERIFY(!opened);
        QVERIFY(w->isVisible());
        // With one, both the button and the editor entry work.
        writeFile(dir + "/proflst.asc", "");
        // Switching from automatic back to event activation makes the window look again for the
        // list just written.
        child<QRadioButton>(w, "AutoBut")->click();
        child<QRadioButton>(w, "EventBut")->click();
        QVERIFY(child<QPushButton>(w, "Events")->isEnabled());
        child<QPushButton>(w, "Events")->click();
        // Opening the editor hides the main window.
        QVERIFY(opened);
        QVERIFY(!w->isVisible());
    }

    void warningsFollowTheOptionFile_data()
    {
        QTest::addColumn<QString>("kof");
        QTest::addColumn<bool>("noDof");
        QTest::addColumn<bool>("noPro");
        QTest::newRow("no option file") << QString() << true << true;
        QTest::newRow("no section Compiler") << "[Directories]\nConditionals=PROFILE\n"
                                             << true << true;
        QTest::newRow("PROFILE defined")
            << "[Compiler]\nA=8\n[Directories]\nConditionals=PROFILE;DEBUG\n"
            << false << false;
        QTest::newRow("only NOPROFILE")
            << "[Compiler]\nA=8\n[Directories]\nConditionals=NOPROFILE\n"
            << false << false;
        QTest::newRow("PROFILE missing") << "[Compiler]\nA=1\n[Directories]\nConditionals=DEBUG\n"
                                         << false << true;
    }
    void warningsFollowTheOptionFile()
    {
        QFETCH(QString, kof);
        QFETCH(bool, noDof);
        QFETCH(bool, noPro);
        Profiler prof;
        const std::string dir = prof.copyProject();
        // The fixture's own prj.kof is removed, so each row starts with no option file and writes
        // its own when it has one.
        fs::remove(dir + "/prj.kof");
        if (!kof.isNull())
            writeFile(dir + "/prj.kof", kof.toStdString());
        TTickwatch *w = prof.openProject(dir);
        QCOMPARE(child<QLabel>(w, "NoOptionFileWarning")->isEnabled(), noDof);
        QCOMPARE(child<QLabel>(w, "CompileWarning")->isEnabled(), noDof);
        for (const char *name :
             {"DefineSymbolWarning", "ProfileSymbolWarning", "SaveProjectWarning"})
            QCOMPARE(child<QLabel>(w, name)->isEnabled(), noPro);
        QVERIFY(!child<QLabel>(w, "NoSelect")->isEnabled());
        // WarnLab is on when either group warns.
        QCOMPARE(child<QLabel>(w, "WarnLab")->isEnabled(), noDof || noPro);
        // Greyed or shown, a warning is never hidden.
        for (const char *name : {"NoOptionFileWarning", "CompileWarning", "DefineSymbolWarning",
                                 "ProfileSymbolWarning", "SaveProjectWarning", "NoSelect"})
            QVERIFY2(child<QLabel>(w, name)->isVisible(), name);
        QVERIFY(child<QPushButton>(w, "PreparePro")->isEnabled());
        // Without a usable option file the switch field shows the default switches, with no
        // trailing blank.
        if (noDof)
            QCOMPARE(child<QLineEdit>(w, "AlleOptionen")->text(),
                     QStringLiteral("A+ C+ D+ H+ I+ J+ O+ P+ V+ X+"));
    }

    void tabsSwitchTheModes()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        auto *tabs = child<QTabWidget>(w, "ModeTabs");
        auto *lab = child<QLineEdit>(w, "LabProject");
        auto *sel = child<QPushButton>(w, "SelButton");
        auto *labPfad = child<QLabel>(w, "LabPfad");
        const QString project = QString::fromStdString(dir + "/prj.dpr");
        // The fixture's option file defines PROFILE;DEBUG and the A and C switches. The search
        // path and output directory are both the project directory.
        QCOMPARE(child<QLineEdit>(w, "AlleDefinitionen")->text(),
                 QStringLiteral("PROFILE;DEBUG CPU386 LINUX VER140 ConditionalExpressions "));
        QCOMPARE(child<QLineEdit>(w, "AlleOptionen")->text(), QStringLiteral("A+ C+ "));
        QCOMPARE(child<QLineEdit>(w, "Suchpfad")->text(), QString::fromStdString(dir));
        QCOMPARE(child<QLineEdit>(w, "ExeAusgabe")->text(), QString::fromStdString(dir));

        // "Profiling" to "PM Review" keeps the mode and sets no status text.
        // A clean run (it asks for no confirmation) leaves the status "Ready"
        // and ProjectDir with its "/".
        w->DeVaccinate();
        const QString status = w->statusText();
        // Tab 1 is Instrument mode, 2 is Clean, 3 is ViewResults and 0 is the profiling tab.
        tabs->setCurrentIndex(1);
        QVERIFY(w->windowMode() == TabMode::Instrument);
        QCOMPARE(w->statusText(), status);

        // In results mode the project field shows the result file: the project name with .txt in
        // the output directory. The four derived fields and the warnings are emptied or greyed,
        // and View stays off while prj.txt does not exist.
        tabs->setCurrentIndex(3);
        QVERIFY(w->windowMode() == TabMode::ViewResults);
        QCOMPARE(labPfad->text(), QStringLiteral("Results:"));
        QCOMPARE(sel->text(), QStringLiteral("Select results"));
        QCOMPARE(lab->text(), QString::fromStdString(dir + "/prj.txt"));
        for (const char *name : {"AlleDefinitionen", "AlleOptionen", "Suchpfad", "ExeAusgabe"}) {
            QVERIFY2(child<QLineEdit>(w, name)->text().isEmpty(), name);
            QVERIFY2(!child<QLineEdit>(w, name)->isEnabled(), name);
        }
        for (const char *name :
             {"WarnLab", "DefineSymbolWarning", "NoOptionFileWarning", "NoSelect"})
            QVERIFY2(!child<QLabel>(w, name)->isEnabled(), name);
        QVERIFY(!child<QPushButton>(w, "ViewIt")->isEnabled());
        QCOMPARE(w->statusText(), QStringLiteral("Waiting"));

        // A result file that exists enables View.
        writeFile(dir + "/prj.txt", "x");
        w->setFileChooser([&](const QString &title, const QString &start, const QString &filter) {
            // An inner lambda returning void holds the checks. QCOMPARE returns from its function
            // on failure, which cannot compile in the chooser, since the chooser must return a
            // QString.
            [&] {
                QCOMPARE(title, QStringLiteral("Select result file"));
                // The output directory, here the project's own.
                QCOMPARE(start, QString::fromStdString(dir));
                QVERIFY(filter.contains(QStringLiteral("*.txt")));
            }();
            return QString::fromStdString(dir + "/prj.txt");
        });
        // Choosing the result file checks it again, so View is enabled now that prj.txt exists.
        w->selectProject();
        QVERIFY(child<QPushButton>(w, "ViewIt")->isEnabled());
        QVERIFY(lab->isEnabled());
        saveShot(w, "main-window-view.png");

        // Clean mode shows the project again and keeps the search path usable, but empties the
        // symbols and disables the output field.
        tabs->setCurrentIndex(2);
        QVERIFY(w->windowMode() == TabMode::Clean);
        QCOMPARE(lab->text(), project);
        QCOMPARE(labPfad->text(), QStringLiteral("Project:"));
        QCOMPARE(sel->text(), QStringLiteral("Select project"));
        QVERIFY(child<QLineEdit>(w, "AlleDefinitionen")->text().isEmpty());
        QVERIFY(!child<QLineEdit>(w, "ExeAusgabe")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "Suchpfad")->text(), QString::fromStdString(dir));
        QVERIFY(child<QLineEdit>(w, "Suchpfad")->isEnabled());
        saveShot(w, "main-window-clean.png");

        // Back on the profiling tab the output and symbol fields are filled again from the project
        // state.
        tabs->setCurrentIndex(0);
        QCOMPARE(child<QLineEdit>(w, "ExeAusgabe")->text(), QString::fromStdString(dir));
        QVERIFY(child<QLineEdit>(w, "AlleDefinitionen")->isEnabled());
        saveShot(w, "main-window.png");
    }

    void selectingAProjectStoresIt()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        // The option file is renamed to my.kof and my.app.dpr is added, so the selection below
        // finds an option file of its own name.
        fs::rename(dir + "/prj.kof", dir + "/my.kof");
        writeFile(dir + "/my.app.dpr", "program my;\nend.\n");
        TTickwatch *w = prof.open();
        QString seenTitle, seenFilter;
        w->setFileChooser([&](const QString &title, const QString &, const QString &filter) {
            seenTitle = title;
            seenFilter = filter;
            return QString();
        });
        w->selectProject(); // cancelled: nothing changes
        QCOMPARE(seenTitle, QStringLiteral("Select project"));
        QVERIFY(seenFilter.contains(QStringLiteral("*.dpr")));
        QVERIFY(w->project().ProjectPath.empty());
        QVERIFY(prof.cfi().find("PATH=") == std::string::npos);

        // my.app.dpr gives the name my. The label is rebuilt as my.dpr, my.kof is found so no
        // option warning shows, and PATH and PROJECT are stored in profiler.cfi.
        w->setFileChooser([&](const QString &, const QString &, const QString &) {
            return QString::fromStdString(dir + "/my.app.dpr");
        });
        w->selectProject();
        QCOMPARE(w->project().ProjectName, "my");
        QCOMPARE(child<QLineEdit>(w, "LabProject")->text(),
                 QString::fromStdString(dir + "/my.dpr"));
        QCOMPARE(w->project().OptionFilePath, dir + "/my.kof");
        QCOMPARE(prof.settings.ReadConfigText("PATH", ""), dir);
        QCOMPARE(prof.settings.ReadConfigText("PROJECT", ""), "my");
        QVERIFY(!child<QLabel>(w, "NoSelect")->isEnabled());
        QVERIFY(!child<QLabel>(w, "NoOptionFileWarning")->isEnabled());
        QVERIFY(child<QPushButton>(w, "PreparePro")->isEnabled());
    }

    void lazarusProjectShowsItsModesAndPackages()
    {
        Profiler prof;
        // A copy of the test data with a project and its package directories. The chooser returns
        // the .lpr, and the window shows and reads the .lpi beside it.
        const std::string laz = prof.tmp / "laz";
        fs::copy(TICKMETER_TEST_DATA "/app/lazarus", laz, fs::copy_options::recursive);
        const std::string prj = laz + "/prj";
        TTickwatch *w = prof.open();
        auto *modes = child<QComboBox>(w, "BuildModeBox");
        QVERIFY(!modes->isEnabled());
        QString seenFilter;
        w->setFileChooser([&](const QString &, const QString &, const QString &filter) {
            seenFilter = filter;
            return QString::fromStdString(prj + "/demo.lpr");
        });
        w->selectProject();
        QVERIFY(seenFilter.contains(QStringLiteral("*.lpi")));
        QVERIFY(seenFilter.contains(QStringLiteral("*.lpr")));
        QCOMPARE(child<QLineEdit>(w, "LabProject")->text(), QString::fromStdString(prj + "/demo.lpi"));
        QCOMPARE(prof.settings.ReadConfigText("PROJECT", ""), "demo");
        // The project's two build modes fill the box with Release selected. An unresolved
        // $(UserDir) macro is reported in the status bar but does not block a run.
        QVERIFY(modes->isEnabled());
        QCOMPARE(modes->count(), 2);
        QCOMPARE(modes->currentText(), QStringLiteral("Release"));
        QCOMPARE(child<QLineEdit>(w, "Suchpfad")->text(),
                 QString::fromStdString(prj + ":" + prj + "/src"));
        QCOMPARE(child<QLineEdit>(w, "ExeAusgabe")->text(),
                 QString::fromStdString(prj + "/bin/x86_64-linux"));
        QVERIFY(w->statusText().startsWith(QStringLiteral("Unresolved macro $(UserDir)")));
        QVERIFY(child<QPushButton>(w, "PreparePro")->isEnabled());
        QVERIFY(!child<QLabel>(w, "DefineSymbolWarning")->isEnabled());

        // Another build mode, a package directory and a package to profile.
        modes->setCurrentIndex(0);
        emit modes->activated(0);
        QCOMPARE(child<QLineEdit>(w, "ExeAusgabe")->text(), QString::fromStdString(prj));
        QVERIFY(child<QLineEdit>(w, "AlleDefinitionen")->text().startsWith(QStringLiteral("DEBUG ")));
        auto *dirs = child<QLineEdit>(w, "PackageDirs");
        dirs->setText(QString::fromStdString(laz + "/extra"));
        // setText does not emit editingFinished either. A package directory whose package needs a
        // missing one names that package in the status bar.
        emit dirs->editingFinished();
        QCOMPARE(w->statusText(), QStringLiteral("Required package \"GhostPkg\" not found"));
        auto *with = child<QLineEdit>(w, "WithPackages");
        // Naming a package to profile appends its source directory to the search path.
        with->setText(QStringLiteral("MathPkg"));
        emit with->editingFinished();
        QVERIFY(child<QLineEdit>(w, "Suchpfad")->text().endsWith(
            QString::fromStdString(laz + "/pkgs/mathpkg/core")));

        // A project file that cannot be read: said in a box, nothing to run.
        BoxRecorder recorder;
        // A project file cut short after its first tag: the error box starts with the file's path
        // and a colon, and the project can no longer be run.
        writeFile(prj + "/demo.lpi", "<CONFIG>\n");
        w->selectProject();
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY(recorder.boxes[0].text.startsWith(QString::fromStdString(prj + "/demo.lpi: ")));
        QVERIFY(!child<QPushButton>(w, "PreparePro")->isEnabled());
    }

    void longPathsAreElidedInTheMiddleAndShownWhole()
    {
        Profiler prof;
        std::string dir = prof.tmp / "sources";
        // Six long directory names make the path far wider than any field.
        for (int i = 0; i < 6; ++i)
            dir += "/a-directory-name-that-takes-room-" + std::to_string(i);
        fs::create_directories(dir);
        fs::copy(TICKMETER_TEST_DATA "/app_ui/prj", dir, fs::copy_options::recursive);
        TTickwatch *w = prof.openProject(dir);
        // Shown so the fields get their real width, which the eliding depends on.
        w->show();
        const QString project = QString::fromStdString(dir + "/prj.dpr");
        for (const char *name : {"LabProject", "Suchpfad", "ExeAusgabe", "ExPfad"}) {
            auto *edit = dynamic_cast<PathField *>(child<QLineEdit>(w, name));
            QVERIFY2(edit, name);
            edit->setText(project);
            // The whole path stays the field's text and is its tooltip.
            QCOMPARE(edit->text(), project);
            QCOMPARE(edit->toolTip(), project);
            // Shown: the path's start and its file name around an ellipsis, within the field.
            const QString shown = edit->shownText();
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            // The shown text keeps the first four characters of the temporary directory's path and
            // the file name, and it fits the field's width.
            QVERIFY2(shown.startsWith(QString::fromStdString(prof.tmp.path()).left(4)),
                     qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral("/prj.dpr")), qPrintable(shown));
            QVERIFY(edit->fontMetrics().horizontalAdvance(shown) < edit->width());
        }
        // A short path is shown whole.
        auto *lab = dynamic_cast<PathField *>(child<QLineEdit>(w, "LabProject"));
        lab->setText(QStringLiteral("/p/prj.dpr"));
        QCOMPARE(lab->shownText(), QStringLiteral("/p/prj.dpr"));
        saveShot(w, "main-window-long-paths.png");
    }

    void activationRefreshesTheProject()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        // The option file changes on disk after opening: RELEASE replaces PROFILE and an O switch
        // is added.
        writeFile(dir + "/prj.kof", "[Compiler]\nA=8\nO=1\n[Directories]\nConditionals=RELEASE\n");
        // Until the window itself was activated, the application's activation
        // refreshes nothing.
        w->applicationActivated();
        QVERIFY(
            child<QLineEdit>(w, "AlleDefinitionen")->text().startsWith(QStringLiteral("PROFILE")));
        // After the window's own activation event, the next application activation rereads the
        // option file. The symbol warning then comes on, since PROFILE is gone.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(w, &activate);
        w->applicationActivated();
        QVERIFY(
            child<QLineEdit>(w, "AlleDefinitionen")->text().startsWith(QStringLiteral("RELEASE")));
        QCOMPARE(child<QLineEdit>(w, "AlleOptionen")->text(), QStringLiteral("A+ O+ "));
        QVERIFY(child<QLabel>(w, "DefineSymbolWarning")->isEnabled());
    }

    // Coming back to the window keeps what each tab greys and empties.
    void activationKeepsTheTabsFieldsAndWarnings_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("emptied");
        QTest::newRow("Clean sources")
            << 2 << QStringList{"AlleDefinitionen", "AlleOptionen", "ExeAusgabe"};
        QTest::newRow("View results")
            << 3 << QStringList{"AlleDefinitionen", "AlleOptionen", "ExeAusgabe", "Suchpfad"};
    }
    void activationKeepsTheTabsFieldsAndWarnings()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, emptied);
        Profiler prof;
        const std::string dir = prof.copyProject();
        // Options without PROFILE: the window would warn on the project tabs.
        writeFile(dir + "/prj.kof", "[Compiler]\nA=8\n[Directories]\nConditionals=RELEASE\n");
        TTickwatch *w = prof.openProject(dir);
        QVERIFY(child<QLabel>(w, "DefineSymbolWarning")->isEnabled());
        // The tab is chosen before the activation, so the refresh has to respect that tab's
        // greying.
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(tab);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(w, &activate);
        w->applicationActivated();
        for (const QString &name : emptied) {
            auto *edit = child<QLineEdit>(w, name.toLatin1().constData());
            QVERIFY2(edit->text().isEmpty(), qPrintable(name));
            QVERIFY2(!edit->isEnabled(), qPrintable(name));
        }
        // On the results tab the refresh must not bring the warnings back, and the project field
        // still names the result file.
        if (tab == 3) {
            for (const char *name : {"WarnLab", "DefineSymbolWarning", "ProfileSymbolWarning",
                                     "SaveProjectWarning", "NoSelect"})
                QVERIFY2(!child<QLabel>(w, name)->isEnabled(), name);
            QCOMPARE(child<QLineEdit>(w, "LabProject")->text(),
                     QString::fromStdString(dir + "/prj.txt"));
        } else {
            // On the clean tab the symbol warning comes back from the option file, and the search
            // path stays usable.
            QVERIFY(child<QLabel>(w, "DefineSymbolWarning")->isEnabled());
            QVERIFY(child<QLineEdit>(w, "Suchpfad")->isEnabled());
        }
    }

    void withoutAProjectOnlyThatIsWarned()
    {
        Profiler prof;
        TTickwatch *w = prof.open();
        auto *tabs = child<QTabWidget>(w, "ModeTabs");
        // Run after each tab change. Visiting the results tab, which greys every warning, must not
        // leave NoSelect greyed or light any other warning.
        auto check = [&](const char *where) {
            QVERIFY2(child<QLabel>(w, "WarnLab")->isEnabled(), where);
            QVERIFY2(child<QLabel>(w, "NoSelect")->isEnabled(), where);
            for (const char *name : {"NoOptionFileWarning", "CompileWarning", "DefineSymbolWarning",
                                     "ProfileSymbolWarning", "SaveProjectWarning"})
                QVERIFY2(!child<QLabel>(w, name)->isEnabled(), where);
        };
        check("at start");
        tabs->setCurrentIndex(3);
        tabs->setCurrentIndex(0);
        check("back on Profiling");
        tabs->setCurrentIndex(2);
        check("on Clean sources");
    }

    void firstActivationOnlyRechecksTheResultFile()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        // Unlike the option file refresh in activationRefreshesTheProject, the result file is
        // checked again on application activation with no window activation first.
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        QVERIFY(!child<QPushButton>(w, "ViewIt")->isEnabled());
        writeFile(dir + "/prj.txt", "x");
        w->applicationActivated();
        QVERIFY(child<QPushButton>(w, "ViewIt")->isEnabled());
    }

    void failedSettingsWriteAtCloseIsReportedAndTheWindowCloses()
    {
        Profiler prof;
        BoxRecorder boxes;
        TTickwatch *w = prof.open();
        // Pointing the configuration at a missing directory makes the write at close fail. One
        // critical box names the file, and the window still closes and emits closed once.
        prof.settings.SetConfigFile(prof.tmp / "gone/profiler.cfi");
        QSignalSpy closed(w, &TTickwatch::closed);
        QVERIFY(w->close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("gone/profiler.cfi")));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    }

    void saveDialogAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("question"); // 0 none, else the answer to "continue ?"
        QTest::addColumn<bool>("runs");
        QTest::newRow("cancel") << "CancelAll" << 0 << false;
        QTest::newRow("no, then no") << "NoIDidnt" << int(QMessageBox::No) << false;
        QTest::newRow("no, then yes") << "NoIDidnt" << int(QMessageBox::Yes) << true;
        QTest::newRow("yes") << "YesIdid" << 0 << true;
    }
    void saveDialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, question);
        QFETCH(bool, runs);
        Profiler prof;
        BoxRecorder boxes;
        // The answer to the continue question is queued before the run. Rows with 0 queue nothing
        // and expect no question.
        if (question)
            boxes.answers << QMessageBox::StandardButton(question);
        const std::string dir = prof.copyProject();
        const std::string unit = readFile(dir + "/calc.pas");
        TTickwatch *w = prof.openProject(dir);
        TSaveForm *save = prof.windows.saveForm.get();
        const QByteArray name = button.toLatin1();
        // The chosen dialog button is clicked once the run waits for it. A run happened exactly
        // when calc.pas changed.
        answerSaveDialog(save, name.constData());
        child<QPushButton>(w, "PreparePro")->click();
        QVERIFY(!save->isVisible());
        // After answering, the dialog is hidden and its back reference is cleared, while the main
        // window stays shown.
        QVERIFY(save->backReference == nullptr);
        QVERIFY(w->isVisible());
        QCOMPARE(readFile(dir + "/calc.pas") != unit, runs);
        if (question) {
            QCOMPARE(boxes.texts().value(0), QStringLiteral("Do you really want to continue ?"));
            QCOMPARE(boxes.boxes.value(0).icon, QMessageBox::Information);
        }
    }

    void saveDialogRefusesToClose()
    {
        TSaveForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Tickmeter - Warning"));
        QCOMPARE(form.size(), QSize(316, 315));
        // With no owner, ask shows the form. close is refused while the answer is pending.
        form.ask(nullptr);
        QVERIFY(form.isVisible());
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(form.SaveAnswer, int(TSaveForm::Pending));
        child<QPushButton>(&form, "NoIDidnt")->click();
        QCOMPARE(form.SaveAnswer, int(TSaveForm::SavedNo));
        QVERIFY(!form.isVisible());
        // Shown once more for the screenshot and then answered, so the form is hidden before it is
        // destroyed.
        form.ask(nullptr);
        saveShot(&form, "save-dialog.png");
        child<QPushButton>(&form, "YesIdid")->click();
    }

    void profileAndCleanRunFromTheWindow()
    {
        Profiler prof;
        BoxRecorder boxes;
        const std::string dir = prof.copyProject();
        const std::string unit = readFile(dir + "/calc.pas");
        const std::string program = readFile(dir + "/prj.dpr");
        TTickwatch *w = prof.openProject(dir);
        // InhBut is checked before the run so the written profile.ini can be checked for
        // INHERITED.
        child<QCheckBox>(w, "InhBut")->click();
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        child<QPushButton>(w, "PreparePro")->click();

        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        const std::string profiled = readFile(dir + "/calc.pas");
        // The profile run wraps calc.pas in PROFILE conditionals with Meascore and adds Measlive
        // to the program. It leaves no calc.paY behind and lists the unit's method in proflst.asc
        // in either letter case.
        QVERIFY(profiled.find("{$IFDEF PROFILE}") != std::string::npos);
        QVERIFY(profiled.find("Meascore") != std::string::npos);
        QVERIFY(readFile(dir + "/prj.dpr").find("Measlive") != std::string::npos);
        QVERIFY(!fs::exists(dir + "/calc.paY"));
        QVERIFY(readFile(dir + "/proflst.asc").find("TWICE") != std::string::npos ||
                readFile(dir + "/proflst.asc").find("Twice") != std::string::npos);
        // profile.ini carries the window's options.
        Settings &s = prof.settings;
        // The run wrote profile.ini from the window's options, storing SCREEN-X as -1.
        s.SetMeasureFile(dir + "/profile.ini");
        QCOMPARE(s.ReadMeasureText("INHERITED", ""), "1");
        QCOMPARE(s.ReadMeasureText("PMR", ""), "0");
        QCOMPARE(s.ReadMeasureText("SCREEN-X", ""), "-1");
        TLogForm *log = prof.windows.logForm.get();
        QVERIFY(log->isVisible());
        QCOMPARE(log->lines().value(log->lines().size() - 1), QStringLiteral("Ready !"));
        // After the run ProjectDir ends in '/', and no box was shown.
        QVERIFY(w->project().ProjectDir.back() == '/');
        QVERIFY(boxes.boxes.isEmpty());
        saveShot(log, "log-window.png");

        // With profile.ini there, a click now reaches the file at once.
        child<QCheckBox>(w, "DeactBut")->click();
        QCOMPARE(s.ReadMeasureText("DEACTIVATE", ""), "1");

        // Closing the log empties it; the clean run shows only its own lines.
        log->close();
        QVERIFY(log->lines().isEmpty());
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(2);
        // DelSysBut makes cleaning also delete profile.ini and proflst.asc. The sources come back
        // byte for byte.
        child<QCheckBox>(w, "DelSysBut")->click();
        child<QPushButton>(w, "InVaccinate")->click();
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        QCOMPARE(readFile(dir + "/calc.pas"), unit);
        QCOMPARE(readFile(dir + "/prj.dpr"), program);
        QVERIFY(!fs::exists(dir + "/profile.ini"));
        QVERIFY(!fs::exists(dir + "/proflst.asc"));
        QVERIFY(log->isVisible());
        // Closing emptied the log, so exactly one Ready line belongs to the clean run.
        QCOMPARE(log->lines().count(QStringLiteral("Ready !")), 1);
    }

    void windowProfileRunMatchesTheCommandLine()
    {
#ifndef TICKMETER_CLI
        // Skipped unless the build defines TICKMETER_CLI as the command's path.
        QSKIP("the tickmeter command is not built");
#else
        Profiler prof;
        const std::string dir = prof.copyProject();
        const std::string cliDir = prof.tmp / "cli";
        // The copy is made before the window's run changes dir, so both runs start from the same
        // sources.
        fs::copy(dir, cliDir, fs::copy_options::recursive);
        TTickwatch *w = prof.openProject(dir);
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        child<QPushButton>(w, "PreparePro")->click();
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));

        QProcess cli;
        cli.start(QStringLiteral(TICKMETER_CLI),
                  {QStringLiteral("profile"), QString::fromStdString(cliDir + "/prj.dpr")});
        // The command gets 60 seconds. The four files must be non-empty and byte for byte the same
        // as the window's.
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        for (const char *name : {"calc.pas", "prj.dpr", "proflst.asc", "profile.ini"}) {
            const std::string fromWindow = readFile(dir + "/" + name);
            QVERIFY2(!fromWindow.empty(), name);
            QVERIFY2(fromWindow == readFile(cliDir + "/" + name), name);
        }
#endif
    }

    void profileRunOpensTheEditorWhenMethodsActivate()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        // Event activation makes the profile run open an editor on the list it wrote.
        child<QRadioButton>(w, "EventBut")->click();
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        child<QPushButton>(w, "PreparePro")->click();
        // The program's own editor opens on the new list in place of the
        // main window, and hiding it brings the main window back.
        TActForm *editor = prof.windows.actForm.get();
        QVERIFY(editor->isVisible());
        QVERIFY(!w->isVisible());
        editor->hide();
        QVERIFY(w->isVisible());

        std::string opened;
        // With a replaced editor, the run passes it the path of the new list and hides the main
        // window. AUTOSTART=2 is written for event activation.
        w->setActivationEditor([&](const std::string &path) { opened = path; });
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        child<QPushButton>(w, "PreparePro")->click();
        QCOMPARE(opened, dir + "/proflst.asc");
        QVERIFY(fs::exists(opened));
        QVERIFY(!w->isVisible());
        Settings &s = prof.settings;
        s.SetMeasureFile(dir + "/profile.ini");
        QCOMPARE(s.ReadMeasureText("AUTOSTART", ""), "2");
    }

    // While a run goes on, only Stop answers; Stop or closing the window ends
    // the run before its next file, with every file done or untouched.
    void aRunStopsOnStopOrClose_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("stop button") << false;
        QTest::newRow("closing the window") << true;
    }
    void aRunStopsOnStopOrClose()
    {
        QFETCH(bool, byClosing);
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        w->show();
        std::string opened;
        w->setActivationEditor([&](const std::string &path) { opened = path; });
        child<QRadioButton>(w, "EventBut")->click();
        auto *stop = child<QPushButton>(w, "StopBut");
        auto *prepare = child<QPushButton>(w, "PreparePro");
        QVERIFY(!stop->isEnabled());
        bool closedSignal = false;
        // closed is recorded to check that only closing the window emits it.
        connect(w, &TTickwatch::closed, this, [&] { closedSignal = true; });

        bool sawRun = false, othersLocked = false;
        QTimer poll;
        // The zero-interval timer polls until the run has started. At that first tick it stops
        // polling, records whether only Stop is enabled, and ends the run by button or by closing.
        connect(&poll, &QTimer::timeout, w, [&] {
            if (!w->running())
                return;
            poll.stop();
            sawRun = true;
            othersLocked = stop->isEnabled() && !prepare->isEnabled() &&
                           !child<QPushButton>(w, "SelButton")->isEnabled();
            if (byClosing) {
                w->close();
            } else {
                saveShot(w, "main-window-running.png");
                stop->click();
            }
        });
        poll.start(0);
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        // The click returns only once the run has ended, since the checks below follow it at once.
        prepare->click();

        QVERIFY(sawRun);
        QVERIFY(othersLocked);
        // Both sources equal the fixture's originals, so the run was stopped before it changed
        // them, and the editor never opened.
        QCOMPARE(readFile(dir + "/calc.pas"), readFile(TICKMETER_TEST_DATA "/app_ui/prj/calc.pas"));
        QCOMPARE(readFile(dir + "/prj.dpr"), readFile(TICKMETER_TEST_DATA "/app_ui/prj/prj.dpr"));
        QVERIFY(opened.empty());
        QVERIFY(!w->running());
        QVERIFY(!stop->isEnabled());
        QCOMPARE(closedSignal, byClosing);
        // Only the Stop button leaves the window open, with status Stopped and the buttons enabled
        // again.
        if (!byClosing) {
            QCOMPARE(w->statusText(), QStringLiteral("Stopped"));
            QVERIFY(prepare->isEnabled());
            QVERIFY(child<QPushButton>(w, "SelButton")->isEnabled());
            saveShot(w, "main-window-stopped.png");
        }
    }

    // With an output directory the list of the runs lives there: the first
    // profile run enables the editor button, and the button edits that list.
    void editorButtonFollowsTheListTheRunsWrite()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        std::string kof = readFile(dir + "/prj.kof");
        // The ten characters replaced are exactly "OutputDir=", so ./out is placed in front of
        // whatever value followed. OutputDir resolving to dir/out is checked below.
        kof.replace(kof.find("OutputDir="), 10, "OutputDir=./out");
        writeFile(dir + "/prj.kof", kof);
        fs::create_directories(dir + "/out");
        // A stale list in the project directory is not the one runs read.
        writeFile(dir + "/proflst.asc", "+0,Old-Stale\n");
        TTickwatch *w = prof.openProject(dir);
        QCOMPARE(w->project().OutputDir, dir + "/out");
        // An empty editor, so the button click below cannot open a real window.
        w->setActivationEditor([](const std::string &) {});
        child<QRadioButton>(w, "AutoBut")->click();
        // Events is off under automatic activation whatever lists exist.
        QVERIFY(!child<QPushButton>(w, "Events")->isEnabled());
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        child<QPushButton>(w, "PreparePro")->click();
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        // The run writes its list into the output directory, not the project directory.
        QVERIFY(fs::exists(dir + "/out/proflst.asc"));

        std::string opened;
        w->setActivationEditor([&](const std::string &path) { opened = path; });
        child<QRadioButton>(w, "EventBut")->click();
        QVERIFY(child<QPushButton>(w, "Events")->isEnabled());
        child<QPushButton>(w, "Events")->click();
        QCOMPARE(opened, dir + "/out/proflst.asc");

        // The result file dialog starts where the results are written.
        QString dialogDir;
        w->setFileChooser([&](const QString &, const QString &start, const QString &) {
            dialogDir = start;
            return QString();
        });
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        w->selectProject();
        QCOMPARE(dialogDir, QString::fromStdString(dir + "/out"));
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(0);

        // Cleaning with "Delete profile.ini and proflst.asc" takes the project
        // directory's list; the button follows the output directory's.
        w->show();
        // The output directory's list is removed by hand, and the clean run deletes the project
        // directory's. Events ends up disabled because the output directory has no list.
        fs::remove(dir + "/out/proflst.asc");
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(2);
        child<QPushButton>(w, "InVaccinate")->click();
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(0);
        QVERIFY(!child<QPushButton>(w, "Events")->isEnabled());
    }

    void postMortemRunUsesItsOwnOptions()
    {
        Profiler prof;
        const std::string dir = prof.copyProject();
        TTickwatch *w = prof.openProject(dir);
        // LocalBut and ThreadButP are set on the profiling tab. The post-mortem run on tab 1 then
        // writes THREADS from ThreadButP and PMR=1, and leaves ProcessInitFinal on.
        child<QCheckBox>(w, "LocalBut")->click();
        child<QCheckBox>(w, "ThreadButP")->click();
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(1);
        answerSaveDialog(prof.windows.saveForm.get(), "YesIdid");
        child<QPushButton>(w, "PreparePomo")->click();
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        QVERIFY(w->runOptions().ProcessInitFinal);
        QVERIFY(!w->runOptions().ProfileLocalProcs); // from "Local Procedures", not the profile box
        Settings &s = prof.settings;
        s.SetMeasureFile(dir + "/profile.ini");
        QCOMPARE(s.ReadMeasureText("PMR", ""), "1");
        QCOMPARE(s.ReadMeasureText("THREADS", ""), "1");
        // The post-mortem run leaves Pomo in calc.pas.
        QVERIFY(readFile(dir + "/calc.pas").find("Pomo") != std::string::npos);
    }

    void runsNeedAProject()
    {
        Profiler prof;
        TTickwatch *w = prof.open();
        // VaccinatePro with no project only sets the status and never shows the save dialog.
        // ViewResults likewise only sets its status when no result file is chosen.
        w->VaccinatePro();
        QCOMPARE(w->statusText(), QStringLiteral("Nothing selected"));
        QVERIFY(!prof.windows.saveForm->isVisible());
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        w->ViewResults();
        QCOMPARE(w->statusText(), QStringLiteral("No resultfile selected"));
        // A result file without its run header file: the viewer's load
        // status reaches the status bar.
        const std::string dir = prof.copyProject();
        // A result file with no run header beside it: the viewer is still shown, and the access
        // error reaches the status bar.
        writeFile(dir + "/prj.txt", "x");
        w->setFileChooser([&](const QString &, const QString &, const QString &) {
            return QString::fromStdString(dir + "/prj.txt");
        });
        w->selectProject();
        child<QPushButton>(w, "ViewIt")->click();
        QCOMPARE(w->statusText(), QStringLiteral("Error at file access"));
        QVERIFY(prof.windows.viewForm->isVisible());
    }

    void saveDialogAnswersKeys_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Return") << QString() << int(Qt::Key_Return) << int(TSaveForm::SavedYes);
        QTest::newRow("keypad Enter")
            << QString() << int(Qt::Key_Enter) << int(TSaveForm::SavedYes);
        QTest::newRow("Return on No")
            << "NoIDidnt" << int(Qt::Key_Return) << int(TSaveForm::SavedNo);
        QTest::newRow("Return on Cancel")
            << "CancelAll" << int(Qt::Key_Return) << int(TSaveForm::Cancelled);
        QTest::newRow("Escape") << QString() << int(Qt::Key_Escape) << int(TSaveForm::Cancelled);
    }
    void saveDialogAnswersKeys()
    {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(int, answer);
        TSaveForm form;
        // With no button focused, Return and Enter answer Yes; with one focused, Return presses
        // it. Escape cancels from anywhere, and every key also hides the form.
        form.ask(nullptr);
        if (!focused.isEmpty())
            child<QPushButton>(&form, focused.toLatin1().constData())->setFocus();
        QWidget *target = form.focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(form.SaveAnswer, answer);
        QVERIFY(!form.isVisible());
    }

    void viewShowsTheFirstRunOfTheResultFile()
    {
        Profiler prof;
        TTickwatch *w = prof.open();
        const std::string dir = prof.copyProject();
        // A real run's three files are copied, so loading succeeds, the status stays Waiting and
        // the viewer opens at its fixed size.
        for (const char *ext : {"txt", "tx2", "nev"})
            fs::copy_file(std::string(TICKMETER_TEST_DATA) + "/viewer/runs/prog." + ext,
                          dir + "/prog." + ext);
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        w->setFileChooser([&](const QString &, const QString &, const QString &) {
            return QString::fromStdString(dir + "/prog.txt");
        });
        w->selectProject();
        child<QPushButton>(w, "ViewIt")->click();
        QCOMPARE(w->statusText(), QStringLiteral("Waiting"));
        TViewForm *viewer = prof.windows.viewForm.get();
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->size(), QSize(780, 520));
    }

    void viewChecksTheEmulationInput_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("mhz");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("index 0, 60 MHz") << "0"
                                         << "60" << QString();
        QTest::newRow("59.9 MHz") << "120"
                                  << "59.9"
                                  << "Wrong value for Speed";
        QTest::newRow("negative index") << "-1"
                                        << "800"
                                        << "Wrong value for OTHER computers speed index";
        QTest::newRow("no number") << "fast"
                                   << "800"
                                   << "Wrong value for OTHER computers speed index";
        QTest::newRow("not finite") << "120"
                                    << "inf"
                                    << "Wrong value for Speed";
        QTest::newRow("above 100000 MHz") << "120"
                                          << "100001"
                                          << "Wrong value for Speed";
    }
    void viewChecksTheEmulationInput()
    {
        QFETCH(QString, index);
        QFETCH(QString, mhz);
        QFETCH(QString, message);
        // LOCALINDEX starts at 0, and 345 is written after the window opened. The request carrying
        // 345 shows it is read when View is clicked.
        Profiler prof("[PROFILER]\nLOCALINDEX=0\n");
        BoxRecorder boxes;
        const std::string dir = prof.copyProject();
        writeFile(dir + "/prj.txt", "x");
        TTickwatch *w = prof.openProject(dir);
        prof.settings.WriteConfigText("LOCALINDEX", "345");
        QList<TTickwatch::ViewRequest> calls;
        // The viewer is replaced by a recorder returning 0, so only the request is checked.
        w->setViewer([&](const TTickwatch::ViewRequest &r) {
            calls << r;
            return 0;
        });
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        child<QCheckBox>(w, "EmuCheck")->click();
        child<QLineEdit>(w, "CorrCon")->setText(index);
        child<QLineEdit>(w, "Speed")->setText(mhz);
        child<QPushButton>(w, "ViewIt")->click();
        // Accepted input reaches the viewer once. Rejected input stops before it, with one
        // critical box naming the wrong field.
        if (message.isEmpty()) {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls[0].otherIndex, index.toDouble());
            QCOMPARE(calls[0].otherMHz, mhz.toDouble());
            QCOMPARE(calls[0].localIndex, 345.0);
            QVERIFY(boxes.boxes.isEmpty());
        } else {
            QVERIFY(calls.isEmpty());
            QCOMPARE(boxes.texts(), QStringList{message});
            QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        }
    }

    // What a user can type into the emulation fields: plain decimal numbers in range.
    void emulationFieldsTakeNumbersInTheirRange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("index: sign, exponent, separator, letters") << "CorrCon"
                                                                   << "-1e5,3x.25"
                                                                   << "153.25";
        QTest::newRow("index: twelve digits at most") << "CorrCon"
                                                      << "12345678901234"
                                                      << "123456789012";
        QTest::newRow("clock: no sign, no letters") << "Speed"
                                                    << "-8o0.5"
                                                    << "80.5";
        QTest::newRow("clock: no seventh digit") << "Speed"
                                                 << "9999999"
                                                 << "999999";
    }
    void emulationFieldsTakeNumbersInTheirRange()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Profiler prof;
        TTickwatch *w = prof.open();
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        child<QCheckBox>(w, "EmuCheck")->click();
        auto *edit = child<QLineEdit>(w, field.toLatin1().constData());
        // Enabling emulation on the results tab shows 0 in both fields, which are cleared before
        // typing.
        QCOMPARE(edit->text(), QStringLiteral("0"));
        edit->clear();
        // keyClicks types one character at a time, so the field rejects each unfit character as it
        // comes. In "-1e5,3x.25" the sign, e, comma and x are dropped, leaving 153.25.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
        // The hint names the range.
        QVERIFY(edit->toolTip().contains(field == "Speed" ? QStringLiteral("60 to 100000 MHz")
                                                          : QStringLiteral("0 or more")));
    }

    void viewPassesItsOptionsAndMapsTheLoadStatus_data()
    {
        QTest::addColumn<int>("loadStatus");
        QTest::addColumn<QString>("status");
        QTest::newRow("loaded") << 3 << "Waiting";
        QTest::newRow("empty") << -2 << "File empty";
        QTest::newRow("history") << -3 << "Error in History File";
        QTest::newRow("access") << -1 << "Error at file access";
    }
    void viewPassesItsOptionsAndMapsTheLoadStatus()
    {
        QFETCH(int, loadStatus);
        QFETCH(QString, status);
        Profiler prof;
        const std::string dir = prof.copyProject();
        writeFile(dir + "/prj.txt", "x");
        TTickwatch *w = prof.openProject(dir);
        TTickwatch::ViewRequest seen;
        w->setViewer([&](const TTickwatch::ViewRequest &r) {
            seen = r;
            return loadStatus;
        });
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        // CheckExclude, RadioBut100us and the cycle view set the request's threshold to 100 and
        // its cycles flag. Without emulation the three speed values stay 0.
        child<QCheckBox>(w, "CheckExclude")->click();
        child<QRadioButton>(w, "RadioBut100us")->click();
        child<QCheckBox>(w, "VCycleBut")->click();
        child<QPushButton>(w, "ViewIt")->click();
        QCOMPARE(seen.resultFile, QString::fromStdString(dir + "/prj.txt"));
        QCOMPARE(seen.threshold, 100.0);
        QVERIFY(seen.cycles);
        QCOMPARE(seen.otherIndex, 0.0);
        QCOMPARE(seen.otherMHz, 0.0);
        QCOMPARE(seen.localIndex, 0.0);
        // The viewer's return value picks the status: 3 gives Waiting, and -1, -2 and -3 give
        // their error texts.
        QCOMPARE(w->statusText(), status);
    }

    void viewerExceptionIsReported()
    {
        Profiler prof;
        BoxRecorder boxes;
        const std::string dir = prof.copyProject();
        writeFile(dir + "/prj.txt", "x");
        TTickwatch *w = prof.openProject(dir);
        // A viewer that throws does not take the main window down. One box with its own caption
        // names both the result file and the .tx2 file beside it.
        w->setViewer([](const TTickwatch::ViewRequest &) -> int {
            throw std::runtime_error("broken run header");
        });
        child<QTabWidget>(w, "ModeTabs")->setCurrentIndex(3);
        child<QPushButton>(w, "ViewIt")->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Tickwatch - Exception in viewer"));
        QVERIFY(boxes.boxes[0].text.contains(QString::fromStdString(dir + "/prj.txt")));
        QVERIFY(boxes.boxes[0].text.contains(QString::fromStdString(dir + "/prj.tx2")));
        QVERIFY(w->isVisible());
    }

    void askUserButtonsAndResults()
    {
        struct Case
        {
            int kind;
            int style;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            int escapeResult;
        };
        // kind picks the buttons: 1 is OK, 2 is Yes and No. style picks the icon: 0 information, 1
        // warning, 2 critical.
        const Case cases[] = {
            {1, 0, QMessageBox::Information, QMessageBox::Ok, 1},
            {1, 2, QMessageBox::Critical, QMessageBox::Ok, 1},
            {2, 1, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, 2},
        };
        for (const Case &c : cases) {
            QMessageBox::StandardButtons buttons;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QString caption;
            QPushButton *defaultButton = nullptr;
            // The answerer shows the real box and presses Escape. If Escape clicked a button, that
            // button is returned, otherwise the default one. AskUser turns it into its own number:
            // 1 from the OK box and 2 from Yes/No.
            SetMessageBoxAnswerer([&](QMessageBox &box) {
                buttons = box.standardButtons();
                icon = box.icon();
                caption = box.windowTitle();
                defaultButton = box.defaultButton();
                const QMessageBox::StandardButton def = box.standardButton(defaultButton);
                box.show();
                QTest::keyClick(&box, Qt::Key_Escape);
                return box.clickedButton() ? box.standardButton(box.clickedButton()) : def;
            });
            const int result = AskUser("question", c.kind, c.style);
            SetMessageBoxAnswerer({});
            QCOMPARE(caption, QStringLiteral("Tickwatch"));
            QCOMPARE(buttons, c.buttons);
            QCOMPARE(icon, c.icon);
            QCOMPARE(result, c.escapeResult);
        }
        QCOMPARE(MessageBoxResult(QMessageBox::Yes), 3);
        QCOMPARE(MessageBoxResult(QMessageBox::Cancel), 4);
        QCOMPARE(MessageBoxResult(QMessageBox::Abort), 5);
    }

    void helpShowsTheFirstSteps()
    {
        Profiler prof;
        TTickwatch *w = prof.open();
        TStepForm *steps = prof.windows.stepForm.get();
        QVERIFY(!steps->isVisible());
        child<QPushButton>(w, "HelpBut")->click();
        QVERIFY(steps->isVisible());
        QCOMPARE(steps->windowTitle(), QStringLiteral("Tickmeter - First Steps"));
        QCOMPARE(steps->size(), QSize(471, 380));
        // The steps text is checked by its line count and by a few fixed lines, blank ones
        // included, so editing the text means updating these checks.
        const QStringList lines = steps->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 26);
        QCOMPARE(lines[0], QStringLiteral("In the examples directories you got several files. "
                                          "One of them is used to "));
        QCOMPARE(lines[14], QStringLiteral("DONT-PROFILE. "));
        QVERIFY(lines[20].isEmpty() && lines[23].isEmpty());
        QCOMPARE(lines[25], QStringLiteral("documentation."));
        QVERIFY(child<QPlainTextEdit>(steps, "FirstStepsText")->isReadOnly());
        saveShot(steps, "first-steps.png");
        // The log window's title and size are checked here too, though the log is never opened.
        QCOMPARE(prof.windows.logForm->windowTitle(), QStringLiteral("Tickmeter Profiling Log"));
        QCOMPARE(prof.windows.logForm->size(), QSize(377, 382));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AppUiTest)
#include "app_ui_test.moc"
