#include "viewer/history.h"

#include "viewer/resultfiles.h"
#include "viewer/timeformat.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tickmeter {

namespace {

// The first measured record, in slot order, of each name triple: an open
// addressing table of slot numbers, probed linearly.
class SlotsByName
{
public:
    explicit SlotsByName(const ViewerState &state) : m_state(state)
    {
        std::size_t size = 64;
        while (size < static_cast<std::size_t>(state.measuredCount) * 2)
            size *= 2;
        m_mask = size - 1;
        m_table.assign(size, Entry{});
        for (std::int32_t s = 1; s <= state.measuredCount; ++s) {
            const TMessDaten &r = state.slot(s);
            const std::size_t hash = hashOf(r.UnitName, r.ClassName, r.MethodName);
            std::size_t i = hash & m_mask;
            while (m_table[i].slot != 0) {
                if (m_table[i].hash == hash &&
                    sameNames(m_table[i].slot, r.UnitName, r.ClassName, r.MethodName))
                    break;
                i = (i + 1) & m_mask;
            }
            if (m_table[i].slot == 0)
                m_table[i] = Entry{hash, s};
        }
    }

    // The slot whose names equal these byte for byte, or 0.
    std::int32_t find(std::string_view unit, std::string_view cls, std::string_view method) const
    {
        const std::size_t hash = hashOf(unit, cls, method);
        for (std::size_t i = hash & m_mask; m_table[i].slot != 0; i = (i + 1) & m_mask) {
            if (m_table[i].hash == hash && sameNames(m_table[i].slot, unit, cls, method))
                return m_table[i].slot;
        }
        return 0;
    }

private:
    struct Entry
    {
        std::size_t hash = 0;
        std::int32_t slot = 0;
    };

    static std::size_t hashOf(std::string_view unit, std::string_view cls, std::string_view method)
    {
        const std::hash<std::string_view> h;
        return (h(unit) * 31 + h(cls)) * 31 + h(method);
    }
    bool sameNames(std::int32_t s, std::string_view unit, std::string_view cls,
                   std::string_view method) const
    {
        const TMessDaten &r = m_state.slot(s);
        return r.MethodName == method && r.ClassName == cls && r.UnitName == unit;
    }

    const ViewerState &m_state;
    std::size_t m_mask = 0;
    std::vector<Entry> m_table;
};

// A per-call quotient; a line or record with 0 calls has 0 per call.
double perCall(double sum, double calls)
{
    return calls == 0 ? 0.0 : sum / calls;
}

} // namespace

int CompareHistory(ViewerState &state, const std::string &historyFile)
{
    state.setStatus("  Retrieving history data");
    const std::int32_t count = state.measuredCount;
    for (std::int32_t s = 1; s <= count; ++s) {
        TMessDaten &r = state.slot(s);
        r.HistCalls = r.CallsCount;
        r.HistRTSum = r.RTSumCycles;
        r.HistRTSumChild = r.RTSumChildCycles;
        r.ChangeRT = 0;
        r.ChangeRTChild = 0;
        r.InHistory = 0;
    }

    std::string content;
    if (readWholeFile(historyFile, content) != FileRead::Ok) {
        state.accessErrorDisplay();
        return LoadAccessError;
    }

    const SlotsByName bySlot(state);

    TextLines lines(content);
    while (!lines.atEnd()) {
        std::string_view rest = lines.next();
        std::string_view field[6];
        for (int i = 0; i < 5; ++i) {
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos) {
                state.accessErrorDisplay();
                return LoadHistoryError;
            }
            field[i] = rest.substr(0, comma);
            rest = rest.substr(comma + 1);
        }
        field[5] = rest;
        const std::int32_t found = bySlot.find(field[0], field[1], field[2]);
        if (found == 0)
            continue;
        TMessDaten &r = state.slot(found);
        r.HistRTSum = leadingInteger(field[4]);
        r.HistCalls = leadingInteger(field[3]);
        r.HistRTSumChild = leadingInteger(field[5]);
        r.InHistory = 1;
    }

    state.historyLoaded = true;
    state.changeSortsEnabled = true;

    // One percent of the run's total in whole cycles, at least 1.
    std::int64_t limit = state.totalRT / 100;
    if (limit == 0)
        limit = 1;
    const auto trend = [limit](double diff, std::uint8_t &value) {
        if (std::fabs(diff) > static_cast<double>(limit))
            value = diff < 0 ? 1 : 0;
    };
    for (std::int32_t s = 1; s <= count; ++s) {
        TMessDaten &r = state.slot(s);
        r.TrendRT = 2;
        r.TrendRTChild = 2;
        const double histCalls = static_cast<double>(r.HistCalls);
        const double calls = static_cast<double>(r.CallsCount);
        if (r.HistRTSum != r.RTSumCycles) {
            // The reference's runtime per call, times this run's calls.
            const double expected = perCall(static_cast<double>(r.HistRTSum), histCalls) * calls;
            trend(expected - static_cast<double>(r.RTSumCycles), r.TrendRT);
            r.ChangeRT =
                std::fabs(r.RT - std::round(perCall(static_cast<double>(r.HistRTSum), histCalls)));
        }
        if (r.HistRTSumChild != r.RTSumChildCycles) {
            const double expected =
                perCall(static_cast<double>(r.HistRTSumChild), histCalls) * calls;
            trend(expected - static_cast<double>(r.RTSumChildCycles), r.TrendRTChild);
            r.ChangeRTChild = std::fabs(
                std::round(perCall(static_cast<double>(r.HistRTSumChild), histCalls)) - r.RTChild);
        }
    }
    state.historyLegendsVisible = true;
    return LoadOk;
}

void SetHistoryMarks(const ViewerState &state, const TMessDaten &record, int row, ResultGrid &grid)
{
    const auto markOf = [](std::uint8_t trend) -> std::uint8_t {
        return trend == 0 ? MarkFaster : trend == 1 ? MarkSlower : MarkNone;
    };
    if (state.historyLoaded) {
        grid.setMark(6, row, markOf(record.TrendRT));
        grid.setMark(8, row, markOf(record.TrendRTChild));
    } else {
        grid.setMark(6, row, MarkNone);
        grid.setMark(8, row, MarkNone);
    }
}

int WriteHistoryFile(const ViewerState &state, const std::string &historyFile)
{
    const std::string temporary = historyFile + ".new";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return -1;
    std::string line;
    bool ok = true;
    for (std::int32_t s = 1; s <= state.measuredCount && ok; ++s) {
        const TMessDaten &r = state.slot(s);
        line.clear();
        line += r.UnitName;
        line += ',';
        line += r.ClassName;
        line += ',';
        line += r.MethodName;
        line += ',';
        line += std::to_string(r.CallsCount);
        line += ',';
        line += std::to_string(r.RTSumCycles);
        line += ',';
        line += std::to_string(r.RTSumChildCycles);
        line += '\n';
        ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), historyFile.c_str()) != 0) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

HistoryPopup historyPopupFor(const ViewerState &state, ViewTable table, int row)
{
    HistoryPopup popup;
    if (state.measuredCount == 0 || !state.historyLoaded)
        return popup;
    const ResultGrid &grid = state.grid(table);
    if (row < 1 || grid.cell(0, row).empty()) {
        popup.action = HistoryPopup::Hide;
        return popup;
    }
    popup.action = HistoryPopup::Show;
    popup.left = popup.right = "???";
    for (std::int32_t s = 1; s <= state.measuredCount; ++s) {
        const TMessDaten &r = state.slot(s);
        if (r.UnitName != grid.cell(1, row) || r.ClassName != grid.cell(2, row) ||
            r.MethodName != grid.cell(3, row))
            continue;
        if (r.InHistory == 1) {
            const double calls = static_cast<double>(r.HistCalls);
            popup.left = state.formatTime(perCall(static_cast<double>(r.HistRTSum), calls));
            popup.right = state.formatTime(perCall(static_cast<double>(r.HistRTSumChild), calls));
        } else {
            popup.left = popup.right = "---";
        }
        break;
    }
    return popup;
}

} // namespace tickmeter
