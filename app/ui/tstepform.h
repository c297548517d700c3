#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tickmeter {

// The first-steps guide that "Help" shows: a fixed read-only text.
class TStepForm : public QWidget
{
    Q_OBJECT
public:
    explicit TStepForm(QWidget *parent = nullptr);

    // The guide, one entry per line of the field.
    static QStringList guideLines();
    QString text() const;

private:
    QPlainTextEdit *m_memo;
};

} // namespace tickmeter
