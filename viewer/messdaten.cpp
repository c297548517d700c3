/*
 * Resets a measured record, hands out any of its floats as a sort key, and builds the name key
 * that orders records by unit, class and method.
 */
#include "viewer/messdaten.h"

#include <algorithm>
#include <cstring>

namespace tickmeter {

void TMessDaten::resetValues()
{
    Percent = Calls = RT = RTSum = RTChild = RTSumChild = PercentChild = 0;
    AlphabeticalPosition = ChangeRT = ChangeRTChild = 0;
    GroupSum = CallsCount = RTSumCycles = RTSumChildCycles = 0;
    HistCalls = HistRTSum = HistRTSumChild = 0;
    TrendRT = TrendRTChild = Trend::Unchanged;
    InHistory = false;
}

double TMessDaten::key(RecordFloat field) const
{
    switch (field) {
    case RecordFloat::Percent:
        return Percent;
    case RecordFloat::Calls:
        return Calls;
    case RecordFloat::RT:
        return RT;
    case RecordFloat::RTSum:
        return RTSum;
    case RecordFloat::RTChild:
        return RTChild;
    case RecordFloat::RTSumChild:
        return RTSumChild;
    case RecordFloat::PercentChild:
        return PercentChild;
    case RecordFloat::AlphabeticalPosition:
        return AlphabeticalPosition;
    case RecordFloat::ChangeRT:
        return ChangeRT;
    case RecordFloat::ChangeRTChild:
        return ChangeRTChild;
    }
    // A value outside the named fields falls back to ChangeRTChild.
    return ChangeRTChild;
}

std::string makeSortKey(std::string_view unit, std::string_view cls, std::string_view method)
{
    std::string key;
    // Enough room for the unit padded to at least 40, the class, up to 40 more blanks and the
    // method, so the appends never reallocate.
    key.reserve(std::max<std::size_t>(unit.size(), 40) + cls.size() + 40 + method.size());
    AppendUpperCase(key, unit);
    // Only short parts are padded: unit "ab", class "X", method "m" give "AB", 38 blanks, "X", 39
    // blanks, "M", 81 characters.
    if (key.size() < 40)
        key.resize(40, ' ');
    AppendUpperCase(key, cls);
    if (key.size() < 80)
        key.resize(80, ' ');
    AppendUpperCase(key, method);
    return key;
}

} // namespace tickmeter
