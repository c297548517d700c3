#pragma once

#include <string>

namespace tickmeter {

// What a profiling run reports while it works: the main window (status bar,
// log window, progress bar, message boxes) or the command line implements it.
// The run calls it synchronously from its own thread.
class RunObserver
{
public:
    virtual ~RunObserver() = default;

    // The one-line status text ("Processing unit1.pas", "Ready", ...).
    virtual void statusText(const std::string &text) = 0;

    // Empty the log and show it; called at the start of every run that found files.
    virtual void clearLog() = 0;
    // Append one line to the log.
    virtual void logLine(const std::string &text) = 0;
    // Scroll the log so that its last `count` lines are shown.
    virtual void showLastLogLines(int count) = 0;
    // Scroll the log so that line `index` (0-based, in order of logLine calls
    // since clearLog) is the top line.
    virtual void showLogLineAtTop(int index) = 0;
    // Repaint log and status now: a run may be long, and a window has no other
    // chance to show what was reported.
    virtual void repaint() {}

    // The progress bar.
    virtual void progressRange(int minimum, int maximum) = 0;
    virtual void progressPosition(int position) = 0;

    // The buttons of a message box, its icon, and the answers (the codes
    // the program's message boxes use throughout).
    enum AskKind : int { OkBox = 1, YesNoBox = 2 };
    enum AskStyle : int { InformationIcon = 0, WarningIcon = 1, CriticalIcon = 2 };
    enum AskAnswer : int { AnswerOk = 1, AnswerNo = 2, AnswerYes = 3 };
    // A message box; returns one of AskAnswer.
    virtual int AskUser(const std::string &text, AskKind kind, AskStyle style) = 0;

    // Whether the user asked the run to stop. The run asks before each file,
    // so that no file is left half written.
    virtual bool stopRequested() { return false; }
};

} // namespace tickmeter
