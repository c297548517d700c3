// Column fitting, name shortening, text positions, bar rectangles and the
// mark store, checked without a window.

#include "widgets/gridlayout.h"
#include "widgets/markstore.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace tickmeter {
namespace {

// A font of 7 pixels per character; ".." is 6 pixels wide.
int fixedWidth(int chars)
{
    return 7 * chars;
}

struct ShortenCase
{
    const char *what;
    int length;
    int columnWidth;
    int keep;
};

TEST(ShortenedLength, DropsOneCharacterPerStepButKeepsTwo)
{
    const ShortenCase cases[] = {
        {"ten letters, 50 px: 5 letters and dots fit into 46", 10, 50, 5},
        {"ten letters fit exactly into width - 4", 10, 74, 10},
        {"one pixel too narrow drops one letter", 10, 73, 9},
        {"far too narrow keeps the first two letters", 10, 5, 2},
        {"a two-letter text is never shortened", 2, 5, 2},
        {"a three-letter text becomes two letters and dots", 3, 5, 2},
        {"an empty text stays empty", 0, 0, 0},
    };
    for (const ShortenCase &c : cases) {
        int calls = 0;
        const int keep = shortenedLength(c.length, fixedWidth(c.length), c.columnWidth, [&](int k) {
            ++calls;
            EXPECT_GE(k, 2) << c.what;
            return fixedWidth(k) + 6;
        });
        EXPECT_EQ(keep, c.keep) << c.what;
        // Candidates are tried from the longest down, one letter per step.
        EXPECT_EQ(calls, c.length - c.keep) << c.what;
    }
}

TEST(TextPosition, TitleCentredWithTruncatingDivisionAndCellsByAlignment)
{
    EXPECT_EQ(titleTextX(0, 64, 20), 22);    // (61 - 20) div 2 + 2
    EXPECT_EQ(titleTextX(100, 164, 20), 22); // relative to the cell
    // Wider than the cell: -9 div 2 is -4, not -5.
    EXPECT_EQ(titleTextX(0, 64, 70), -2);
    EXPECT_EQ(cellTextX(10, 74, 20, true), 42);
    EXPECT_EQ(cellTextX(10, 74, 80, true), -18); // a wide number is not shortened
    EXPECT_EQ(cellTextX(10, 74, 20, false), 2);
}

struct FitCase
{
    const char *what;
    std::vector<int> fitted;
    int clientWidth;
    bool horizontalBar;
    int lastLeftAligned;
    std::vector<int> expected;
};

int total(const std::vector<int> &w)
{
    return static_cast<int>(w.size()) - 1 + std::accumulate(w.begin(), w.end(), 0);
}

TEST(FitColumnWidths, SpreadsSurplusAndTakesShortageFromNameColumns)
{
    const std::vector<int> eleven = {30, 40, 40, 40, 30, 30, 30, 30, 30, 30, 30};
    const FitCase cases[] = {
        // 129 spare: 10 to each of columns 1 to 10, the last 29 one by one from column 1.
        {"surplus", eleven, 500, false, 3, {30, 53, 53, 53, 43, 43, 43, 43, 43, 43, 42}},
        // With a horizontal scroll bar two pixels more are available.
        {"surplus with scroll bar",
         eleven,
         500,
         true,
         3,
         {30, 54, 53, 53, 43, 43, 43, 43, 43, 43, 43}},
        {"exact fit changes nothing", eleven, 371, false, 3, eleven},
        // 100 short: the names get 2/3 of their width + 1 (67), one pixel more comes off column 1.
        {"shortage",
         {30, 100, 100, 100, 30, 30, 30, 30, 30, 30, 30},
         451,
         false,
         3,
         {30, 66, 67, 67, 30, 30, 30, 30, 30, 30, 30}},
        // Trimming walks on past a narrow column while a wider one follows.
        {"trim passes a narrow column", {20, 5, 40, 5}, 71, false, 3, {20, 5, 37, 5}},
        // ... and stops at a narrow column when none wider than 16 follows.
        {"trim stops at narrow columns", {20, 100, 4, 4}, 118, false, 3, {20, 87, 4, 4}},
        // A shortage beyond the names' widths leaves them one pixel wide, never negative.
        {"shortage larger than the names",
         {30, 20, 20, 20, 100, 100, 100, 100, 100, 100, 100},
         201,
         false,
         3,
         {30, 1, 1, 1, 100, 100, 100, 100, 100, 100, 100}},
        {"one column with room", {50}, 200, false, 0, {50}},
        {"one column too wide", {300}, 200, false, 0, {300}},
        {"no columns", {}, 200, false, -1, {}},
    };
    for (const FitCase &c : cases) {
        const std::vector<int> got =
            fitColumnWidths(c.fitted, c.clientWidth, c.horizontalBar, c.lastLeftAligned);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // The widths fill the grid to the pixel when there is room or the names can give it.
    EXPECT_EQ(total(fitColumnWidths(eleven, 500, false, 3)), 499);
    EXPECT_EQ(total(fitColumnWidths(eleven, 500, true, 3)), 501);
    EXPECT_EQ(
        total(fitColumnWidths({30, 100, 100, 100, 30, 30, 30, 30, 30, 30, 30}, 451, false, 3)),
        450);
}

TEST(LayoutBars, RowsBarsAndLengths)
{
    std::array<std::int32_t, BarCount> values{};
    values[0] = 150;
    values[1] = 0;
    values[2] = 50;
    values[3] = 100;
    values[4] = -5;
    values[5] = 99;
    const BarLayout l = layoutBars(200, 253, values);
    EXPECT_EQ(l.rowHeight, 21);
    EXPECT_EQ(l.barHeight, 16);
    EXPECT_EQ(l.bars[0].top, 3);
    EXPECT_EQ(l.bars[0].bottom, 19);
    EXPECT_EQ(l.bars[11].top, 3 + 11 * 21);
    EXPECT_EQ(l.bars[11].bottom, 3 + 11 * 21 + 16);
    for (const BarRect &r : l.bars) {
        EXPECT_EQ(r.left, 2);
    }
    EXPECT_EQ(l.bars[0].right, 198); // 150 % is a full bar
    EXPECT_EQ(l.bars[1].right, 2);   // 0 % has no width
    EXPECT_EQ(l.bars[2].right, 99);  // 2 + 194 * 50 div 100
    EXPECT_EQ(l.bars[3].right, 198);
    EXPECT_EQ(l.bars[4].right, 2); // a negative value draws nothing, not leftwards
    EXPECT_EQ(l.bars[5].right, 194);

    // A box lower than twelve pixels has rows and bars of no height.
    const BarLayout flat = layoutBars(200, 11, values);
    EXPECT_EQ(flat.rowHeight, 0);
    EXPECT_EQ(flat.bars[0].top, flat.bars[0].bottom);
}

TEST(MarkStore, SizeFollowsTheGridAtCreation)
{
    MarkStore none;
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(none.get(3, 1), 0);

    MarkStore small;
    ASSERT_TRUE(small.set(3, 5, GridMarkShare, 13));
    EXPECT_EQ(small.rows(), 20);
    EXPECT_EQ(small.bytes(), 220u);
    EXPECT_EQ(small.get(3, 5), GridMarkShare);
    EXPECT_EQ(small.get(4, 5), 0);
    EXPECT_EQ(small.get(3, 4), 0);

    MarkStore details;
    ASSERT_TRUE(details.set(6, 100, GridMarkSlower, 110));
    EXPECT_EQ(details.rows(), 32001);
    EXPECT_EQ(details.bytes(), 352011u);
    EXPECT_EQ(details.get(6, 100), GridMarkSlower);

    // 20 rows exactly is still small; creating again keeps the first size.
    MarkStore twenty;
    twenty.create(20);
    twenty.create(500);
    EXPECT_EQ(twenty.rows(), 20);
}

TEST(MarkStore, GrowsForRowsPastTheSmallStoreAndRefusesCellsOutside)
{
    MarkStore s;
    ASSERT_TRUE(s.set(1, 19, GridMarkFaster, 18));
    ASSERT_TRUE(s.set(2, 25, GridMarkSlower, 18));
    EXPECT_EQ(s.rows(), 32001);
    EXPECT_EQ(s.get(1, 19), GridMarkFaster);
    EXPECT_EQ(s.get(2, 25), GridMarkSlower);

    EXPECT_FALSE(s.set(11, 1, GridMarkShare, 18));
    EXPECT_FALSE(s.set(-1, 1, GridMarkShare, 18));
    EXPECT_FALSE(s.set(0, 32001, GridMarkShare, 18));
    EXPECT_FALSE(s.set(0, -1, GridMarkShare, 18));
    EXPECT_EQ(s.get(11, 1), 0);
    EXPECT_EQ(s.get(0, 32001), 0);
    // Column 10 of a row must not reach column 0 of the next one.
    ASSERT_TRUE(s.set(10, 3, GridMarkShare, 18));
    EXPECT_EQ(s.get(0, 4), 0);
}

} // namespace
} // namespace tickmeter
