/*
 * Shows a warning window that asks whether the sources were saved before they are instrumented.
 * ask() centres it over the opener, resets SaveAnswer to Pending and shows it without blocking, so
 * it returns at once. Each button, whether clicked or reached through Enter or Escape, goes
 * through answer(), which stores its value, clears backReference and hides the window. The
 * title-bar close is refused, so a value other than Pending appears only through a button.
 */
#include "app/ui/tsaveform.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tickmeter {

namespace {

// Builds one centred, bold line of text in the given colour, parented to the form.
QLabel *boldLine(QWidget *parent, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

} // namespace

TSaveForm::TSaveForm(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("SaveForm"));
    setWindowTitle(QStringLiteral("Tickmeter - Warning"));
    resize(316, 315);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(2);
    const QColor white(255, 255, 255), yellow(255, 255, 0), aqua(0, 255, 255);
    layout->addWidget(
        boldLine(this, QStringLiteral("Tickwatch will now insert statements"), white));
    layout->addWidget(boldLine(this, QStringLiteral("for runtime measurement into"), white));
    layout->addWidget(boldLine(this, QStringLiteral("the source code."), white));
    layout->addSpacing(14);
    layout->addWidget(boldLine(this, QStringLiteral("It is strongly recommended to save"), yellow));
    layout->addWidget(boldLine(this, QStringLiteral("the source code before."), yellow));
    layout->addSpacing(14);
    layout->addWidget(boldLine(this, QStringLiteral("Did you save the source code ?"), aqua));
    layout->addStretch(1);

    m_yes = new QPushButton(QStringLiteral("Yes, I did save the source code"), this);
    m_yes->setObjectName(QStringLiteral("YesIdid"));
    auto *no = new QPushButton(QStringLiteral("No, I did not"), this);
    no->setObjectName(QStringLiteral("NoIDidnt"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelAll"));
    // Each button gets its own six pixels of space above it.
    for (QPushButton *b : {m_yes, no, m_cancel}) {
        layout->addSpacing(6);
        layout->addWidget(b);
    }
    connect(m_yes, &QPushButton::clicked, this, [this] { answer(SavedYes); });
    connect(no, &QPushButton::clicked, this, [this] { answer(SavedNo); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(Cancelled); });
}

void TSaveForm::ask(QWidget *opener)
{
    backReference = opener;
    // The reset keeps a previous answer from being read as the answer to this question.
    SaveAnswer = Pending;
    if (opener) {
        const QRect frame = opener->geometry();
        // For an opener at (100,100) sized 800x600, the centre is (499,399); less 158 and 157 for
        // this 316x315 form, that moves it to (341,242).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // Focus starts on Yes, so Enter alone answers Yes.
    m_yes->setFocus();
}

void TSaveForm::answer(int value)
{
    SaveAnswer = value;
    backReference = nullptr;
    hide();
}

void TSaveForm::keyPressEvent(QKeyEvent *event)
{
    // Outside a dialog a push button takes only Space: Enter answers with the
    // focused button, Escape cancels.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks the focused button, or Yes when focus is on no button.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        else
            m_yes->click();
        return;
    case Qt::Key_Escape:
        // Escape clicks Cancel, so it takes the same answer() path as a mouse click.
        m_cancel->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TSaveForm::closeEvent(QCloseEvent *event)
{
    // The sources must not be instrumented on an unclear answer.
    event->ignore();
}

} // namespace tickmeter
