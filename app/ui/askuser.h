#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

namespace tickmeter {

// The profiler's one message-box helper. `kind` 1 gives one OK button, kind
// 2 Yes and No with No as default and as the answer to Escape, kind 3 Save,
// Discard and Cancel with Save as default and Cancel for Escape; `style` 0
// shows the information icon, 1 the warning icon, 2 the critical icon.
// Returns 1 for OK, 3 for Yes, 2 for No, 4 for Cancel, 6 for Save, 7 for
// Discard (5 for anything else). The box is centred on the active window.
int AskUser(const std::string &text, int kind, int style);

// A box with a caption of its own ("Tickwatch - Exception in viewer"), built
// and answered the same way as AskUser's.
int ShowMessageBox(const QString &caption, const QString &text, int kind, int style);

// Who answers the boxes: gets the prepared box and returns the button that
// was chosen. The default shows the box modally; tests put an answerer of
// their own in its place. Passing an empty function restores the default.
using MessageBoxAnswerer = std::function<QMessageBox::StandardButton(QMessageBox &box)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The result code of a chosen button: Ok 1, Yes 3, No 2, Cancel 4, Save 6, Discard 7, else 5.
int MessageBoxResult(QMessageBox::StandardButton button);

} // namespace tickmeter
