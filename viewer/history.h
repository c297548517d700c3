#pragma once

#include "viewer/resultfiles.h"
#include "viewer/viewerstate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tickmeter {

// Compares the measured records with the history file: fills each
// record's history values, trends and changes, enables the sorts by change
// and shows the history legends. Returns LoadOk, or LoadAccessError (file
// cannot be opened) or LoadHistoryError (a line with fewer than five ",")
// with the access error display.
int CompareHistory(ViewerState &state, const std::string &historyFile);
// Storage that a caller keeps from one comparison to the next, so that a
// load allocates nothing for it.
struct HistoryBuffers
{
    FileBuffer file;
    std::vector<std::uint64_t> table;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint8_t> matched;
};
int CompareHistory(ViewerState &state, const std::string &historyFile, HistoryBuffers &buffers);

// Marks columns 6 and 8 of `row` in an eleven-column table with the
// record's trends (teal faster, red slower); without a compared history
// both cells lose their marks.
void SetHistoryMarks(const ViewerState &state, const TMessDaten &record, int row, ResultGrid &grid);

// Writes the measured records in slot order as history lines
// "unit,class,method,calls,RT-Sum,RT-Sum incl. children". The file is
// written beside its final name and renamed over it at the end, so an
// existing reference survives a failed write. Returns 0 or -1.
int WriteHistoryFile(const ViewerState &state, const std::string &historyFile);

// What a click on a row of the Details table or an eleven-column ranking
// table does to the history popup.
struct HistoryPopup
{
    enum Action { Unchanged, Hide, Show } action = Unchanged;
    std::string left;  // the reference's runtime per call
    std::string right; // the same including called methods
};

// The popup for `row` of `table`: Unchanged while no history is compared or
// nothing is measured; Hide on an empty row; otherwise the reference
// values, "---" for a method without a history line, "???" when no
// measured method has the row's names.
HistoryPopup historyPopupFor(const ViewerState &state, ViewTable table, int row);

} // namespace tickmeter
