/*
 * Pure arithmetic for fitting grid columns, shortening texts, placing texts in cells and laying
 * out chart bars, from plain numbers to plain numbers.
 */
#include "widgets/gridlayout.h"

#include <algorithm>
#include <numeric>

namespace tickmeter {

int shortenedLength(int length, int fullWidth, int columnWidth,
                    const ShortenedWidthFn &widthWithDots)
{
    int keep = length;
    int w = fullWidth;
    // Drop one more character per step; the last candidate keeps two characters.
    for (int i = 1; columnWidth - 4 < w && i - 1 < length - 2; ++i) {
        keep = length - i;
        w = widthWithDots(keep);
    }
    return keep;
}

int titleTextX(int left, int right, int textWidth)
{
    // Integer division truncates toward zero, also for texts wider than the cell.
    return ((right - left - 3) - textWidth) / 2 + 2;
}

int cellTextX(int left, int right, int textWidth, bool rightAligned)
{
    // Right-aligned text ends two pixels before the cell's right edge: a 60-pixel cell and a
    // 30-pixel text give 28.
    return rightAligned ? (right - left - 2) - textWidth : 2;
}

namespace {

int totalWidth(const std::vector<int> &w)
{
    // One pixel of grid line between two columns.
    return static_cast<int>(w.size()) - 1 + std::accumulate(w.begin(), w.end(), 0);
}

} // namespace

std::vector<int> fitColumnWidths(std::vector<int> w, int clientWidth, bool hasHorizontalScrollBar,
                                 int lastLeftAligned)
{
    const int n = static_cast<int>(w.size());
    if (n == 0) {
        return w;
    }
    const int available = hasHorizontalScrollBar ? clientWidth + 1 : clientWidth - 1;
    int total = totalWidth(w);
    const int last = lastLeftAligned + 1;
    const int nameEnd = std::min(3, n - 1); // the name columns 1 to 3, as far as they exist

    if (total > available) {
        int names = 0;
        for (int c = 1; c <= nameEnd; ++c) {
            names += w[c];
        }
        if (names > 0) {
            // Example: a total of 300, an available width of 250 and name columns of 100 together
            // give f = 0.5, which halves each name column and then adds one pixel to it.
            double f = 1.0 - static_cast<double>(total - available) / names;
            // A shortage larger than the name columns would make them negative.
            f = std::max(f, 0.0);
            for (int c = 1; c <= nameEnd; ++c) {
                w[c] = static_cast<int>(w[c] * f + 1);
            }
            total = totalWidth(w);
        }
    }

    if (total < available) {
        int spare = available - total;
        // Example: four columns and 50 spare pixels give 11 each to columns 1 to 3, and the
        // remaining 17 go one pixel at a time round columns 1 to 3.
        const int per = spare / n - 1;
        if (per > 0) {
            for (int c = 1; c < n; ++c) {
                w[c] += per;
            }
            spare -= per * (n - 1);
        }
        // A single column has nothing to hand the rest to.
        for (int c = 1; n > 1 && spare > 0; --spare) {
            ++w[c];
            c = c == n - 1 ? 1 : c + 1;
        }
    } else if (total > available) {
        int excess = total - available;
        // Any remaining excess is trimmed one pixel at a time, round-robin, from columns 1 to
        // lastLeftAligned, never below 10. Trimming stops, leaving the excess, when the current
        // column is at 10 and none from it to hi is wider than 16. With lastLeftAligned below 1,
        // nothing is trimmed.
        const int hi = std::min(last - 1, n - 1);
        int c = 1;
        while (hi >= 1 && excess > 0) {
            if (w[c] > 10) {
                --w[c];
                --excess;
            } else if (std::none_of(w.begin() + c, w.begin() + hi + 1,
                                    [](int x) { return x > 16; })) {
                break;
            }
            c = c == hi ? 1 : c + 1;
        }
    }
    return w;
}

BarLayout layoutBars(int boxWidth, int boxHeight, const std::array<std::int32_t, BarCount> &values)
{
    BarLayout l;
    // Example: a box 130 high gives rows of 10, bars of 8 and a first top of 2 + (130 - 2 - 120) /
    // 2 = 6, which centres the twelve rows.
    const int h = boxHeight / 12;
    const int b = h * 4 / 5;
    l.rowHeight = h;
    l.barHeight = b;
    const int top = (h - b) + (boxHeight - (h - b) - 12 * h) / 2;
    for (int i = 0; i < BarCount; ++i) {
        BarRect &r = l.bars[static_cast<std::size_t>(i)];
        const std::int64_t v = std::max<std::int32_t>(values[static_cast<std::size_t>(i)], 0);
        r.left = 2;
        r.top = top + i * h;
        r.bottom = r.top + b;
        // Example: a width of 106 and a value of 50 give a right edge of 2 + 100 * 50 / 100 = 52.
        r.right = v >= 100 ? boxWidth - 2 : static_cast<int>(2 + (boxWidth - 4 - 2) * v / 100);
    }
    return l;
}

} // namespace tickmeter
