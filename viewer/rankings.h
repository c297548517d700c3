#pragma once

#include "viewer/viewerstate.h"

#include <cstdint>

namespace tickmeter {

enum class GroupMode { Units, Classes };

// Sums RTSum per group of equal SortKey over positions first..last of
// ResultOrder, which must be ordered by key, then RTSum. The group's
// record with the largest RTSum (its representative) gets the total in
// GroupSum, every other record 0; then the positions are sorted by
// GroupSum, so the representatives stand at the end, the largest last.
// In classes mode records with the key "---" (routines outside a class)
// take no part. Returns the number of groups.
std::int32_t GroupSums(ViewerState &state, std::int32_t first, std::int32_t last, GroupMode mode);

// Fills the eight ranking pages and their bars from the measured records.
// Sorts the measured slots by their name keys first, so that afterwards
// they stand in alphabetical order; ResultOrder ends as identity.
void Rankings(ViewerState &state);

// The same for measured slots that already stand in SortKey order (as a
// load leaves them): the slots are not sorted again.
void rankingsInKeyOrder(ViewerState &state);

} // namespace tickmeter
