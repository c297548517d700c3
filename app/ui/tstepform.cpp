/*
 * Builds the first-steps window: one read-only plain-text field that fills the whole window and
 * holds the guide's entries joined with newlines. text() reads that field back.
 */
#include "app/ui/tstepform.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tickmeter {

// Qt::Window makes this a top-level window even when it has a parent, so it opens beside the main
// window instead of being embedded in it.
TStepForm::TStepForm(QWidget *parent)
    : QWidget(parent, Qt::Window), m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("StepForm"));
    setWindowTitle(QStringLiteral("Tickmeter - First Steps"));
    resize(471, 380);
    m_memo->setObjectName(QStringLiteral("FirstStepsText"));
    m_memo->setReadOnly(true);
    // Without wrapping, each guide entry stays on one visual line; entries wider than the window
    // scroll horizontally.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each list entry becomes one line, and the empty QString entries become the blank lines
    // between paragraphs.
    m_memo->setPlainText(guideLines().join(QLatin1Char('\n')));
    auto *layout = new QVBoxLayout(this);
    // Zero margins let the text field cover the window edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
}

// Static, so callers can get the guide without building a window; each call returns a fresh list.
QStringList TStepForm::guideLines()
{
    // Trailing blanks are part of the text.
    return {
        QStringLiteral(
            "In the examples directories you got several files. One of them is used to "),
        QStringLiteral("show how to profile. Open the project in the directory PROFILE-ME."),
        QStringLiteral("1. Compile this program with Delphi in order to produce a DOF-file."),
        QStringLiteral("    The compiler switch for optimization should be unchecked."),
        QStringLiteral("    NO OPTIMIZATION !!!"),
        QStringLiteral("2. Start the profiler, select this program and profile it."),
        QStringLiteral("3. Define the compiler symbol PROFILE (in the IDE project options)."),
        QStringLiteral("4. Compile it again (completely)."),
        QStringLiteral("5. Start this program and click the start button."),
        QStringLiteral("6. End the program."),
        QStringLiteral("7. Select VIEW in Tickwatch and select the text file in the directory "),
        QStringLiteral("    PROFILE-ME."),
        QStringLiteral("8. Now you should see the profiling results."),
        QStringLiteral("9. Use Delphi to compile the program in the subdirectory "),
        QStringLiteral("DONT-PROFILE. "),
        QStringLiteral("10. Start the program, click the start button."),
        QStringLiteral("11. The program now should display the runtimes of its procedures."),
        QStringLiteral("12. Compare the runtimes with the first program."),
        QStringLiteral("13. The runtimes should not differ more than +- 6% (Pentium)"),
        QStringLiteral("      or +- 3% (AMD K6)."),
        QString(),
        QStringLiteral("14. If you profile your own program now, you should save all source files"),
        QStringLiteral("     before."),
        QString(),
        QStringLiteral("This is only a very short description, it doesn't replace the "),
        QStringLiteral("documentation."),
    };
}

// After construction this is guideLines() joined with '\n', because the field is read-only.
QString TStepForm::text() const
{
    return m_memo->toPlainText();
}

} // namespace tickmeter
