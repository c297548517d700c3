#include "installer/ui/tlizform.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The terms are a resource of this static library, which the linker keeps
// only when it is registered explicitly (outside any namespace).
static void initInstallerResources()
{
    Q_INIT_RESOURCE(installer);
}

namespace tickmeter {

TLizForm::TLizForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_memo(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Tickmeter License Terms"));
    resize(520, 420);
    m_memo->setReadOnly(true);
    m_memo->setObjectName(QStringLiteral("LicenceText"));
    initInstallerResources();
    QFile terms(QStringLiteral(":/installer/license.txt"));
    if (terms.open(QIODevice::ReadOnly))
        m_memo->setPlainText(QString::fromUtf8(terms.readAll()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
}

QString TLizForm::text() const
{
    return m_memo->toPlainText();
}

} // namespace tickmeter
