#pragma once

#include "viewer/calltree.h"
#include "viewer/viewerstate.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tickmeter {

class FlameGraph;
class ResultViewer;

// The viewer's "Calls" page: for the chosen method of the shown run, who
// called it and whom it called (calls, own time, time including callees and
// the share of the method's time), and below a flame graph of the whole
// run. A double-click on a caller, a callee or a frame makes that method
// the chosen one. The call graph is read when the page is first shown
// after a load, so that loading a run costs nothing more while the page
// stays hidden.
class CallsPage : public QWidget
{
    Q_OBJECT

public:
    explicit CallsPage(const ResultViewer &viewer, QWidget *parent = nullptr);

    // The viewer loaded a run (or failed to): the page reads its call graph
    // now when it is shown, else when it is shown next.
    void runLoaded();
    // A row of one of the viewer's eleven-column tables was selected: its
    // method becomes the chosen one.
    void selectRow(ViewTable table, int row);
    // Chooses a method by its names; false when the call graph lacks it.
    bool selectMethod(const std::string &unit, const std::string &cls, const std::string &method);
    // Chooses a method by its index in the call tree (-1: none).
    void selectMethodIndex(std::int32_t method);
    // Reads the shown run's call graph now, if not read yet.
    void loadNow();

    const CallTree &tree() const { return m_tree; }
    std::int32_t selectedMethod() const { return m_selected; }

    QLabel *MethodLabel;  // the chosen method and its figures
    QLabel *InfoLabel;    // why there is no call graph, when there is none
    QTreeWidget *CallersTable;
    QTreeWidget *CalleesTable;
    FlameGraph *Flame;
    QLineEdit *FlameSearch;
    QLabel *SearchLabel;  // the share of the highlighted frames
    QPushButton *ZoomOutBut;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The page's parts: the tables of callers and callees side by side, and
    // the flame graph under its row of title, search and zoom controls.
    QWidget *buildEdgeTables();
    QWidget *buildFlameBox();
    QHBoxLayout *buildFlameSearchRow();
    void fillEdges(QTreeWidget *table, const std::vector<CallEdge> &edges);
    void buildFlameGraph();
    void searchChanged();
    // Cycles as the viewer shows times: its unit and clock, and its
    // emulated computer's speed.
    std::string timeText(double cycles) const;

    const ResultViewer &m_viewer;
    CallTree m_tree;
    bool m_stale = true;
    std::int32_t m_selected = -1;
    // Wanted before the call graph was read: chosen once it is.
    std::string m_pendingUnit, m_pendingClass, m_pendingMethod;
};

} // namespace tickmeter
