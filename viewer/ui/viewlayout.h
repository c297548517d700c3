#pragma once

#include <vector>

namespace tickmeter {

// A window rectangle in pixels.
struct PopupRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PopupRect &) const = default;
};

// The history popup's geometry for a click on a row of an eleven-column
// table: as wide as the columns 6 to 8 plus 5, 21 pixels high, standing
// over those runtime columns with its lower edge on the clicked row's upper
// edge. `columnWidths` are the table's current widths (at least 9);
// `columnLeft` is where column 6 starts and `rowTop` where the row starts,
// both on the screen.
PopupRect historyPopupRect(const std::vector<int> &columnWidths, int columnLeft, int rowTop);
// Widths of the popup's left (column 6) and right (column 8) panels.
int historyLeftPanelWidth(const std::vector<int> &columnWidths);
int historyRightPanelWidth(const std::vector<int> &columnWidths);
inline constexpr int kHistoryPopupHeight = 21;

// Where "Sort Table" opens the sort menu, in the viewer's client coordinates.
struct MenuPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const MenuPoint &) const = default;
};
MenuPoint sortMenuPoint(int viewerHeight);

// The viewer window's size rules. Made once from the designed window; a
// resize first snaps the window back to its minimum size, and the
// eleven-column tables are refit only when the Details table's client area
// really changed.
class ViewerSizeRules
{
public:
    // `height` and `width` of the window as designed, the height of the
    // bottom panel of a ranking page, the width of a six-column ranking
    // table, and the Details table's client size.
    ViewerSizeRules(int height, int width, int rankPanelHeight, int rankTableWidth,
                    int detailsClientWidth, int detailsClientHeight);

    int minimumHeight() const { return m_minHeight; }
    int minimumWidth() const { return m_minWidth; }

    enum class Step {
        SnapToMinimum, // set the window to `snapped`; the resize comes again
        Unchanged,     // nothing to refit
        Refit          // fit the columns of the eleven-column tables
    };
    struct Decision
    {
        Step step = Step::Unchanged;
        int width = 0; // the size to snap to
        int height = 0;
    };
    // A resize to `width` × `height`, the Details table's client height now
    // being `detailsClientHeight`. Remembers the new client size on Refit.
    Decision resized(int width, int height, int detailsClientHeight);

private:
    int m_minHeight;
    int m_minWidth;
    int m_outsideWidth;
    int m_clientWidth;
    int m_clientHeight;
};

// How a tree window's progress bar counts `count` records: its maximum and
// the number of records per step. A bar narrower than the count advances
// once per (count div inner width + 1) records.
struct ProgressScale
{
    int maximum = 0;
    int every = 1;
    bool operator==(const ProgressScale &) const = default;
};
ProgressScale progressScale(int barWidth, int count);

} // namespace tickmeter
