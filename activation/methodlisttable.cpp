#include "activation/methodlisttable.h"

#include "base/ascii.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tickmeter {

namespace {

constexpr std::size_t UnitKeyWidth = 40;
constexpr std::size_t ClassKeyWidth = 80;

std::string indexKey(std::string_view unitName, std::string_view className,
                     std::string_view methodName)
{
    std::string key = UpperCase(unitName);
    key += '\0';
    key += UpperCase(className);
    key += '\0';
    key += UpperCase(methodName);
    return key;
}

// Reads one line up to LF (excluded); false at the end of the file or on a
// read error (told apart by ferror).
bool readLine(std::FILE *file, std::string &line)
{
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    return !line.empty() && !std::ferror(file);
}

} // namespace

std::string MethodListTable::MakeSortKey(std::string_view unitName, std::string_view className,
                                         std::string_view methodName)
{
    // A blank ends a name longer than its field: it sorts before every
    // character of a name, so a unit (or class) whose name starts like a longer
    // one still keeps all its entries together, in front of the longer one's.
    std::string key(unitName);
    key.append(key.size() < UnitKeyWidth ? UnitKeyWidth - key.size() : 1, ' ');
    key += className;
    key.append(key.size() < ClassKeyWidth ? ClassKeyWidth - key.size() : 1, ' ');
    key += methodName;
    return UpperCase(key);
}

SortEintrag MethodListTable::ParseLine(std::string_view line)
{
    SortEintrag entry;
    // The number and the optional "+" before the first "," are not parsed.
    std::string_view rest = line;
    if (const auto comma = rest.find(','); comma != std::string_view::npos)
        rest.remove_prefix(comma + 1);
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        entry.UnitName = rest.substr(0, dash);
        rest.remove_prefix(dash + 1);
    }
    if (const auto dot = rest.find('.'); dot != std::string_view::npos) {
        entry.ClassName = rest.substr(0, dot);
        entry.MethodName = rest.substr(dot + 1);
    } else {
        entry.ClassName = NoClass;
        entry.MethodName = rest;
    }
    entry.SortKey = MakeSortKey(entry.UnitName, entry.ClassName, entry.MethodName);
    entry.Activating = !line.empty() && line.front() == '+';
    return entry;
}

void MethodListTable::ClearMethodTable()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    invalidateIndex();
}

int MethodListTable::LoadMethodList(const std::string &path)
{
    ClearMethodTable();
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno > 0 ? -errno : -1;

    std::vector<SortEintrag> entries;
    std::string line;
    while (readLine(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The list writer never writes an empty line; one added by hand names no method.
        if (line.empty())
            continue;
        SortEintrag entry = ParseLine(line);
        entry.Number = static_cast<std::int32_t>(entries.size());
        entries.push_back(std::move(entry));
    }
    if (std::ferror(file)) {
        const int error = errno > 0 ? errno : EIO;
        std::fclose(file);
        return -error;
    }
    std::fclose(file);

    m_entries = std::move(entries);
    if (m_entries.size() > 1)
        SortMethodTableByKey(1, MethodCount());
    return MethodCount();
}

void MethodListTable::SwapEntries(int a, int b)
{
    std::swap(m_entries[static_cast<std::size_t>(a - 1)],
              m_entries[static_cast<std::size_t>(b - 1)]);
    invalidateIndex();
}

namespace {

// The Shell sort both orders use: halving gaps, an entry moves down while it is
// greater than the one a gap below it.
template <typename Greater>
void shellSort(MethodListTable &table, int first, int last, Greater greater)
{
    for (int gap = (last - first + 1) / 2; gap > 0; gap /= 2) {
        for (int i = first + gap; i <= last; ++i) {
            for (int j = i - gap; j >= first; j -= gap) {
                if (!greater(std::as_const(table).entry(j), std::as_const(table).entry(j + gap)))
                    break;
                table.SwapEntries(j, j + gap);
            }
        }
    }
}

} // namespace

void MethodListTable::SortMethodTableByKey(int first, int last)
{
    shellSort(*this, first, last, [](const SortEintrag &a, const SortEintrag &b) {
        // std::string compares bytes as unsigned char; a proper prefix is the smaller.
        return a.SortKey > b.SortKey;
    });
}

void MethodListTable::SortMethodTableByNumber(int first, int last)
{
    shellSort(*this, first, last,
              [](const SortEintrag &a, const SortEintrag &b) { return a.Number > b.Number; });
}

void MethodListTable::UpperCaseNames()
{
    for (SortEintrag &e : m_entries) {
        e.UnitName = UpperCase(e.UnitName);
        e.ClassName = UpperCase(e.ClassName);
        e.MethodName = UpperCase(e.MethodName);
    }
    invalidateIndex();
}

SortEintrag &MethodListTable::entry(int slot)
{
    invalidateIndex();
    return m_entries[static_cast<std::size_t>(slot - 1)];
}

int MethodListTable::FindEntry(std::string_view unitName, std::string_view className,
                               std::string_view methodName) const
{
    if (!m_indexValid) {
        m_index.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const SortEintrag &e = m_entries[i];
            m_index.try_emplace(indexKey(e.UnitName, e.ClassName, e.MethodName),
                                static_cast<int>(i + 1));
        }
        m_indexValid = true;
    }
    const auto it = m_index.find(indexKey(unitName, className, methodName));
    return it == m_index.end() ? 0 : it->second;
}

MethodListTable &sharedMethodTable()
{
    static MethodListTable table;
    return table;
}

} // namespace tickmeter
