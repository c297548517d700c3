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

    // A message box: kind 1 one OK button, kind 2 Yes and No; style 0
    // information, 1 warning, 2 critical. Returns 1 for OK, 3 for Yes, 2 for No.
    virtual int AskUser(const std::string &text, int kind, int style) = 0;
};

} // namespace tickmeter
