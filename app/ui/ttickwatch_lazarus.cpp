// The main window's row for Lazarus projects: the build mode to read, the
// required packages to profile as well and further directories that hold
// packages. The row is greyed for Kylix projects.
#include "app/ui/ttickwatch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tickmeter {

namespace {

// Puts the label 2 pixels below the row's top so that its 18-pixel text sits level with the
// 22-pixel fields beside it.
QLabel *rowLabel(QWidget *parent, const char *name, const char *text, int x, int y, int w)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y + 2, w, 18);
    return label;
}

// Makes a 22-pixel-high single-line field at the given place, with its object name and tool tip
// set from the arguments.
QLineEdit *rowEdit(QWidget *parent, const char *name, int x, int y, int w, const char *tip)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, 22);
    edit->setToolTip(QString::fromLatin1(tip));
    return edit;
}

} // namespace

void TTickwatch::buildLazarusRow(int labelX, int fieldX, int y)
{
    // Before the window has a width, the right edge is taken as fieldX + 256. With fieldX 100 that
    // gives 356, so WithPackages is 356 - 100 - 224 = 32 wide and PackageDirs 250.
    const int right = width() > 0 ? width() : fieldX + 256;
    ModeLabel = rowLabel(this, "ModeLabel", "Lazarus build mode:", labelX, y, fieldX - labelX - 2);
    BuildModeBox = new QComboBox(this);
    BuildModeBox->setObjectName(QStringLiteral("BuildModeBox"));
    BuildModeBox->setGeometry(fieldX, y, 110, 22);
    PkgLabel = rowLabel(this, "PkgLabel", "Profile packages:", fieldX + 116, y, 100);
    WithPackages = rowEdit(this, "WithPackages", fieldX + 218, y, right - fieldX - 224,
                           "Required packages whose sources are profiled too: names separated "
                           "by \",\", or all");
    // The second row sits 28 pixels below the first.
    PkgDirLabel = rowLabel(this, "PkgDirLabel", "Packages also below:", labelX, y + 28,
                           fieldX - labelX - 2);
    PackageDirs = rowEdit(this, "PackageDirs", fieldX, y + 28, right - fieldX - 6,
                          "Directories, separated by \":\", where required packages (.lpk) "
                          "are looked for besides the places Lazarus knows");

    // activated is emitted only when the user picks an item, not when showLazarusFields fills or
    // selects the box from code.
    connect(BuildModeBox, &QComboBox::activated, this, [this] { lazarusChoiceChanged(); });
    for (QLineEdit *edit : {WithPackages, PackageDirs})
        connect(edit, &QLineEdit::editingFinished, this, [this] { lazarusChoiceChanged(); });
}

void TTickwatch::showLazarusFields()
{
    // The row is enabled only for a Lazarus project that has a path; in any other case the box is
    // also left empty.
    const bool lazarus = m_project.lazarus && !m_project.ProjectPath.empty();
    for (QWidget *w : std::initializer_list<QWidget *>{ModeLabel, BuildModeBox, PkgLabel,
                                                        WithPackages, PkgDirLabel, PackageDirs})
        w->setEnabled(lazarus);
    // Blocks the box's signals while it is cleared and refilled, until the function returns.
    const QSignalBlocker blocker(BuildModeBox);
    BuildModeBox->clear();
    if (!lazarus)
        return;
    const LazarusProject &lp = m_project.lazarusProject;
    for (const std::string &mode : lp.buildModes)
        BuildModeBox->addItem(QString::fromStdString(mode));
    BuildModeBox->setCurrentText(QString::fromStdString(lp.buildMode));
    // What could not be read, or the first note of reading it, in the status bar.
    if (!m_project.loadError.empty()) {
        setStatus(QString::fromStdString(m_project.loadError));
    } else if (!m_project.projectWarnings.empty()) {
        // With three warnings the status shows the first one followed by " (and 2 more)".
        QString text = QString::fromStdString(m_project.projectWarnings.front());
        if (m_project.projectWarnings.size() > 1)
            text += QStringLiteral(" (and %1 more)").arg(m_project.projectWarnings.size() - 1);
        setStatus(text);
    }
}

void TTickwatch::lazarusChoiceChanged()
{
    // Does nothing for projects that are not Lazarus projects.
    if (!m_project.lazarus)
        return;
    LazarusOptions &options = m_project.lazarusOptions;
    options.buildMode = BuildModeBox->currentText().toStdString();
    // Both package fields are reset before ParsePackageChoice reads the field's text, so a choice
    // made earlier does not survive when the field is changed or emptied.
    options.withPackages.clear();
    options.withAllPackages = false;
    ParsePackageChoice(WithPackages->text().toStdString(), options);
    options.packageDirs.clear();
    // Empty parts are skipped and each part is trimmed, so "a:: b " gives "a" and "b".
    for (const QString &dir : PackageDirs->text().split(QLatin1Char(':'), Qt::SkipEmptyParts))
        options.packageDirs.push_back(dir.trimmed().toStdString());
    // The project is refreshed with the new options before the warnings are recomputed.
    RefreshProject();
    UpdateWarnings();
}

} // namespace tickmeter
