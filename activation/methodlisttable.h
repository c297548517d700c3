#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tickmeter {

// One line of a method list file ("proflst.asc"), split into its parts.
struct SortEintrag
{
    std::string SortKey;   // upper-cased browse key: unit padded to 40, class padded to 80, method
                           // (a longer name is followed by one blank)
    std::string UnitName;  // unit part of the line, as read
    std::string ClassName; // class part as read, "---" when the line names no class
    std::string
        MethodName; // everything after the class separator, "#k" and "(...)" suffixes included
    std::int32_t Number = 0; // position of the line among the file's entries, counted from 0
    bool Activating = false; // the line begins with "+"
};

// The in-memory method list table. Slots are numbered from 1 to MethodCount(),
// as the activating-methods editor and the list writer address them. Unlike the
// fixed-size table of older list readers it keeps every line of the file, so a
// list saved back after loading never loses a method.
class MethodListTable
{
public:
    // The class name given to routines outside a class.
    static constexpr std::string_view NoClass = "---";

    // Empty the table: MethodCount() becomes 0.
    void ClearMethodTable();

    // Load the list file at `path`: every non-empty line becomes one entry (a
    // line end of CR LF counts as a line end), the entries sorted by SortKey.
    // Returns the number of entries read, or the negated errno when the file
    // cannot be opened or read; on failure the table is left empty.
    int LoadMethodList(const std::string &path);

    // Shell sort of slots first..last (inclusive, 1-based) by SortKey, byte-wise ascending.
    void SortMethodTableByKey(int first, int last);
    // Shell sort of slots first..last by Number, ascending: restores file order.
    void SortMethodTableByNumber(int first, int last);
    // Exchange the complete contents of slots a and b (1-based).
    void SwapEntries(int a, int b);

    // Upper-case (ASCII letters only) UnitName, ClassName and MethodName of every entry.
    void UpperCaseNames();

    int MethodCount() const { return static_cast<int>(m_entries.size()); }
    bool empty() const { return m_entries.empty(); }

    // Slot access, 1 <= slot <= MethodCount().
    const SortEintrag &entry(int slot) const
    {
        return m_entries[static_cast<std::size_t>(slot - 1)];
    }
    SortEintrag &entry(int slot);

    // The slot of the first entry in table order whose unit, class and method
    // equal the given ones, compared without regard to ASCII letter case; 0 when
    // there is none. `className` is "---" for routines outside a class.
    int FindEntry(std::string_view unitName, std::string_view className,
                  std::string_view methodName) const;

    // Build the browse key of an entry from its three names.
    static std::string MakeSortKey(std::string_view unitName, std::string_view className,
                                   std::string_view methodName);

    // Split one list line (without its line end) into an entry; Number is left 0.
    static SortEintrag ParseLine(std::string_view line);

private:
    void invalidateIndex() const { m_indexValid = false; }

    std::vector<SortEintrag> m_entries;
    // Upper-cased "unit\0class\0method" -> first slot in table order; rebuilt on
    // demand after any change so that lookups over large lists stay cheap.
    mutable std::unordered_map<std::string, int> m_index;
    mutable bool m_indexValid = false;
};

// The one table of the process, shared by the run driver, the list writer and the editor.
MethodListTable &sharedMethodTable();

} // namespace tickmeter
