#pragma once

#include "viewer/resultviewer.h"
#include "viewer/ui/viewlayout.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace tickmeter {

class CallsPage;
class ResultTableModel;
class THistForm;
class TPaintBoxG;
class TPTForm;
class TPTFormN;
class TStringGridPlus;

// The viewer window: nine pages of tables and bar charts over one run of a
// result file, the comment and status panels, the buttons "<<", ">>",
// "Save as History" and "Not called Methods", and on the Details page the
// browser, sort and search controls. The window draws what its
// ResultViewer holds after each call and shows the viewer's progress texts
// at once. It creates its history popup and the two tree windows right
// after itself, all hidden.
class TViewForm : public QWidget, private ViewerObserver
{
    Q_OBJECT

public:
    explicit TViewForm(QWidget *parent = nullptr);
    ~TViewForm() override;

    // The View command: sizes the window to 780 × 520, shows it, lets
    // pending window events run and loads run 1 of `resultFile` (an 8-bit
    // path). Returns the load status (0 or more success, -1 file access,
    // -2 empty, -3 history file). Errors beyond these statuses propagate as
    // exceptions to the caller.
    int View(const std::string &resultFile, bool cycles, double threshold, double otherIndex,
             double localIndex, double otherMHz);

    // Asks the Yes/No question of "Save as History"; No is the default.
    // Without a handler a message box asks.
    using Question = std::function<bool(const std::string &text)>;
    void setQuestion(Question ask) { m_question = std::move(ask); }

    const ResultViewer &viewer() const { return m_viewer; }
    // The window over whose middle View opens the viewer (the profiler's
    // main window); without one, the active window or the screen.
    void setCentreOver(QWidget *window) { m_centreOver = window; }

    // Entry points of the buttons and menu, also used directly.
    void ShowResults(bool cycles, double threshold, double otherIndex, double localIndex,
                     double otherMHz);
    void DoPrevious();
    void DoNext();
    void SaveHistory();
    void SortTable();
    void ShowTree();
    void ShowNeverTree();
    void sortBy(SortOrder order);
    // A search button over the unit, class or method column.
    void search(DetailsColumn column);

    // The table and bar chart of a page; the bar chart is null on pages without.
    TStringGridPlus *table(ViewTable t) const { return m_tables[static_cast<std::size_t>(t)]; }
    TPaintBoxG *gauge(Gauge g) const { return m_gauges[static_cast<std::size_t>(g)]; }

    // The widgets, named as in the window's design where that name says
    // what the widget is.
    QLabel *CommentPanel; // "  Comment: " and the run's comment
    QLabel *StatusPanel;  // progress and status texts
    QPushButton *PrevBut;
    QPushButton *NextBut;
    QPushButton *HistBut;
    QPushButton *NotCalledBut;
    QTabWidget *Pages;
    QPushButton *TreeBut;
    QPushButton *SortBut;
    QLineEdit *SearchUnit;
    QLineEdit *SearchObject;
    QLineEdit *SearchMethod;
    QPushButton *SearchUnitBut;
    QPushButton *SearchObjectBut;
    QPushButton *SearchMethodBut;
    QMenu *SortMenu;
    TStringGridPlus *StringGridCommDet;
    TStringGridPlus *StringGridCommRT;
    TStringGridPlus *StringGridCommCT;
    TStringGridPlus *StringGridCommCH;
    // The "Colors:" captions over the history legends of the -T pages.
    QLabel *ColorsCaptionRT;
    QLabel *ColorsCaptionCalls;
    QLabel *ColorsCaptionChild;

    THistForm *histForm() const { return m_histForm.get(); }
    TPTForm *browser() const { return m_browser.get(); }
    TPTFormN *neverTree() const { return m_neverTree.get(); }
    CallsPage *callsPage() const { return m_callsPage; }

    const ViewerSizeRules &sizeRules() const { return *m_sizeRules; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ViewerObserver
    void statusChanged(const std::string &text) override;
    bool askYesNo(const std::string &question) override;
    void recordsInKeyOrder() override;

    // The window's widgets: the page control, the button bar with the
    // status panel, the comment panel, the pages and the sort menu.
    void buildLayout();
    QWidget *buildButtonBar();
    void buildPage(ViewTable t);
    TStringGridPlus *buildTable(ViewTable t);
    void addTableWithBars(QVBoxLayout *page, TStringGridPlus *grid, ViewTable t, Gauge g);
    void addDetailsLegend(QHBoxLayout *bottom, QVBoxLayout *lines);
    void addRankLegend(ViewTable t, QVBoxLayout *lines);
    QGridLayout *buildDetailsControls(TStringGridPlus *details);
    void buildSortMenu();
    void centre();
    void Erzeugen();
    void GroesseAendern();
    void AlleGridsDeselektieren();
    void VerlasseGrid(TStringGridPlus *grid);
    void Tabwechsel(int index);
    void FensterWeg();
    void ZeileSelectiert7(ViewTable t, int row);
    void ShowHistoryPopup(ViewTable t, int row);
    void MausLos(int x, int y);
    void SelectFromTree(const std::string &unit, const std::string &cls, const std::string &method);
    void fillBrowserUnit(const std::string &unit);
    void fillNeverUnit(const std::string &unit);
    void buildBrowserUnits();

    // Draws the viewer's state: tables, marks, bars, panels, buttons, legends.
    void refresh();
    void refreshTable(ViewTable t);
    void refreshDetails();
    void showDetailsRow();
    void fitElevenColumnTables();
    // Shares a six-column table's height among its twelve places and stands
    // the bars of gauge `g` beside them.
    void fitRankRows(std::size_t g, ViewTable t);
    // Shares an eleven-column ranking table's height among its title row
    // and twelve places.
    void fitPlaces(TStringGridPlus *grid);
    // Gives the pages not shown the size of the one shown, so that their
    // tables are fitted to the window as it is now.
    void layOutHiddenPages();

    ResultViewer m_viewer;
    Question m_question;
    std::array<TStringGridPlus *, kTableCount> m_tables{};
    std::array<ResultTableModel *, kTableCount> m_models{};
    std::array<TPaintBoxG *, kGaugeCount> m_gauges{};
    std::array<QLabel *, kGaugeCount> m_gaugeTitles{};
    std::array<QAction *, kSortOrderCount> m_sortActions{};
    std::unique_ptr<THistForm> m_histForm;
    std::unique_ptr<TPTForm> m_browser;
    std::unique_ptr<TPTFormN> m_neverTree;
    std::optional<ViewerSizeRules> m_sizeRules;
    QWidget *m_rankPanel = nullptr; // bottom panel of "Max RT-T"
    QWidget *m_centreOver = nullptr;
    CallsPage *m_callsPage = nullptr; // the "Calls" page after the nine
};

} // namespace tickmeter
