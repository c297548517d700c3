#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tickmeter {

// The setup log: one text area to which the installation appends lines.
class TLogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogForm(QWidget *parent = nullptr);

    void addLine(const QString &line);
    QStringList lines() const;

private:
    QPlainTextEdit *m_memo;
};

} // namespace tickmeter
