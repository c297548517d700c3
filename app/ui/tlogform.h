#pragma once

#include <QWidget>

class QListWidget;

namespace tickmeter {

// The profiling log: one list that a run fills line by line. Closing the
// window empties it.
class TLogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogForm(QWidget *parent = nullptr);

    void clear();
    void addLine(const QString &line);
    // Scroll so that the last `count` lines are in view.
    void showLastLines(int count);
    // Scroll so that line `index` is the top line.
    void showLineAtTop(int index);
    QStringList lines() const;
    QListWidget *list() const { return m_list; }

protected:
    void closeEvent(QCloseEvent *event) override; // ClearLog

private:
    QListWidget *m_list;
};

} // namespace tickmeter
