/*
 * Holds the profiling log as one list widget filling a window. Callers clear it, append lines,
 * read them back and scroll it. Closing the window empties the list and accepts the close.
 */
#include "app/ui/tlogform.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace tickmeter {

// The list is parented to the form, so it is deleted along with the form.
TLogForm::TLogForm(QWidget *parent) : QWidget(parent, Qt::Window), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Tickmeter Profiling Log"));
    resize(377, 382);
    m_list->setObjectName(QStringLiteral("LogLines"));
    // All lines share one height, which lets the list skip measuring each item.
    m_list->setUniformItemSizes(true);
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    m_list->setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

void TLogForm::clear()
{
    m_list->clear();
}

void TLogForm::addLine(const QString &line)
{
    m_list->addItem(line);
}

void TLogForm::showLastLines(int count)
{
    const int n = m_list->count();
    // An empty list or a count of zero or less leaves the scroll position as it is.
    if (n == 0 || count <= 0)
        return;
    // Put the first of the wanted lines on top, then make sure the last shows.
    m_list->scrollToItem(m_list->item(std::max(0, n - count)), QAbstractItemView::PositionAtTop);
    m_list->scrollToItem(m_list->item(n - 1), QAbstractItemView::EnsureVisible);
}

void TLogForm::showLineAtTop(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < m_list->count())
        m_list->scrollToItem(m_list->item(index), QAbstractItemView::PositionAtTop);
}

QStringList TLogForm::lines() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void TLogForm::closeEvent(QCloseEvent *event)
{
    m_list->clear();
    event->accept();
}

} // namespace tickmeter
