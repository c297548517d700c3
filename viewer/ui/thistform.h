#pragma once

#include <QWidget>

class QLabel;

namespace tickmeter {

struct PopupRect;

// The history popup: a small stay-on-top tool window that shows a method's
// reference runtime per call without (left, maroon) and with (right, navy)
// its called methods, just above the clicked table row.
class THistForm : public QWidget
{
    Q_OBJECT

public:
    explicit THistForm(QWidget *parent = nullptr);

    // Places and sizes the window and its two panels, shows both texts
    // followed by one blank, and brings the window to the front.
    void showAt(const PopupRect &rect, int leftWidth, int rightWidth, const QString &left,
                const QString &right);

    QLabel *RTPanel;      // left: runtime per call without called methods
    QLabel *RTChildPanel; // right: the same including them
};

} // namespace tickmeter
