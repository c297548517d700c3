#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tickmeter {

// Shell's sort over items[first..last]: the gap starts at (count + 1) / 2
// and halves after each pass until a pass with gap 1 has run; within a
// pass an entry moves back one gap at a time while outOfOrder(earlier,
// later) holds. Equal entries keep no defined order.
template <class T, class OutOfOrder>
void shellSort(std::vector<T> &items, std::size_t first, std::size_t last, OutOfOrder outOfOrder)
{
    if (last <= first || last >= items.size())
        return;
    const std::size_t count = last - first + 1;
    std::size_t gap = (count + 1) / 2;
    for (;;) {
        for (std::size_t i = first + gap; i <= last; ++i) {
            for (std::size_t j = i; j >= first + gap && outOfOrder(items[j - gap], items[j]);
                 j -= gap)
                std::swap(items[j - gap], items[j]);
        }
        if (gap == 1)
            break;
        gap /= 2;
    }
}

} // namespace tickmeter
