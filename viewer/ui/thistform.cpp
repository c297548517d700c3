/*
 * Builds the history popup: two sunken, right-aligned labels in 13-pixel type, maroon on the left
 * and navy on the right. The constructor gives a default 318 by 27 layout; showAt later moves both
 * labels to fit the given rectangle and widths.
 */
#include "viewer/ui/thistform.h"

#include "viewer/ui/viewlayout.h"

#include <QLabel>

namespace tickmeter {

namespace {

QLabel *panel(QWidget *parent, const char *name, const QColor &colour)
{
    // Placeholder text, replaced when showAt sets the texts.
    auto *p = new QLabel(QStringLiteral("999.999 ms"), parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = p->palette();
    pal.setColor(QPalette::WindowText, colour);
    p->setPalette(pal);
    QFont f = p->font();
    f.setPixelSize(13);
    p->setFont(f);
    return p;
}

} // namespace

THistForm::THistForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      RTPanel(panel(this, "RTPanel", QColor(0x80, 0, 0))),
      RTChildPanel(panel(this, "RTChildPanel", QColor(0, 0, 0x80)))
{
    setObjectName(QStringLiteral("HistForm"));
    setWindowTitle(QStringLiteral("Tickmeter - History"));
    resize(318, 27);
    RTPanel->setGeometry(0, 0, 100, 27);
    // Flush with the right edge: 318 - 109 gives x 209.
    RTChildPanel->setGeometry(318 - 109, 0, 109, 27);
}

void THistForm::showAt(const PopupRect &rect, int leftWidth, int rightWidth, const QString &left,
                       const QString &right)
{
    setGeometry(rect.left, rect.top, rect.width, rect.height);
    RTPanel->setGeometry(0, 0, leftWidth, rect.height);
    // Aligned to the right edge, e.g. width 400 and rightWidth 120 give x 280.
    RTChildPanel->setGeometry(rect.width - rightWidth, 0, rightWidth, rect.height);
    RTPanel->setText(left + QLatin1Char(' '));
    RTChildPanel->setText(right + QLatin1Char(' '));
    show();
    raise();
}

} // namespace tickmeter
