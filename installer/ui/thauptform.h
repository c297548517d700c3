#pragma once

#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>

#include "installer/installer.h"
#include "installer/installobserver.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tickmeter {

class TLizForm;
class TLogForm;
class TStepForm;

// The installer's main window: the install page and the uninstall page over
// the installation core. It creates the licence terms, first-steps and log
// windows and shows what the core reports.
class THauptForm : public QWidget, private InstallObserver
{
    Q_OBJECT
public:
    // `arguments` without the program name; `programPath` is the running
    // program, whose directory is the distribution. `homeRoot` holds the
    // users' home directories, `rootHome` is the super-user's home.
    THauptForm(QStringList arguments, QString programPath,
               QString homeRoot = QStringLiteral("/home"),
               QString rootHome = QStringLiteral("/root"),
               QWidget *parent = nullptr);
    ~THauptForm() override;

    // Message boxes go here instead of a modal box when set (for tests).
    using MessageSink = std::function<void(const QString &text, bool error)>;
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }

    const Installer &installer() const { return *m_installer; }
    TLizForm *lizForm() const { return m_lizForm; }
    TLogForm *logForm() const { return m_logForm; }
    TStepForm *stepForm() const { return m_stepForm; }
    QTabWidget *pages() const { return m_pages; }

public slots:
    void StartInstall();
    void StartUnInst();
    void CloseAll();
    void ClickTour();
    void VersAenderung();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildInstallPage();
    void buildVersionBox(QWidget *page);
    QHBoxLayout *buildInstallButtons(QWidget *page);
    QWidget *buildUninstallPage();
    void ZeigeLizenz();
    void showPaths();
    void message(const QString &text, bool error);

    // InstallObserver
    void statusText(const std::string &text) override;
    void logLine(const std::string &line) override;
    void installStarting() override;
    void information(const std::string &text) override;
    void fileError(const std::string &text) override;

    QStringList m_arguments;
    QString m_programPath;
    std::unique_ptr<Installer> m_installer;
    bool m_started = false;
    MessageSink m_messageSink;

    TLizForm *m_lizForm;
    TStepForm *m_stepForm;
    TLogForm *m_logForm;

    QTabWidget *m_pages;
    QGroupBox *m_versions;
    QRadioButton *m_versionButtons[2];
    QCheckBox *m_acceptCheck;
    QLabel *m_installDirLab;
    QLabel *m_kylixDirLab;
    QLineEdit *m_editGoingOn;
    QPushButton *m_startBut;
    QPushButton *m_finishBut;
    QPushButton *m_tourBut;
    QPushButton *m_unInstBut;
    QPushButton *m_unInstEnd;
    QLabel *m_unInstLab;
};

} // namespace tickmeter
