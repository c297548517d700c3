#pragma once

#include "activation/methodlisttable.h"

#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

// One chosen activating method: a row of the editor's grid.
struct ActivationRow
{
    std::string UnitName;
    std::string ClassName; // "---" for a routine outside any class
    std::string MethodName;
};

// Unit, class and method that a node of the editor's tree names; method is
// empty for a unit node or a class node.
struct TreeNodeNames
{
    std::string unit;
    std::string cls;
    std::string method;
};

// The names of a tree node from its texts, top-level ancestor first and the
// node itself last (one to three texts). A node directly below a unit is a
// routine outside any class when it has no children, else a class; such a
// routine gets its unit name in capitals.
TreeNodeNames NamesOfTreeNode(const std::vector<std::string> &texts, bool hasChildren);

// Progress of `items` items on a bar of `width` usable pixels: one pixel per
// item while they fit, else every step-th item moves the bar by one pixel.
struct ProgressPlan
{
    int range = 0;
    int step = 1;

    ProgressPlan(int items, int width);
    // The bar position after item `index`; -1 when the bar does not move.
    int positionAfter(int index) const { return index % step == 0 ? index / step : -1; }
};

// Slots first .. first + count - 1: the first run of table entries whose unit
// name equals `unitName` ignoring ASCII case; count 0 when there is none.
struct SlotRun
{
    int first = 0;
    int count = 0;
};
SlotRun FindUnitRun(const MethodListTable &table, std::string_view unitName);

// One line of a method list as it was read: the number before the first ","
// (without a leading "+") and everything after that ",". A line without ","
// has no number and the whole line as body.
struct ListLine
{
    std::string number;
    std::string body;
    bool hasComma = false;
};

// Reads the lines of a list file the way the method list table does: LF ends
// a line, a CR before it is dropped, empty lines are skipped. Returns the
// number of lines, or the negated errno.
int ReadListLines(const std::string &path, std::vector<ListLine> &lines);

// The text of the method list `table` holds, in table order. `lines` are the
// file's lines as read, indexed by each entry's Number: every line keeps the
// number and the text it was read with, and only its "+" follows the entry.
// Without a line for an entry (or with a number that is not a plain decimal)
// the entry's position and names are written instead.
std::string MethodListText(const MethodListTable &table, const std::vector<ListLine> &lines,
                           std::string_view lineEnd = "\n");

// The line end of the list file at `path`: "\r\n" when its first line ends
// so, else "\n".
std::string ListLineEnd(const std::string &path);

// Replaces the file at `path` by `text`: the text goes into a temporary file
// beside it, which is then renamed over the old one, so a failed write leaves
// the old file as it was. A symbolic link is followed, and the old file's
// permissions are kept. Returns 0, or the negated errno.
int ReplaceFileText(const std::string &path, const std::string &text);

// The state of the activating-methods editor apart from its window: the
// chosen methods (the grid's rows 1 to GridCount), the row marked for
// deletion, the method the tree selection names and the enabled states of
// the "Add", "Delete" and "Save" buttons. It edits the "+" marks of the
// method list table it is given and writes them back into the list file.
class ActivationSelection
{
public:
    // The grid has room for this many entries; more are kept when a list
    // brings them, but none can be added then.
    static constexpr int VisibleEntries = 16;

    explicit ActivationSelection(MethodListTable &table);

    // Empties the grid (rows, marked row). The tree selection and "Add" stay.
    void ClearGrid();

    // Loads the list file at `path` into the table and every "+" entry of it
    // into the grid, in table order. Disables "Save". Returns the table's
    // result: the number of entries or a negated errno.
    int Load(const std::string &path);

    // Evaluates a tree node: "Delete" is disabled; a method node becomes the
    // selection, and "Add" is enabled exactly when it is not in the grid yet
    // (unless the grid is full, when "Add" stays as it is). A unit or class
    // node changes nothing else.
    void Select(const TreeNodeNames &names);

    // True when a grid row names the method, compared without regard to ASCII case.
    bool IsInGrid(std::string_view unit, std::string_view cls, std::string_view method) const;

    // Appends the selection to the grid; false when the grid is full.
    bool AddIt();
    // Appends the selection without any check; disables "Add" and "Delete".
    void AppendSelection();

    // The grid asks to select cell (column, row): rows 1 to GridCount become
    // the marked row, anything else removes the mark.
    void Mark(int column, int row);

    // Removes the marked row from the grid and clears the mark of its table
    // entry; false when no row is marked.
    bool Delete();

    // Sets the marks of the grid's entries, puts the table back into file
    // order and rewrites the list file. Returns 0 or a negated errno.
    int Save();

    // The question to ask before the window closes; empty when it may close.
    // With unsaved changes it asks whether to save them (UnsavedQuestion).
    std::string CloseQuestion() const;
    static constexpr const char *UnsavedQuestion =
        "The activating methods were changed. Save the changes before closing?";

    // The window hides: grid, table and selection are emptied.
    void Hide();

    int GridCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<ActivationRow> &rows() const { return m_rows; }
    // The grid row marked for deletion; 0 when none.
    int MarkedRow() const { return m_markedRow; }
    // The grid row showing the ">>" marker; 0 when none.
    int MarkerRow() const { return m_markerRow; }
    int EntryCount() const { return m_entryCount; }
    const std::string &ListPath() const { return m_listPath; }
    const std::string &SelUnit() const { return m_selUnit; }
    const std::string &SelClass() const { return m_selClass; }
    const std::string &SelMethod() const { return m_selMethod; }
    bool addEnabled() const { return m_addEnabled; }
    bool deleteEnabled() const { return m_deleteEnabled; }
    bool saveEnabled() const { return m_saveEnabled; }
    // The grid holds changes that are not in the list file.
    bool unsaved() const { return m_unsaved; }
    MethodListTable &table() { return m_table; }

private:
    void UnmarkRow() { m_markerRow = 0; }

    MethodListTable &m_table;
    std::vector<ActivationRow> m_rows;
    std::vector<ListLine> m_lines; // the list file's lines, by entry Number
    std::string m_lineEnd = "\n";  // the list file's line end, kept when saving
    int m_markedRow = 0;
    int m_markerRow = 0;
    int m_entryCount = 0;
    std::string m_listPath;
    std::string m_selUnit;
    std::string m_selClass;
    std::string m_selMethod;
    bool m_addEnabled = false;
    bool m_deleteEnabled = false;
    bool m_saveEnabled = false;
    bool m_unsaved = false; // changes since the list was loaded or last saved
};

} // namespace tickmeter
