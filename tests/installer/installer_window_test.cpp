// The installer's windows, offscreen: texts, enabled states and what the
// buttons change on disk.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>

#include "installer/ui/thauptform.h"
#include "installer/ui/tlizform.h"
#include "installer/ui/tlogform.h"
#include "installer/ui/tstepform.h"
#include "installtree.h"
#include "tests/common/widgets.h"

using namespace tickmeter;
using namespace tickmeter::testing;
using tickmeter::test::child;

namespace {

// One report caught from the form's message sink: its text and the boolean flag the form passed
// along with it.
struct Message
{
    QString text;
    bool error;
};

// Writes the widget's current rendering under TICKMETER_SHOT_DIR; the result of save is ignored,
// so a screenshot never decides whether a test passes.
void saveShot(QWidget *w, const char *name)
{
    w->grab().save(QStringLiteral(TICKMETER_SHOT_DIR "/") + QString::fromLatin1(name));
}

} // namespace

class InstallerWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<THauptForm> makeForm(const InstallTree &tree, QStringList args,
                                         const QString &program, QList<Message> &messages)
    {
        // The home root and the super-user's home come from the tree, so per-user configuration
        // lookups stay inside the temporary directory.
        auto form = std::make_unique<THauptForm>(args, program, QString::fromStdString(tree.homes),
                                                 QString::fromStdString(tree.rootHome));
        // The sink captures the list by reference. Every test declares its list before the form,
        // so the form is destroyed first and never reports into a dead list.
        form->setMessageSink([&messages](const QString &t, bool e) { messages.push_back({t, e}); });
        return form;
    }

private slots:
    void startShowsPathsAndLicence()
    {
        InstallTree tree;
        QList<Message> messages;
        // The Kylix path is passed with a trailing slash, but the label check below expects
        // tree.kylix without it, so the form drops the slash: ".../opt/kylix3/" is shown as
        // ".../opt/kylix3".
        auto form = makeForm(tree, {QString::fromStdString(tree.kylix + "/")},
                             QString::fromStdString(tree.installerProgram()), messages);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("installer V2.0"));
        QCOMPARE(child<QLabel>(form.get(), "InstallDirLab")->text(),
                 QString::fromStdString(tree.installDir()));
        QCOMPARE(child<QLabel>(form.get(), "KylixDirLab")->text(),
                 QString::fromStdString(tree.kylix));
        QVERIFY(child<QWidget>(form.get(), "Versions")->isHidden());
        QVERIFY(child<QPushButton>(form.get(), "StartBut")->isEnabled());
        QVERIFY(!child<QPushButton>(form.get(), "FinishBut")->isEnabled());
        QVERIFY(!child<QPushButton>(form.get(), "TourBut")->isEnabled());
        // The licence window opens together with the main window and carries the stay-on-top flag.
        QVERIFY(form->lizForm()->isVisible());
        QVERIFY(form->lizForm()->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->lizForm()->windowTitle(), QStringLiteral("Tickmeter License Terms"));
        QVERIFY(form->lizForm()->text().contains(QStringLiteral("No warranty")));
        QVERIFY(messages.isEmpty());
        // The window keeps its size, the pages are silver like the window.
        QCOMPARE(form->size(), QSize(496, 434));
        // Every tab page must fill its own background with the silver window colour; without
        // autoFillBackground a page would show what the style paints.
        for (int i = 0; i < form->pages()->count(); ++i) {
            QWidget *page = form->pages()->widget(i);
            QVERIFY(page->autoFillBackground());
            QCOMPARE(page->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        }
        // Checking the palette alone is not enough, so this samples the rendered page three pixels
        // in from its right edge at half height.
        const QImage shot = form->pages()->currentWidget()->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() / 2), QColor(0xC0, 0xC0, 0xC0));
        saveShot(form.get(), "installer-install-page.png");
    }

    void missingKylixPathEndsTheProgram()
    {
        InstallTree tree;
        QList<Message> messages;
        auto form = makeForm(tree, {}, QString::fromStdString(tree.installerProgram()), messages);
        form->show();
        // QTRY_VERIFY keeps processing events while it polls, so a close that is queued while
        // showing still gets time to happen.
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text,
                 QStringLiteral("No Kylix path named ! (Usage: sh startsetup kylixpath) "));
        QVERIFY(!form->lizForm()->isVisible());
    }

    void installThenUninstall()
    {
        InstallTree tree;
        // The main configuration starts as a bare [Transfer] section, so registration has a file
        // to add its entry to; after uninstalling only Count=0 is expected to remain.
        writeFile(tree.mainRc(), "[Transfer]\n");
        QList<Message> messages;
        auto form = makeForm(tree, {QString::fromStdString(tree.kylix), QStringLiteral("2")},
                             QString::fromStdString(tree.installerProgram()), messages);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *start = child<QPushButton>(form.get(), "StartBut");
        auto *status = child<QLineEdit>(form.get(), "EditGoingOn");

        // Without the licence box ticked nothing is written.
        QTest::mouseClick(start, Qt::LeftButton);
        // The status text keeps its leading space, and the refused click leaves Start enabled for
        // another try.
        QCOMPARE(status->text(), QStringLiteral(" You have to accept the license conditions !"));
        QVERIFY(!exists(tree.installDir()));
        QVERIFY(start->isEnabled());

        child<QCheckBox>(form.get(), "AcceptCheck")->setChecked(true);
        // With the box ticked, the same click installs: the Profiler is copied, entry number 0 is
        // written into the main configuration, and no message is sent.
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral(" Installation finished "));
        QVERIFY(messages.isEmpty());
        QVERIFY(exists(tree.installDir() + "/Profiler"));
        QVERIFY(readFile(tree.mainRc()).find("Title0=Tickmeter") != std::string::npos);
        // After success Start is disabled, so this window cannot start a second install, while
        // Finish and Tour become available.
        QVERIFY(!start->isEnabled());
        QVERIFY(child<QPushButton>(form.get(), "FinishBut")->isEnabled());
        QVERIFY(child<QPushButton>(form.get(), "TourBut")->isEnabled());
        QVERIFY(form->logForm()->isVisible());
        QVERIFY(!form->lizForm()->isVisible());
        QCOMPARE(form->logForm()->windowTitle(), QStringLiteral("Tickmeter Setup Log"));
        QVERIFY(form->logForm()->lines().contains(QStringLiteral("Installation finished")));
        saveShot(form->logForm(), "installer-log.png");

        QTest::mouseClick(child<QPushButton>(form.get(), "TourBut"), Qt::LeftButton);
        QVERIFY(form->stepForm()->isVisible());
        QCOMPARE(form->stepForm()->windowTitle(), QStringLiteral("Tickmeter - First Steps"));
        const QStringList steps = form->stepForm()->text().split(QLatin1Char('\n'));
        QCOMPARE(steps.size(), 26);
        QCOMPARE(steps.first(),
                 QStringLiteral(
                     "In the examples directories you got several files. One of them is used to "));
        QCOMPARE(steps.last(), QStringLiteral("documentation."));

        QTest::mouseClick(child<QPushButton>(form.get(), "FinishBut"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->logForm()->isVisible());

        // The installed copy, as started by "startsetup", removes it again.
        QList<Message> messages2;
        auto installed =
            makeForm(tree, {QString::fromStdString(tree.kylix), QStringLiteral("2")},
                     QString::fromStdString(tree.installDir() + "/installer"), messages2);
        installed->show();
        QVERIFY(QTest::qWaitForWindowExposed(installed.get()));
        // Page index 1 holds the uninstall button; the done label stays hidden until an uninstall
        // succeeds.
        installed->pages()->setCurrentIndex(1);
        auto *unInst = child<QPushButton>(installed.get(), "UnInstBut");
        auto *done = child<QLabel>(installed.get(), "UnInstLab");
        QVERIFY(!done->isVisible());
        saveShot(installed.get(), "installer-uninstall-page.png");
        QTest::mouseClick(unInst, Qt::LeftButton);
        QVERIFY(done->isVisible());
        QVERIFY(!unInst->isEnabled());
        // The uninstall removes the installed files and its own create.log, and takes the entry
        // out of the main configuration, leaving Count=0 in the section.
        QVERIFY(!exists(tree.installDir() + "/Profiler"));
        QVERIFY(!exists(tree.installDir() + "/create.log"));
        QCOMPARE(readFile(tree.mainRc()), std::string("[Transfer]\nCount=0\n"));
        QVERIFY(messages2.isEmpty());

        // A second uninstall finds no log.
        QList<Message> messages3;
        // The failure still disables the button but leaves the done label hidden, and its one
        // message ends with the missing log's name.
        auto again = makeForm(tree, {QString::fromStdString(tree.kylix), QStringLiteral("2")},
                              QString::fromStdString(tree.installDir() + "/installer"), messages3);
        again->show();
        auto *unInst3 = child<QPushButton>(again.get(), "UnInstBut");
        QTest::mouseClick(unInst3, Qt::LeftButton);
        QCOMPARE(messages3.size(), 1);
        QVERIFY(
            messages3[0].text.endsWith(QStringLiteral("create.log not found, uninstall manually")));
        QVERIFY(!unInst3->isEnabled());
        QVERIFY(!child<QLabel>(again.get(), "UnInstLab")->isVisible());
    }

    void versionChoiceWorksThePathsOutAgain()
    {
        InstallTree tree;
        // An empty delphi60rc in the main configuration directory gives the Kylix 1.0 choice a
        // file to find.
        writeFile(tree.mainRc("delphi60rc"), "");
        QList<Message> messages;
        auto form = makeForm(tree, {QString::fromStdString(tree.kylix)},
                             QString::fromStdString(tree.installerProgram()), messages);
        form->show();
        QCOMPARE(form->installer().RcPath(), std::string());
        QRadioButton *kylix1 = nullptr;
        // The buttons are found by their text among the group's children; findChildren and click()
        // work whether or not the group is shown.
        for (QRadioButton *b :
             child<QGroupBox>(form.get(), "Versions")->findChildren<QRadioButton *>())
            if (b->text() == QStringLiteral("Kylix 1.0"))
                kylix1 = b;
        QVERIFY(kylix1);
        QVERIFY(!kylix1->isChecked());
        // click() fires the button as a user click would, which makes the form work the name and
        // path out again: delphi60rc in the main configuration directory.
        kylix1->click();
        QCOMPARE(form->installer().RcName(), std::string("delphi60rc"));
        QCOMPARE(form->installer().RcPath(), tree.mainRc("delphi60rc"));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn; the moc include builds
// the meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(InstallerWindowTest)
#include "installer_window_test.moc"
