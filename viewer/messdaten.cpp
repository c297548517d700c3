#include "viewer/messdaten.h"

namespace tickmeter {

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
    std::string key = upperAscii(unit);
    if (key.size() < 40)
        key.resize(40, ' ');
    key += upperAscii(cls);
    if (key.size() < 80)
        key.resize(80, ' ');
    key += upperAscii(method);
    return key;
}

} // namespace tickmeter
