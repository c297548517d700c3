/*
 * Builds the two-tab setup window and forwards its buttons to an Installer, which reports back
 * through this form's InstallObserver methods (message, statusText, logLine, installStarting,
 * information, fileError). On the first show, ZeigeLizenz() has the Installer read the command
 * line once, selects the matching version button, fills in the paths and opens the license form.
 * The license, step and log forms have no parent; this form deletes them and closes them when it
 * closes itself.
 */
#include "installer/ui/thauptform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "installer/ui/tlizform.h"
#include "installer/ui/tlogform.h"
#include "installer/ui/tstepform.h"

namespace tickmeter {

namespace {

// Converts from the local 8-bit encoding, the reverse of the toLocal8Bit() used when arguments are
// passed to the Installer.
QString fromLocal(const std::string &s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

void makeMaroonBold(QLabel *l)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    l->setPalette(pal);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
}

} // namespace

// The Installer receives this form as its observer, so its callbacks land in the methods at the
// end of this file.
THauptForm::THauptForm(QStringList arguments, QString programPath, QString homeRoot,
                       QString rootHome, QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments)), m_programPath(std::move(programPath)),
      m_installer(new Installer(static_cast<InstallObserver &>(*this), homeRoot.toStdString(),
                                rootHome.toStdString())),
      m_lizForm(new TLizForm), m_stepForm(new TStepForm), m_logForm(new TLogForm)
{
    setObjectName(QStringLiteral("HauptForm"));
    setWindowTitle(QStringLiteral("installer V2.0"));
    resize(496, 434);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *heading = label(QStringLiteral("Tickmeter - Setup program for Linux"), this);
    heading->setAlignment(Qt::AlignCenter);
    makeMaroonBold(heading);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));

    QWidget *install = buildInstallPage();
    QWidget *uninstall = buildUninstallPage();
    m_pages->addTab(install, QStringLiteral("            Install Tickmeter           "));
    m_pages->addTab(uninstall, QStringLiteral("            Uninstall Tickmeter       "));
    // The pages are silver like the window, not the style's white.
    for (QWidget *page : {install, uninstall}) {
        page->setPalette(pal);
        page->setAutoFillBackground(true);
    }

    auto *main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addWidget(m_pages, 1);
}

QWidget *THauptForm::buildInstallPage()
{
    auto *install = new QWidget;
    auto *il = new QVBoxLayout(install);
    il->setSpacing(3);
    for (const char *line :
         {"This program will install TickwatchX on your disk by performing following steps:",
          "- Installing the profiler",
          "- Create two subdirectories with examples under the profiler directory",
          "- Copy the runtime unit sources to the Kylix/Lib directory",
          "- Install Tickmeter in the Tools menu"}) {
        // Long lines wrap rather than widen the window beyond its 496 pixels.
        QLabel *l = label(QString::fromLatin1(line), install);
        l->setWordWrap(true);
        il->addWidget(l);
    }

    // The group box is created by buildVersionBox() and only then added to the layout, because
    // m_versions is set there.
    buildVersionBox(install);
    il->addWidget(m_versions);

    il->addSpacing(6);
    il->addWidget(label(QStringLiteral("You need to accept the license conditions:"), install));
    m_acceptCheck = new QCheckBox(QStringLiteral("I accept the license conditions"), install);
    m_acceptCheck->setObjectName(QStringLiteral("AcceptCheck"));
    il->addWidget(m_acceptCheck);

    auto *paths = new QGridLayout;
    paths->addWidget(label(QStringLiteral("Tickmeter will be installed under:"), install), 0, 0);
    m_installDirLab = label(QString(), install);
    m_installDirLab->setObjectName(QStringLiteral("InstallDirLab"));
    paths->addWidget(m_installDirLab, 0, 1);
    paths->addWidget(label(QStringLiteral("Kylix found under:"), install), 1, 0);
    m_kylixDirLab = label(QString(), install);
    m_kylixDirLab->setObjectName(QStringLiteral("KylixDirLab"));
    paths->addWidget(m_kylixDirLab, 1, 1);
    paths->setColumnStretch(1, 1);
    // Long paths must not widen the window; they are cut at the right edge.
    for (QLabel *l : {m_installDirLab, m_kylixDirLab})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    il->addLayout(paths);
    auto *warning = label(QStringLiteral("Kylix must be ended before installation !!!"), install);
    makeMaroonBold(warning);
    il->addWidget(warning);

    il->addWidget(label(QStringLiteral("Comments:"), install));
    m_editGoingOn = new QLineEdit(install);
    m_editGoingOn->setObjectName(QStringLiteral("EditGoingOn"));
    m_editGoingOn->setReadOnly(true);
    il->addWidget(m_editGoingOn);
    il->addStretch(1);

    il->addLayout(buildInstallButtons(install));
    // These connects must follow buildInstallButtons(), which creates the buttons they use.
    connect(m_startBut, &QPushButton::clicked, this, &THauptForm::StartInstall);
    connect(m_finishBut, &QPushButton::clicked, this, &THauptForm::CloseAll);
    connect(m_tourBut, &QPushButton::clicked, this, &THauptForm::ClickTour);
    return install;
}

// The choice of the IDE generation, hidden: the program's name or its
// command line decides.
void THauptForm::buildVersionBox(QWidget *page)
{
    m_versions = new QGroupBox(
        QStringLiteral("Check the Kylix version for which to install Tickmeter, please:"), page);
    m_versions->setObjectName(QStringLiteral("Versions"));
    auto *vl = new QGridLayout(m_versions);
    m_versionButtons[0] = new QRadioButton(QStringLiteral("Kylix 1.0"), m_versions);
    m_versionButtons[1] = new QRadioButton(QStringLiteral("Kylix 2.0"), m_versions);
    vl->addWidget(m_versionButtons[0], 0, 0);
    vl->addWidget(m_versionButtons[1], 0, 1);
    // Both buttons go to one slot, which reads the checked state rather than which button was
    // clicked.
    for (QRadioButton *b : m_versionButtons)
        connect(b, &QRadioButton::clicked, this, &THauptForm::VersAenderung);
    m_versions->hide();
}

QHBoxLayout *THauptForm::buildInstallButtons(QWidget *page)
{
    auto *buttons = new QHBoxLayout;
    m_startBut = new QPushButton(QStringLiteral("Start"), page);
    m_startBut->setObjectName(QStringLiteral("StartBut"));
    m_finishBut = new QPushButton(QStringLiteral("End"), page);
    m_finishBut->setObjectName(QStringLiteral("FinishBut"));
    m_finishBut->setEnabled(false);
    m_tourBut = new QPushButton(QStringLiteral("First steps to profile"), page);
    m_tourBut->setObjectName(QStringLiteral("TourBut"));
    m_tourBut->setEnabled(false);
    buttons->addWidget(m_startBut);
    buttons->addWidget(m_finishBut);
    buttons->addWidget(m_tourBut);
    return buttons;
}

QWidget *THauptForm::buildUninstallPage()
{
    auto *uninstall = new QWidget;
    auto *ul = new QVBoxLayout(uninstall);
    ul->addWidget(label(QStringLiteral("Uninstalling Tickmeter will remove all files of Tickmeter"),
                        uninstall));
    ul->addWidget(label(QStringLiteral("from disk. It also will be removed from the Tools Menu."),
                        uninstall));
    ul->addSpacing(20);
    m_unInstLab = label(QStringLiteral("Tickmeter successfully deinstalled"), uninstall);
    m_unInstLab->setObjectName(QStringLiteral("UnInstLab"));
    makeMaroonBold(m_unInstLab);
    m_unInstLab->hide();
    ul->addWidget(m_unInstLab);
    ul->addStretch(1);
    auto *ub = new QHBoxLayout;
    m_unInstBut = new QPushButton(QStringLiteral("Uninstall"), uninstall);
    m_unInstBut->setObjectName(QStringLiteral("UnInstBut"));
    m_unInstEnd = new QPushButton(QStringLiteral("End"), uninstall);
    m_unInstEnd->setObjectName(QStringLiteral("UnInstEnd"));
    ub->addWidget(m_unInstBut);
    ub->addWidget(m_unInstEnd);
    ub->addStretch(1);
    ul->addLayout(ub);
    connect(m_unInstBut, &QPushButton::clicked, this, &THauptForm::StartUnInst);
    connect(m_unInstEnd, &QPushButton::clicked, this, &THauptForm::CloseAll);
    return uninstall;
}

THauptForm::~THauptForm()
{
    delete m_lizForm;
    delete m_stepForm;
    delete m_logForm;
}

void THauptForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ZeigeLizenz();
}

void THauptForm::ZeigeLizenz()
{
    // The arguments are read only on the first show. A later show just brings the license form
    // back.
    if (!m_started) {
        m_started = true;
        std::vector<std::string> args;
        for (const QString &a : m_arguments)
            args.push_back(a.toLocal8Bit().toStdString());
        const int rc = m_installer->ReadArguments(args, m_programPath.toLocal8Bit().toStdString());
        if (rc < 0) {
            // The message has been shown; without a usable Kylix directory
            // there is nothing to install.
            QTimer::singleShot(0, this, &THauptForm::CloseAll);
            return;
        }
        // The generation's enum value indexes the buttons, so Kylix1 must map to index 0, the same
        // pairing VersAenderung() uses in the other direction.
        m_versionButtons[static_cast<int>(m_installer->Generation())]->setChecked(true);
        showPaths();
    }
    // Without a Kylix directory, no license form is shown.
    if (m_installer->KylixDir().empty())
        return;
    // Keeps the license form's horizontal position and moves it to the top of the screen.
    m_lizForm->move(m_lizForm->x(), 1);
    m_lizForm->show();
    m_lizForm->raise();
}

void THauptForm::showPaths()
{
    m_installDirLab->setText(fromLocal(m_installer->InstallDir()));
    m_installDirLab->setToolTip(m_installDirLab->text());
    m_kylixDirLab->setText(fromLocal(m_installer->KylixDir()));
    m_kylixDirLab->setToolTip(m_kylixDirLab->text());
}

void THauptForm::VersAenderung()
{
    // Button 0 means Kylix 1.0 and anything else means Kylix2And3. The paths are shown again
    // because the Installer's directories may now differ.
    m_installer->SetGeneration(m_versionButtons[0]->isChecked() ? KylixGeneration::Kylix1
                                                                : KylixGeneration::Kylix2And3);
    showPaths();
}

void THauptForm::StartInstall()
{
    // The accept checkbox is passed along, and the Installer decides whether a missing acceptance
    // stops the install.
    const int rc = m_installer->StartInstall(m_acceptCheck->isChecked());
    if (rc < 0)
        return; // "Start" stays enabled for another attempt
    m_startBut->setEnabled(false);
    m_finishBut->setEnabled(true);
    m_tourBut->setEnabled(true);
}

void THauptForm::StartUnInst()
{
    const int rc = m_installer->StartUnInst();
    // Uninstall can be tried only once per window. The success label appears only when the
    // Installer returns 0 or more.
    m_unInstBut->setEnabled(false);
    if (rc >= 0)
        m_unInstLab->show();
}

void THauptForm::ClickTour()
{
    m_stepForm->show();
    m_stepForm->raise();
}

void THauptForm::CloseAll()
{
    close();
}

void THauptForm::closeEvent(QCloseEvent *event)
{
    // The three secondary forms are separate top-level windows, so they are closed here along with
    // the main window.
    m_lizForm->close();
    m_stepForm->close();
    m_logForm->close();
    QWidget::closeEvent(event);
}

void THauptForm::message(const QString &text, bool error)
{
    // When a sink is set, it receives every message in place of the modal box.
    if (m_messageSink) {
        m_messageSink(text, error);
        return;
    }
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    QStringLiteral("Tickwatch"), text, QMessageBox::Ok, this);
    box.exec();
}

void THauptForm::statusText(const std::string &text)
{
    m_editGoingOn->setText(fromLocal(text));
    // repaint() draws the new status at once, because the install runs inside the button's slot
    // without returning to the event loop.
    m_editGoingOn->repaint();
}

void THauptForm::logLine(const std::string &line)
{
    m_logForm->addLine(fromLocal(line));
}

void THauptForm::installStarting()
{
    // When the install begins, the log window replaces the license window.
    m_logForm->show();
    m_lizForm->hide();
}

void THauptForm::information(const std::string &text)
{
    message(fromLocal(text), false);
}

void THauptForm::fileError(const std::string &text)
{
    message(fromLocal(text), true);
}

} // namespace tickmeter
