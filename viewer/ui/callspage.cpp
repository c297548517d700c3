/*
 * Shows the call graph of the loaded run: a line with the chosen method's figures, a table of its
 * callers and one of its callees, and a flame graph of the whole run with a search field. The
 * CallTree is read only while the page is visible. runLoaded marks it stale, and loadNow, called
 * then or from showEvent, reads it, builds the flame frames and chooses a method. Every choice,
 * whether a ranking row, names, a double-click in an edge table or an activated frame, ends in
 * selectMethodIndex. That method also keeps the chosen method's names pending, so the next load
 * chooses the same method again.
 */
#include "viewer/ui/callspage.h"

#include "viewer/resultviewer.h"
#include "widgets/flamegraph.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace tickmeter {

namespace {

// Navy for the section titles, purple for the line of the chosen method.
const QColor Navy(0, 0, 0x80);
const QColor Purple(0x80, 0, 0x80);

// The call graph's names and the formatted times are 8-bit Latin-1 texts, so they are converted
// byte for byte, not as UTF-8.
QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The method and its figures first: the page is narrow beside its twin.
enum EdgeColumn { ColMethod, ColCalls, ColTotal, ColShare, ColSelf, ColCount };
// The columns EdgeItem sorts by number; this relies on the four figures standing together after
// the method column.
constexpr int kFirstNumberColumn = ColCalls, kLastNumberColumn = ColSelf;

// A row that sorts its number columns by their numbers, not their texts.
class EdgeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Without this override, Qt compares texts, and "10" would sort before "9". Number columns
    // compare the value fillEdges stores under Qt::UserRole instead, while the method column keeps
    // text order.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // An item not yet in a table falls back to column 0, the method name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column >= kFirstNumberColumn && column <= kLastNumberColumn)
            return data(column, Qt::UserRole).toDouble() <
                   other.data(column, Qt::UserRole).toDouble();
        return text(column) < other.text(column);
    }
};

QTreeWidget *edgeTable(const char *name)
{
    auto *table = new QTreeWidget;
    table->setObjectName(QLatin1String(name));
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setSortingEnabled(true);
    table->setAlternatingRowColors(true);
    // Half a window wide: the method's full name takes what the figures
    // leave, and short headers keep the figures narrow.
    table->setHeaderLabels({QStringLiteral("Method"), QStringLiteral("Calls"),
                            QStringLiteral("Incl. child"), QStringLiteral("Share"),
                            QStringLiteral("Own")});
    QTreeWidgetItem *header = table->headerItem();
    header->setToolTip(ColMethod, QStringLiteral("Unit, class and method"));
    header->setToolTip(ColCalls, QStringLiteral("Calls along this edge"));
    header->setToolTip(ColTotal, QStringLiteral("RT-Sum incl. child of these calls"));
    header->setToolTip(ColShare, QStringLiteral("Share of the chosen method's calls or time"));
    header->setToolTip(ColSelf, QStringLiteral("Own RT-Sum of these calls"));
    // The method column takes the spare width instead of the last column, and each figure column
    // gets just the width of its texts.
    table->header()->setStretchLastSection(false);
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->header()->setSectionResizeMode(ColMethod, QHeaderView::Stretch);
    // A name too long for the column keeps its end, the method, and loses
    // the unit in front; the tooltip has it whole.
    table->setTextElideMode(Qt::ElideLeft);
    table->setToolTip(QStringLiteral("Double-click a method to show its callers and callees"));
    return table;
}

QLabel *boldLabel(const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text);
    // The colour goes through the palette's WindowText role and bold through a copy of the label's
    // font, so the other font settings stay as inherited.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel *title(const QString &text)
{
    return boldLabel(text, Navy);
}

} // namespace

CallsPage::CallsPage(const ResultViewer &viewer, QWidget *parent)
    : QWidget(parent), m_viewer(viewer)
{
    // The page shrinks with the window like the tables of the other pages;
    // its own size hints would hold the window larger.
    setMinimumSize(1, 1);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);

    // With Ignored width, a long method name is cut off instead of widening the page.
    MethodLabel = boldLabel(QString(), Purple);
    MethodLabel->setObjectName(QStringLiteral("MethodLabel"));
    MethodLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    v->addWidget(MethodLabel);
    InfoLabel = new QLabel;
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setWordWrap(true);
    // Shown only when loadNow has a message: no run, a read error or a folded graph.
    InfoLabel->hide();
    v->addWidget(InfoLabel);

    // Edge tables above and flame graph below share extra height 2 : 3; the user can move the
    // split.
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(buildEdgeTables());
    split->addWidget(buildFlameBox());
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    v->addWidget(split, 1);
}

QWidget *CallsPage::buildEdgeTables()
{
    auto *tables = new QSplitter(Qt::Horizontal);
    CallersTable = edgeTable("CallersTable");
    CalleesTable = edgeTable("CalleesTable");
    // Both tables get the same box and the same double-click handling; only the caption differs.
    for (auto [table, caption] :
         {std::pair{CallersTable, "Called by"}, std::pair{CalleesTable, "Calls"}}) {
        auto *box = new QWidget;
        auto *b = new QVBoxLayout(box);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(1);
        b->addWidget(title(QLatin1String(caption)));
        b->addWidget(table, 1);
        tables->addWidget(box);
        connect(table, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
            // Each row keeps its method's index under Qt::UserRole + 1; the thread-start row holds
            // a negative index and does nothing.
            const std::int32_t method = item->data(ColMethod, Qt::UserRole + 1).toInt();
            if (method >= 0)
                selectMethodIndex(method);
        });
    }
    return tables;
}

QWidget *CallsPage::buildFlameBox()
{
    auto *flameBox = new QWidget;
    auto *f = new QVBoxLayout(flameBox);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(1);
    // Must run before the connects below, because it creates FlameSearch and ZoomOutBut, which are
    // unset until then.
    f->addLayout(buildFlameSearchRow());
    Flame = new FlameGraph;
    Flame->setObjectName(QStringLiteral("Flame"));
    Flame->setToolTip(QStringLiteral(" ")); // hover texts come from the frames
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(Flame);
    f->addWidget(scroll, 1);

    connect(FlameSearch, &QLineEdit::textChanged, this, &CallsPage::searchChanged);
    // Frame 0 spans the whole run, so zooming to it undoes every zoom.
    connect(ZoomOutBut, &QPushButton::clicked, this, [this] { Flame->zoomTo(0); });
    connect(Flame, &FlameGraph::zoomChanged, this, [this](std::int32_t frame) {
        ZoomOutBut->setEnabled(frame != 0);
        // Reapplies the search and rewrites the matched share after each zoom.
        searchChanged();
    });
    connect(Flame, &FlameGraph::frameActivated, this, [this](std::int32_t frame) {
        // A frame's tag is the method index of its node; frames with a negative tag choose
        // nothing.
        const std::int32_t method = Flame->frames()[static_cast<std::size_t>(frame)].tag;
        if (method >= 0) // not a thread's frame
            selectMethodIndex(method);
    });
    // Hover times go through timeText, so they follow the same cycles mode, clock and emulation
    // factor as the tables.
    Flame->setTimeFormat(
        [this](std::int64_t cycles) { return latin1(timeText(static_cast<double>(cycles))); });
    return flameBox;
}

QHBoxLayout *CallsPage::buildFlameSearchRow()
{
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(title(QStringLiteral("Flame graph (width = RT-Sum incl. child)")), 1);
    searchRow->addWidget(new QLabel(QStringLiteral("Search:")));
    FlameSearch = new QLineEdit;
    FlameSearch->setObjectName(QStringLiteral("FlameSearch"));
    FlameSearch->setToolTip(QStringLiteral("Highlight the methods whose name contains this text"));
    FlameSearch->setClearButtonEnabled(true);
    searchRow->addWidget(FlameSearch);
    SearchLabel = new QLabel;
    SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
    // Keeps room for the matched share, even while the label is empty.
    SearchLabel->setMinimumWidth(90);
    searchRow->addWidget(SearchLabel);
    ZoomOutBut = new QPushButton(QStringLiteral("Whole run"));
    ZoomOutBut->setObjectName(QStringLiteral("ZoomOutBut"));
    ZoomOutBut->setToolTip(QStringLiteral("Show the whole run again after zooming in"));
    // Stays disabled until the flame graph reports a zoom away from frame 0.
    ZoomOutBut->setEnabled(false);
    searchRow->addWidget(ZoomOutBut);
    return searchRow;
}

std::string CallsPage::timeText(double cycles) const
{
    const ViewerState &s = m_viewer.state();
    // An emulation factor of 0 counts as 1, so times are shown unscaled. Example: with factor 2,
    // 1,000 cycles are formatted as 2,000.
    const double factor = s.emulationFactor != 0 ? s.emulationFactor : 1.0;
    // Without a clock and outside cycles mode, the count is shown as whole cycles, truncated and
    // without the factor: 1234.7 gives "1234 cycles".
    if (s.conversionMHz <= 0 && !s.cyclesMode)
        return std::to_string(static_cast<long long>(cycles)) + " cycles";
    return s.formatTime(cycles * factor);
}

void CallsPage::runLoaded()
{
    // Marks the graph out of date; a hidden page reads it only once it is shown, so runs loaded
    // meanwhile cost no reads.
    m_stale = true;
    if (isVisible())
        loadNow();
}

void CallsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // loadNow returns at once unless a run was loaded since the last read, so showing the page
    // again keeps its state and selection.
    loadNow();
}

void CallsPage::loadNow()
{
    if (!m_stale)
        return;
    // Cleared first, so a failed read is not tried again until the next run is loaded.
    m_stale = false;
    const ViewerState &s = m_viewer.state();
    // The old tree and selection are dropped before the checks, so every path below builds the
    // flame graph and chooses on the new, possibly empty, tree.
    m_tree = CallTree();
    m_selected = -1;
    InfoLabel->hide();
    // No result file or a negative loadStatus means there is no run to read the call graph for.
    if (s.resultFile.empty() || s.loadStatus < 0) {
        InfoLabel->setText(QStringLiteral("No run is loaded."));
        InfoLabel->show();
    } else if (m_tree.read(callGraphPath(s.resultFile), s.currentRun) < 0) {
        InfoLabel->setText(
            latin1(m_tree.error()) +
            QStringLiteral(". The runtime records the calls of a run while CALLGRAPH=1 in "
                           "profile.ini."));
        InfoLabel->show();
    } else if (m_tree.folded()) {
        InfoLabel->setText(QStringLiteral("The run reached the call graph's limit of %1 "
                                          "paths: deeper calls count as time of their "
                                          "nearest recorded caller.")
                               .arg(m_tree.nodeLimit()));
        InfoLabel->show();
    }
    buildFlameGraph();
    // The chosen method: the one asked for, else the one with the most own time.
    std::int32_t chosen = -1;
    // Pending names come from the last choice or from selectMethod before the read; the lookup is
    // by name because indices belong to one tree.
    if (!m_pendingMethod.empty())
        chosen = m_tree.findMethod(m_pendingUnit, m_pendingClass, m_pendingMethod);
    if (chosen < 0) {
        // Because most starts at -1, a method with no own time can still be chosen, and on equal
        // own time the lowest index wins. An empty tree leaves chosen at -1, which clears the
        // selection.
        std::int64_t most = -1;
        for (std::int32_t m = 0; m < static_cast<std::int32_t>(m_tree.methods().size()); ++m) {
            const std::int64_t self = m_tree.figures(m).self;
            if (self > most) {
                most = self;
                chosen = m;
            }
        }
    }
    selectMethodIndex(chosen);
}

void CallsPage::selectRow(ViewTable table, int row)
{
    const ResultGrid &grid = m_viewer.state().grid(table);
    // The names stand in the same columns of every ranking table.
    const auto name = [&](DetailsColumn column) {
        return std::string(grid.cell(columnIndex(column), row));
    };
    // Row 0 is the title row; rows past the grid and rows without a method name are ignored.
    if (row < 1 || row >= grid.rowCount() || name(DetailsColumn::Method).empty())
        return;
    selectMethod(name(DetailsColumn::Unit), name(DetailsColumn::Class),
                 name(DetailsColumn::Method));
}

bool CallsPage::selectMethod(const std::string &unit, const std::string &cls,
                             const std::string &method)
{
    // The names stay pending even when they are not found, so the next loaded run looks for them
    // again.
    m_pendingUnit = unit;
    m_pendingClass = cls;
    m_pendingMethod = method;
    // Before the read the method cannot be checked, so true only means it was noted; loadNow
    // chooses it.
    if (m_stale)
        return true; // chosen once the call graph is read
    const std::int32_t index = m_tree.findMethod(unit, cls, method);
    if (index >= 0)
        selectMethodIndex(index);
    // False when the call graph has no such method; the current selection then stays.
    return index >= 0;
}

void CallsPage::selectMethodIndex(std::int32_t method)
{
    // Any index outside the method list, -1 included, clears the label and both tables, while the
    // pending names stay.
    if (method < 0 || method >= static_cast<std::int32_t>(m_tree.methods().size())) {
        m_selected = -1;
        MethodLabel->setText(QStringLiteral("Method: -"));
        fillEdges(CallersTable, {});
        fillEdges(CalleesTable, {});
        return;
    }
    m_selected = method;
    const CallGraphMethod &m = m_tree.methods()[static_cast<std::size_t>(method)];
    // Kept by name so that after another run is loaded the same method is chosen again, whatever
    // its index there.
    m_pendingUnit = m.unit;
    m_pendingClass = m.cls;
    m_pendingMethod = m.method;
    const MethodFigures f = m_tree.figures(method);
    MethodLabel->setText(QStringLiteral("Method: ") + latin1(m_tree.frameName(method)) +
                         QStringLiteral("    Calls: ") + QString::number(f.calls) +
                         QStringLiteral("    Own RT-Sum: ") +
                         latin1(timeText(static_cast<double>(f.self))) +
                         QStringLiteral("    RT-Sum incl. child: ") +
                         latin1(timeText(static_cast<double>(f.total))));
    fillEdges(CallersTable, m_tree.callers(method));
    fillEdges(CalleesTable, m_tree.callees(method));
}

void CallsPage::fillEdges(QTreeWidget *table, const std::vector<CallEdge> &edges)
{
    // Sorting is off while the table is cleared and filled, so items are not re-sorted one at a
    // time; the table takes ownership of the new items.
    table->setSortingEnabled(false);
    table->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(edges.size()));
    for (const CallEdge &e : edges) {
        auto *item = new EdgeItem;
        if (e.method < 0) {
            // A negative method marks calls from the start of a thread; such a row has no name and
            // no tooltip.
            item->setText(ColMethod, QStringLiteral("(start of a thread)"));
        } else {
            const QString name = latin1(m_tree.frameName(e.method));
            item->setText(ColMethod, name);
            item->setToolTip(ColMethod, name);
        }
        // Stored for every row, negative ones too, for the double-click handler to read.
        item->setData(ColMethod, Qt::UserRole + 1, e.method);
        const auto number = [item](int column, const QString &text, double value) {
            item->setText(column, text);
            item->setData(column, Qt::UserRole, value);
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        };
        number(ColCalls, QString::number(e.calls), static_cast<double>(e.calls));
        number(ColSelf, latin1(timeText(static_cast<double>(e.self))), static_cast<double>(e.self));
        number(ColTotal, latin1(timeText(static_cast<double>(e.total))),
               static_cast<double>(e.total));
        // The text shows per cent with one decimal while the sort value stays the fraction: 0.1234
        // shows "12.3 %".
        number(ColShare, QString::number(e.share * 100, 'f', 1) + QStringLiteral(" %"), e.share);
        items.push_back(item);
    }
    table->addTopLevelItems(items);
    table->setSortingEnabled(true);
    // Each fill starts with the largest RT-Sum incl. child first; a header click can change the
    // order afterwards.
    table->sortByColumn(ColTotal, Qt::DescendingOrder);
}

void CallsPage::buildFlameGraph()
{
    // Frame 0 spans the run; below it the threads when there are several,
    // then the tree's nodes in the order of the file.
    std::vector<FlameFrame> frames(1);
    // Frame 0's label counts the tree's root calls, and its width is the run's total time.
    frames[0].label = QStringLiteral("All (") + QString::number(m_tree.roots().size()) +
                      QStringLiteral(" top-level calls)");
    frames[0].total = m_tree.totalTime();
    const std::vector<CallNode> &nodes = m_tree.nodes();
    // Node i becomes frame firstNode + i, and firstNode is 1 here, so node parents shift by one
    // and roots hang under frame 0.
    const std::size_t firstNode = frames.size();
    std::vector<std::int32_t> threadFrame;
    // Per method its label, shared by all its frames, and its unit's colour.
    std::vector<std::uint32_t> unitKey(m_tree.methods().size());
    std::vector<QString> labels(m_tree.methods().size());
    for (std::size_t m = 0; m < unitKey.size(); ++m) {
        // Methods of one unit share a colour key, the hash of the unit name; labels are built once
        // per method, not once per node.
        unitKey[m] = static_cast<std::uint32_t>(std::hash<std::string>{}(m_tree.methods()[m].unit));
        labels[m] = latin1(m_tree.frameName(static_cast<std::int32_t>(m)));
    }
    frames.resize(firstNode + nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const CallNode &n = nodes[i];
        FlameFrame &frame = frames[firstNode + i];
        frame.total = n.total;
        frame.self = n.self;
        frame.calls = n.calls;
        frame.tag = n.method;
        frame.label = labels[static_cast<std::size_t>(n.method)];
        frame.colourKey = unitKey[static_cast<std::size_t>(n.method)];
        // Example: node 4 with parent 2 becomes frame 5 under frame 3. A root node gets parent 0
        // here, which a thread frame may replace below.
        frame.parent = n.parent >= 0 ? static_cast<std::int32_t>(firstNode) + n.parent : 0;
    }
    if (m_tree.hasThreads()) {
        // Thread frames go behind all node frames, one per thread, each made at that thread's
        // first root. Each sums its roots' totals, counts its roots as calls and takes its roots
        // as children.
        for (const std::int32_t root : m_tree.roots()) {
            const auto thread =
                static_cast<std::size_t>(nodes[static_cast<std::size_t>(root)].thread);
            if (threadFrame.size() <= thread)
                threadFrame.resize(thread + 1, -1);
            if (threadFrame[thread] < 0) {
                threadFrame[thread] = static_cast<std::int32_t>(frames.size());
                FlameFrame t;
                t.parent = 0;
                t.label = thread == 0 ? QStringLiteral("Main thread")
                                      : QStringLiteral("Thread ") + QString::number(thread);
                // The thread number plus one, so thread frames get small keys while unit keys are
                // hashes.
                t.colourKey = static_cast<std::uint32_t>(thread) + 1;
                frames.push_back(t);
            }
            FlameFrame &t = frames[static_cast<std::size_t>(threadFrame[thread])];
            t.total += nodes[static_cast<std::size_t>(root)].total;
            t.calls += 1;
            frames[firstNode + static_cast<std::size_t>(root)].parent = threadFrame[thread];
        }
    }
    // Children linked in the order of the file, from the last one back.
    for (auto i = static_cast<std::int32_t>(frames.size()) - 1; i >= 1; --i) {
        FlameFrame &frame = frames[static_cast<std::size_t>(i)];
        FlameFrame &parent = frames[static_cast<std::size_t>(frame.parent)];
        // Each frame is put at the front of its parent's list, walking back from the last index,
        // so every list ends up in ascending index order. Example: with frames 3 and 5 under frame
        // 1, 5 goes in first, then 3 in front of it, giving 3, 5.
        frame.nextSibling = parent.firstChild;
        parent.firstChild = i;
    }
    Flame->setFrames(std::move(frames));
    // New frames start unzoomed, so the button goes off, and the search is reapplied to the new
    // frames.
    ZoomOutBut->setEnabled(false);
    searchChanged();
}

void CallsPage::searchChanged()
{
    Flame->setSearch(FlameSearch->text());
    // An empty search shows no share; otherwise the matched share shows with one decimal, so 0.256
    // gives "25.6 % matched".
    SearchLabel->setText(FlameSearch->text().isEmpty()
                             ? QString()
                             : QString::number(Flame->searchShare() * 100, 'f', 1) +
                                   QStringLiteral(" % matched"));
}

} // namespace tickmeter
