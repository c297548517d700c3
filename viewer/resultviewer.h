#pragma once

#include "viewer/history.h"
#include "viewer/runrecords.h"
#include "viewer/sorting.h"
#include "viewer/viewerstate.h"

#include <cstdint>
#include <string>

namespace tickmeter {

// The result viewer's logic: loads one run of a result file at a time and
// turns it into the contents of the viewer's nine tables, bars and panels.
// A window draws `state()` after each call; the viewer reports progress and
// asks its questions through the observer.
class ResultViewer
{
public:
    explicit ResultViewer(ViewerObserver *observer = nullptr);

    const ViewerState &state() const { return m_state; }
    void setResultFile(const std::string &path) { m_state.resultFile = path; }

    // The View command: starts again at run 1. `threshold` in microseconds
    // (0 = no exclusion); an emulation sets `otherIndex` or `otherMHz`, with
    // `localIndex` the speed index of this computer (all 0 = none).
    void ShowResults(bool cycles, double threshold, double otherIndex, double localIndex,
                     double otherMHz);
    // "<<" and ">>": load the previous or next run.
    void DoPrevious();
    void DoNext();
    // Loads run `run`; returns the load status (LoadStatusCode).
    int LoadRun(std::int32_t run, bool cycles);

    // "Save as History": asks the observer, then writes the shown run as the
    // history file. Returns 1 when saved, 0 when the user said No, -1 when
    // the file could not be written, -2 when there is nothing that may be
    // saved (an emulation is shown or the last load failed).
    int SaveHistory();

    // The sort menu and the column titles of the Details table.
    bool sort(SortOrder order) { return SortDetails(m_state, order); }
    // A search button over the unit, class or method column.
    void search(DetailsColumn column, const std::string &text)
    {
        SearchDetails(m_state, column, text);
    }
    void setDetailsCurrentRow(int row) { m_state.detailsCurrentRow = row; }
    // A click on a row of the Details table or an eleven-column ranking table.
    HistoryPopup rowSelected(ViewTable table, int row) const
    {
        return historyPopupFor(m_state, table, row);
    }
    // The window was hidden: the record texts are emptied to free memory.
    void releaseTexts();

private:
    void Recalculate();
    void excludeSmallRuntimes();
    void fillDetails();
    int readRunRecords(std::int32_t run);
    void readNeverCalled();
    void clearTables();

    ViewerState m_state;
    RunRecordReader m_reader;
    HistoryBuffers m_historyBuffers; // kept from one load to the next
};

} // namespace tickmeter
