// The activating-methods editor, offscreen: what a save writes, the tree's
// lazy units, the grid's marker, the button states, the questions on closing
// and the caller shown again when the editor hides.
#include "activation/ui/activationselection.h"
#include "activation/ui/tactform.h"
#include "widgets/tstringgridplus.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "tests/common/testfiles.h"
#include "tests/common/widgets.h"

using namespace tickmeter;
using tickmeter::test::TempDir;
using tickmeter::test::child;
using tickmeter::test::readFile;
using tickmeter::test::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string DataDir = TICKMETER_TEST_DATA "/activation_ui";

// The children of a tree node as text: "Add;TAcc[Reset]" for a routine
// outside classes and a class with one method.
QString childrenText(QTreeWidgetItem *node)
{
    QStringList parts;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *c = node->child(i);
        parts << (c->childCount() > 0 ? c->text(0) + "[" + childrenText(c).replace(';', ',') + "]"
                                      : c->text(0));
    }
    return parts.join(';');
}

// An editor over its own table, with a list file copied into a temporary
// directory, and an answerer that records the questions.
struct Editor
{
    TempDir tmp;
    MethodListTable table;
    TActForm form{table};
    QStringList questions;
    QList<int> answers; // taken in order; No (2) or OK (1) when empty
    std::string listPath = tmp / "proflst.asc";

    Editor()
    {
        form.setAnswerer([this](const std::string &text, int kind, int style) {
            questions << QString::fromStdString(text);
            if (style != TActForm::StyleInformation)
                qWarning("question not in the information style");
            if (!answers.isEmpty())
                return answers.takeFirst();
            return kind == TActForm::KindYesNo ? 2 : 1;
        });
    }
    void open(const std::string &fixture)
    {
        fs::copy_file(DataDir + "/" + fixture, listPath);
        form.show();
        form.LoadIntoEditor(listPath);
    }
    const ActivationSelection &selection() const { return form.selection(); }
    QTreeWidget *tree() { return child<QTreeWidget>(&form, "TreeViewA"); }
    TStringGridPlus *grid() { return child<TStringGridPlus>(&form, "AuswahlGrid"); }
    QPushButton *button(const char *name) { return child<QPushButton>(&form, name); }
    bool enabled(const char *name) { return button(name)->isEnabled(); }

    QTreeWidgetItem *unit(const QString &name)
    {
        const auto found = tree()->findItems(name, Qt::MatchExactly);
        if (found.isEmpty())
            qFatal("no unit node %s", qPrintable(name));
        return found.first();
    }
    QTreeWidgetItem *expand(const QString &name)
    {
        QTreeWidgetItem *node = unit(name);
        node->setExpanded(true);
        return node;
    }
    // The node at a path of texts below a unit, e.g. {"Main", "TForm1", "FormCreate"}.
    QTreeWidgetItem *node(const QStringList &path)
    {
        QTreeWidgetItem *n = unit(path.first());
        for (qsizetype i = 1; i < path.size(); ++i) {
            QTreeWidgetItem *next = nullptr;
            for (int c = 0; c < n->childCount() && !next; ++c) {
                if (n->child(c)->text(0) == path[i])
                    next = n->child(c);
            }
            if (!next)
                qFatal("no node %s", qPrintable(path.join('/')));
            n = next;
        }
        return n;
    }
    void select(const QStringList &path) { tree()->setCurrentItem(node(path)); }
    void add(const QStringList &path)
    {
        if (path.size() > 1)
            expand(path.first());
        select(path);
        button("AddBut")->click();
    }
    // A click on a grid cell; row 0 is the title row.
    void clickCell(int column, int row)
    {
        TStringGridPlus *g = grid();
        if (row == 0) {
            QHeaderView *h = g->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(column) + 3, 3));
        } else {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              QPoint(g->columnViewportPosition(column) + 3,
                                     g->rowViewportPosition(row - g->fixedRows()) + 3));
        }
    }
    QStringList gridRow(int row)
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << grid()->cell(c, row);
        return cells;
    }
};

} // namespace

class ActivationUiTest : public QObject
{
    Q_OBJECT

private slots:
    void progressPlan_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("positions"); // after items 1, 2, 3, ...
        QTest::newRow("fewer items than pixels") << 3 << 100 << 3 << 1 << QList<int>{1, 2, 3};
        QTest::newRow("as many as pixels") << 4 << 4 << 4 << 1 << QList<int>{1, 2, 3, 4};
        QTest::newRow("more items than pixels")
            << 10 << 4 << 4 << 3 << QList<int>{-1, -1, 1, -1, -1, 2, -1, -1, 3, -1};
        QTest::newRow("no width left") << 5 << 0 << 1 << 6 << QList<int>{-1, -1, -1, -1, -1};
        QTest::newRow("nothing to do") << 0 << 50 << 0 << 1 << QList<int>{};
    }
    void progressPlan()
    {
        QFETCH(int, items);
        QFETCH(int, width);
        QFETCH(int, range);
        QFETCH(int, step);
        QFETCH(QList<int>, positions);
        const ProgressPlan plan(items, width);
        QCOMPARE(plan.range, range);
        QCOMPARE(plan.step, step);
        QList<int> seen;
        for (int i = 1; i <= items; ++i)
            seen << plan.positionAfter(i);
        QCOMPARE(seen, positions);
    }

    void namesOfTreeNode_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("hasChildren");
        QTest::addColumn<QStringList>("names"); // unit, class, method
        QTest::newRow("method of a class") << QStringList{"Main", "TForm1", "FormCreate"} << false
                                           << QStringList{"Main", "TForm1", "FormCreate"};
        QTest::newRow("routine outside classes: unit in capitals")
            << QStringList{"Main", "LoadData"} << false << QStringList{"MAIN", "---", "LoadData"};
        QTest::newRow("class node")
            << QStringList{"Main", "TForm1"} << true << QStringList{"MAIN", "TForm1", ""};
        QTest::newRow("unit node") << QStringList{"Main"} << true << QStringList{"Main", "", ""};
    }
    void namesOfTreeNode()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, hasChildren);
        QFETCH(QStringList, names);
        std::vector<std::string> t;
        for (const QString &s : texts)
            t.push_back(s.toStdString());
        const TreeNodeNames n = NamesOfTreeNode(t, hasChildren);
        QCOMPARE((QStringList{QString::fromStdString(n.unit), QString::fromStdString(n.cls),
                              QString::fromStdString(n.method)}),
                 names);
    }

    // A list saved without changes comes back byte for byte, also when its
    // numbers have gaps: the instrumented code passes the numbers it was given.
    void unchangedListWrittenBack_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("numbered 0, 1, 2, ...") << "numbered.asc";
        QTest::newRow("numbers with gaps") << "gap.asc";
    }
    void unchangedListWrittenBack()
    {
        QFETCH(QString, fixture);
        Editor e;
        e.open(fixture.toStdString());
        const std::string before = readFile(e.listPath);
        QCOMPARE(e.selection().GridCount(), 1);
        e.form.SaveIt();
        QVERIFY(e.questions.isEmpty());
        QCOMPARE(readFile(e.listPath), before);
    }

    void loadShowsTreeAndMarks()
    {
        Editor e;
        e.open("numbered.asc");
        QCOMPARE(e.selection().EntryCount(), 9);
        QCOMPARE(e.tree()->topLevelItemCount(), 2);
        QCOMPARE(e.tree()->topLevelItem(0)->text(0), QStringLiteral("Calc"));
        QCOMPARE(e.tree()->topLevelItem(1)->text(0), QStringLiteral("Main"));
        QCOMPARE(e.unit("Calc")->childCount(), 0); // filled only on expansion
        QCOMPARE(e.unit("Calc")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(e.gridRow(0), (QStringList{" M ", "Unit", "Class", "Method"}));
        QCOMPARE(e.gridRow(1), (QStringList{"", "Main", "---", "LoadData"}));
        QVERIFY(!e.enabled("AddBut"));
        QVERIFY(!e.enabled("DeleteBut"));
        QVERIFY(!e.enabled("SaveBut"));
        QVERIFY(e.enabled("CloseBut"));
        QCOMPARE(e.grid()->currentRow(), 17);
        auto *gauge = child<QProgressBar>(&e.form, "LoadProgress");
        QCOMPARE(gauge->value(), 9);
    }

    // Two methods chosen in the tree and saved get their "+" and nothing
    // else changes; deleting one and saving again takes its "+" away. The
    // lines keep the numbers they carry, gaps included.
    void marksSavedAndRemoved()
    {
        Editor e;
        e.open("gap.asc");
        e.add({"Main", "TForm1", "Button1Click"});
        e.add({"Main", "LoadData"});
        QCOMPARE(e.selection().GridCount(), 3);
        QCOMPARE(e.gridRow(3), (QStringList{"", "MAIN", "---", "LoadData"}));
        QVERIFY(e.enabled("SaveBut"));
        e.button("SaveBut")->click();
        QVERIFY(e.questions.isEmpty());
        QVERIFY(!e.enabled("SaveBut"));
        QCOMPARE(readFile(e.listPath), std::string("0,Main-TForm1.FormCreate\n"
                                                   "+1,Main-TForm1.Button1Click\n"
                                                   "+3,Main-LoadData\n"
                                                   "4,Main-TForm1.FormDestroy\n"
                                                   "7,Calc-Add\n"
                                                   "+8,Calc-TCalculator.Create\n"
                                                   "9,Calc-TCalculator.Sum\n"));

        e.clickCell(2, 2); // Button1Click
        QCOMPARE(e.grid()->cell(0, 2), QStringLiteral(">>"));
        QVERIFY(e.enabled("DeleteBut"));
        e.button("DeleteBut")->click();
        QCOMPARE(e.selection().GridCount(), 2);
        QCOMPARE(e.gridRow(2), (QStringList{"", "MAIN", "---", "LoadData"}));
        QCOMPARE(e.gridRow(3), (QStringList{"", "", "", ""}));
        QVERIFY(!e.enabled("DeleteBut"));
        // LoadData is still selected in the tree and still in the grid.
        QVERIFY(!e.enabled("AddBut"));
        e.button("SaveBut")->click();
        QCOMPARE(readFile(e.listPath), std::string("0,Main-TForm1.FormCreate\n"
                                                   "1,Main-TForm1.Button1Click\n"
                                                   "+3,Main-LoadData\n"
                                                   "4,Main-TForm1.FormDestroy\n"
                                                   "7,Calc-Add\n"
                                                   "+8,Calc-TCalculator.Create\n"
                                                   "9,Calc-TCalculator.Sum\n"));
    }

    // Deleting the row of the method selected in the tree lets it be added again.
    void deletingSelectedMethodEnablesAdd()
    {
        Editor e;
        e.open("numbered.asc");
        e.add({"Calc", "TAcc", "Reset"});
        QVERIFY(!e.enabled("AddBut"));
        e.clickCell(3, 2);
        e.button("DeleteBut")->click();
        QVERIFY(e.enabled("AddBut"));
        QVERIFY(e.enabled("SaveBut"));
    }

    // Unit nodes are filled on expansion: routines outside classes first,
    // then one node per class; collapsing empties the node and the next
    // expansion builds the same nodes. After a save the table is in file
    // order, and a class gets a node for each run of its methods.
    void expandCollapseAndFileOrder()
    {
        Editor e;
        e.open("numbered.asc");
        QTreeWidgetItem *calc = e.expand("Calc");
        const QString sorted = "Add;Mul;TAcc[Reset];TCalculator[Create,Sum]";
        QCOMPARE(childrenText(calc), sorted);
        QCOMPARE(childrenText(e.expand("Main")),
                 QStringLiteral("LoadData;TForm1[Button1Click,FormCreate,FormDestroy]"));
        e.select({"Calc", "TCalculator", "Sum"});
        calc->setExpanded(false);
        QCOMPARE(calc->childCount(), 0);
        QCOMPARE(calc->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(e.selection().SelMethod(), std::string("Sum")); // still what "Add" appends
        calc->setExpanded(true);
        QCOMPARE(childrenText(calc), sorted);

        e.form.SaveIt();
        calc->setExpanded(false);
        calc->setExpanded(true);
        QCOMPARE(childrenText(calc), QStringLiteral("Add;TCalculator[Create,Sum];Mul;TAcc[Reset]"));
    }

    // Only method nodes change what "Add" appends; a method already in the
    // grid cannot be added again.
    void classAndUnitNodesKeepSelection()
    {
        Editor e;
        e.open("numbered.asc");
        e.expand("Main");
        e.select({"Main", "TForm1", "FormCreate"});
        QVERIFY(e.enabled("AddBut"));
        for (const QStringList &path : {QStringList{"Main", "TForm1"}, QStringList{"Main"}}) {
            e.select(path);
            QVERIFY(e.enabled("AddBut"));
            QCOMPARE(e.selection().SelMethod(), std::string("FormCreate"));
            QCOMPARE(e.selection().SelClass(), std::string("TForm1"));
        }
        e.select({"Main", "LoadData"}); // loaded with its "+"
        QVERIFY(!e.enabled("AddBut"));
        QCOMPARE(e.selection().SelUnit(), std::string("MAIN"));
        e.select({"Main", "TForm1"});
        QVERIFY(!e.enabled("AddBut"));
    }

    // A click on the title row or on a row without entry removes the marker
    // and disables "Delete"; the grid's own current cell never moves.
    void gridClicksOutsideEntriesUnmark_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::newRow("title row") << 2 << 0;
        QTest::newRow("empty row") << 1 << 5;
    }
    void gridClicksOutsideEntriesUnmark()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        Editor e;
        e.open("numbered.asc");
        e.add({"Calc", "Add"});
        e.clickCell(1, 2);
        QCOMPARE(e.grid()->cell(0, 2), QStringLiteral(">>"));
        QCOMPARE(e.selection().MarkedRow(), 2);
        QVERIFY(e.enabled("DeleteBut"));
        e.clickCell(column, row);
        QCOMPARE(e.grid()->cell(0, 2), QString());
        QCOMPARE(e.selection().MarkedRow(), 0);
        QVERIFY(!e.enabled("DeleteBut"));
        QCOMPARE(e.grid()->currentRow(), 17);
        // Selecting in the tree also disables "Delete".
        e.clickCell(1, 1);
        QVERIFY(e.enabled("DeleteBut"));
        e.select({"Calc", "Mul"});
        QVERIFY(!e.enabled("DeleteBut"));
    }

    // More than 16 marked lines all come into the grid; nothing can be added then.
    void moreMarksThanGridRows()
    {
        Editor e;
        std::string list;
        for (int i = 0; i < 20; ++i)
            list += "+" + std::to_string(i) + ",Big-P" + std::to_string(100 + i) + "\n";
        list += "20,Big-Extra\n";
        writeFile(e.listPath, list);
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        QCOMPARE(e.selection().GridCount(), 20);
        QCOMPARE(e.gridRow(20), (QStringList{"", "Big", "---", "P119"}));
        e.add({"Big", "Extra"});
        QVERIFY(!e.enabled("AddBut"));
        QCOMPARE(e.selection().GridCount(), 20);
        e.form.AddIt();
        QCOMPARE(e.selection().GridCount(), 20);
        e.form.SaveIt();
        QCOMPARE(readFile(e.listPath), list);
    }

    // 16 entries fill the grid: "Add" is never enabled for a 17th.
    void sixteenEntriesFillTheGrid()
    {
        Editor e;
        std::string list;
        for (int i = 0; i < 17; ++i)
            list += std::to_string(i) + ",U-P" + std::to_string(10 + i) + "\n";
        writeFile(e.listPath, list);
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        e.expand("U");
        for (int i = 0; i < 16; ++i)
            e.add({"U", QStringLiteral("P%1").arg(10 + i)});
        QCOMPARE(e.selection().GridCount(), 16);
        e.select({"U", "P26"});
        QVERIFY(!e.enabled("AddBut"));
        e.form.AddIt();
        QCOMPARE(e.selection().GridCount(), 16);
    }

    // Closing asks when the grid is empty or holds unsaved changes; the
    // window stays open on "No".
    void closingAsks_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("question");
        const QString empty = "You did not define activating methods! Do you really want to close?";
        const QString unsaved = ActivationSelection::UnsavedQuestion;
        QTest::newRow("loaded marks, unchanged") << "numbered.asc" << false << false << "";
        QTest::newRow("added, not saved") << "numbered.asc" << true << false << unsaved;
        QTest::newRow("added and saved") << "numbered.asc" << true << true << "";
        QTest::newRow("empty grid") << "empty" << false << false << empty;
        QTest::newRow("empty grid after save") << "empty" << false << true << empty;
    }
    void closingAsks()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, change);
        QFETCH(bool, save);
        QFETCH(QString, question);
        Editor e;
        if (fixture == "empty") {
            writeFile(e.listPath, "0,Main-Run\n");
            e.form.show();
            e.form.LoadIntoEditor(e.listPath);
        } else {
            e.open(fixture.toStdString());
        }
        if (change)
            e.add({"Calc", "Mul"});
        if (save)
            e.form.SaveIt();
        e.button("CloseBut")->click();
        if (question.isEmpty()) {
            QVERIFY(e.questions.isEmpty());
            QVERIFY(!e.form.isVisible());
            return;
        }
        QCOMPARE(e.questions, QStringList{question});
        QVERIFY(e.form.isVisible());
        e.answers << (change ? TActForm::AnswerDiscard : TActForm::AnswerYes);
        e.form.close();
        QVERIFY(!e.form.isVisible());
    }

    // Unsaved changes are saved, discarded or kept open, as the user chooses;
    // "Close" never drops them without that question.
    void closingWithChangesOffersSaveDiscardCancel()
    {
        const struct
        {
            int answer;
            bool closes;
            bool saved;
        } rows[] = {{TActForm::AnswerCancel, false, false},
                    {TActForm::AnswerDiscard, true, false},
                    {TActForm::AnswerSave, true, true}};
        for (const auto &row : rows) {
            Editor e;
            e.open("numbered.asc");
            e.add({"Calc", "Mul"});
            e.answers << row.answer;
            e.button("CloseBut")->click();
            QCOMPARE(e.questions, QStringList{ActivationSelection::UnsavedQuestion});
            QCOMPARE(e.form.isVisible(), !row.closes);
            QCOMPARE(readFile(e.listPath).find("+7,Calc-Mul") != std::string::npos, row.saved);
        }
        // A failed save keeps the window, and the changes, open.
        Editor e;
        e.open("numbered.asc");
        e.add({"Calc", "Mul"});
        fs::remove(e.listPath);
        fs::create_directory(e.listPath); // cannot be replaced by a file
        e.answers << TActForm::AnswerSave;
        e.button("CloseBut")->click();
        QVERIFY(e.form.isVisible());
        QCOMPARE(e.questions.size(), 2);
        QVERIFY(e.selection().unsaved());
    }

    // A list with CR LF line ends is saved with CR LF line ends.
    void crlfListKeepsItsLineEnds()
    {
        Editor e;
        writeFile(e.listPath, "0,Main-Run\r\n1,Main-TForm1.Go\r\n");
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        e.add({"Main", "TForm1", "Go"});
        e.button("SaveBut")->click();
        QCOMPARE(readFile(e.listPath), std::string("0,Main-Run\r\n+1,Main-TForm1.Go\r\n"));
    }

    // More marks than the grid's rows: the grid scrolls to the last one; the
    // splitter leaves the buttons inside the window.
    void everyMarkCanBeReachedAndButtonsStayInside()
    {
        Editor e;
        std::string list;
        for (int i = 0; i < 30; ++i)
            list += "+" + std::to_string(i) + ",Big-P" + std::to_string(100 + i) + "\n";
        writeFile(e.listPath, list);
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        QCOMPARE(e.selection().GridCount(), 30);
        QVERIFY(e.grid()->rowCount() >= 31);
        QCOMPARE(e.gridRow(30), (QStringList{"", "Big", "---", "P129"}));
        QScrollBar *bar = e.grid()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        e.clickCell(1, 30);
        QCOMPARE(e.selection().MarkedRow(), 30);

        auto *splitter = child<QSplitter>(&e.form, "TreeGridSplitter");
        splitter->setSizes({e.form.width(), 0});
        for (const char *name : {"AddBut", "DeleteBut", "SaveBut", "CloseBut"}) {
            QPushButton *b = e.button(name);
            const QRect inWindow(b->mapTo(&e.form, QPoint(0, 0)), b->size());
            QVERIFY2(e.form.rect().contains(inWindow), name);
        }
    }

    // The window that opened the editor is shown again when it hides; the
    // editor forgets the list, its tree and the table.
    void callerShownAgainOnHide()
    {
        Editor e;
        fs::copy_file(DataDir + "/numbered.asc", e.listPath);
        QWidget caller;
        caller.show();
        e.form.OpenFor(&caller, e.listPath);
        caller.hide();
        QVERIFY(e.form.isVisible());
        QVERIFY(e.form.isShownFlag());
        QCOMPARE(e.table.MethodCount(), 9);
        e.add({"Main", "TForm1", "FormCreate"});
        QSignalSpy hidden(&e.form, &TActForm::editorHidden);
        e.answers << TActForm::AnswerDiscard;
        e.button("CloseBut")->click();
        QCOMPARE(hidden.count(), 1);
        QVERIFY(caller.isVisible());
        QCOMPARE(e.form.callerForm(), nullptr);
        QCOMPARE(e.table.MethodCount(), 0);
        QCOMPARE(e.tree()->topLevelItemCount(), 0);
        QCOMPARE(e.selection().GridCount(), 0);
        QCOMPARE(e.gridRow(1), (QStringList{"", "", "", ""}));
        QVERIFY(!e.form.isShownFlag());
        // Nothing is selected in the emptied tree, so nothing can be added.
        QVERIFY(!e.enabled("AddBut"));
        QVERIFY(e.selection().SelMethod().empty());
        // The list was not saved.
        QCOMPARE(readFile(e.listPath), readFile(DataDir + "/numbered.asc"));
    }

    // A list that cannot be read shows its path in the grid and is never written.
    void unreadableList()
    {
        Editor e;
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        QVERIFY(e.selection().EntryCount() < 0);
        QCOMPARE(e.tree()->topLevelItemCount(), 0);
        QCOMPARE(e.grid()->cell(1, 1), QStringLiteral("Error at file access:"));
        QCOMPARE(e.grid()->cell(1, 2), QString::fromStdString(e.listPath));
        QVERIFY(!e.enabled("SaveBut"));
        e.form.SaveIt();
        // The load names the file and the reason; the grid shows them too.
        const QString reason = QString::fromLatin1(std::strerror(ENOENT));
        QCOMPARE(e.questions, (QStringList{"Cannot read the method list " +
                                               QString::fromStdString(e.listPath) + ": " + reason,
                                           "Error at writing file PROFLST.ASC"}));
        QCOMPARE(e.grid()->cell(1, 3), reason);
        QVERIFY(!fs::exists(e.listPath));
        // A good list loaded next replaces the error texts.
        fs::copy_file(DataDir + "/numbered.asc", e.listPath);
        e.form.LoadIntoEditor(e.listPath);
        QCOMPARE(e.gridRow(1), (QStringList{"", "Main", "---", "LoadData"}));
        QCOMPARE(e.grid()->cell(1, 2), QString());
    }

    // A write that fails on the way leaves the previous list as it was and
    // says so; "Save" stays disabled until the next change.
    void failedWriteKeepsPreviousList()
    {
        Editor e;
        e.open("numbered.asc");
        e.add({"Calc", "Add"});
        const std::string before = readFile(e.listPath);

        // Files may grow to 16 bytes only: the new list cannot be written.
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
        e.button("SaveBut")->click();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(e.questions, QStringList{"Error at writing file PROFLST.ASC"});
        QCOMPARE(readFile(e.listPath), before);
        QCOMPARE(std::distance(fs::directory_iterator(fs::path(e.listPath).parent_path()),
                               fs::directory_iterator{}),
                 1); // no temporary file left behind
        QVERIFY(!e.enabled("SaveBut"));

        e.button("SaveBut")->click(); // disabled: nothing happens
        QCOMPARE(e.questions.size(), 1);
        e.clickCell(1, 2);
        e.button("DeleteBut")->click();
        QVERIFY(e.enabled("SaveBut"));
    }

    // A save keeps the file's permissions and writes through a symbolic link.
    void saveKeepsModeAndLink()
    {
        Editor e;
        const std::string real = e.tmp / "real.asc";
        fs::copy_file(DataDir + "/numbered.asc", real);
        fs::permissions(real,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink(real, e.listPath);
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        e.add({"Calc", "Mul"});
        e.button("SaveBut")->click();
        QVERIFY(e.questions.isEmpty());
        QVERIFY(fs::is_symlink(e.listPath));
        QCOMPARE(fs::status(real).permissions(),
                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        QVERIFY(readFile(real).find("+7,Calc-Mul\n") != std::string::npos);
    }

    // The filter box narrows the tree to the names that contain its text;
    // units found through a class or method open to show them.
    void filterNarrowsTheTree_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("tree"); // units; an opened one with its children in "[]"
        QTest::newRow("nothing") << ""
                                 << "Calc;Main";
        QTest::newRow("a unit, any case") << "cALC"
                                          << "Calc";
        QTest::newRow("a class") << "form1"
                                 << "Main[TForm1[Button1Click,FormCreate,FormDestroy]]";
        QTest::newRow("methods of two units") << "d"
                                              << "Calc[Add];Main[LoadData;TForm1[FormDestroy]]";
        QTest::newRow("no class dashes") << "-"
                                         << "";
        QTest::newRow("no match") << "zzz"
                                  << "";
    }
    void filterNarrowsTheTree()
    {
        QFETCH(QString, filter);
        QFETCH(QString, tree);
        Editor e;
        e.open("numbered.asc");
        QTest::keyClicks(child<QLineEdit>(&e.form, "FilterEdit"), filter);
        QStringList units;
        for (int i = 0; i < e.tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *unit = e.tree()->topLevelItem(i);
            units << (unit->isExpanded() ? unit->text(0) + "[" + childrenText(unit) + "]"
                                         : unit->text(0));
        }
        QCOMPARE(units.join(';'), tree);
    }

    void filteredMethodIsAddedAndClearingKeepsTheGrid()
    {
        Editor e;
        e.open("numbered.asc");
        auto *box = child<QLineEdit>(&e.form, "FilterEdit");
        QTest::keyClicks(box, "sum");
        // Enter takes the first method found, ready for "Add".
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(e.selection().SelMethod(), std::string("Sum"));
        QCOMPARE(e.form.focusWidget(), e.tree());
        e.button("AddBut")->click();
        QVERIFY(e.form.grab().save(QStringLiteral(TICKMETER_SHOT_DIR "/activation_filter.png")));
        QCOMPARE(e.gridRow(2), (QStringList{"", "Calc", "TCalculator", "Sum"}));
        // A unit found by its name shows all its methods when opened.
        box->clear();
        QTest::keyClicks(box, "calc");
        QCOMPARE(childrenText(e.expand("Calc")),
                 QStringLiteral("Add;Mul;TAcc[Reset];TCalculator[Create,Sum]"));
        box->clear();
        QCOMPARE(e.tree()->topLevelItemCount(), 2);
        QCOMPARE(e.selection().GridCount(), 2);
        QVERIFY(e.enabled("SaveBut"));
        // The editor opens the next list unfiltered.
        QTest::keyClicks(box, "main");
        e.form.hide();
        QVERIFY(box->text().isEmpty());
        e.form.show();
        e.form.LoadIntoEditor(e.listPath);
        QCOMPARE(e.tree()->topLevelItemCount(), 2);
    }

    void layoutAndPicture()
    {
        Editor e;
        e.open("numbered.asc");
        QCOMPARE(e.form.windowTitle(),
                 QStringLiteral("Tickmeter - Definition of activating methods"));
        QCOMPARE(e.form.size(), QSize(492, 437));
        QCOMPARE(e.form.minimumSize(), QSize(492, 437));
        QCOMPARE(e.form.maximumHeight(), 438);
        const struct
        {
            const char *name, *caption, *hint;
            int x;
        } buttons[] = {
            {"AddBut", "Add", "Add selected method to list", 10},
            {"DeleteBut", "Delete", "Delete selected method from list", 75},
            {"SaveBut", "Save", "Save list to file", 138},
            {"CloseBut", "Close", "Close the editor (asks before unsaved changes are lost)", 202}};
        for (const auto &b : buttons) {
            QCOMPARE(e.button(b.name)->text(), QString::fromLatin1(b.caption));
            QCOMPARE(e.button(b.name)->toolTip(), QString::fromLatin1(b.hint));
            QCOMPARE(e.button(b.name)->geometry(), QRect(b.x, 4, 50, 25));
        }
        QCOMPARE(e.grid()->colCount(), 4);
        QCOMPARE(e.grid()->rowCount(), 18);
        QVERIFY(e.grid()->columnBold(0));
        e.expand("Calc");
        e.expand("Main");
        e.add({"Calc", "TCalculator", "Sum"});
        e.clickCell(1, 2);
        QVERIFY(e.form.grab().save(QStringLiteral(TICKMETER_SHOT_DIR "/activation_editor.png")));
    }
};

QTEST_MAIN(ActivationUiTest)
#include "activation_ui_test.moc"
