#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tickmeter {

// Sorts items[first..last] so that no entry stands before one it is out of
// order with: outOfOrder(earlier, later) says that `earlier` belongs after
// `later`. The relation must be a strict ordering (a "greater than" over
// one or more tiers). Entries out of order in neither direction keep the
// order they had, so that equal values come out the same on every run and
// in every table.
template <class T, class OutOfOrder>
void sortOutOfOrder(std::vector<T> &items, std::size_t first, std::size_t last,
                    OutOfOrder outOfOrder)
{
    if (last <= first || last >= items.size())
        return;
    const auto begin = items.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = items.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    std::stable_sort(begin, end,
                     [&outOfOrder](const T &a, const T &b) { return outOfOrder(b, a); });
}

} // namespace tickmeter
