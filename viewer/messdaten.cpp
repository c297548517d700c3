#include "viewer/messdaten.h"

#include <algorithm>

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

const std::string &TMessDaten::columnText(int column) const
{
    switch (column) {
    case 1:
        return UnitName;
    case 2:
        return ClassName;
    case 3:
        return MethodName;
    case 4:
        return PercentText;
    case 5:
        return CallsText;
    case 6:
        return RTText;
    case 7:
        return RTSumText;
    case 8:
        return RTChildText;
    case 9:
        return RTSumChildText;
    default:
        return PercentChildText;
    }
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

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string makeSortKey(std::string_view unit, std::string_view cls, std::string_view method)
{
    std::string key;
    key.reserve(std::max<std::size_t>(unit.size(), 40) + cls.size() + 40 + method.size());
    const auto appendUpper = [&key](std::string_view text) {
        for (const char c : text)
            key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    appendUpper(unit);
    if (key.size() < 40)
        key.resize(40, ' ');
    appendUpper(cls);
    if (key.size() < 80)
        key.resize(80, ' ');
    appendUpper(method);
    return key;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace tickmeter
