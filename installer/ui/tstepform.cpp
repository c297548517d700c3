/*
 * Shows a fixed, read-only guide in its own window: the entries of a constant table become the
 * lines of one text area, and text() returns that text. Nothing changes the text after
 * construction.
 */
#include "installer/ui/tstepform.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tickmeter {

namespace {

// One entry per displayed line, in order; an empty entry gives a blank line, and entries ending in
// a blank continue on the next line.
const char *const kFirstSteps[] = {
    "In the examples directories you got several files. One of them is used to ",
    "show how to profile. Open the project in the directory PROFILE-ME.",
    "1. Compile this program with Delphi in order to produce a DOF-file.",
    "    The compiler switch for optimization should be unchecked.",
    "    NO OPTIMIZATION !!!",
    "2. Start the profiler, select this program and profile it.",
    "3. Define the compiler symbol PROFILE (in the IDE project options).",
    "4. Compile it again (completely).",
    "5. Start this program and click the start button.",
    "6. End the program.",
    "7. Select VIEW in Tickwatch and select the text file in the directory ",
    "    PROFILE-ME.",
    "8. Now you should see the profiling results.",
    "9. Use Delphi to compile the program in the subdirectory ",
    "DONT-PROFILE. ",
    "10. Start the program, click the start button.",
    "11. The program now should display the runtimes of its procedures.",
    "12. Compare the runtimes with the first program.",
    "13. The runtimes should not differ more than +- 6% (Pentium)",
    "      or +- 3% (AMD K6).",
    "",
    "14. If you profile your own program now, you should save all source files",
    "     before.",
    "",
    "This is only a very short description, it doesn't replace the ",
    "documentation.",
};

} // namespace

TStepForm::TStepForm(QWidget *parent)
    : QWidget(parent, Qt::Window), m_memo(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Tickmeter - First Steps"));
    resize(471, 413);
    m_memo->setObjectName(QStringLiteral("FirstStepsText"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves the focus to the next widget instead of being typed into the text.
    m_memo->setTabChangesFocus(true);
    QStringList lines;
    // Each entry is read as Latin-1 and joined with "\n", so the table's entry count equals the
    // line count.
    for (const char *line : kFirstSteps)
        lines << QString::fromLatin1(line);
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
}

QString TStepForm::text() const
{
    return m_memo->toPlainText();
}

} // namespace tickmeter
