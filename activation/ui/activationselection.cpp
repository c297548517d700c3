/*
 * Holds the editor's logic without any widgets. It loads a method list into the table it was
 * given, shows every "+" entry as a grid row, and tracks the tree selection, the marked row and
 * which buttons are enabled. Delete clears an entry's "+" in the table at once. Save sets "+" on
 * every grid row's entry, sorts the table by Number back into file order, and writes it through
 * MethodListText and ReplaceFileText. The raw lines from ReadListLines are kept only when they
 * reparse to the table's own entries, so a save reproduces each line's number and text and changes
 * only its "+". Free helpers split tree node texts, size progress steps, find a unit's run of
 * slots and filter names.
 */
#include "activation/ui/activationselection.h"

#include "base/ascii.h"
#include "base/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickmeter {

namespace {

// True only for one or more ASCII digits with nothing else. A number such as " 7", "-3" or ""
// fails, and the entry's position is written instead.
bool plainDecimal(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string_view classOrNone(const std::string &cls)
{
    // An empty class name is looked up as "---", the class that routines outside any class carry
    // in the table.
    return cls.empty() ? MethodListTable::NoClass : std::string_view(cls);
}

// The line as the table parsed it: only the text after the first "," counts.
std::string parsedText(const ListLine &line)
{
    // The leading "," makes ParseLine skip exactly that one character, so a body that itself holds
    // commas is parsed whole. Example: "+12,U-C.m" was read as number "12" and body "U-C.m";
    // ",U-C.m" reparses to unit "U", class "C" and method "m".
    return line.hasComma ? "," + line.body : line.body;
}

// True when every entry of the table has its line at index Number and that
// line gives the entry's names: the file has not changed since the table read it.
bool linesMatchTable(const MethodListTable &table, const std::vector<ListLine> &lines)
{
    // The counts differ when the file gained or lost non-empty lines after the table read it.
    if (static_cast<std::size_t>(table.MethodCount()) != lines.size())
        return false;
    for (int slot = 1; slot <= table.MethodCount(); ++slot) {
        const SortEintrag &e = table.entry(slot);
        if (e.Number < 0 || static_cast<std::size_t>(e.Number) >= lines.size())
            return false;
        const SortEintrag parsed =
            MethodListTable::ParseLine(parsedText(lines[static_cast<std::size_t>(e.Number)]));
        // Any difference in names means the file was rewritten between the two reads. The caller
        // then drops all kept lines, and MethodListText writes positions and names instead.
        if (parsed.UnitName != e.UnitName || parsed.ClassName != e.ClassName ||
            parsed.MethodName != e.MethodName)
            return false;
    }
    return true;
}

} // namespace

TreeNodeNames NamesOfTreeNode(const std::vector<std::string> &texts, bool hasChildren)
{
    TreeNodeNames names;
    // Three texts are unit, class and method as the tree shows them. Two texts are a node directly
    // below a unit. A childless one is a routine and gets class "---". One with children is a
    // class node: its method stays empty, so Select ignores it.
    if (texts.size() >= 3) {
        names.unit = texts[0];
        names.cls = texts[1];
        names.method = texts[2];
    } else if (texts.size() == 2) {
        // The unit is upper-cased in both two-text cases. Grid and table lookups compare without
        // regard to case, so this changes only how the grid shows the name.
        names.unit = UpperCase(texts[0]);
        if (hasChildren) {
            names.cls = texts[1];
        } else {
            names.cls = MethodListTable::NoClass;
            names.method = texts[1];
        }
    } else if (texts.size() == 1) {
        names.unit = texts[0];
    }
    return names;
}

ProgressPlan::ProgressPlan(int items, int width)
{
    // A width below 1 counts as 1. Example: 500 items on 198 pixels give range 198 and step 500 /
    // 198 + 1 = 3, so every third index moves the bar; the highest such index below 500 is 498,
    // which gives 166. 120 items on 198 pixels give range 120 and step 1.
    const int w = width < 1 ? 1 : width;
    if (items <= w) {
        range = items;
        step = 1;
    } else {
        range = w;
        step = items / w + 1;
    }
}

SlotRun FindUnitRun(const MethodListTable &table, std::string_view unitName)
{
    SlotRun run;
    // The scan relies on the key sort keeping one unit's entries adjacent. It stops at the first
    // slot that does not match after the run began. Example: unit "MAIN" in slots 3 to 7 gives
    // first 3 and count 5, and the scan ends at slot 8.
    for (int slot = 1; slot <= table.MethodCount(); ++slot) {
        if (SameTextIgnoringCase(table.entry(slot).UnitName, unitName)) {
            if (run.first == 0)
                run.first = slot;
            ++run.count;
        } else if (run.first != 0) {
            break;
        }
    }
    return run;
}

bool NameFilter::matches(std::string_view name) const
{
    // An empty filter passes every name. Otherwise this is a substring search without regard to
    // ASCII case: filter "draw" matches "TForm.DrawGrid".
    if (m_text.empty())
        return true;
    return std::search(name.begin(), name.end(), m_text.begin(), m_text.end(),
                       [](char a, char b) { return UpperChar(a) == UpperChar(b); }) != name.end();
}

bool NameFilter::matchesBelowUnit(const SortEintrag &entry) const
{
    // Class "---" is left out, so a filter such as "-" does not match every routine outside a
    // class through its class.
    return matches(entry.MethodName) ||
           (entry.ClassName != MethodListTable::NoClass && matches(entry.ClassName));
}

int ReadListLines(const std::string &path, std::vector<ListLine> &lines)
{
    lines.clear();
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno > 0 ? -errno : -1;
    // The whole file is read before it is split. A last line without LF then still counts, exactly
    // as the table's own line reader counts it.
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // errno is taken before fclose, which may change it. EIO is returned when the failed read left
    // errno unset.
    const int error = errno > 0 ? errno : EIO;
    std::fclose(file);
    if (failed)
        return -error;

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        // start jumps past the LF. On a last line without one it goes past text.size(), which ends
        // the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        ListLine l;
        if (const auto comma = line.find(','); comma != std::string_view::npos) {
            std::string_view number = line.substr(0, comma);
            // A leading "+" is the activating mark, not part of the number. On writing, the mark
            // is taken from the entry's Activating.
            if (!number.empty() && number.front() == '+')
                number.remove_prefix(1);
            l.number = number;
            l.body = line.substr(comma + 1);
            l.hasComma = true;
        } else {
            l.body = line;
        }
        lines.push_back(std::move(l));
    }
    return static_cast<int>(lines.size());
}

// Only the first line is looked at. A file that cannot be opened, is empty or has no LF gets "\n".
std::string ListLineEnd(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "\n";
    int previous = EOF;
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n')
        previous = c;
    std::fclose(file);
    return c == '\n' && previous == '\r' ? "\r\n" : "\n";
}

std::string MethodListText(const MethodListTable &table, const std::vector<ListLine> &lines,
                           std::string_view lineEnd)
{
    std::string text;
    for (int slot = 1; slot <= table.MethodCount(); ++slot) {
        const SortEintrag &e = table.entry(slot);
        // An entry whose Number has no kept line gets null here, for instance when the lines were
        // dropped at load. It is then written from its position and names.
        const ListLine *line = e.Number >= 0 && static_cast<std::size_t>(e.Number) < lines.size()
                                   ? &lines[static_cast<std::size_t>(e.Number)]
                                   : nullptr;
        // The "+" always follows the entry, whatever the line had before.
        if (e.Activating)
            text += '+';
        // The instrumented code passes the number its line was written with,
        // so a line keeps it even where the list has gaps.
        if (line && plainDecimal(line->number))
            text += line->number;
        else
            text += std::to_string(e.Number);
        text += ',';
        if (line) {
            // The body is copied byte for byte, so the names keep the spelling and any suffixes
            // they were read with.
            text += line->body;
        } else {
            // Rebuilt as "unit-class.method", or as "unit-method" for class "---". This is the
            // form ParseLine splits at "-" and ".".
            text += e.UnitName;
            text += '-';
            if (e.ClassName != MethodListTable::NoClass) {
                text += e.ClassName;
                text += '.';
            }
            text += e.MethodName;
        }
        text += lineEnd;
    }
    return text;
}

int ReplaceFileText(const std::string &path, const std::string &text)
{
    std::string target = path;
    // realpath makes the rename replace a symbolic link's target rather than the link itself. When
    // it fails, for example for a file that does not exist yet, the path is used as given.
    if (char *resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old
    {
    };
    const bool hadFile = ::stat(target.c_str(), &old) == 0;

    // The temporary file is made next to the target, so the rename stays within one file system.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return -errno;
    mode_t mode;
    // mkstemp creates the file with mode 0600, so a mode is set explicitly. That is the old file's
    // mode, or for a new file 0666 without the umask bits. umask can only be read by setting it,
    // hence the second call that restores it. Example: umask 022 gives 0644.
    if (hadFile) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int result = ::fchmod(fd, mode) == 0 ? 0 : -errno;
    if (result == 0)
        result = WriteAll(fd, text) ? 0 : -errno;
    // fsync puts the text on disk before the rename makes it the list.
    if (result == 0 && ::fsync(fd) != 0)
        result = -errno;
    // A close error counts only when nothing failed before, so the first errno is the one
    // returned.
    if (::close(fd) != 0 && result == 0)
        result = -errno;
    if (result == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = -errno;
    // On any failure the temporary file is removed and the target stays as it was.
    if (result != 0)
        ::unlink(temporary.c_str());
    return result;
}

ActivationSelection::ActivationSelection(MethodListTable &table) : m_table(table) {}

void ActivationSelection::ClearGrid()
{
    m_rows.clear();
    m_markedRow = 0;
    m_markerRow = 0;
}

int ActivationSelection::Load(const std::string &path)
{
    // All state of the previous list is reset first. A failed load therefore leaves an empty grid,
    // no kept lines and "Save" disabled, with m_entryCount holding the negated errno.
    ClearGrid();
    m_entryCount = 0;
    m_lines.clear();
    m_saveEnabled = false;
    m_unsaved = false;
    m_listPath = path;

    m_entryCount = m_table.LoadMethodList(path);
    if (m_entryCount <= 0)
        return m_entryCount;
    m_lineEnd = ListLineEnd(path);

    // Remember how each line was numbered; the table keeps only positions.
    std::vector<ListLine> lines;
    // The lines are kept only when the second read gives the same count and every entry reparses
    // from its line; otherwise m_lines stays empty.
    if (ReadListLines(path, lines) == m_entryCount && linesMatchTable(m_table, lines))
        m_lines = std::move(lines);

    // Each "+" entry goes through AppendSelection using the borrowed selection fields, which skips
    // the grid's size limit. The fields are cleared afterwards, so no tree selection survives a
    // load.
    for (int slot = 1; slot <= m_entryCount; ++slot) {
        const SortEintrag &e = m_table.entry(slot);
        if (!e.Activating)
            continue;
        m_selUnit = e.UnitName;
        m_selClass = e.ClassName;
        m_selMethod = e.MethodName;
        AppendSelection();
        m_selUnit.clear();
        m_selClass.clear();
        m_selMethod.clear();
    }
    return m_entryCount;
}

void ActivationSelection::Select(const TreeNodeNames &names)
{
    m_deleteEnabled = false;
    if (names.method.empty())
        return;
    m_selUnit = names.unit;
    m_selClass = names.cls;
    m_selMethod = names.method;
    // GridCount() <= 15 leaves room for one more of the 16 entries. With a full grid "Add" keeps
    // its state and AddIt refuses.
    if (GridCount() <= VisibleEntries - 1)
        m_addEnabled = !IsInGrid(m_selUnit, m_selClass, m_selMethod);
}

bool ActivationSelection::IsInGrid(std::string_view unit, std::string_view cls,
                                   std::string_view method) const
{
    for (const ActivationRow &row : m_rows) {
        if (SameTextIgnoringCase(row.UnitName, unit) && SameTextIgnoringCase(row.ClassName, cls) &&
            SameTextIgnoringCase(row.MethodName, method))
            return true;
    }
    return false;
}

bool ActivationSelection::AddIt()
{
    if (GridCount() > VisibleEntries - 1 || m_selMethod.empty())
        return false;
    AppendSelection();
    m_saveEnabled = true;
    m_unsaved = true;
    m_deleteEnabled = false;
    UnmarkRow();
    return true;
}

void ActivationSelection::AppendSelection()
{
    m_rows.push_back({m_selUnit, m_selClass, m_selMethod});
    m_addEnabled = false;
    m_deleteEnabled = false;
}

void ActivationSelection::Mark(int column, int row)
{
    UnmarkRow();
    // Columns 0 to 4 and rows 1 to GridCount are accepted. Row 0 is the title row, and the rows
    // after GridCount are empty or the parking row.
    if (row >= 1 && column >= 0 && column <= 4 && row <= GridCount()) {
        m_markedRow = row;
        m_markerRow = row;
        m_deleteEnabled = true;
    } else {
        m_markedRow = 0;
        m_deleteEnabled = false;
    }
}

bool ActivationSelection::Delete()
{
    if (m_markedRow == 0 || GridCount() == 0)
        return false;
    const auto index = static_cast<std::size_t>(m_markedRow - 1);
    const ActivationRow &row = m_rows[index];
    const int slot =
        std::as_const(m_table).FindEntry(row.UnitName, classOrNone(row.ClassName), row.MethodName);
    // The "+" is cleared in the table right away, because Save only sets marks. Without this, a
    // removed row would still be written with "+".
    if (slot > 0)
        m_table.entry(slot).Activating = false;
    UnmarkRow();
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    m_markedRow = 0;
    // The current selection may be the row just removed. "Add" is offered again when the selection
    // names a whole method that is no longer in the grid.
    if (!m_selUnit.empty() && !m_selClass.empty() && !m_selMethod.empty() &&
        !IsInGrid(m_selUnit, m_selClass, m_selMethod))
        m_addEnabled = true;
    m_deleteEnabled = false;
    m_saveEnabled = true;
    m_unsaved = true;
    return true;
}

int ActivationSelection::Save()
{
    // "Save" and "Delete" are disabled before the checks, so they stay disabled even when nothing
    // is written.
    m_saveEnabled = false;
    m_deleteEnabled = false;
    // A list that could not be read is never overwritten.
    if (m_entryCount < 0)
        return m_entryCount;
    if (m_listPath.empty())
        return -ENOENT;

    // The slots are collected through the const FindEntry before any entry changes. The non-const
    // entry() drops the lookup index, so mixing the two would rebuild the index once for every
    // row.
    std::vector<int> slots;
    for (const ActivationRow &row : m_rows) {
        const int slot = std::as_const(m_table).FindEntry(row.UnitName, classOrNone(row.ClassName),
                                                          row.MethodName);
        if (slot > 0)
            slots.push_back(slot);
    }
    for (const int slot : slots)
        m_table.entry(slot).Activating = true;
    // Sorting by Number puts the slots back in file order, so the written list keeps its line
    // order. The table stays in that order afterwards.
    if (m_table.MethodCount() > 0)
        m_table.SortMethodTableByNumber(1, m_table.MethodCount());
    const int result = ReplaceFileText(m_listPath, MethodListText(m_table, m_lines, m_lineEnd));
    // On failure m_unsaved stays true, and closeEvent uses that to keep the window open.
    if (result == 0)
        m_unsaved = false;
    return result;
}

std::string ActivationSelection::CloseQuestion() const
{
    // Unsaved changes come first; an empty grid with nothing unsaved gets the plain warning.
    if (m_unsaved)
        return UnsavedQuestion;
    if (GridCount() == 0)
        return "You did not define activating methods! Do you really want to close?";
    return {};
}

void ActivationSelection::Hide()
{
    ClearGrid();
    m_unsaved = false;
    // The table given to the constructor is emptied as well, not just the grid.
    m_table.ClearMethodTable();
    m_lines.clear();
    // Nothing is selected in the emptied tree, so nothing can be added.
    m_selUnit.clear();
    m_selClass.clear();
    m_selMethod.clear();
    m_addEnabled = false;
    m_deleteEnabled = false;
}

} // namespace tickmeter
