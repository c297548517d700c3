#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tickmeter {

// The first steps to profile: a fixed short guide.
class TStepForm : public QWidget
{
    Q_OBJECT
public:
    explicit TStepForm(QWidget *parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit *m_memo;
};

} // namespace tickmeter
