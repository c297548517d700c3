#pragma once

// Layout arithmetic of the string grid and the bar chart: column fitting,
// name shortening, text positions and bar rectangles. Plain functions with
// no toolkit dependency, so they can be checked without a window.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tickmeter {

// Width in pixels of the first `keep` characters of a cell text followed by "..".
using ShortenedWidthFn = std::function<int(int keep)>;

// Number of leading characters of a left-aligned cell text that are drawn
// before "..": `length` when the text (of width `fullWidth`) fits into
// `columnWidth` - 4 or is too short to shorten, else one character fewer per
// step until it fits, but never fewer than two.
int shortenedLength(int length, int fullWidth, int columnWidth,
                    const ShortenedWidthFn &widthWithDots);

// Horizontal text offset inside a title cell spanning [left, right).
int titleTextX(int left, int right, int textWidth);

// Horizontal text offset inside a data cell spanning [left, right).
int cellTextX(int left, int right, int textWidth, bool rightAligned);

// Fits the columns of a grid to its client width. `fitted` holds the
// measured width (widest text + 4) of every column; the result holds the
// widths to apply. `lastLeftAligned` is the number of the last column that is
// not right-aligned (-1 when none is). The name columns 1 to 3 absorb a
// shortage, a surplus is spread over every column but column 0.
std::vector<int> fitColumnWidths(std::vector<int> fitted, int clientWidth,
                                 bool hasHorizontalScrollBar, int lastLeftAligned);

// One bar of the chart; right and bottom are exclusive.
struct BarRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline constexpr int BarCount = 12;

struct BarLayout
{
    int rowHeight = 0;
    int barHeight = 0;
    std::array<BarRect, BarCount> bars{};
};

// Lays out twelve horizontal bars for percentages in a box of the given size.
// A value of 100 or more fills the box's width; a negative value counts as 0.
BarLayout layoutBars(int boxWidth, int boxHeight, const std::array<std::int32_t, BarCount> &values);

} // namespace tickmeter
