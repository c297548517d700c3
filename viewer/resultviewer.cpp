#include "viewer/resultviewer.h"

#include "viewer/rankings.h"
#include "viewer/resultfiles.h"
#include "viewer/timeformat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace tickmeter {

namespace {

bool isEmulating(const ViewerState &state)
{
    return state.otherMHz != 0 || state.otherIndex != 0;
}

} // namespace

ResultViewer::ResultViewer(ViewerObserver *observer)
{
    m_state.observer = observer;
}

void ResultViewer::ShowResults(bool cycles, double threshold, double otherIndex, double localIndex,
                               double otherMHz)
{
    m_state.otherIndex = otherIndex;
    m_state.otherMHz = otherMHz;
    m_state.emulationFactor = 0;
    if (isEmulating(m_state)) {
        // Emulated values are never saved as a reference.
        m_state.histEnabled = false;
        if (localIndex != 0 && otherIndex != 0 && otherIndex != localIndex)
            m_state.emulationFactor = otherIndex / localIndex;
    } else {
        m_state.histEnabled = true;
    }
    m_state.earlierRunsExist = 0;
    m_state.highestRunSeen = 0;
    m_state.currentRun = 1;
    m_state.threshold = threshold;
    m_state.cyclesMode = cycles;
    m_state.unitSuffix = cycles ? "CPU-cycles " : "";

    m_state.prevEnabled = false;
    m_state.loadStatus = LoadRun(1, cycles);
    m_state.nextEnabled = m_state.loadStatus >= 0 && m_state.highestRunSeen > m_state.currentRun;
}

void ResultViewer::DoPrevious()
{
    if (m_state.currentRun <= 1)
        return;
    --m_state.currentRun;
    m_state.loadStatus = LoadRun(m_state.currentRun, m_state.cyclesMode);
    if (m_state.loadStatus < 0)
        return;
    if (m_state.earlierRunsExist != 0)
        m_state.prevEnabled = true;
    if (m_state.earlierRunsExist == m_state.currentRun)
        m_state.prevEnabled = false;
    if (m_state.highestRunSeen > m_state.currentRun)
        m_state.nextEnabled = true;
}

void ResultViewer::DoNext()
{
    ++m_state.currentRun;
    m_state.loadStatus = LoadRun(m_state.currentRun, m_state.cyclesMode);
    if (m_state.loadStatus < 0)
        return;
    if (m_state.earlierRunsExist != 0)
        m_state.prevEnabled = true;
    m_state.nextEnabled = m_state.currentRun < m_state.highestRunSeen;
}

void ResultViewer::clearTables()
{
    // Every row of the Details table is emptied, not only the first screen:
    // rows of a longer earlier run must not survive a failed load. The
    // rows are written again from the top, each emptied as it is reached.
    ResultGrid &details = m_state.grid(ViewTable::Details);
    details.discardRows(1, details.rowCount() - 1);
    for (int t = 1; t < kTableCount; ++t)
        m_state.grids[static_cast<std::size_t>(t)].clearRows(1, kRankRows);
    m_state.filledRows.fill(0);
}

int ResultViewer::LoadRun(std::int32_t run, bool cycles)
{
    ViewerState &s = m_state;
    s.cyclesMode = cycles;
    s.historyLoaded = false;
    s.textsReleased = false;
    s.changeSortsEnabled = false;
    s.historyLegendsVisible = false;
    s.setStatus("  Loading");
    s.measuredCount = 0;
    // The never-called records of an earlier run are gone with it.
    s.neverCount = 0;
    s.notCalledEnabled = false;
    s.totalRT = 0;
    s.runText.clear();
    s.detailsCurrentRow = 1;
    for (GaugeValues &gauge : s.gauges)
        gauge = GaugeValues{};
    clearTables();

    s.loadError.clear();
    RunHeader header;
    const int headerStatus = readRunHeader(runHeaderPath(s.resultFile), run, header);
    if (headerStatus < 0) {
        s.loadError = runHeaderError(s.resultFile, run, headerStatus, errno);
        if (headerStatus == LoadAccessError)
            s.accessErrorDisplay();
        else
            s.emptyDisplay();
        return s.loadStatus = headerStatus;
    }
    s.conversionMHz = header.mhz;
    char mhz[32];
    std::snprintf(mhz, sizeof mhz, "%3lld", roundToInt64(header.mhz));
    s.cpuText = std::string("  CPU: ") + mhz + " MHz ";
    if (isEmulating(s)) {
        const double shown = s.otherMHz != 0 ? s.otherMHz : header.mhz;
        s.cpuText += "(emulating " + formatFixed(shown, 0) + " MHz) ";
    }
    s.cpuText += "/";
    s.commentPanel = "  Comment: " + header.comment;

    const int recordStatus = readRunRecords(run);
    if (recordStatus < 0)
        return s.loadStatus = recordStatus;

    if (isEmulating(s))
        Recalculate();
    s.identityOrder(s.measuredCount);

    if (s.measuredCount > 0 && !isEmulating(s)) {
        const std::string history = historyPath(s.resultFile);
        std::error_code error;
        if (std::filesystem::exists(history, error)) {
            const int historyStatus =
                CompareHistory(s, history, m_historyBuffers, true,
                               {&m_reader.slotsInFileOrder(), &m_reader.sameKeyAsBefore()});
            if (historyStatus < 0) {
                s.loadError = history + (historyStatus == LoadAccessError
                                             ? ": " + std::string(std::strerror(errno))
                                             : ": a line with fewer than five \",\"");
                // The records stay as read, name keys included.
                m_reader.writeSortKeys(s);
                return s.loadStatus = historyStatus;
            }
        }
    }
    // The reader has put the records in key order already.
    if (s.measuredCount > 0)
        rankingsInKeyOrder(s);
    if (s.threshold != 0 && s.measuredCount > 0)
        excludeSmallRuntimes();
    fillDetails();
    s.statusText = s.cpuText + " Total RT: " + s.formatTime(static_cast<double>(s.totalRT)) + " " +
                   s.unitSuffix;
    readNeverCalled();
    s.setStatus(s.statusText);
    return s.loadStatus = LoadOk;
}

int ResultViewer::readRunRecords(std::int32_t run)
{
    return m_reader.read(m_state, m_state.resultFile, run);
}

void ResultViewer::Recalculate()
{
    ViewerState &s = m_state;
    if (s.measuredCount < 1)
        return;
    if (s.otherMHz != 0)
        s.conversionMHz = s.otherMHz;
    // The tables format the runtimes from the numbers with the new clock.
    const double factor = s.emulationFactor;
    if (factor == 0)
        return;
    s.totalRT = 0;
    // The records are visited in the order of the file, so that the new
    // total is summed as the file lists the methods.
    const std::vector<std::int32_t> &fileOrder = m_reader.slotsInFileOrder();
    const bool inFileOrder = fileOrder.size() == static_cast<std::size_t>(s.measuredCount);
    for (std::int32_t i = 1; i <= s.measuredCount; ++i) {
        TMessDaten &r = s.slot(inFileOrder ? fileOrder[static_cast<std::size_t>(i - 1)] : i);
        // The whole-cycle value is added as an integer: converting the
        // double back could leave the 64-bit range at its upper end.
        const std::int64_t sum = roundToInt64(r.RTSum * factor);
        r.RTSum = static_cast<double>(sum);
        s.totalRT = saturatingAdd(s.totalRT, sum);
        r.RT = static_cast<double>(roundToInt64(perCall(r.RTSum, r.Calls)));
        r.RTSumChild = static_cast<double>(roundToInt64(r.RTSumChild * factor));
        r.RTChild = static_cast<double>(roundToInt64(perCall(r.RTSumChild, r.Calls)));
    }
}

void ResultViewer::excludeSmallRuntimes()
{
    ViewerState &s = m_state;
    s.setStatus("  Filltering out small runtime routines");
    const double limit = s.threshold * s.conversionMHz;
    // Later records move down over removed ones, keeping their order.
    std::int32_t kept = 0;
    for (std::int32_t i = 1; i <= s.measuredCount; ++i) {
        if (s.slot(i).RT < limit)
            continue;
        ++kept;
        if (kept != i)
            s.slot(kept) = std::move(s.slot(i));
    }
    s.measuredCount = kept;
    s.identityOrder(kept);
}

void ResultViewer::fillDetails()
{
    ViewerState &s = m_state;
    ResultGrid &details = s.grid(ViewTable::Details);
    // Row 0 is the title row; at least 35 rows are always there.
    details.setRowCount(s.measuredCount > 34 ? s.measuredCount + 1 : 35);
    if (s.measuredCount <= 0)
        return;
    s.setStatus("  Preparing table");
    for (std::int32_t p = 1; p <= s.measuredCount; ++p) {
        TMessDaten &r = s.slot(p);
        r.AlphabeticalPosition = p;
        s.writeDetailsRow(r, details, p);
    }
    // A browser rebuilt during the load filled rows with methods that the
    // threshold has removed since.
    details.clearRows(s.measuredCount + 1, details.rowCount() - 1);
}

void ResultViewer::readNeverCalled()
{
    ViewerState &s = m_state;
    s.neverCount = 0;
    std::string content;
    if (readWholeFile(neverCalledPath(s.resultFile), content) != FileRead::Ok)
        return;
    s.setStatus("  Preparing table ...");
    TextLines lines(content);
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        if (line.empty())
            break;
        ++s.neverCount;
        const std::int32_t slot = s.measuredCount + s.neverCount;
        s.ensureSlots(slot);
        TMessDaten &r = s.slot(slot);
        r.resetValues();
        r.PercentText.clear();
        r.PercentChildText.clear();
        const NeverCalledName name = splitNeverCalled(line);
        r.UnitName = name.unit;
        r.ClassName = name.cls;
        r.MethodName = name.method;
        r.SortKey = makeSortKey(r.UnitName, r.ClassName, r.MethodName);
    }
    if (s.neverCount > 0) {
        s.setStatus("  Sorting ...");
        s.notCalledEnabled = true;
        s.sortSlotsByKey(s.measuredCount + 1, s.measuredCount + s.neverCount);
    }
}

int ResultViewer::SaveHistory()
{
    // Emulated values and the remains of a failed load are never saved
    // over a reference.
    if (!m_state.histEnabled || m_state.loadStatus < 0)
        return -2;
    if (!m_state.observer ||
        !m_state.observer->askYesNo("Do you really want to save results as history ?"))
        return 0;
    return WriteHistoryFile(m_state, historyPath(m_state.resultFile)) == 0 ? 1 : -1;
}

void ResultViewer::releaseTexts()
{
    const std::int32_t valid = m_state.measuredCount + m_state.neverCount;
    for (std::int32_t i = 1; i <= valid && static_cast<std::size_t>(i) < m_state.records.size();
         ++i) {
        TMessDaten &r = m_state.slot(i);
        for (std::string *text : {&r.SortKey, &r.UnitName, &r.ClassName, &r.MethodName,
                                  &r.PercentText, &r.PercentChildText})
            std::string().swap(*text);
    }
    // The calls and runtimes are kept as numbers; their texts go too.
    m_state.textsReleased = true;
}

} // namespace tickmeter
