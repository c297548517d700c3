#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tickmeter {

struct ProgressScale;
struct TreeChild;

// A tree of units, classes and methods in a small tool window, filled
// lazily: the first level holds the units, a unit's classes and methods are
// added when it is expanded and dropped when it is collapsed. The window
// knows nothing of the viewer; it calls the fill callback with a unit's text
// when the unit is expanded. The browser (TPTForm) and the never-called
// window (TPTFormN) differ only in names and colours and in that the
// browser reports selections.
class TUnitTreeForm : public QWidget
{
    Q_OBJECT

public:
    // Fills the unit node being expanded; it calls addChildren().
    using FillCallback = std::function<void(const std::string &unit)>;
    void setFillCallback(FillCallback fill) { m_fill = std::move(fill); }

    // Shown between its show and hide events.
    bool isShownFlag() const { return m_shown; }

    // Clears the tree and adds one unit node per text, the progress bar
    // stepping over `records` records as the texts are added.
    void buildUnits(const std::vector<std::string> &units, int records);
    // Adds the children of the unit being filled, stepping the progress bar
    // over `records`.
    void addChildren(const std::vector<TreeChild> &children, int records);

    QTreeWidget *tree() const { return m_tree; }
    QProgressBar *gauge() const { return m_gauge; }

protected:
    TUnitTreeForm(const char *name, const QString &caption, const QColor &colour, int width);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    bool m_shown = false;

private:
    void VorAufklappen(QTreeWidgetItem *item);
    void Zugeklappt(QTreeWidgetItem *item);
    void startProgress(int records, ProgressScale &scale);

    QTreeWidget *m_tree;
    QProgressBar *m_gauge;
    QTreeWidgetItem *m_filling = nullptr;
    FillCallback m_fill;
};

// The browser over the measured methods; selecting a node reports the
// unit, class and method it names.
class TPTForm : public TUnitTreeForm
{
    Q_OBJECT

public:
    explicit TPTForm(QWidget *parent = nullptr);

    using SelectCallback = std::function<void(const std::string &unit, const std::string &cls,
                                              const std::string &method)>;
    void setSelectCallback(SelectCallback select) { m_select = std::move(select); }

private:
    void ausgewaehlt();

    SelectCallback m_select;
};

// The tree of the instrumented methods that the run never called.
class TPTFormN : public TUnitTreeForm
{
    Q_OBJECT

public:
    explicit TPTFormN(QWidget *parent = nullptr);
};

} // namespace tickmeter
