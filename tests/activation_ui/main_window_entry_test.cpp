// The activating-methods editor opened from the main window, wired the way
// the profiler program wires it: the main window hides while the editor is
// open and comes back when the editor hides; the editor's questions go
// through the program's message-box helper.
#include "activation/ui/tactform.h"
#include "app/settings.h"
#include "app/ui/askuser.h"
#include "app/ui/startup.h"
#include "app/ui/ttickwatch.h"
#include "widgets/tstringgridplus.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/common/testfiles.h"
#include "tests/common/widgets.h"

using namespace tickmeter;
using tickmeter::test::TempDir;
using tickmeter::test::child;
using tickmeter::test::readFile;
using tickmeter::test::writeFile;
namespace fs = std::filesystem;

class MainWindowEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void openedFromMainWindow()
    {
        TempDir tmp;
        const std::string dir = tmp / "prj";
        fs::copy(TICKMETER_TEST_DATA "/activation_ui/prj", dir, fs::copy_options::recursive);
        std::ofstream(tmp / "profiler.cfi", std::ios::binary)
            << "[PROFILER]\nDLIB=/opt/kylix3\nAUTO=2\n";
        Settings settings;
        settings.SetConfigFile(tmp / "profiler.cfi");

        QStringList boxes;
        QList<QMessageBox::StandardButton> answers;
        SetMessageBoxAnswerer([&](QMessageBox &box) {
            boxes << box.text();
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        });

        TTickwatch main(settings, StartupProject{dir, "prj"});
        main.show();
        TActForm editor;
        editor.setAnswerer(AskUser);
        main.setActivationEditor(
            [&](const std::string &listPath) { editor.OpenFor(&main, listPath); });

        // "Select activating methods only" opens the project's list.
        main.showActForm();
        QVERIFY(editor.isVisible());
        QVERIFY(!main.isVisible());
        QCOMPARE(editor.selection().ListPath(), dir + "/proflst.asc");
        auto *tree = child<QTreeWidget>(&editor, "TreeViewA");
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(editor.selection().GridCount(), 1);

        // An unsaved change: the helper asks, "Cancel" (also the answer to
        // Escape) keeps the editor open.
        QTreeWidgetItem *calc = tree->topLevelItem(0);
        calc->setExpanded(true);
        tree->setCurrentItem(calc->child(0));
        child<QPushButton>(&editor, "AddBut")->click();
        QCOMPARE(editor.selection().GridCount(), 2);
        answers << QMessageBox::Cancel;
        child<QPushButton>(&editor, "CloseBut")->click();
        QCOMPARE(boxes, QStringList{ActivationSelection::UnsavedQuestion});
        QVERIFY(editor.isVisible());
        QVERIFY(!main.isVisible());

        answers << QMessageBox::Discard;
        child<QPushButton>(&editor, "CloseBut")->click();
        QVERIFY(!editor.isVisible());
        QVERIFY(main.isVisible());
        QCOMPARE(sharedMethodTable().MethodCount(), 0);
        SetMessageBoxAnswerer({});
    }
};

QTEST_MAIN(MainWindowEntryTest)
#include "main_window_entry_test.moc"
