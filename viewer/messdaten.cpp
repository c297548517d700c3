#include "viewer/messdaten.h"

#include <algorithm>
#include <cstring>

namespace tickmeter {

void TMessDaten::resetValues()
{
    Percent = Calls = RT = RTSum = RTChild = RTSumChild = PercentChild = 0;
    AlphaPos = ChangeRT = ChangeRTChild = 0;
    GroupSum = CallsCount = RTSumCycles = RTSumChildCycles = 0;
    HistCalls = HistRTSum = HistRTSumChild = 0;
    TrendRT = TrendRTChild = 2;
    InHistory = 0;
}

double TMessDaten::key(int number) const
{
    switch (number) {
    case 5:
        return Percent;
    case 6:
        return Calls;
    case 7:
        return RT;
    case 8:
        return RTSum;
    case 9:
        return RTChild;
    case 10:
        return RTSumChild;
    case 11:
        return PercentChild;
    case 12:
        return AlphaPos;
    case 13:
        return ChangeRT;
    default:
        return ChangeRTChild;
    }
}

std::string makeSortKey(std::string_view unit, std::string_view cls, std::string_view method)
{
    std::string key;
    key.reserve(std::max<std::size_t>(unit.size(), 40) + cls.size() + 40 + method.size());
    AppendUpperCase(key, unit);
    if (key.size() < 40)
        key.resize(40, ' ');
    AppendUpperCase(key, cls);
    if (key.size() < 80)
        key.resize(80, ' ');
    AppendUpperCase(key, method);
    return key;
}

} // namespace tickmeter
