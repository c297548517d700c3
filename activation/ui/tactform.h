#pragma once

#include "activation/methodlisttable.h"
#include "activation/ui/activationselection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace tickmeter {

class TStringGridPlus;

// The activating-methods editor "Tickmeter - Definition of activating
// methods": the methods of a method list file as a tree of units, classes
// and methods on the left, the chosen activating methods in a grid on the
// right, and "Add", "Delete", "Save" and "Okay" below the grid. Saving puts
// a "+" in front of exactly the chosen methods' lines of the list file. A
// filter box above the tree narrows it to the names that contain its text.
//
// The window is created once and only shown and hidden. The window that
// opens it becomes its caller and is shown again when the editor hides.
class TActForm : public QWidget
{
    Q_OBJECT

public:
    // Who answers the editor's questions: gets the text, the kind (1: one
    // OK button; 2: Yes and No, No being the default) and the style (0:
    // information), and returns 1 for OK, 3 for Yes, 2 for No. The program
    // passes its message-box helper.
    using QuestionAnswerer = std::function<int(const std::string &text, int kind, int style)>;
    static constexpr int KindOk = 1;
    static constexpr int KindYesNo = 2;
    static constexpr int StyleInformation = 0;
    static constexpr int AnswerYes = 3;
    // Kind 3: "Save", "Discard" and "Cancel", "Save" being the default and
    // Cancel the answer to Escape; answers AnswerSave, AnswerDiscard, AnswerCancel.
    static constexpr int KindSaveDiscard = 3;
    static constexpr int AnswerCancel = 4;
    static constexpr int AnswerSave = 6;
    static constexpr int AnswerDiscard = 7;

    explicit TActForm(MethodListTable &table = sharedMethodTable(), QWidget *parent = nullptr);
    ~TActForm() override;

    void setAnswerer(QuestionAnswerer answerer) { m_answerer = std::move(answerer); }

    // Opens the editor for `caller` on the list file at `listPath`: remembers
    // the caller, shows the editor and loads the list. The caller hides
    // itself afterwards; it is shown again when the editor hides.
    void OpenFor(QWidget *caller, const std::string &listPath);

    // The window to show again when the editor hides; not owned, and
    // forgotten once shown (or when it is destroyed).
    void setCallerForm(QWidget *caller) { m_callerForm = caller; }
    QWidget *callerForm() const { return m_callerForm; }

    // Loads the list file at `path` into the tree and its "+" methods into
    // the grid. Called after the window is shown.
    void LoadIntoEditor(const std::string &path);

    const ActivationSelection &selection() const { return m_selection; }

    // Shows only the units, classes and methods whose names contain `text`
    // (ignoring case); an empty text shows the whole list. The grid and the
    // method that "Add" appends stay as they are.
    void setFilter(const QString &text);
    bool isShownFlag() const { return m_isShown; }

signals:
    // The editor hid and has shown its caller again.
    void editorHidden();

public slots:
    void AddIt();
    void Loeschen();
    void SaveIt();
    void Schliessen();

protected:
    void showEvent(QShowEvent *event) override;   // Zeigen
    void hideEvent(QHideEvent *event) override;   // Verstecken
    void closeEvent(QCloseEvent *event) override; // CloseQ
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void buildTreePanel();
    void buildGridPanel();
    void connectHandlers();
    void ResetEditor();
    void clearTree();
    // The unit nodes of the loaded list that pass the filter.
    void addUnitNodes();
    void AddUnitNode(const std::string &unitName);
    void VorAufklappen(QTreeWidgetItem *node);
    void FillUnitNode(const std::string &unitText);
    void AddMethodNode(const std::string &className, const std::string &methodName);
    void Zugeklappt(QTreeWidgetItem *node);
    void Tuwas(QTreeWidgetItem *node);
    void Ausgewaehlt(QTreeWidgetItem *node);
    bool Angewaehlt(int column, int row);
    void Verstecken();
    void SpaltenbreiteJustieren();
    void ClearGrid();
    // Writes the selection's rows, the marker and the load error into the grid.
    void showGrid();
    // Sets the buttons from the selection's states.
    void showButtons();
    void startProgress(int items);
    void stepProgress(int index);
    void endProgress();
    int ask(const std::string &text, int kind);

    ActivationSelection m_selection;
    QuestionAnswerer m_answerer;
    QPointer<QWidget> m_callerForm;
    bool m_isShown = false;
    bool m_closing = false; // the destructor runs: hiding shows no caller
    int m_shownRows = 0;    // grid rows below the title that hold text
    ProgressPlan m_progress{0, 1};
    NameFilter m_filter;

    QTreeWidgetItem *LastUnitNode = nullptr;
    QTreeWidgetItem *ExpandingNode = nullptr;
    QTreeWidgetItem *ParentNode = nullptr;
    std::string LastUnitKey;
    std::string LastClassKey;

    QWidget *LeftPanel = nullptr;
    QWidget *RightPanel = nullptr;
    QLineEdit *FilterEdit = nullptr;
    QTreeWidget *TreeViewA = nullptr;
    QProgressBar *LoadProgress = nullptr;
    QSplitter *TreeGridSplitter = nullptr;
    TStringGridPlus *AuswahlGrid = nullptr;
    QWidget *ButtonBar = nullptr;
    QPushButton *AddBut = nullptr;
    QPushButton *DeleteBut = nullptr;
    QPushButton *SaveBut = nullptr;
    QPushButton *CloseBut = nullptr;
};

} // namespace tickmeter
