#include "viewer/ui/tviewform.h"

#include "viewer/resultfiles.h"
#include "viewer/ui/callspage.h"
#include "viewer/ui/gridwidgets.h"
#include "viewer/ui/thistform.h"
#include "viewer/ui/tptform.h"
#include "viewer/ui/treebuilder.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tickmeter {

namespace {

const QColor Navy(0, 0, 0x80);
const QColor Maroon(0x80, 0, 0);
const QColor Purple(0x80, 0, 0x80);
const QColor Silver(0xc0, 0xc0, 0xc0);

constexpr int kRankPanelHeight = 102;
constexpr int kRankTableWidth = 529;
constexpr int kDesignWidth = 746;
constexpr int kDesignHeight = 421;

const QString kRedLine = QStringLiteral("Red: Runtime (RT) or calls of the named method");
const QString kBlueLine = QStringLiteral("Blue: Runtime contents also called child methods");
const QString kPercentTitle = QStringLiteral("Percentage of runtime");
const QString kHistoryHint = QStringLiteral("Select Method to display history");

QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel *text(QBoxLayout *layout, const QString &s, const QColor &colour = Navy, bool bold = false,
             Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(s);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(align | Qt::AlignVCenter);
    // Long texts are cut at the window's edge rather than widening it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(label);
    return label;
}

QLabel *statusPanel(const char *name, const QString &caption)
{
    auto *panel = new QLabel(caption);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedHeight(35);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, Purple);
    panel->setPalette(pal);
    QFont f = panel->font();
    f.setBold(true);
    panel->setFont(f);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return panel;
}

QPushButton *button(const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}

// A legend: a small borderless one-column table on the button colour whose
// rows explain the frames, disabled for input.
TStringGridPlus *legend(const char *name, const QStringList &rows)
{
    auto *g = new TStringGridPlus;
    g->setObjectName(QLatin1String(name));
    g->setFrameShape(QFrame::NoFrame);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setFixedRows(0);
    g->setColCount(1);
    g->setRowCount(static_cast<int>(rows.size()));
    g->setGridLines(false);
    g->setDefaultRowHeight(19);
    g->setColumnBackground(0, BackButton);
    g->setColumnAlignment(0, LeftAligned);
    for (int r = 0; r < rows.size(); ++r)
        g->setCell(0, r, rows[r]);
    g->setColWidth(0, 260);
    g->setFixedSize(262, 19 * static_cast<int>(rows.size()));
    g->setEnabled(false);
    return g;
}

struct PageDesign
{
    const char *caption;
    const char *gridName;
    int gauge; // index of Gauge, -1 for none
    const char *gaugeName;
};

constexpr std::array<PageDesign, kTableCount> kPages = {{
    {"Details", "StringGridDet", -1, nullptr},
    {"Max RT-T", "StringGridRT", -1, nullptr},
    {"Max RT-G", "StringGridTTRT", static_cast<int>(Gauge::RT), "GaugesRT"},
    {"Max Calls-T", "StringGridCall", -1, nullptr},
    {"Max Calls-G", "StringGridTTCall", static_cast<int>(Gauge::Calls), "GaugesCALL"},
    {"Max RT incl child-T", "StringGridChild", -1, nullptr},
    {"Max RT incl child-G", "StringGridTTChild", static_cast<int>(Gauge::Child), "GaugesChild"},
    {"RT-Classes", "StringGridObj", static_cast<int>(Gauge::Classes), "GaugesOBJ"},
    {"RT-Units", "StringGridUni", static_cast<int>(Gauge::Units), "GaugesUni"},
}};

bool elevenColumns(ViewTable t)
{
    return t == ViewTable::Details || t == ViewTable::MaxRT || t == ViewTable::MaxCalls ||
           t == ViewTable::MaxChild;
}

} // namespace

TViewForm::TViewForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ViewForm"));
    setWindowTitle(QStringLiteral("Tickmeter - Viewer"));
    QFont f(QStringLiteral("Helvetica"));
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Silver);
    setPalette(pal);
    setAutoFillBackground(true);

    m_viewer = ResultViewer(this);
    buildLayout();
    resize(kDesignWidth, kDesignHeight);
    Erzeugen();

    // The history popup and the two trees follow the viewer, in this order.
    m_histForm = std::make_unique<THistForm>();
    m_browser = std::make_unique<TPTForm>();
    m_neverTree = std::make_unique<TPTFormN>();
    m_browser->setFillCallback([this](const std::string &unit) { fillBrowserUnit(unit); });
    m_browser->setSelectCallback(
        [this](const std::string &unit, const std::string &cls, const std::string &method) {
            SelectFromTree(unit, cls, method);
        });
    m_neverTree->setFillCallback([this](const std::string &unit) { fillNeverUnit(unit); });
}

TViewForm::~TViewForm() = default;

void TViewForm::buildLayout()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setUsesScrollButtons(true);
    main->addWidget(PageControl1, 1);

    // Buttons and status panel.
    auto *panel2 = new QWidget;
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(35);
    auto *p2 = new QHBoxLayout(panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->setSpacing(0);
    auto *panel4 = new QWidget;
    panel4->setObjectName(QStringLiteral("Panel4"));
    panel4->setFixedWidth(321);
    auto *p4 = new QHBoxLayout(panel4);
    p4->setContentsMargins(4, 4, 4, 4);
    p4->setSpacing(2);
    PrevBut =
        button("PrevBut", QStringLiteral("<<"), QStringLiteral("Select data from previous run"));
    NextBut = button("NextBut", QStringLiteral(">>"), QStringLiteral("Select data from next run"));
    HistBut = button("HistBut", QStringLiteral("Save as History"),
                     QStringLiteral("Save data of this run as history"));
    NotCalledBut = button("NotCalledBut", QStringLiteral("Not called Methods"),
                          QStringLiteral("Show all not called methods"));
    PrevBut->setFixedWidth(32);
    NextBut->setFixedWidth(32);
    for (QPushButton *b : {PrevBut, NextBut, HistBut, NotCalledBut})
        p4->addWidget(b);
    PrevBut->setEnabled(false);
    NextBut->setEnabled(false);
    NotCalledBut->setEnabled(false);
    p2->addWidget(panel4);
    RTLabel = statusPanel("RTLabel", QString());
    p2->addWidget(RTLabel, 1);
    main->addWidget(panel2);

    Panel1 = statusPanel("Panel1", QStringLiteral("  Comment:"));
    main->addWidget(Panel1);

    connect(PrevBut, &QPushButton::clicked, this, &TViewForm::DoPrevious);
    connect(NextBut, &QPushButton::clicked, this, &TViewForm::DoNext);
    connect(HistBut, &QPushButton::clicked, this, &TViewForm::SaveHistory);
    connect(NotCalledBut, &QPushButton::clicked, this, &TViewForm::ShowNeverTree);

    // The nine pages.
    for (std::size_t i = 0; i < kPages.size(); ++i) {
        const PageDesign &design = kPages[i];
        const auto t = static_cast<ViewTable>(i);
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(6, 4, 6, 4);
        v->setSpacing(2);

        auto *grid = new TStringGridPlus;
        grid->setObjectName(QLatin1String(design.gridName));
        m_tables[i] = grid;
        const bool eleven = elevenColumns(t);
        grid->setColCount(eleven ? 11 : 6);
        grid->setRowCount(t == ViewTable::Details ? 110 : kRankRows + 1);
        if (eleven) {
            grid->setToolTip(kHistoryHint);
            connect(grid, &TStringGridPlus::cellSelected, this,
                    [this, t](int, int row) { ZeileSelectiert7(t, row); });
        }
        if (t != ViewTable::Details) {
            grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            if (!eleven)
                grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        connect(grid, &TStringGridPlus::focusLost, this, [this, grid] { VerlasseGrid(grid); });

        switch (t) {
        case ViewTable::Details:
            text(v, QStringLiteral("This page shows the runtime of all methods, first without and "
                                   "second with childtimes"));
            break;
        case ViewTable::MaxRT:
        case ViewTable::MaxRTG:
            text(v,
                 QStringLiteral("This page shows the methods, that used the most runtime of all"));
            break;
        case ViewTable::MaxCalls:
        case ViewTable::MaxCallsG:
            text(v, QStringLiteral("This page shows the methods, that were called most often."));
            break;
        case ViewTable::MaxChild:
            text(v, QStringLiteral("This page shows the methods, that, inclusive their child "
                                   "procedures, used the most runtime of all"));
            break;
        case ViewTable::MaxChildG:
            text(v, QStringLiteral("This page shows the methods, that, inclusive their child "
                                   "methods, used the most runtime of all"));
            break;
        case ViewTable::Classes:
            text(v,
                 QStringLiteral("This page shows the classes, that used the most runtime of all"));
            break;
        case ViewTable::Units:
            text(v, QStringLiteral("This page shows the units, that used the most runtime of all"));
            break;
        }

        // Tables shrink with the window; their own hints would hold it large.
        grid->setMinimumSize(1, 1);
        if (design.gauge >= 0) {
            // A six-column ranking table with its bars beside it, row by row:
            // the rows share the table's height, and the box of bars stands
            // beside the twelve places below the title row.
            auto *h = new QHBoxLayout;
            h->setSpacing(4);
            grid->setFixedWidth(kRankTableWidth);
            h->addWidget(grid);
            auto *bars = new QVBoxLayout;
            bars->setSpacing(0);
            QLabel *title = text(bars, kPercentTitle, t == ViewTable::MaxChildG ? Navy : Maroon,
                                 true, Qt::AlignHCenter);
            auto *gauge = new TPaintBoxG;
            gauge->setObjectName(QLatin1String(design.gaugeName));
            gauge->setMinimumSize(1, 1);
            gauge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            const auto g = static_cast<std::size_t>(design.gauge);
            m_gauges[g] = gauge;
            m_gaugeTitles[g] = title;
            bars->addWidget(gauge, 1);
            bars->addStretch(0);
            h->addLayout(bars, 1);
            grid->viewport()->installEventFilter(this);
            v->addLayout(h, 1);
        } else {
            v->addWidget(grid, 1);
        }

        // The bottom panel: colour explanations, legends and, on Details,
        // the browser, sort and search controls.
        auto *bottom = new QWidget;
        auto *b = new QHBoxLayout(bottom);
        b->setContentsMargins(0, 0, 0, 0);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        b->addLayout(lines);
        const QStringList historyRows = {QStringLiteral(" Method is faster than last time"),
                                         QStringLiteral(" Method is slower than last time")};
        switch (t) {
        case ViewTable::Details: {
            text(lines, kRedLine, Maroon);
            text(lines, kBlueLine);
            text(lines, QStringLiteral("Colors:"), Qt::black, true);
            StringGridCommDet = legend("StringGridCommDet",
                                       {QStringLiteral(" Method  uses  more  than  1 % RT"),
                                        QStringLiteral(" Method  is  faster  than  last  time"),
                                        QStringLiteral(" Method  is  slower  than  last  time")});
            lines->addWidget(StringGridCommDet);
            b->setStretch(0, 1);
            auto *controls = new QGridLayout;
            controls->setSpacing(2);
            TreeBut = button("TreeBut", QStringLiteral("Browser"),
                             QStringLiteral("Show a tree with units, objects an methods"));
            SortBut = button("SortBut", QStringLiteral("Sort Table"),
                             QStringLiteral("Sort the table after different criteria"));
            SearchUnit = new QLineEdit;
            SearchUnit->setObjectName(QStringLiteral("SearchUnit"));
            SearchObject = new QLineEdit;
            SearchObject->setObjectName(QStringLiteral("SearchObject"));
            SearchMethod = new QLineEdit;
            SearchMethod->setObjectName(QStringLiteral("SearchMethod"));
            SearchUnitBut = button("SearchUnitBut", QStringLiteral("Search Unit"),
                                   QStringLiteral("Search for unit name"));
            SearchObjectBut = button("SearchObjectBut", QStringLiteral("Search Class"),
                                     QStringLiteral("Search for class name"));
            SearchMethodBut = button("SearchMethodBut", QStringLiteral("Search Method"),
                                     QStringLiteral("Search for method name"));
            controls->addWidget(TreeBut, 0, 0);
            controls->addWidget(SortBut, 1, 0);
            controls->addWidget(SearchUnit, 0, 1);
            controls->addWidget(SearchUnitBut, 1, 1);
            controls->addWidget(SearchObject, 0, 2);
            controls->addWidget(SearchObjectBut, 1, 2);
            controls->addWidget(SearchMethod, 0, 3);
            controls->addWidget(SearchMethodBut, 1, 3);
            b->addLayout(controls, 1);
            for (QLineEdit *edit : {SearchUnit, SearchObject, SearchMethod})
                edit->installEventFilter(this);
            for (QWidget *w : std::initializer_list<QWidget *>{
                     TreeBut, SortBut, SearchUnit, SearchObject, SearchMethod, SearchUnitBut,
                     SearchObjectBut, SearchMethodBut}) {
                w->setMinimumWidth(60);
                w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            }
            connect(TreeBut, &QPushButton::clicked, this, &TViewForm::ShowTree);
            connect(SortBut, &QPushButton::clicked, this, &TViewForm::SortTable);
            connect(SearchUnitBut, &QPushButton::clicked, this, [this] { search(1); });
            connect(SearchObjectBut, &QPushButton::clicked, this, [this] { search(2); });
            connect(SearchMethodBut, &QPushButton::clicked, this, [this] { search(3); });
            connect(grid, &TStringGridPlus::mouseReleased, this,
                    [this](Qt::MouseButton, int x, int y) { MausLos(x, y); });
            break;
        }
        case ViewTable::MaxRT:
            m_rankPanel = bottom;
            text(lines, kRedLine, Maroon);
            text(lines, kBlueLine);
            HistColor = text(lines, QStringLiteral("Colors:"), Qt::black, true);
            HistColor->setObjectName(QStringLiteral("HistColor"));
            StringGridCommRT = legend("StringGridCommRT", historyRows);
            lines->addWidget(StringGridCommRT);
            b->addStretch(1);
            break;
        case ViewTable::MaxCalls:
            text(lines, kRedLine, Maroon);
            text(lines, kBlueLine);
            HistEx10 = text(lines, QStringLiteral("Colors:"), Qt::black, true);
            HistEx10->setObjectName(QStringLiteral("HistEx10"));
            StringGridCommCT = legend("StringGridCommCT", historyRows);
            lines->addWidget(StringGridCommCT);
            b->addStretch(1);
            break;
        case ViewTable::MaxChild:
            HistEx9 = text(lines, QStringLiteral("Colors:"), Qt::black, true);
            HistEx9->setObjectName(QStringLiteral("HistEx9"));
            StringGridCommCH = legend("StringGridCommCH", historyRows);
            lines->addWidget(StringGridCommCH);
            b->addStretch(1);
            break;
        case ViewTable::Classes:
            text(lines, QStringLiteral("Named methods consumed the most time in the class"));
            b->addStretch(1);
            break;
        case ViewTable::Units:
            text(lines, QStringLiteral("Named classes consumed the most time in the unit"));
            text(lines, QStringLiteral("Named methods consumed the most time in the class"));
            b->addStretch(1);
            break;
        default:
            b->addStretch(1);
            break;
        }
        lines->addStretch(1);
        if (t != ViewTable::Details)
            bottom->setFixedHeight(kRankPanelHeight);
        v->addWidget(bottom);
        PageControl1->addTab(page, QLatin1String(design.caption));
    }

    m_callsPage = new CallsPage(m_viewer);
    PageControl1->addTab(m_callsPage, QStringLiteral("Calls"));

    SortMenu = new QMenu(this);
    SortMenu->setObjectName(QStringLiteral("SortMenu"));
    for (int i = 0; i < kSortOrderCount; ++i) {
        const auto order = static_cast<SortOrder>(i);
        QAction *action = SortMenu->addAction(QLatin1String(sortMenuText(order)));
        connect(action, &QAction::triggered, this, [this, order] { sortBy(order); });
        m_sortActions[static_cast<std::size_t>(i)] = action;
    }
    connect(PageControl1, &QTabWidget::currentChanged, this, &TViewForm::Tabwechsel);
}

void TViewForm::Erzeugen()
{
    for (int i = 0; i < kTableCount; ++i) {
        const auto t = static_cast<ViewTable>(i);
        QStringList titles;
        for (const std::string &title : columnTitles(t))
            titles << latin1(title);
        table(t)->SetColumnTitles(titles);
    }
    table(ViewTable::MaxRT)->setColumnBold(7, true);
    table(ViewTable::MaxRTG)->setColumnBold(4, true);
    table(ViewTable::MaxCalls)->setColumnBold(5, true);
    table(ViewTable::MaxCallsG)->setColumnBold(4, true);
    table(ViewTable::MaxChild)->setColumnBold(9, true);
    TStringGridPlus *child = table(ViewTable::MaxChildG);
    child->setColumnBold(4, true);
    child->setColumnTextColour(4, TextNavy);
    child->setColumnTextColour(5, TextNavy);
    for (ViewTable t : {ViewTable::Classes, ViewTable::Units}) {
        table(t)->setColumnBold(4, true);
        table(t)->setColumnTextColour(5, TextMaroon);
    }

    for (TStringGridPlus *l : {StringGridCommRT, StringGridCommCT, StringGridCommCH}) {
        l->SetMark(0, 0, GridMarkFaster);
        l->SetMark(0, 1, GridMarkSlower);
    }
    StringGridCommDet->SetMark(0, 0, GridMarkShare);
    StringGridCommDet->SetMark(0, 1, GridMarkHidden);
    StringGridCommDet->SetMark(0, 2, GridMarkHidden);
    for (QWidget *w : std::initializer_list<QWidget *>{
             StringGridCommRT, StringGridCommCT, StringGridCommCH, HistColor, HistEx10, HistEx9})
        w->setVisible(false);
}

int TViewForm::View(const std::string &resultFile, bool cycles, double threshold, double otherIndex,
                    double localIndex, double otherMHz)
{
    m_viewer.setResultFile(resultFile);
    resize(780, 520);
    show();
    QCoreApplication::processEvents();
    ShowResults(cycles, threshold, otherIndex, localIndex, otherMHz);
    return m_viewer.state().loadStatus;
}

void TViewForm::ShowResults(bool cycles, double threshold, double otherIndex, double localIndex,
                            double otherMHz)
{
    try {
        m_viewer.ShowResults(cycles, threshold, otherIndex, localIndex, otherMHz);
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}

void TViewForm::DoPrevious()
{
    m_viewer.DoPrevious();
    refresh();
}

void TViewForm::DoNext()
{
    m_viewer.DoNext();
    refresh();
}

void TViewForm::SaveHistory()
{
    // A failed write leaves the earlier reference in place and is not reported.
    m_viewer.SaveHistory();
}

void TViewForm::SortTable()
{
    const MenuPoint p = sortMenuPoint(height());
    SortMenu->popup(mapToGlobal(QPoint(p.x, p.y)));
}

void TViewForm::sortBy(SortOrder order)
{
    if (m_viewer.sort(order))
        refreshDetails();
}

void TViewForm::search(int column)
{
    const QLineEdit *edit = column == 1 ? SearchUnit : column == 2 ? SearchObject : SearchMethod;
    m_viewer.search(column, edit->text().toLatin1().toStdString());
    showDetailsRow();
}

void TViewForm::fitRankRows(std::size_t g, ViewTable t)
{
    // The title row is as high as the other rows, so the thirteen rows share
    // the height below the frame; that height stays when the rows change.
    TStringGridPlus *grid = table(t);
    const int line = grid->gridLineWidth();
    const QWidget *client = grid->viewport();
    const int rowsHeight = client->y() - grid->frameWidth() + client->height();
    const int rowHeight = std::max(1, rowsHeight / (kRankRows + 1) - line);
    if (grid->defaultRowHeight() != rowHeight)
        grid->setDefaultRowHeight(rowHeight);
    m_gaugeTitles[g]->setFixedHeight(grid->frameWidth() + rowHeight + line);
    // A maximum rather than a fixed height, so that the bars never hold the
    // window larger than the table beside them.
    m_gauges[g]->setMaximumHeight(kRankRows * (rowHeight + line));
}

bool TViewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (std::size_t i = 0; i < kPages.size(); ++i) {
            if (kPages[i].gauge >= 0 && watched == m_tables[i]->viewport())
                fitRankRows(static_cast<std::size_t>(kPages[i].gauge), static_cast<ViewTable>(i));
        }
    }
    // The search edits search when Return is released; the keypad's Enter does not.
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
        if (watched == SearchUnit)
            search(1);
        else if (watched == SearchObject)
            search(2);
        else if (watched == SearchMethod)
            search(3);
    }
    return QWidget::eventFilter(watched, event);
}

void TViewForm::MausLos(int x, int y)
{
    const TStringGridPlus *grid = table(ViewTable::Details);
    std::vector<int> widths;
    for (int c = 0; c < grid->colCount(); ++c)
        widths.push_back(grid->colWidth(c));
    const int column = titleColumnAt(widths, grid->gridRowHeight(0), x, y);
    SortOrder order;
    if (column >= 0 && sortOrderForTitleColumn(column, order))
        sortBy(order);
}

void TViewForm::ZeileSelectiert7(ViewTable t, int row)
{
    if (row < 1)
        return; // the title row names no method
    if (t == ViewTable::Details)
        m_viewer.setDetailsCurrentRow(row);
    m_callsPage->selectRow(t, row);
    const ViewerState &s = m_viewer.state();
    if (s.measuredCount != 0 && s.historyLoaded)
        ShowHistoryPopup(t, row);
}

void TViewForm::ShowHistoryPopup(ViewTable t, int row)
{
    const HistoryPopup popup = m_viewer.rowSelected(t, row);
    if (popup.action == HistoryPopup::Hide) {
        m_histForm->hide();
        return;
    }
    if (popup.action != HistoryPopup::Show)
        return;
    const TStringGridPlus *grid = table(t);
    std::vector<int> widths;
    for (int c = 0; c < grid->colCount(); ++c)
        widths.push_back(grid->colWidth(c));
    const PopupRect rect =
        historyPopupRect(widths, row, grid->topRow(), grid->defaultRowHeight(), x(), y());
    m_histForm->showAt(rect, historyLeftPanelWidth(widths), historyRightPanelWidth(widths),
                       latin1(popup.left), latin1(popup.right));
}

void TViewForm::ShowTree()
{
    if (TreeBut->isHidden())
        return;
    m_browser->show();
    sortBy(SortOrder::AlphaSortUCM);
    statusChanged("  Preparing Browser");
    buildBrowserUnits();
    statusChanged(m_viewer.state().statusText);
}

void TViewForm::buildBrowserUnits()
{
    const ViewerState &s = m_viewer.state();
    m_browser->buildUnits(unitNodeTexts(s, 1, s.measuredCount), s.measuredCount);
}

void TViewForm::ShowNeverTree()
{
    const ViewerState &s = m_viewer.state();
    m_neverTree->show();
    statusChanged("  Preparing Browser");
    m_neverTree->buildUnits(unitNodeTexts(s, s.measuredCount + 1, s.measuredCount + s.neverCount),
                            s.neverCount);
    statusChanged(s.statusText);
}

void TViewForm::fillBrowserUnit(const std::string &unit)
{
    const ViewerState &s = m_viewer.state();
    std::int32_t count = 0;
    const std::vector<TreeChild> children = unitChildren(s, 1, s.measuredCount, unit, &count);
    m_browser->addChildren(children, count);
}

void TViewForm::fillNeverUnit(const std::string &unit)
{
    const ViewerState &s = m_viewer.state();
    std::int32_t count = 0;
    const std::vector<TreeChild> children =
        unitChildren(s, s.measuredCount + 1, s.measuredCount + s.neverCount, unit, &count);
    m_neverTree->addChildren(children, count);
}

void TViewForm::SelectFromTree(const std::string &unit, const std::string &cls,
                               const std::string &method)
{
    const int row = tickmeter::SelectFromTree(m_viewer.state(), TreePick{unit, cls, method});
    if (row != m_viewer.state().detailsCurrentRow) {
        m_viewer.setDetailsCurrentRow(row);
        showDetailsRow();
    }
}

void TViewForm::statusChanged(const std::string &text)
{
    RTLabel->setText(latin1(text));
    RTLabel->repaint();
}

bool TViewForm::askYesNo(const std::string &question)
{
    if (m_question)
        return m_question(question);
    return QMessageBox::question(this, windowTitle(), latin1(question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TViewForm::recordsInKeyOrder()
{
    // A shown browser follows every load, with the records before small
    // methods are excluded.
    if (!m_browser->isShownFlag())
        return;
    statusChanged("  Preparing Browser");
    buildBrowserUnits();
}

void TViewForm::refreshTable(ViewTable t)
{
    const ResultGrid &source = m_viewer.state().grid(t);
    TStringGridPlus *grid = table(t);
    if (grid->rowCount() != source.rowCount())
        grid->setRowCount(source.rowCount());
    for (int row = 1; row < source.rowCount(); ++row) {
        for (int column = 0; column < source.columnCount(); ++column) {
            grid->setCell(column, row, std::string(source.cell(column, row)));
            const std::uint8_t mark = source.mark(column, row);
            if (mark != grid->GetMark(column, row))
                grid->SetMark(column, row, mark);
        }
    }
    grid->viewport()->update();
}

void TViewForm::refreshDetails()
{
    refreshTable(ViewTable::Details);
}

void TViewForm::showDetailsRow()
{
    table(ViewTable::Details)->setCurrentRow(m_viewer.state().detailsCurrentRow);
}

void TViewForm::refresh()
{
    const ViewerState &s = m_viewer.state();
    for (int i = 0; i < kTableCount; ++i)
        refreshTable(static_cast<ViewTable>(i));
    for (int i = 0; i < kGaugeCount; ++i) {
        const GaugeValues &values = s.gauges[static_cast<std::size_t>(i)];
        TPaintBoxG *box = m_gauges[static_cast<std::size_t>(i)];
        box->reset();
        if (!values.valid)
            continue;
        for (int bar = 1; bar <= 12; ++bar)
            box->setValue(bar, values.values[static_cast<std::size_t>(bar - 1)]);
        box->showBars();
    }
    Panel1->setText(latin1(s.commentPanel));
    RTLabel->setText(latin1(s.statusPanel));
    PrevBut->setEnabled(s.prevEnabled);
    NextBut->setEnabled(s.nextEnabled);
    HistBut->setEnabled(s.histEnabled);
    NotCalledBut->setEnabled(s.notCalledEnabled);
    for (int i = 0; i < kSortOrderCount; ++i)
        m_sortActions[static_cast<std::size_t>(i)]->setEnabled(
            sortOrderEnabled(s, static_cast<SortOrder>(i)));

    const bool history = s.historyLegendsVisible;
    StringGridCommDet->SetMark(0, 1, history ? GridMarkFaster : GridMarkHidden);
    StringGridCommDet->SetMark(0, 2, history ? GridMarkSlower : GridMarkHidden);
    StringGridCommDet->viewport()->update();
    for (QWidget *w : std::initializer_list<QWidget *>{
             StringGridCommRT, StringGridCommCT, StringGridCommCH, HistColor, HistEx10, HistEx9})
        w->setVisible(history);

    showDetailsRow();
    fitElevenColumnTables();
    m_callsPage->runLoaded();
    const auto current = static_cast<ViewTable>(PageControl1->currentIndex());
    if (PageControl1->currentIndex() < kTableCount && !elevenColumns(current))
        table(current)->AutoSizeColumns();
}

void TViewForm::fitElevenColumnTables()
{
    for (ViewTable t :
         {ViewTable::Details, ViewTable::MaxRT, ViewTable::MaxCalls, ViewTable::MaxChild}) {
        TStringGridPlus *grid = table(t);
        // A new row count shows or hides the scroll bars only through queued
        // calls; they are settled first so that the fit sees the real client width.
        grid->doItemsLayout();
        QCoreApplication::sendPostedEvents(grid, QEvent::MetaCall);
        grid->AutoSizeColumns();
    }
}

void TViewForm::AlleGridsDeselektieren()
{
    for (TStringGridPlus *grid : m_tables)
        grid->setGridSelection(GridRect{});
}

void TViewForm::VerlasseGrid(TStringGridPlus *grid)
{
    grid->setGridSelection(GridRect{});
}

void TViewForm::Tabwechsel(int index)
{
    // The Details table keeps its widths: the user may have sized its columns.
    if (index <= 0 || index >= kTableCount)
        return;
    table(static_cast<ViewTable>(index))->AutoSizeColumns();
}

void TViewForm::FensterWeg()
{
    m_viewer.releaseTexts();
    m_histForm->hide();
    m_browser->hide();
    m_neverTree->hide();
}

void TViewForm::GroesseAendern()
{
    if (!m_sizeRules)
        return;
    const ViewerSizeRules::Decision d =
        m_sizeRules->resized(width(), height(), table(ViewTable::Details)->viewport()->height());
    if (d.step == ViewerSizeRules::Step::SnapToMinimum) {
        resize(d.width, d.height);
        return;
    }
    if (d.step == ViewerSizeRules::Step::Refit)
        fitElevenColumnTables();
}

void TViewForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_sizeRules) {
        const QWidget *client = table(ViewTable::Details)->viewport();
        m_sizeRules.emplace(kDesignHeight, width(), kRankPanelHeight, kRankTableWidth,
                            client->width(), client->height());
    }
    AlleGridsDeselektieren();
}

void TViewForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising hides the window too; only a real hide gives up the texts.
    if (!event->spontaneous())
        FensterWeg();
}

void TViewForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    GroesseAendern();
}

} // namespace tickmeter
