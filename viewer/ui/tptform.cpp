/*
 * Tool windows holding a lazily filled tree of units, classes and methods over a progress gauge.
 * buildUnits fills the top level; expanding an empty unit marks it in m_filling and runs the fill
 * callback, which must call addChildren before it returns; collapsing deletes the unit's children
 * so the next expansion refills it. A hide not caused by the window system clears the whole tree.
 * TPTForm turns the current item into its path from the unit down and reports the pick through its
 * callback.
 */
#include "viewer/ui/tptform.h"

#include "viewer/ui/treebuilder.h"
#include "viewer/ui/viewlayout.h"

#include <QHideEvent>
#include <QProgressBar>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tickmeter {

namespace {

QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string bytes(const QString &text)
{
    return text.toLatin1().toStdString();
}

// Steps a progress bar once every `scale.every` records.
class Stepper
{
public:
    Stepper(QProgressBar *bar, ProgressScale scale) : m_bar(bar), m_scale(scale) {}
    void record()
    {
        // Steps on every every-th record, e.g. every 4 steps on records 4, 8, 12, and stops at the
        // bar's maximum so the value stays in range.
        if (++m_count % m_scale.every == 0 && m_bar->value() < m_bar->maximum())
            m_bar->setValue(m_bar->value() + 1);
    }

private:
    QProgressBar *m_bar;
    ProgressScale m_scale;
    int m_count = 0;
};

} // namespace

TUnitTreeForm::TUnitTreeForm(const char *name, const QString &caption, const QColor &colour,
                             int width)
    : QWidget(nullptr, Qt::Tool), m_tree(new QTreeWidget(this)), m_gauge(new QProgressBar(this))
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    resize(width, 328);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree);
    layout->addWidget(m_gauge);

    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    QFont f = m_tree->font();
    f.setBold(true);
    f.setPixelSize(13);
    m_tree->setFont(f);
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::Base, Qt::white);
    m_tree->setPalette(pal);

    m_gauge->setFixedHeight(16);
    m_gauge->setTextVisible(false);
    QPalette gp = m_gauge->palette();
    gp.setColor(QPalette::Highlight, colour);
    m_gauge->setPalette(gp);
    m_gauge->setRange(0, 1);
    m_gauge->setValue(0);

    connect(m_tree, &QTreeWidget::itemExpanded, this, &TUnitTreeForm::VorAufklappen);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &TUnitTreeForm::Zugeklappt);
}

void TUnitTreeForm::startProgress(int records, ProgressScale &scale)
{
    scale = progressScale(m_gauge->width(), records);
    // At least 1, so the range is never 0 to 0.
    m_gauge->setRange(0, std::max(scale.maximum, 1));
    m_gauge->setValue(0);
}

void TUnitTreeForm::buildUnits(const std::vector<std::string> &units, int records)
{
    ProgressScale scale;
    startProgress(records, scale);
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    // clear() deleted the items m_filling could point to.
    m_filling = nullptr;
    Stepper step(m_gauge, scale);
    for (const std::string &unit : units) {
        auto *item = new QTreeWidgetItem(m_tree, QStringList(latin1(unit)));
        // An empty unit still shows an expand arrow, so the user can expand it and trigger its
        // fill.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        step.record();
    }
    // Stepping can stop short of the end; the bar is shown full once all items are added.
    m_gauge->setValue(m_gauge->maximum());
    m_tree->setUpdatesEnabled(true);
}

void TUnitTreeForm::addChildren(const std::vector<TreeChild> &children, int records)
{
    // Only a fill in progress has a target node; calls outside the fill callback are ignored.
    if (!m_filling)
        return;
    ProgressScale scale;
    startProgress(records, scale);
    m_tree->setUpdatesEnabled(false);
    Stepper step(m_gauge, scale);
    for (const TreeChild &child : children) {
        auto *node = new QTreeWidgetItem(m_filling, QStringList(latin1(child.text)));
        // A non-class child counts as one record, a class as one record per method.
        if (!child.isClass) {
            step.record();
            continue;
        }
        for (const std::string &method : child.methods) {
            new QTreeWidgetItem(node, QStringList(latin1(method)));
            step.record();
        }
    }
    m_gauge->setValue(m_gauge->maximum());
    m_tree->setUpdatesEnabled(true);
}

void TUnitTreeForm::VorAufklappen(QTreeWidgetItem *item)
{
    // Only top-level units that are still empty are filled, and only while the window is shown.
    if (!m_shown || item->parent() || item->childCount() > 0)
        return;
    m_filling = item;
    if (m_fill)
        m_fill(bytes(item->text(0)));
    // Cleared after the callback, so later addChildren calls do nothing.
    m_filling = nullptr;
}

void TUnitTreeForm::Zugeklappt(QTreeWidgetItem *item)
{
    if (!m_shown || item->parent())
        return;
    // The next expansion fills the unit anew.
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    qDeleteAll(children);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TUnitTreeForm::showEvent(QShowEvent *event)
{
    m_shown = true;
    QWidget::showEvent(event);
}

void TUnitTreeForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Spontaneous hide events come from the window system, such as minimising.
    if (event->spontaneous())
        return; // minimised: the tree stays
    m_shown = false;
    m_tree->clear();
}

TPTForm::TPTForm(QWidget *parent)
    : TUnitTreeForm("PTForm", QStringLiteral("Tickmeter - Browser"), QColor(0, 0, 0x80), 260)
{
    // setParent with only a parent resets the window flags; passing windowFlags() keeps Qt::Tool.
    if (parent)
        setParent(parent, windowFlags());
    connect(tree(), &QTreeWidget::currentItemChanged, this, &TPTForm::ausgewaehlt);
}

void TPTForm::ausgewaehlt()
{
    QTreeWidgetItem *item = tree()->currentItem();
    if (!m_shown || !item)
        return;
    std::vector<std::string> path;
    // Walking up and prepending gives unit first, e.g. {unit, class, method} for a method under a
    // class.
    for (QTreeWidgetItem *i = item; i; i = i->parent())
        path.insert(path.begin(), bytes(i->text(0)));
    const TreePick pick = pickFromPath(path, item->childCount() > 0);
    if (m_select)
        m_select(pick.unit, pick.cls, pick.method);
}

TPTFormN::TPTFormN(QWidget *parent)
    : TUnitTreeForm("PTFormN", QStringLiteral("Tickmeter - NeverCalledFunctions"),
                    QColor(0x80, 0, 0), 279)
{
    if (parent)
        setParent(parent, windowFlags());
}

} // namespace tickmeter
