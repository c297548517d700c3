#pragma once

#include <QWidget>

class QPushButton;

namespace tickmeter {

// The warning shown before sources are instrumented. It is not modal: the
// caller shows it and processes window events until `SaveAnswer` leaves
// `Pending`. Only its three buttons end it (Enter presses the focused one,
// Escape "Cancel"); a close request is refused.
class TSaveForm : public QWidget
{
    Q_OBJECT
public:
    enum Answer : int {
        Pending = 0xFFFF,
        SavedYes = 3, // "Yes, I did save the source code"
        SavedNo = 2,  // "No, I did not"
        Cancelled = 4 // "Cancel"
    };

    explicit TSaveForm(QWidget *parent = nullptr);

    int SaveAnswer = Pending;
    // The window that opened the dialog; cleared on every button click.
    QWidget *backReference = nullptr;

    // Set the answer pending, centre on `opener` and show with the first
    // button focused.
    void ask(QWidget *opener);

protected:
    void closeEvent(QCloseEvent *event) override; // CloseQ
    void keyPressEvent(QKeyEvent *event) override;

private:
    void answer(int value);

    QPushButton *m_yes;
    QPushButton *m_cancel;
};

} // namespace tickmeter
