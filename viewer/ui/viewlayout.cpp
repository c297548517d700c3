/*
 * Works out the viewer's pixel geometry: the history popup's rectangle and panel widths from the
 * Details column widths, where the sort menu opens, the window's minimum size and when its tables
 * need refitting, and how a progress bar is scaled. Only ViewerSizeRules keeps state, the client
 * size it last saw.
 */
#include "viewer/ui/viewlayout.h"

#include "viewer/viewerstate.h"

#include <algorithm>
#include <cstddef>

namespace tickmeter {

namespace {

int widthOf(const std::vector<int> &widths, DetailsColumn column)
{
    const auto at = static_cast<std::size_t>(columnIndex(column));
    // A column past the end of the widths counts as 0 wide, so a short width list gives a narrower
    // popup instead of reading out of range.
    return at < widths.size() ? widths[at] : 0;
}

} // namespace

int historyLeftPanelWidth(const std::vector<int> &columnWidths)
{
    return widthOf(columnWidths, DetailsColumn::RT) + 3;
}

int historyRightPanelWidth(const std::vector<int> &columnWidths)
{
    return widthOf(columnWidths, DetailsColumn::RTChild) + 3;
}

PopupRect historyPopupRect(const std::vector<int> &columnWidths, int columnLeft, int rowTop)
{
    PopupRect r;
    // For example, widths RT 80, RT-Sum 90 and RT 70 give 80 + 90 + 70 + 5 = 245.
    r.width = widthOf(columnWidths, DetailsColumn::RT) +
              widthOf(columnWidths, DetailsColumn::RTSum) +
              widthOf(columnWidths, DetailsColumn::RTChild) + 5;
    r.height = kHistoryPopupHeight;
    // The panels' sunken frames stand one pixel left of the column's text.
    r.left = columnLeft - 1;
    // With rowTop 300 the popup's top is 279, so its lower edge meets the row's upper edge.
    r.top = rowTop - r.height;
    return r;
}

MenuPoint sortMenuPoint(int viewerHeight)
{
    // With the designed height 520 the menu opens at (78, 360).
    return {78, viewerHeight - 160};
}

// The outside width is what the window adds around the Details client area: 780 wide with a 700
// client gives 80.
ViewerSizeRules::ViewerSizeRules(int height, int width, int rankPanelHeight, int rankTableWidth,
                                 int detailsClientWidth, int detailsClientHeight)
    : m_minHeight(height - rankPanelHeight - 11), m_minWidth(rankTableWidth + 28),
      m_outsideWidth(width - detailsClientWidth), m_clientWidth(detailsClientWidth),
      m_clientHeight(detailsClientHeight)
{
}

ViewerSizeRules::Decision ViewerSizeRules::resized(int width, int height, int detailsClientHeight)
{
    Decision d;
    d.width = width;
    d.height = height;
    // Each dimension is raised only as far as its minimum; a dimension already large enough is
    // kept.
    if (height < m_minHeight || width < m_minWidth) {
        d.step = Step::SnapToMinimum;
        d.height = std::max(height, m_minHeight);
        d.width = std::max(width, m_minWidth);
        return d;
    }
    const int w = width - m_outsideWidth;
    // Unchanged when the client area has kept both its width and its height.
    if (w == m_clientWidth && detailsClientHeight == m_clientHeight)
        return d;
    m_clientWidth = w;
    m_clientHeight = detailsClientHeight;
    d.step = Step::Refit;
    return d;
}

ProgressScale progressScale(int barWidth, int count)
{
    const int m = barWidth - 2;
    // A bar 102 wide over 1000 records gives m = 100 and {100, 11}. A bar at least as wide as the
    // count, or with no inner width, counts one step per record; a negative count gives maximum 0.
    if (m > 0 && m < count)
        return {m, count / m + 1};
    return {std::max(count, 0), 1};
}

} // namespace tickmeter
