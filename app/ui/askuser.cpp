/*
 * Builds the profiler's message boxes and turns the chosen button into an integer code.
 * ShowMessageBox sets the icon from `style` and the buttons from `kind`. It then passes the box to
 * the answerer if one is set, and otherwise runs it modally. AskUser adds the fixed caption and
 * converts the text from the local 8-bit encoding. The answerer is a single function-local static
 * shared by every box.
 */
#include "app/ui/askuser.h"

#include <QApplication>

namespace tickmeter {

namespace {

MessageBoxAnswerer &answerer()
{
    // This is created on first use. A replacement made with SetMessageBoxAnswerer applies to every
    // later box.
    static MessageBoxAnswerer current;
    return current;
}

QMessageBox::StandardButton execBox(QMessageBox &box)
{
    box.exec();
    // If the box ends with no clicked button, standardButton gives NoButton, which maps to 5.
    return box.standardButton(box.clickedButton());
}

} // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer a)
{
    answerer() = std::move(a);
}

int MessageBoxResult(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Yes:
        return 3;
    case QMessageBox::No:
        return 2;
    case QMessageBox::Cancel:
        return 4;
    case QMessageBox::Save:
        return 6;
    case QMessageBox::Discard:
        return 7;
    default:
        return 5;
    }
}

int ShowMessageBox(const QString &caption, const QString &text, int kind, int style)
{
    // Centred on the window the user works in, not on the screen.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // Any style other than 1 or 2 gets the information icon.
    switch (style) {
    case 1:
        box.setIcon(QMessageBox::Warning);
        break;
    case 2:
        box.setIcon(QMessageBox::Critical);
        break;
    default:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (kind == 2) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else if (kind == 3) {
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    const MessageBoxAnswerer &a = answerer();
    // An empty std::function tests false, so clearing the answerer brings back the modal exec.
    return MessageBoxResult(a ? a(box) : execBox(box));
}

int AskUser(const std::string &text, int kind, int style)
{
    return ShowMessageBox(QStringLiteral("Tickwatch"), QString::fromLocal8Bit(text), kind, style);
}

} // namespace tickmeter
