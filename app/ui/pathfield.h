#pragma once

#include <QLineEdit>

namespace tickmeter {

// A one-line field for a path or a list of paths. While it has no keyboard
// focus, a text that does not fit is shown with its middle elided, so that
// both the start of a path and its file name stay readable; the tooltip
// always holds the whole text. `text()` is the whole text at all times.
class PathField : public QLineEdit
{
public:
    explicit PathField(QWidget *parent = nullptr);

    // The text as the field shows it without focus: the whole text, or the
    // text elided in the middle when it is wider than the field.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;
};

} // namespace tickmeter
