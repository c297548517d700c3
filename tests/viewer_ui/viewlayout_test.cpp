#include "viewer/ui/viewlayout.h"

#include <gtest/gtest.h>

namespace tickmeter {
namespace {

TEST(HistoryPopupPlacement, StandsOverTheRuntimeColumnsAboveTheRow)
{
    const std::vector<int> widths = {40, 60, 60, 100, 40, 50, 70, 80, 90, 80, 40};
    // Column 6 starts at 457 on the screen, the row at 300: the popup's
    // lower edge lies on the row's upper edge; width = 70 + 80 + 90 + 5.
    EXPECT_EQ(historyPopupRect(widths, 457, 300), (PopupRect{456, 279, 245, 21}));
    EXPECT_EQ(historyLeftPanelWidth(widths), 73);
    EXPECT_EQ(historyRightPanelWidth(widths), 93);
}

TEST(SortMenuPlacement, OpensNearTheSortButton)
{
    EXPECT_EQ(sortMenuPoint(520), (MenuPoint{78, 360}));
}

TEST(ViewerSizeRules, SnapsToTheMinimumAndRefitsOnlyOnRealChange)
{
    // Designed 746 x 421, ranking pages' bottom panel 102, six-column table 529.
    ViewerSizeRules rules(421, 746, 102, 529, 700, 200);
    EXPECT_EQ(rules.minimumHeight(), 308);
    EXPECT_EQ(rules.minimumWidth(), 557);

    auto d = rules.resized(500, 300, 100);
    EXPECT_EQ(d.step, ViewerSizeRules::Step::SnapToMinimum);
    EXPECT_EQ(d.width, 557);
    EXPECT_EQ(d.height, 308);
    d = rules.resized(600, 300, 100);
    EXPECT_EQ(d.step, ViewerSizeRules::Step::SnapToMinimum);
    EXPECT_EQ(d.width, 600); // only the height was too small

    // The designed size again: nothing changed, nothing to refit.
    EXPECT_EQ(rules.resized(746, 421, 200).step, ViewerSizeRules::Step::Unchanged);
    EXPECT_EQ(rules.resized(800, 421, 200).step, ViewerSizeRules::Step::Refit);
    EXPECT_EQ(rules.resized(800, 421, 200).step, ViewerSizeRules::Step::Unchanged);
    EXPECT_EQ(rules.resized(800, 500, 279).step, ViewerSizeRules::Step::Refit);
}

TEST(TreeProgress, ScalesToTheBarWidth)
{
    EXPECT_EQ(progressScale(100, 50), (ProgressScale{50, 1}));
    EXPECT_EQ(progressScale(100, 98), (ProgressScale{98, 1}));
    // Inner width 98 is less than 1000 records: one step every 1000 div 98 + 1 records.
    EXPECT_EQ(progressScale(100, 1000), (ProgressScale{98, 11}));
    // A bar too narrow for any step counts records instead of dividing by zero.
    EXPECT_EQ(progressScale(2, 10), (ProgressScale{10, 1}));
    EXPECT_EQ(progressScale(100, 0), (ProgressScale{0, 1}));
}

} // namespace
} // namespace tickmeter
