#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tickmeter {

// The licence terms, kept above the other windows while the user decides.
class TLizForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLizForm(QWidget *parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit *m_memo;
};

} // namespace tickmeter
