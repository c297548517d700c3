/*
 * Builds the viewer window, passes every user action to the ResultViewer in m_viewer and then
 * redraws from its state. Each ViewTable gets a tab whose table reads the viewer state through a
 * ResultTableModel, and the gauge pages get a bar chart beside the table. A Calls tab follows the
 * tables, so a tab index below kTableCount is also a table index. refresh reloads every model and
 * copies gauges, panel texts, button and menu states and legend marks from the state. The history
 * popup and both trees are separate windows whose callbacks read the record slots through
 * treebuilder, while the event filter and the show, hide and resize events fit rows, run searches
 * and apply the size rules.
 */
#include "viewer/ui/tviewform.h"

#include "viewer/resultfiles.h"
#include "viewer/ui/callspage.h"
#include "viewer/ui/gridwidgets.h"
#include "viewer/ui/resulttablemodel.h"
#include "viewer/ui/thistform.h"
#include "viewer/ui/tptform.h"
#include "viewer/ui/treebuilder.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tickmeter {

namespace {

const QColor Navy(0, 0, 0x80);
const QColor Maroon(0x80, 0, 0);
const QColor Purple(0x80, 0, 0x80);
const QColor Silver(0xc0, 0xc0, 0xc0);

// Fixed height of the bottom panel on every page but Details; it is also handed to the size rules.
constexpr int kRankPanelHeight = 102;
// Fixed width of a table that has bars beside it; it is also handed to the size rules.
constexpr int kRankTableWidth = 529;
// The window's size when built; View resizes it again to 780 by 520.
constexpr int kDesignWidth = 746;
constexpr int kDesignHeight = 421;
// The lowest row of a ranking table that still shows its text whole.
constexpr int kMinPlaceHeight = 18;

// Texts of the red and blue colour lines, shared by the Details, MaxRT and MaxCalls pages.
const QString kRedLine = QStringLiteral("Red: Runtime (RT) or calls of the named method");
const QString kBlueLine = QStringLiteral("Blue: Runtime contents also called child methods");
const QString kPercentTitle = QStringLiteral("Percentage of runtime");
// Tooltip of the eleven-column tables, whose row selection can open the history popup.
const QString kHistoryHint = QStringLiteral("Select Method to display history");

// Each byte becomes one character whatever its value, as fromLatin1 maps every byte.
QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Adds a label to the layout and returns it so that callers can rename or resize it. By default it
// is navy, plain weight and left aligned.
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
    // As wide as its text where there is room; below that a long text is cut
    // at the window's edge rather than widening the window.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A minimum of one pixel lets the layout squeeze the label below its text's width.
    label->setMinimumWidth(1);
    layout->addWidget(label);
    return label;
}

// A sunken, 35-pixel-high panel with bold purple text. Its Ignored horizontal policy lets the
// layout give it any width, which cuts a long text rather than widening the window.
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
TStringGridPlus *legend(const char *name, const QStringList &rows, const QFont &font)
{
    auto *g = new TStringGridPlus;
    g->setFont(font);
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
    int widest = 0;
    for (int r = 0; r < rows.size(); ++r) {
        g->setCell(0, r, rows[r]);
        widest = std::max(widest, g->fontMetrics().horizontalAdvance(rows[r]));
    }
    // Room for the text, the two-pixel frame on both sides and a margin.
    const int width = widest + 10;
    g->setColWidth(0, width);
    // Every row is 19 pixels high, so for example the three Details rows make the legend 57 pixels
    // high, with nothing left to scroll.
    g->setFixedSize(width, 19 * static_cast<int>(rows.size()));
    // Disabled so that the legend takes no clicks, focus or selection.
    g->setEnabled(false);
    return g;
}

// The tab design of one table: its caption, the object names of the table and of its bar chart,
// and which gauge, if any, it feeds.
struct PageDesign
{
    const char *caption;
    const char *gridName;
    std::optional<Gauge> gauge; // the bar chart beside the table, if any
    const char *gaugeName;
};

// Indexed by ViewTable value, so the entries must follow that enum's order; eventFilter also walks
// it alongside m_tables.
constexpr std::array<PageDesign, kTableCount> kPages = {{
    {"Details", "StringGridDet", std::nullopt, nullptr},
    {"Max RT-T", "StringGridRT", std::nullopt, nullptr},
    {"Max RT-G", "StringGridTTRT", Gauge::RT, "GaugesRT"},
    {"Max Calls-T", "StringGridCall", std::nullopt, nullptr},
    {"Max Calls-G", "StringGridTTCall", Gauge::Calls, "GaugesCALL"},
    {"Max RT incl child-T", "StringGridChild", std::nullopt, nullptr},
    {"Max RT incl child-G", "StringGridTTChild", Gauge::Child, "GaugesChild"},
    {"RT-Classes", "StringGridObj", Gauge::Classes, "GaugesOBJ"},
    {"RT-Units", "StringGridUni", Gauge::Units, "GaugesUni"},
}};

const PageDesign &pageDesign(ViewTable t)
{
    // The ViewTable value indexes kPages directly.
    return kPages[static_cast<std::size_t>(t)];
}

// The line at the top of a page that says what its table shows.
void addPageDescription(QBoxLayout *page, ViewTable t)
{
    // Paired pages share a text; MaxChild and MaxChildG differ only by "procedures" versus
    // "methods".
    switch (t) {
    case ViewTable::Details:
        text(page, QStringLiteral("This page shows the runtime of all methods, first without and "
                                  "second with childtimes"));
        break;
    case ViewTable::MaxRT:
    case ViewTable::MaxRTG:
        text(page,
             QStringLiteral("This page shows the methods, that used the most runtime of all"));
        break;
    case ViewTable::MaxCalls:
    case ViewTable::MaxCallsG:
        text(page, QStringLiteral("This page shows the methods, that were called most often."));
        break;
    case ViewTable::MaxChild:
        text(page, QStringLiteral("This page shows the methods, that, inclusive their child "
                                  "procedures, used the most runtime of all"));
        break;
    case ViewTable::MaxChildG:
        text(page, QStringLiteral("This page shows the methods, that, inclusive their child "
                                  "methods, used the most runtime of all"));
        break;
    case ViewTable::Classes:
        text(page,
             QStringLiteral("This page shows the classes, that used the most runtime of all"));
        break;
    case ViewTable::Units:
        text(page, QStringLiteral("This page shows the units, that used the most runtime of all"));
        break;
    }
}

// The red and blue lines that explain the colours of the runtime columns.
void addColourLines(QBoxLayout *lines)
{
    text(lines, kRedLine, Maroon);
    text(lines, kBlueLine);
}

// Page tabs with little room beside their captions, so that all fit side
// by side at the window's designed width.
class CompactTabStyle : public QProxyStyle
{
public:
    // Four pixels of horizontal space around each tab caption; every other metric comes from the
    // base style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 4;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The Details table and the three -T rankings. These show the history tooltip, report cell
// selection to ZeileSelectiert7 and are sized by fitElevenColumnTables.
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

    // The viewer comes first, because buildTable hands its state to every model and the Calls page
    // takes it.
    m_viewer = ResultViewer(this);
    buildLayout();
    resize(kDesignWidth, kDesignHeight);
    // Runs after the layout, since it styles the tables and legends that buildLayout created.
    Erzeugen();

    // The history popup and the two trees follow the viewer, in this order.
    m_histForm = std::make_unique<THistForm>();
    m_browser = std::make_unique<TPTForm>();
    m_neverTree = std::make_unique<TPTFormN>();
    // The browser asks for a unit's children only when it needs them, through fillBrowserUnit, and
    // reports a picked node to SelectFromTree.
    m_browser->setFillCallback([this](const std::string &unit) { fillBrowserUnit(unit); });
    m_browser->setSelectCallback(
        [this](const std::string &unit, const std::string &cls, const std::string &method) {
            SelectFromTree(unit, cls, method);
        });
    m_neverTree->setFillCallback([this](const std::string &unit) { fillNeverUnit(unit); });
}

TViewForm::~TViewForm()
{
    // The tables' models read the viewer, which goes before the tables do.
    for (TStringGridPlus *grid : m_tables)
        grid->setSourceModel(nullptr);
}

void TViewForm::buildLayout()
{
    // No margins or spacing, so the tabs, the button bar and the comment panel sit edge to edge.
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    Pages = new QTabWidget;
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setUsesScrollButtons(true);
    auto *tabStyle = new CompactTabStyle;
    // QWidget::setStyle does not take ownership of the style, so Pages is made its parent and
    // deletes it.
    tabStyle->setParent(Pages);
    Pages->tabBar()->setStyle(tabStyle);
    // With stretch 1 the pages take all spare height, while the button bar and the comment panel
    // keep their fixed 35 pixels.
    main->addWidget(Pages, 1);
    main->addWidget(buildButtonBar());
    CommentPanel = statusPanel("CommentPanel", QStringLiteral("  Comment:"));
    main->addWidget(CommentPanel);

    // Tabs are added in ViewTable order, so a tab's index equals its table's. Tabwechsel and
    // refresh rely on this, and the Calls tab comes last at index kTableCount.
    for (int t = 0; t < kTableCount; ++t)
        buildPage(static_cast<ViewTable>(t));
    m_callsPage = new CallsPage(m_viewer);
    Pages->addTab(m_callsPage, QStringLiteral("Calls"));

    buildSortMenu();
    // Connected only once all tabs exist, so the change caused by adding the first tab never
    // reaches Tabwechsel during construction.
    connect(Pages, &QTabWidget::currentChanged, this, &TViewForm::Tabwechsel);
}

QWidget *TViewForm::buildButtonBar()
{
    // The run buttons on the left, the status panel filling the rest.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("ButtonBar"));
    bar->setFixedHeight(35);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    auto *runButtons = new QWidget;
    runButtons->setObjectName(QStringLiteral("RunButtons"));
    // Fixed at 321 pixels; the status panel beside it takes the rest of the bar.
    runButtons->setFixedWidth(321);
    auto *buttons = new QHBoxLayout(runButtons);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(2);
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
        buttons->addWidget(b);
    // Disabled until refresh copies the enabled states from the viewer's state.
    PrevBut->setEnabled(false);
    NextBut->setEnabled(false);
    NotCalledBut->setEnabled(false);
    barLayout->addWidget(runButtons);
    StatusPanel = statusPanel("StatusPanel", QString());
    barLayout->addWidget(StatusPanel, 1);

    connect(PrevBut, &QPushButton::clicked, this, &TViewForm::DoPrevious);
    connect(NextBut, &QPushButton::clicked, this, &TViewForm::DoNext);
    connect(HistBut, &QPushButton::clicked, this, &TViewForm::SaveHistory);
    connect(NotCalledBut, &QPushButton::clicked, this, &TViewForm::ShowNeverTree);
    return bar;
}

void TViewForm::buildPage(ViewTable t)
{
    const PageDesign &design = pageDesign(t);
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);

    // Built before the description label but added to the layout after it, so the description
    // stands above the table.
    TStringGridPlus *grid = buildTable(t);
    addPageDescription(v, t);
    if (design.gauge)
        addTableWithBars(v, grid, t, *design.gauge);
    else
        v->addWidget(grid, 1);

    // The bottom panel: colour explanations, legends and, on Details,
    // the browser, sort and search controls.
    auto *bottom = new QWidget;
    auto *b = new QHBoxLayout(bottom);
    b->setContentsMargins(0, 0, 0, 0);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    b->addLayout(lines);
    // Details gets its legend beside the colour lines and a free height. Every other page gets a
    // legend column and a stretch, at the fixed kRankPanelHeight.
    if (t == ViewTable::Details) {
        addDetailsLegend(b, lines);
    } else {
        addRankLegend(t, lines);
        b->addStretch(1);
        bottom->setFixedHeight(kRankPanelHeight);
    }
    if (t == ViewTable::MaxRT)
        m_rankPanel = bottom;
    // Keeps the lines at the top when the panel is higher than they need.
    lines->addStretch(1);
    v->addWidget(bottom);
    if (t == ViewTable::Details)
        v->addLayout(buildDetailsControls(grid));
    Pages->addTab(page, QLatin1String(design.caption));
}

TStringGridPlus *TViewForm::buildTable(ViewTable t)
{
    const auto i = static_cast<std::size_t>(t);
    auto *grid = new TStringGridPlus;
    grid->setObjectName(QLatin1String(pageDesign(t).gridName));
    // Tables and models are stored by ViewTable index, so that refresh, eventFilter and the
    // destructor can reach them.
    m_tables[i] = grid;
    m_models[i] = new ResultTableModel(m_viewer.state(), t, this);
    grid->setSourceModel(m_models[i]);
    // Only eleven-column tables report selected cells, so only their rows can open the history
    // popup.
    const bool eleven = elevenColumns(t);
    // A click marks the whole row of the method.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (eleven) {
        grid->setToolTip(kHistoryHint);
        connect(grid, &TStringGridPlus::cellSelected, this,
                [this, t](int, int row) { ZeileSelectiert7(t, row); });
    }
    // Every page that is neither Details nor eleven-column has a gauge. Its rows are fitted to the
    // table's height by fitRankRows, so it needs no scroll bars.
    if (t != ViewTable::Details && !eleven) {
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (t != ViewTable::Details) {
        // The twelve places share the table's height; only a window too
        // low for readable rows scrolls them.
        grid->viewport()->installEventFilter(this);
    }
    // Leaving a table clears its selection, so only the table with focus shows a marked row.
    connect(grid, &TStringGridPlus::focusLost, this, [this, grid] { VerlasseGrid(grid); });
    // Tables shrink with the window; their own hints would hold it large.
    grid->setMinimumSize(1, 1);
    return grid;
}

void TViewForm::addTableWithBars(QVBoxLayout *page, TStringGridPlus *grid, ViewTable t, Gauge g)
{
    // A six-column ranking table with its bars beside it, row by row: the
    // rows share the table's height, and the box of bars stands beside the
    // twelve places below the title row.
    auto *h = new QHBoxLayout;
    h->setSpacing(4);
    // The table keeps its design width; only the bar column beside it grows with the window.
    grid->setFixedWidth(kRankTableWidth);
    h->addWidget(grid);
    auto *bars = new QVBoxLayout;
    bars->setSpacing(0);
    // The title is navy on MaxChildG, matching the navy value and percent columns that Erzeugen
    // gives that table; on the other pages it is maroon.
    QLabel *title = text(bars, kPercentTitle, t == ViewTable::MaxChildG ? Navy : Maroon, true,
                         Qt::AlignHCenter);
    auto *gauge = new TPaintBoxG;
    gauge->setObjectName(QLatin1String(pageDesign(t).gaugeName));
    gauge->setMinimumSize(1, 1);
    gauge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Bar charts and their titles are indexed by Gauge rather than ViewTable, matching the gauge
    // values in the viewer state.
    const auto index = static_cast<std::size_t>(g);
    m_gauges[index] = gauge;
    m_gaugeTitles[index] = title;
    bars->addWidget(gauge, 1);
    // The trailing stretch takes the height that fitRankRows keeps from the bars through their
    // maximum height, which keeps the bars at the top beside the twelve places.
    bars->addStretch(0);
    h->addLayout(bars, 1);
    // A resize of the table's client area reaches fitRankRows through eventFilter.
    grid->viewport()->installEventFilter(this);
    page->addLayout(h, 1);
}

void TViewForm::addDetailsLegend(QHBoxLayout *bottom, QVBoxLayout *lines)
{
    addColourLines(lines);
    text(lines, QStringLiteral("Colors:"), Qt::black, true);
    StringGridCommDet = legend("StringGridCommDet",
                               {QStringLiteral(" Method  uses  more  than  1 % RT"),
                                QStringLiteral(" Method  is  faster  than  last  time"),
                                QStringLiteral(" Method  is  slower  than  last  time")},
                               font());
    // The legend beside the colour lines, the controls in a row of their
    // own below them, so that every caption keeps its width down to the
    // window's smallest size.
    bottom->addWidget(StringGridCommDet, 0, Qt::AlignTop);
    // Stretch 1 on the lines column, so the legend keeps its fixed width and the lines take all
    // spare width.
    bottom->setStretch(0, 1);
}

void TViewForm::addRankLegend(ViewTable t, QVBoxLayout *lines)
{
    // The history legend of a -T page under its "Colors:" caption. The
    // legend is aligned, so that its fixed width does not narrow the lines
    // above it.
    const auto historyLegend = [&](const char *captionName, const char *legendName,
                                   QLabel *&caption, TStringGridPlus *&legendGrid) {
        // The caption and legend are written through the references into the member pointers,
        // which Erzeugen and refresh later show or hide.
        caption = text(lines, QStringLiteral("Colors:"), Qt::black, true);
        caption->setObjectName(QLatin1String(captionName));
        legendGrid = legend(legendName,
                            {QStringLiteral(" Method is faster than last time"),
                             QStringLiteral(" Method is slower than last time")},
                            font());
        lines->addWidget(legendGrid, 0, Qt::AlignLeft);
    };
    // MaxChild gets no colour lines, and Classes and Units get explanation lines but no legend.
    // The -G pages get nothing, and Details is handled by addDetailsLegend.
    switch (t) {
    case ViewTable::MaxRT:
        addColourLines(lines);
        historyLegend("ColorsCaptionRT", "StringGridCommRT", ColorsCaptionRT, StringGridCommRT);
        break;
    case ViewTable::MaxCalls:
        addColourLines(lines);
        historyLegend("ColorsCaptionCalls", "StringGridCommCT", ColorsCaptionCalls,
                      StringGridCommCT);
        break;
    case ViewTable::MaxChild:
        historyLegend("ColorsCaptionChild", "StringGridCommCH", ColorsCaptionChild,
                      StringGridCommCH);
        break;
    case ViewTable::Classes:
        text(lines, QStringLiteral("Named methods consumed the most time in the class"));
        break;
    case ViewTable::Units:
        text(lines, QStringLiteral("Named classes consumed the most time in the unit"));
        text(lines, QStringLiteral("Named methods consumed the most time in the class"));
        break;
    default:
        break;
    }
}

QGridLayout *TViewForm::buildDetailsControls(TStringGridPlus *details)
{
    // Two rows of four columns: each edit sits above its search button, and Browser sits above
    // Sort Table.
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
    // The filter lets Return in an edit start the matching search.
    for (QLineEdit *edit : {SearchUnit, SearchObject, SearchMethod})
        edit->installEventFilter(this);
    for (QWidget *w :
         std::initializer_list<QWidget *>{TreeBut, SortBut, SearchUnit, SearchObject, SearchMethod,
                                          SearchUnitBut, SearchObjectBut, SearchMethodBut})
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Equal stretch, so the four columns share the width evenly.
    for (int column = 0; column < 4; ++column)
        controls->setColumnStretch(column, 1);
    connect(TreeBut, &QPushButton::clicked, this, &TViewForm::ShowTree);
    connect(SortBut, &QPushButton::clicked, this, &TViewForm::SortTable);
    connect(SearchUnitBut, &QPushButton::clicked, this, [this] { search(DetailsColumn::Unit); });
    connect(SearchObjectBut, &QPushButton::clicked, this, [this] { search(DetailsColumn::Class); });
    connect(SearchMethodBut, &QPushButton::clicked, this,
            [this] { search(DetailsColumn::Method); });
    // A mouse release on the Details table may land on a column title and sort by it, through
    // MausLos.
    connect(details, &TStringGridPlus::mouseReleased, this,
            [this](Qt::MouseButton, int x, int y) { MausLos(x, y); });
    return controls;
}

void TViewForm::buildSortMenu()
{
    SortMenu = new QMenu(this);
    SortMenu->setObjectName(QStringLiteral("SortMenu"));
    // One menu entry per SortOrder, stored at the same index so that refresh can enable each one
    // from sortOrderEnabled.
    for (int i = 0; i < kSortOrderCount; ++i) {
        const auto order = static_cast<SortOrder>(i);
        QAction *action = SortMenu->addAction(QLatin1String(sortMenuText(order)));
        connect(action, &QAction::triggered, this, [this, order] { sortBy(order); });
        m_sortActions[static_cast<std::size_t>(i)] = action;
    }
}

void TViewForm::Erzeugen()
{
    // The tables show the viewer's own, which hold their titles in row 0.
    // Each ranking shows the column it ranks by in bold.
    table(ViewTable::MaxRT)->setColumnBold(columnIndex(DetailsColumn::RTSum), true);
    table(ViewTable::MaxCalls)->setColumnBold(columnIndex(DetailsColumn::Calls), true);
    table(ViewTable::MaxChild)->setColumnBold(columnIndex(DetailsColumn::RTSumChild), true);
    // Each gauge page ranks by its value column, which all five show bold.
    const int value = columnIndex(RankColumn::Value), percent = columnIndex(RankColumn::Percent);
    for (ViewTable t : {ViewTable::MaxRTG, ViewTable::MaxCallsG, ViewTable::MaxChildG,
                        ViewTable::Classes, ViewTable::Units})
        table(t)->setColumnBold(value, true);
    TStringGridPlus *child = table(ViewTable::MaxChildG);
    // The value and percent columns of MaxChildG are navy, the colour of the blue line, while
    // Classes and Units get maroon percentages.
    child->setColumnTextColour(value, TextNavy);
    child->setColumnTextColour(percent, TextNavy);
    for (ViewTable t : {ViewTable::Classes, ViewTable::Units})
        table(t)->setColumnTextColour(percent, TextMaroon);

    // Each -T legend carries the faster and slower marks from the start; the legends stay hidden
    // until history exists.
    for (TStringGridPlus *l : {StringGridCommRT, StringGridCommCT, StringGridCommCH}) {
        l->SetMark(0, 0, GridMarkFaster);
        l->SetMark(0, 1, GridMarkSlower);
    }
    // The Details legend always shows the share mark. Its faster and slower rows stay unmarked
    // until refresh finds the history legends visible.
    StringGridCommDet->SetMark(0, 0, GridMarkShare);
    StringGridCommDet->SetMark(0, 1, GridMarkHidden);
    StringGridCommDet->SetMark(0, 2, GridMarkHidden);
    for (QWidget *w :
         std::initializer_list<QWidget *>{StringGridCommRT, StringGridCommCT, StringGridCommCH,
                                          ColorsCaptionRT, ColorsCaptionCalls, ColorsCaptionChild})
        w->setVisible(false);
}

int TViewForm::View(const std::string &resultFile, bool cycles, double threshold, double otherIndex,
                    double localIndex, double otherMHz)
{
    // The result file is set before showing the window; ShowResults then loads from it.
    m_viewer.setResultFile(resultFile);
    resize(780, 520);
    // Centred only when not yet shown, so a window that is already open keeps its place for the
    // next run.
    if (!isVisible())
        centre();
    show();
    // Lets the window appear and paint before ShowResults runs.
    QCoreApplication::processEvents();
    ShowResults(cycles, threshold, otherIndex, localIndex, otherMHz);
    // The caller receives the viewer's load status after the refresh.
    return m_viewer.state().loadStatus;
}

void TViewForm::centre()
{
    // Over the profiler's window when there is one, else on the screen.
    const QWidget *over = m_centreOver ? m_centreOver : QApplication::activeWindow();
    QRect area;
    // m_centreOver, when set, wins over the active window. The viewer itself or a hidden window is
    // no anchor, and without a screen the area stays invalid and the window does not move.
    if (over && over != this && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen *screen = this->screen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        // The frame's size, moved so that its centre meets the area's centre. For example, a
        // 780-wide frame over a 1000-wide area starting at 0 gets its left edge at 110.
        QRect frame(QPoint(0, 0), frameGeometry().size());
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

void TViewForm::ShowResults(bool cycles, double threshold, double otherIndex, double localIndex,
                            double otherMHz)
{
    try {
        m_viewer.ShowResults(cycles, threshold, otherIndex, localIndex, otherMHz);
    } catch (...) {
        // The window is refreshed even when the load throws, so it shows whatever the viewer
        // holds, and the exception still reaches the caller.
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
    // sortMenuPoint places the menu from the window's height, and the point is mapped from window
    // to screen coordinates.
    const MenuPoint p = sortMenuPoint(height());
    SortMenu->popup(mapToGlobal(QPoint(p.x, p.y)));
}

void TViewForm::sortBy(SortOrder order)
{
    // The popup belongs to a row that the sort moves away.
    m_histForm->hide();
    // Details is reloaded only when the viewer reports that the sort ran.
    if (m_viewer.sort(order))
        refreshDetails();
}

void TViewForm::search(DetailsColumn column)
{
    const QLineEdit *edit = column == DetailsColumn::Unit    ? SearchUnit
                            : column == DetailsColumn::Class ? SearchObject
                                                             : SearchMethod;
    // Converted to Latin-1 to match the viewer's byte strings; characters outside Latin-1 do not
    // survive.
    m_viewer.search(column, edit->text().toLatin1().toStdString());
    // The search moves the viewer's current row, and the table is then set to it.
    showDetailsRow();
}

void TViewForm::fitRankRows(std::size_t g, ViewTable t)
{
    // The title row is as high as the other rows, so the thirteen rows share
    // the height below the frame; that height stays when the rows change.
    TStringGridPlus *grid = table(t);
    const int line = grid->gridLineWidth();
    const QWidget *client = grid->viewport();
    // The viewport's bottom, measured from inside the frame.
    const int rowsHeight = client->y() - grid->frameWidth() + client->height();
    // For example, if kRankRows is 12, 260 pixels over 13 rows with a 1-pixel grid line give rows
    // of 19. The floor of 1 keeps a tiny table valid.
    const int rowHeight = std::max(1, rowsHeight / (kRankRows + 1) - line);
    // Set only on a change, so the rows are not laid out again on every resize.
    if (grid->defaultRowHeight() != rowHeight)
        grid->setDefaultRowHeight(rowHeight);
    // The bar title is as high as the frame plus one table row, so the first bar lines up with the
    // first place below the title row.
    m_gaugeTitles[g]->setFixedHeight(grid->frameWidth() + rowHeight + line);
    // A maximum rather than a fixed height, so that the bars never hold the
    // window larger than the table beside them.
    m_gauges[g]->setMaximumHeight(kRankRows * (rowHeight + line));
}

void TViewForm::fitPlaces(TStringGridPlus *grid)
{
    // The title row and the twelve places share the height inside the
    // frame, less a horizontal scroll bar when one is shown; rows are never
    // lower than their text, and a window too low for them scrolls.
    const int line = grid->gridLineWidth();
    const QScrollBar *bar = grid->horizontalScrollBar();
    // For example, with kRankRows at 12, a 300-pixel table with a 1-pixel frame and no scroll bar
    // has 298 pixels, and 298 / 13 = 22 less a 1-pixel line gives rows of 21. At 150 pixels the
    // same sum gives 10, which the floor raises to 18.
    const int height =
        grid->height() - 2 * grid->frameWidth() - (bar->isVisible() ? bar->height() : 0);
    const int rowHeight = std::max(kMinPlaceHeight, height / (kRankRows + 1) - line);
    if (grid->defaultRowHeight() != rowHeight)
        grid->setDefaultRowHeight(rowHeight);
}

bool TViewForm::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of a watched viewport refits the table it belongs to: a gauge page through
    // fitRankRows, a -T ranking through fitPlaces. The search edits match no viewport.
    if (event->type() == QEvent::Resize) {
        for (std::size_t i = 0; i < kPages.size(); ++i) {
            if (watched != m_tables[i]->viewport())
                continue;
            if (kPages[i].gauge)
                fitRankRows(static_cast<std::size_t>(*kPages[i].gauge), static_cast<ViewTable>(i));
            else
                fitPlaces(m_tables[i]);
        }
    }
    // The search edits search when Return is released; the keypad's Enter does not.
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
        if (watched == SearchUnit)
            search(DetailsColumn::Unit);
        else if (watched == SearchObject)
            search(DetailsColumn::Class);
        else if (watched == SearchMethod)
            search(DetailsColumn::Method);
    }
    // The event is never consumed here, so the edit still receives the key.
    return QWidget::eventFilter(watched, event);
}

void TViewForm::MausLos(int x, int y)
{
    const TStringGridPlus *grid = table(ViewTable::Details);
    std::vector<int> widths;
    for (int c = 0; c < grid->colCount(); ++c)
        widths.push_back(grid->colWidth(c));
    // The column widths and the title row's height let titleColumnAt find which title, if any, was
    // clicked. A negative result, or no sort order for that column, leaves the table as it is.
    const int column = titleColumnAt(widths, grid->gridRowHeight(0), x, y);
    SortOrder order;
    if (column >= 0 && sortOrderForTitleColumn(column, order))
        sortBy(order);
}

void TViewForm::ZeileSelectiert7(ViewTable t, int row)
{
    if (row < 1)
        return; // the title row names no method
    // Only a Details pick becomes the viewer's current row; the Calls page follows a row of any
    // eleven-column table.
    if (t == ViewTable::Details)
        m_viewer.setDetailsCurrentRow(row);
    m_callsPage->selectRow(t, row);
    const ViewerState &s = m_viewer.state();
    // Without measured records or a loaded history, no popup is requested.
    if (s.measuredCount != 0 && s.historyLoaded)
        ShowHistoryPopup(t, row);
}

void TViewForm::ShowHistoryPopup(ViewTable t, int row)
{
    // From the row, the viewer decides whether the popup hides, shows with its left and right
    // texts, or stays as it is.
    const HistoryPopup popup = m_viewer.rowSelected(t, row);
    if (popup.action == HistoryPopup::Hide) {
        m_histForm->hide();
        return;
    }
    // Any action other than Hide or Show leaves the popup as it stands.
    if (popup.action != HistoryPopup::Show)
        return;
    const TStringGridPlus *grid = table(t);
    std::vector<int> widths;
    for (int c = 0; c < grid->colCount(); ++c)
        widths.push_back(grid->colWidth(c));
    // Over the runtime columns of the row as it stands on the screen.
    const QRect cell =
        grid->visualRect(grid->sourceModel()->indexOf(columnIndex(DetailsColumn::RT), row));
    // The RT cell's top-left corner, mapped from the viewport to the screen, anchors the popup.
    const QPoint at = grid->viewport()->mapToGlobal(cell.topLeft());
    const PopupRect rect = historyPopupRect(widths, at.x(), at.y());
    // The panel widths come from the same column widths, and the texts are converted from Latin-1.
    m_histForm->showAt(rect, historyLeftPanelWidth(widths), historyRightPanelWidth(widths),
                       latin1(popup.left), latin1(popup.right));
}

void TViewForm::ShowTree()
{
    // A hidden Browser button offers no tree.
    if (TreeBut->isHidden())
        return;
    m_browser->show();
    // Sorted alphabetically first, because unitNodeTexts and unitChildren need each unit's
    // records, and each class's records within it, to stand together.
    sortBy(SortOrder::AlphaSortUCM);
    statusChanged("  Preparing Browser");
    buildBrowserUnits();
    statusChanged(m_viewer.state().statusText);
}

void TViewForm::buildBrowserUnits()
{
    const ViewerState &s = m_viewer.state();
    // Measured records occupy slots 1 to measuredCount, and that count goes to the tree along with
    // the unit names.
    m_browser->buildUnits(unitNodeTexts(s, 1, s.measuredCount), s.measuredCount);
}

void TViewForm::ShowNeverTree()
{
    const ViewerState &s = m_viewer.state();
    m_neverTree->show();
    statusChanged("  Preparing Browser");
    // Never-called records follow the measured ones in slots measuredCount + 1 to measuredCount +
    // neverCount. For example, with 100 measured and 20 never called, they are slots 101 to 120.
    m_neverTree->buildUnits(unitNodeTexts(s, s.measuredCount + 1, s.measuredCount + s.neverCount),
                            s.neverCount);
    statusChanged(s.statusText);
}

void TViewForm::fillBrowserUnit(const std::string &unit)
{
    const ViewerState &s = m_viewer.state();
    std::int32_t count = 0;
    // count receives how many records the unit has in the range and is passed on with its
    // children.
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
    // The viewer and the table move only when the search lands on another row.
    if (row != m_viewer.state().detailsCurrentRow) {
        m_viewer.setDetailsCurrentRow(row);
        showDetailsRow();
    }
}

void TViewForm::statusChanged(const std::string &text)
{
    StatusPanel->setText(latin1(text));
    // Painted at once, so the text shows while the work that follows keeps the event loop busy.
    StatusPanel->repaint();
}

bool TViewForm::askYesNo(const std::string &question)
{
    // A set question callback answers instead of the message box, whose default answer is No.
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
    // Reloading the model makes the table show the viewer state as it now stands.
    m_models[static_cast<std::size_t>(t)]->reload();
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
    // Another run is shown: the popup's row is gone.
    m_histForm->hide();
    for (int i = 0; i < kTableCount; ++i)
        refreshTable(static_cast<ViewTable>(i));
    for (int i = 0; i < kGaugeCount; ++i) {
        const GaugeValues &values = s.gauges[static_cast<std::size_t>(i)];
        TPaintBoxG *box = m_gauges[static_cast<std::size_t>(i)];
        // Every bar chart is cleared, and one whose values are not valid stays empty.
        box->reset();
        if (!values.valid)
            continue;
        // Bars are numbered 1 to 12, while the values are indexed 0 to 11.
        for (int bar = 1; bar <= 12; ++bar)
            box->setValue(bar, values.values[static_cast<std::size_t>(bar - 1)]);
        box->showBars();
    }
    CommentPanel->setText(latin1(s.commentPanel));
    StatusPanel->setText(latin1(s.statusPanel));
    // Which file a failed load met, and why.
    StatusPanel->setToolTip(latin1(s.loadError));
    PrevBut->setEnabled(s.prevEnabled);
    NextBut->setEnabled(s.nextEnabled);
    HistBut->setEnabled(s.histEnabled);
    NotCalledBut->setEnabled(s.notCalledEnabled);
    // Each sort entry is enabled or disabled by the current state.
    for (int i = 0; i < kSortOrderCount; ++i)
        m_sortActions[static_cast<std::size_t>(i)]->setEnabled(
            sortOrderEnabled(s, static_cast<SortOrder>(i)));

    const bool history = s.historyLegendsVisible;
    StringGridCommDet->SetMark(0, 1, history ? GridMarkFaster : GridMarkHidden);
    StringGridCommDet->SetMark(0, 2, history ? GridMarkSlower : GridMarkHidden);
    // The legend's viewport is repainted so that the changed marks show.
    StringGridCommDet->viewport()->update();
    // The -T legends and their captions show only when there is history.
    for (QWidget *w :
         std::initializer_list<QWidget *>{StringGridCommRT, StringGridCommCT, StringGridCommCH,
                                          ColorsCaptionRT, ColorsCaptionCalls, ColorsCaptionChild})
        w->setVisible(history);

    // A load shows its current row without marking it: nothing is selected
    // before the user picks a row.
    showDetailsRow();
    table(ViewTable::Details)->setGridSelection(GridRect{});
    // Row counts may have changed, so the eleven-column tables refit their columns.
    fitElevenColumnTables();
    // The Calls page learns of the new run after the tables are refreshed.
    m_callsPage->runLoaded();
    const auto current = static_cast<ViewTable>(Pages->currentIndex());
    // The shown six-column page is sized here too; other pages are sized by Tabwechsel when
    // chosen.
    if (Pages->currentIndex() < kTableCount && !elevenColumns(current))
        table(current)->AutoSizeColumns();
}

void TViewForm::layOutHiddenPages()
{
    // A page control lays out only the page it shows.
    const QWidget *shown = Pages->currentWidget();
    if (!shown)
        return;
    for (int i = 0; i < Pages->count(); ++i) {
        QWidget *page = Pages->widget(i);
        if (page == shown || !page->layout())
            continue;
        // Each hidden page takes the shown page's geometry and lays out its children in it, so its
        // table has a real size before its columns are fitted.
        page->setGeometry(shown->geometry());
        page->layout()->setGeometry(page->rect());
    }
}

void TViewForm::fitElevenColumnTables()
{
    // Hidden pages are laid out first, so tables on tabs that are not shown have their true size.
    layOutHiddenPages();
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
    // The popup stood over a row of the page left.
    if (m_histForm)
        m_histForm->hide();
    // The Details table keeps its widths: the user may have sized its columns.
    if (index <= 0 || index >= kTableCount)
        return;
    // Reached only for the ranking tabs; Details, the Calls tab at kTableCount and -1 for no
    // current tab return above.
    table(static_cast<ViewTable>(index))->AutoSizeColumns();
}

void TViewForm::FensterWeg()
{
    // Done when the window is really hidden: the viewer drops its texts, and the popup and both
    // trees close with it.
    m_viewer.releaseTexts();
    m_histForm->hide();
    m_browser->hide();
    m_neverTree->hide();
}

void TViewForm::GroesseAendern()
{
    // The rules exist only after the first show, so resizes before it are ignored.
    if (!m_sizeRules)
        return;
    const ViewerSizeRules::Decision d =
        m_sizeRules->resized(width(), height(), table(ViewTable::Details)->viewport()->height());
    if (d.step == ViewerSizeRules::Step::SnapToMinimum) {
        // The window snaps to the size the rules give, and that resize comes back through
        // resizeEvent for another decision.
        resize(d.width, d.height);
        return;
    }
    // Only the eleven-column tables are refit here; the ranking rows fit themselves through
    // eventFilter.
    if (d.step == ViewerSizeRules::Step::Refit)
        fitElevenColumnTables();
}

void TViewForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_sizeRules) {
        const QWidget *client = table(ViewTable::Details)->viewport();
        // Built once, at the first show, from the design sizes and from the window width and
        // Details client area as they are at that moment.
        m_sizeRules.emplace(kDesignHeight, width(), kRankPanelHeight, kRankTableWidth,
                            client->width(), client->height());
    }
    // Every show starts with no row marked in any table.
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
