/*
 * Builds and drives the Qt window of the activating-methods editor. A splitter holds the filter
 * box, the method tree and a progress bar on the left, and the grid of chosen methods above the
 * Add, Delete, Save and Close buttons on the right. Each user action is handed to the
 * ActivationSelection; showGrid and showButtons then copy its rows, marker and enabled states back
 * into the widgets. The tree is built lazily from the key-sorted table: a load or filter change
 * adds one node per unit, expanding a unit fills in its classes and methods, and collapsing it
 * throws them away. Hiding the window by program empties tree, grid and table and shows the caller
 * again.
 */
#include "activation/ui/tactform.h"

#include "base/ascii.h"
#include "widgets/tstringgridplus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tickmeter {

namespace {

// Row 0 is the title row, rows 1 to 16 hold the VisibleEntries entries and row 17 is the parking
// row, which makes 18.
constexpr int GridColumns = 4;
constexpr int GridRows = 18;
// The grid's current cell stays on its last row, which never holds an entry,
// so that only the ">>" marker shows a choice. A list with more entries than
// fit gets more rows, and the grid scrolls to them.
int parkingRow(int gridRows)
{
    return gridRows - 1;
}

QString latin1(const std::string &text)
{
    // Names are byte strings. Latin-1 maps each byte to one character, and bytes() turns each
    // character up to U+00FF back into the same byte, so a name comes back from the widgets
    // unchanged.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string bytes(const QString &text)
{
    return text.toLatin1().toStdString();
}

QFont arial13(bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

} // namespace

TActForm::TActForm(MethodListTable &table, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_selection(table)
{
    // Erzeugen: hidden, nothing loaded, "Save" disabled, the title row written.
    buildControls();
    showGrid();
    showButtons();
}

TActForm::~TActForm()
{
    // m_closing makes closeEvent accept without asking. It also makes Verstecken stop before it
    // shows the caller or emits editorHidden while the widget is being destroyed.
    m_closing = true;
    m_callerForm = nullptr;
}

void TActForm::buildControls()
{
    setObjectName(QStringLiteral("ActForm"));
    setWindowTitle(QStringLiteral("Tickmeter - Definition of activating methods"));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(silver);
    setAutoFillBackground(true);
    // A maximum height of 438 against a minimum of 437 leaves the height almost fixed; only the
    // width can grow.
    setGeometry(314, 206, 492, 437);
    setMinimumSize(492, 437);
    setMaximumSize(QWIDGETSIZE_MAX, 438);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TreeGridSplitter = new QSplitter(Qt::Horizontal, this);
    TreeGridSplitter->setObjectName(QStringLiteral("TreeGridSplitter"));
    TreeGridSplitter->setHandleWidth(7);
    TreeGridSplitter->setChildrenCollapsible(false);
    layout->addWidget(TreeGridSplitter);

    buildTreePanel();
    buildGridPanel();
    TreeGridSplitter->addWidget(LeftPanel);
    TreeGridSplitter->addWidget(RightPanel);
    TreeGridSplitter->setStretchFactor(0, 0);
    TreeGridSplitter->setStretchFactor(1, 1);
    // 216 pixels go to the tree, and the rest of the 492-pixel width, less the 7-pixel handle, is
    // 269 pixels for the grid.
    TreeGridSplitter->setSizes({216, 492 - 216 - 7});

    connectHandlers();
    TreeViewA->setFocus();
}

// Left: the filter box and the tree above the progress bar.
void TActForm::buildTreePanel()
{
    LeftPanel = new QWidget(TreeGridSplitter);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setMinimumWidth(120);
    auto *left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    FilterEdit = new QLineEdit(LeftPanel);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setPlaceholderText(QStringLiteral("Filter units and methods"));
    FilterEdit->setToolTip(
        QStringLiteral("Shows the units, classes and methods whose names contain this text"));
    FilterEdit->setClearButtonEnabled(true);
    left->addWidget(FilterEdit);
    TreeViewA = new QTreeWidget(LeftPanel);
    TreeViewA->setObjectName(QStringLiteral("TreeViewA"));
    TreeViewA->setHeaderHidden(true);
    TreeViewA->setColumnCount(1);
    TreeViewA->setIndentation(19);
    TreeViewA->setFont(arial13(true));
    QPalette navy = TreeViewA->palette();
    navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    TreeViewA->setPalette(navy);
    left->addWidget(TreeViewA);
    LoadProgress = new QProgressBar(LeftPanel);
    LoadProgress->setObjectName(QStringLiteral("LoadProgress"));
    LoadProgress->setFixedHeight(15);
    LoadProgress->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar until a load sets its own range.
    LoadProgress->setRange(0, 1);
    LoadProgress->setValue(0);
    LoadProgress->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: "
                       "white; } QProgressBar::chunk { background: #800000; }"));
    left->addWidget(LoadProgress);
}

// Right: the grid of chosen methods above the button bar.
void TActForm::buildGridPanel()
{
    RightPanel = new QWidget(TreeGridSplitter);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto *right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    AuswahlGrid = new TStringGridPlus(RightPanel);
    AuswahlGrid->setObjectName(QStringLiteral("AuswahlGrid"));
    AuswahlGrid->setFont(arial13(false));
    AuswahlGrid->setColCount(GridColumns);
    AuswahlGrid->setRowCount(GridRows);
    AuswahlGrid->setDefaultRowHeight(21);
    AuswahlGrid->setGridLines(true);
    AuswahlGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AuswahlGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const int widths[GridColumns] = {19, 77, 73, 83};
    for (int c = 0; c < GridColumns; ++c)
        AuswahlGrid->setColWidth(c, widths[c]);
    AuswahlGrid->setColumnBold(0, true);
    AuswahlGrid->SetColumnTitles({QStringLiteral(" M "), QStringLiteral("Unit"),
                                  QStringLiteral("Class"), QStringLiteral("Method")});
    // Each cell click goes to Angewaehlt, whose answer of false keeps the grid from moving its
    // current cell.
    AuswahlGrid->setSelectCellHandler(
        [this](int column, int row) { return Angewaehlt(column, row); });
    AuswahlGrid->setCurrentRow(parkingRow(GridRows));
    right->addWidget(AuswahlGrid);

    ButtonBar = new QWidget(RightPanel);
    ButtonBar->setObjectName(QStringLiteral("ButtonBar"));
    ButtonBar->setFixedHeight(33);
    right->addWidget(ButtonBar);
    const auto button = [this](const char *name, const char *caption, const char *hint, int x) {
        auto *b = new QPushButton(QString::fromLatin1(caption), ButtonBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(hint));
        b->setFont(arial13(true));
        b->setGeometry(x, 4, 50, 25);
        return b;
    };
    AddBut = button("AddBut", "Add", "Add selected method to list", 10);
    DeleteBut = button("DeleteBut", "Delete", "Delete selected method from list", 75);
    SaveBut = button("SaveBut", "Save", "Save list to file", 138);
    CloseBut =
        button("CloseBut", "Close", "Close the editor (asks before unsaved changes are lost)", 202);
    // The buttons stand at fixed places: the splitter leaves them room.
    RightPanel->setMinimumWidth(202 + 50 + 10);
}

void TActForm::connectHandlers()
{
    connect(AddBut, &QPushButton::clicked, this, &TActForm::AddIt);
    connect(DeleteBut, &QPushButton::clicked, this, &TActForm::Loeschen);
    connect(SaveBut, &QPushButton::clicked, this, &TActForm::SaveIt);
    connect(CloseBut, &QPushButton::clicked, this, &TActForm::Schliessen);
    connect(TreeViewA, &QTreeWidget::itemExpanded, this, &TActForm::VorAufklappen);
    connect(TreeViewA, &QTreeWidget::itemCollapsed, this, &TActForm::Zugeklappt);
    connect(TreeViewA, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { Tuwas(current); });
    connect(FilterEdit, &QLineEdit::textChanged, this, &TActForm::setFilter);
    // Enter goes on to the tree, on the first name found.
    connect(FilterEdit, &QLineEdit::returnPressed, this, [this] {
        // A unit has children only while it is open; a class always has.
        QTreeWidgetItem *first = TreeViewA->topLevelItem(0);
        // A closed unit has no children yet, so it becomes the current item itself. A unit the
        // filter opened leads on to its first class or routine, and a class leads on to its first
        // method.
        while (first && first->childCount() > 0) {
            first->setExpanded(true);
            first = first->child(0);
        }
        if (first)
            TreeViewA->setCurrentItem(first);
        TreeViewA->setFocus();
    });
    connect(TreeGridSplitter, &QSplitter::splitterMoved, this,
            [this] { SpaltenbreiteJustieren(); });
}

// --- opening and loading ----------------------------------------------------

void TActForm::OpenFor(QWidget *caller, const std::string &listPath)
{
    // show() comes before the load because showEvent sets m_isShown. Without it, VorAufklappen
    // would ignore the unit expansions that addUnitNodes makes for a filter.
    setCallerForm(caller);
    show();
    raise();
    activateWindow();
    LoadIntoEditor(listPath);
}

void TActForm::LoadIntoEditor(const std::string &path)
{
    bool loadFailed = false;
    LoadProgress->setValue(0);
    LoadProgress->repaint();
    ResetEditor(); // begins the tree update
    const int count = m_selection.Load(path);
    if (count < 0)
        loadFailed = true;
    addUnitNodes();
    showGrid();
    showButtons();
    SpaltenbreiteJustieren();
    TreeViewA->setUpdatesEnabled(true);
    // The grid's current cell parks on its last row: show the first marks.
    AuswahlGrid->verticalScrollBar()->setValue(0);
    // count is the negated errno here, so strerror(-count) gives the reason.
    if (loadFailed)
        ask("Cannot read the method list " + path + ": " + std::strerror(-count), KindOk);
}

void TActForm::ResetEditor()
{
    TreeViewA->setUpdatesEnabled(false);
    clearTree();
    ClearGrid();
}

void TActForm::clearTree()
{
    TreeViewA->clear();
    // clear() deletes every item, so the remembered keys and node pointers are reset with it.
    // Otherwise AddUnitNode and AddMethodNode would compare against nodes that no longer exist.
    LastUnitKey.clear();
    LastClassKey.clear();
    LastUnitNode = nullptr;
    ExpandingNode = nullptr;
    ParentNode = nullptr;
}

void TActForm::addUnitNodes()
{
    const int count = m_selection.EntryCount();
    // Nothing is shown for an empty list or a failed load, which has a negative count.
    if (count <= 0)
        return;
    const MethodListTable &table = m_selection.table();
    startProgress(count);
    for (int slot = 1; slot <= count; ++slot) {
        const SortEintrag &entry = table.entry(slot);
        // Only entries that pass the filter add their unit; AddUnitNode keeps one node per run of
        // equal units.
        if (m_filter.passes(entry))
            AddUnitNode(entry.UnitName);
        // Slots count from 1, so the bar first moves at a slot that is a multiple of the step.
        stepProgress(slot);
    }
    endProgress();
    if (m_filter.empty())
        return;
    // A few units found through their classes or methods are opened to show
    // them; a unit found by its own name stays closed, as it shows everything.
    constexpr int OpenedUnits = 20;
    // With more than 20 units shown, none is opened, so a broad filter does not fill the whole
    // tree.
    if (TreeViewA->topLevelItemCount() > OpenedUnits)
        return;
    for (int i = 0; i < TreeViewA->topLevelItemCount(); ++i) {
        QTreeWidgetItem *unit = TreeViewA->topLevelItem(i);
        // Only units that did not match by their own name are opened. setExpanded emits
        // itemExpanded, and VorAufklappen then fills the unit with its matching entries.
        if (!m_filter.matches(bytes(unit->text(0))))
            unit->setExpanded(true);
    }
}

void TActForm::setFilter(const QString &text)
{
    if (FilterEdit->text() != text) {
        FilterEdit->setText(text); // comes back here through textChanged
        return;
    }
    // The tree is rebuilt from the table with the new filter, so open units and the current node
    // are lost.
    m_filter = NameFilter(bytes(text));
    TreeViewA->setUpdatesEnabled(false);
    clearTree();
    addUnitNodes();
    TreeViewA->setUpdatesEnabled(true);
}

void TActForm::AddUnitNode(const std::string &unitName)
{
    // The table is sorted by key, so the entries of one unit follow each other.
    // The whole name is compared: units that share a long prefix stay apart.
    std::string key = UpperCase(unitName);
    // After clearTree LastUnitNode is null, so the first unit is always added, even when its
    // upper-cased name equals the cleared key.
    if (LastUnitNode && key == LastUnitKey)
        return;
    auto *node = new QTreeWidgetItem(TreeViewA, QStringList{latin1(unitName)});
    node->setToolTip(0, node->text(0)); // a long name may be cut by the tree's width
    // The indicator shows an expand arrow on a unit that has no children yet. Opening it is what
    // runs VorAufklappen.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    LastUnitNode = node;
    LastUnitKey = std::move(key);
}

// --- the tree ------------------------------------------------------------------

void TActForm::VorAufklappen(QTreeWidgetItem *node)
{
    // Only unit nodes are filled, because a class node gets its methods when it is made.
    // Expansions while the window is hidden are ignored.
    if (!m_isShown || !node || node->parent())
        return;
    ExpandingNode = node;
    ParentNode = node;
    // Cleared so that this unit's first class gets its own node, even if the unit filled before
    // ended with a class of the same name.
    LastClassKey.clear();
    // A unit node that is expanded again holds no old children twice.
    qDeleteAll(node->takeChildren());
    // The node shows the unit name through latin1(), so bytes() gives back the name that
    // FindUnitRun compares.
    FillUnitNode(bytes(node->text(0)));
}

void TActForm::FillUnitNode(const std::string &unitText)
{
    TreeViewA->setUpdatesEnabled(false);
    LoadProgress->setValue(0);
    LoadProgress->repaint();
    const MethodListTable &table = m_selection.table();
    const SlotRun run = FindUnitRun(table, unitText);
    // Below a unit that matches the filter by its name, everything shows.
    const bool wholeUnit = m_filter.matches(unitText);
    startProgress(run.count);
    for (int i = 0; i < run.count; ++i) {
        const SortEintrag &e = table.entry(run.first + i);
        if (wholeUnit || m_filter.matchesBelowUnit(e))
            AddMethodNode(e.ClassName, e.MethodName);
        stepProgress(i);
    }
    endProgress();
    TreeViewA->setUpdatesEnabled(true);
}

void TActForm::AddMethodNode(const std::string &className, const std::string &methodName)
{
    std::string key = UpperCase(className);
    // In key order the entries of one class follow each other, so a new class node is made only
    // when the upper-cased class changes. Example: "Draw" and "DRAW" in one unit share one node,
    // which shows the first spelling.
    if (key != LastClassKey) {
        // Routines outside any class hang directly under the unit node.
        if (key == MethodListTable::NoClass)
            ParentNode = ExpandingNode;
        else {
            ParentNode = new QTreeWidgetItem(ExpandingNode, QStringList{latin1(className)});
            ParentNode->setToolTip(0, ParentNode->text(0));
        }
        LastClassKey = std::move(key);
    }
    // ParentNode is the unit itself for routines outside a class, and otherwise the last class
    // node made.
    auto *method = new QTreeWidgetItem(ParentNode, QStringList{latin1(methodName)});
    method->setToolTip(0, method->text(0));
}

void TActForm::Zugeklappt(QTreeWidgetItem *node)
{
    if (!m_isShown || !node || node->parent())
        return;
    // The next expansion rebuilds the children from the table.
    qDeleteAll(node->takeChildren());
    // The emptied unit still shows an expand arrow, so it can be opened again.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TActForm::Tuwas(QTreeWidgetItem *node)
{
    if (!m_isShown || !node)
        return;
    Ausgewaehlt(node);
}

void TActForm::Ausgewaehlt(QTreeWidgetItem *node)
{
    std::vector<std::string> texts;
    // The texts are collected from the node up to its unit, each inserted at the front, so the
    // unit comes first.
    for (QTreeWidgetItem *n = node; n; n = n->parent())
        texts.insert(texts.begin(), bytes(n->text(0)));
    // childCount tells a class below a unit from a routine there, because a class node is only
    // ever made together with a method beneath it.
    m_selection.Select(NamesOfTreeNode(texts, node->childCount() > 0));
    showButtons();
}

// --- the grid ------------------------------------------------------------------

bool TActForm::Angewaehlt(int column, int row)
{
    m_selection.Mark(column, row);
    showGrid();
    showButtons();
    // The grid's own selection is always refused: the marker shows the choice.
    return false;
}

void TActForm::AddIt()
{
    if (!m_selection.AddIt())
        return;
    showGrid();
    // The new row may hold a longer name than the columns fit.
    SpaltenbreiteJustieren();
    showButtons();
}

void TActForm::Loeschen()
{
    if (!m_selection.Delete())
        return;
    showGrid();
    showButtons();
}

void TActForm::SaveIt()
{
    const int result = m_selection.Save();
    showButtons();
    // The message names the list file. m_unsaved stays true, so a later close still asks.
    if (result < 0)
        ask("Error at writing file PROFLST.ASC", KindOk);
}

void TActForm::ClearGrid()
{
    m_selection.ClearGrid();
    showGrid();
    // A long list can make the grid grow beyond GridRows; the parking row is always its last row.
    AuswahlGrid->setCurrentRow(parkingRow(AuswahlGrid->rowCount()));
    AuswahlGrid->viewport()->update();
}

void TActForm::showGrid()
{
    const std::vector<ActivationRow> &rows = m_selection.rows();
    const int count = m_selection.GridCount();
    // The error text shows only while a failed load has left the grid empty.
    const bool loadError = m_selection.EntryCount() < 0 && count == 0;
    // upto also covers the rows written last time, so rows that held entries or error text before
    // are blanked. Example: five rows were shown and three remain after a delete, so rows 4 and 5
    // are cleared.
    const int upto = std::max({m_shownRows, count, loadError ? 3 : 0});
    // There are always two rows beyond the entries: the title row and the parking row. 20 entries
    // give 22 rows; up to 16 entries keep 18.
    const int gridRows = std::max(GridRows, count + 2);
    if (AuswahlGrid->rowCount() != gridRows) {
        AuswahlGrid->setRowCount(gridRows);
        AuswahlGrid->setCurrentRow(parkingRow(gridRows));
    }
    for (int r = 1; r <= upto; ++r) {
        if (r <= count) {
            const ActivationRow &row = rows[static_cast<std::size_t>(r - 1)];
            // Column 0 shows ">>" only on the marker row.
            AuswahlGrid->setCell(0, r, r == m_selection.MarkerRow() ? ">>" : "");
            AuswahlGrid->setCell(1, r, row.UnitName);
            AuswahlGrid->setCell(2, r, row.ClassName);
            AuswahlGrid->setCell(3, r, row.MethodName);
        } else {
            for (int c = 0; c < GridColumns; ++c)
                AuswahlGrid->setCell(c, r, "");
        }
    }
    if (loadError) {
        AuswahlGrid->setCell(1, 1, "Error at file access:");
        AuswahlGrid->setCell(1, 2, m_selection.ListPath());
        AuswahlGrid->setCell(1, 3, std::strerror(-m_selection.EntryCount()));
    }
    m_shownRows = std::max(count, loadError ? 3 : 0);
}

void TActForm::showButtons()
{
    AddBut->setEnabled(m_selection.addEnabled());
    DeleteBut->setEnabled(m_selection.deleteEnabled());
    SaveBut->setEnabled(m_selection.saveEnabled());
}

void TActForm::SpaltenbreiteJustieren()
{
    AuswahlGrid->AutoSizeColumns();
}

// --- progress ------------------------------------------------------------------

void TActForm::startProgress(int items)
{
    // Two pixels less than the bar's width, for the 1-pixel border on each side that the style
    // sheet draws.
    m_progress = ProgressPlan(items, LoadProgress->width() - 2);
    // The range is at least 0 to 1. With no items it would be 0 to 0, which QProgressBar shows as
    // a busy indicator.
    LoadProgress->setRange(0, std::max(m_progress.range, 1));
    LoadProgress->setValue(0);
}

void TActForm::stepProgress(int index)
{
    const int position = m_progress.positionAfter(index);
    if (position >= 0)
        LoadProgress->setValue(position);
}

void TActForm::endProgress()
{
    // The bar ends full even when the last item did not fall on a step.
    LoadProgress->setValue(m_progress.range);
}

// --- showing, hiding, closing ----------------------------------------------------

void TActForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_isShown = true;
}

void TActForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A window minimised by the user is not closed.
    if (!event->spontaneous())
        Verstecken();
}

void TActForm::Verstecken()
{
    // m_isShown is cleared first, so VorAufklappen, Zugeklappt and Tuwas ignore tree signals
    // raised while everything is emptied.
    m_isShown = false;
    TreeViewA->setUpdatesEnabled(false);
    clearTree();
    TreeViewA->setUpdatesEnabled(true);
    // The next list opens unfiltered.
    {
        // The blocker keeps clear() from emitting textChanged, which would rebuild the tree
        // through setFilter.
        const QSignalBlocker quiet(FilterEdit);
        FilterEdit->clear();
    }
    m_filter = NameFilter();
    ClearGrid();
    m_selection.Hide();
    // Shows the emptied state: blank rows and the buttons as the emptied selection leaves them.
    showGrid();
    showButtons();
    // While the widget is being destroyed, no caller is shown and nothing is emitted.
    if (m_closing)
        return;
    if (QWidget *caller = m_callerForm) {
        // The pointer is cleared before show(), so the caller is shown once for each opening.
        m_callerForm = nullptr;
        caller->show();
    }
    emit editorHidden();
}

void TActForm::Schliessen()
{
    close();
}

void TActForm::closeEvent(QCloseEvent *event)
{
    const std::string question = m_selection.CloseQuestion();
    // While the widget is being destroyed, or when CloseQuestion has nothing to ask, the close
    // goes ahead.
    if (m_closing || question.empty()) {
        event->accept();
        return;
    }
    // With nothing unsaved, the question is the one about an empty grid, a plain yes or no.
    if (!m_selection.unsaved()) {
        if (ask(question, KindYesNo) == AnswerYes)
            event->accept();
        else
            event->ignore();
        return;
    }
    // Changes are never dropped without a plain choice.
    switch (ask(question, KindSaveDiscard)) {
    case AnswerSave:
        SaveIt();
        if (m_selection.unsaved())
            event->ignore(); // the save failed and said so
        else
            event->accept();
        break;
    case AnswerDiscard:
        event->accept();
        break;
    // Cancel, Escape or any other answer keeps the window open.
    default:
        event->ignore();
        break;
    }
}

void TActForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A wider window gives the columns room for longer names.
    SpaltenbreiteJustieren();
}

int TActForm::ask(const std::string &text, int kind)
{
    // A helper set in m_answerer asks instead of the box, in the information style.
    if (m_answerer)
        return m_answerer(text, kind, StyleInformation);
    // Without the program's helper: a plain box with the same buttons.
    QMessageBox box(QMessageBox::Information, windowTitle(), latin1(text), QMessageBox::NoButton,
                    this);
    if (kind == KindYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        // In the yes/no box, Escape and Enter both give No.
        box.setEscapeButton(QMessageBox::No);
    } else if (kind == KindSaveDiscard) {
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        // In the save box, Enter gives Save and Escape gives Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::Save:
        return AnswerSave;
    case QMessageBox::Discard:
        return AnswerDiscard;
    case QMessageBox::Cancel:
        return AnswerCancel;
    case QMessageBox::No:
        return 2;
    default:
        return 1;
    }
}

} // namespace tickmeter
