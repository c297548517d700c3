/*
 * A separate tool window holding the setup log in one read-only, non-wrapping text area with both
 * scroll bars always shown. addLine appends a line, scrolls to it and paints at once; lines()
 * returns the text split back into its lines.
 */
#include "installer/ui/tlogform.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tickmeter {

TLogForm::TLogForm(QWidget *parent) : QWidget(parent, Qt::Tool), m_memo(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Tickmeter Setup Log"));
    resize(420, 380);
    m_memo->setObjectName(QStringLiteral("LogText"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = m_memo->palette();
    // The Base role is the text area's background, so the log shows on grey.
    pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    m_memo->setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
}

void TLogForm::addLine(const QString &line)
{
    m_memo->appendPlainText(line);
    // Moves the view to the bottom so the newest line stays visible.
    m_memo->verticalScrollBar()->setValue(m_memo->verticalScrollBar()->maximum());
    // The installation runs inside the click handler; show each line now.
    m_memo->repaint();
}

QStringList TLogForm::lines() const
{
    const QString text = m_memo->toPlainText();
    // An empty log gives an empty list rather than one empty line; "a\nb" gives two entries.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace tickmeter
