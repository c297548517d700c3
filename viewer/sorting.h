#pragma once

#include "viewer/viewerstate.h"

#include <string>
#include <vector>

namespace tickmeter {

// The ten orders of the Details table, in the order of the sort menu.
enum class SortOrder {
    AlphaSortUCM, // "Alphabetical (unit/class/method)"
    AlphaSortCM,  // "Alphabetical (class/method)"
    AlphaSortM,   // "Alphabetical (method)"
    SRTSort,      // "Single runtime"
    SumSort,      // "Runtime sum"
    SRTChildSort, // "Single runtime incl. child-runtime"
    SumSortChild, // "Runtime sum incl. child-runtimes"
    CallSort,     // "Number of calls"
    ChangeSort,   // "Maximum change single runtime"
    ChangeSortCH  // "Max. change single runtime incl. child"
};
inline constexpr int kSortOrderCount = 10;

// The sort menu's item text of an order.
const char *sortMenuText(SortOrder order);
// The order whose menu item reads exactly `text`; false when none does.
bool sortOrderFromMenuText(const std::string &text, SortOrder &order);
// Whether the menu item is enabled: the two orders by change only while a
// history is compared.
bool sortOrderEnabled(const ViewerState &state, SortOrder order);

// Re-sorts the Details table by `order` when its menu item is enabled and
// at least two methods are shown; returns false when the item is disabled.
bool SortDetails(ViewerState &state, SortOrder order);

// Rewrites Details rows 1..measuredCount from ResultOrder, first position
// first (forward) or last position first (reverse), with their marks.
void RefillDetails(ViewerState &state, bool forward);

// The order a click on the title of Details column `column` (its index)
// chooses; false for column 0 and columns beyond the last.
bool sortOrderForTitleColumn(int column, SortOrder &order);

// The Details column whose title a mouse release at (x, y) hits, given the
// current column widths and the title row's height: a column's hit zone
// leaves 5 pixels on its left and 4 on its right unused. -1 for none.
int titleColumnAt(const std::vector<int> &columnWidths, int titleRowHeight, int x, int y);

// The first Details row from `start` to measuredCount whose upper-cased cell
// in `column` contains the upper-cased `text`; with `skip`, a match in the
// start row itself moves the search one row on. Returns `start` when no row
// matches; an empty text matches nothing.
int FindInColumn(const ViewerState &state, const std::string &text, DetailsColumn column, bool skip,
                 int start);

// A search button: the next row after the current one whose cell in
// `column` (unit, class or method) contains the text, starting again at
// row 1 after the last match. Moves the Details table's current row.
void SearchDetails(ViewerState &state, DetailsColumn column, const std::string &text);

} // namespace tickmeter
