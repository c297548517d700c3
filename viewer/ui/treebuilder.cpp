/*
 * Turns the viewer's record slots into the nodes of a unit, class and method browser, and turns a
 * picked node back into a Details row. unitNodeTexts lists the unit nodes of a slot range, and
 * unitChildren fills one unit's class and method nodes when asked. Both group names by treeKey, so
 * they rely on the records of a unit, and of a class within it, standing together. pickFromPath
 * upper-cases the picked path, and SelectFromTree searches the Details grid for it.
 */
#include "viewer/ui/treebuilder.h"

#include "viewer/sorting.h"

#include <algorithm>

namespace tickmeter {

namespace {

constexpr std::size_t kKeyLength = 40;
constexpr std::size_t kNameLength = 255;
// Only a class name that is exactly this text has this key, so its methods go directly under the
// unit.
const std::string kNoClass = "---";

// Gives an empty string for a row outside the Details grid, so a search result that is no row
// never equals a named class or method.
std::string upperCell(const ViewerState &state, DetailsColumn column, int row)
{
    const ResultGrid &details = state.grid(ViewTable::Details);
    if (row < 0 || row >= details.rowCount())
        return {};
    return UpperCase(details.cell(columnIndex(column), row));
}

} // namespace

std::string treeKey(std::string_view name)
{
    // For example, a 50-character name keeps only its first 40 characters, so two names that
    // differ only after them share a key.
    return UpperCase(name.substr(0, std::min(name.size(), kKeyLength)));
}

std::vector<std::string> unitNodeTexts(const ViewerState &state, std::int32_t first,
                                       std::int32_t last)
{
    std::vector<std::string> units;
    std::string lastKey;
    last = std::min<std::int32_t>(last, static_cast<std::int32_t>(state.records.size()) - 1);
    for (std::int32_t s = first; s <= last; ++s) {
        const std::string &name = state.slot(s).UnitName;
        std::string key = treeKey(name);
        // Only a key equal to the previous slot's is skipped, so a unit key that returns after
        // another unit adds a second node.
        if (key == lastKey)
            continue;
        lastKey = std::move(key);
        units.push_back(name);
    }
    return units;
}

std::vector<TreeChild> unitChildren(const ViewerState &state, std::int32_t first, std::int32_t last,
                                    std::string_view unit, std::int32_t *counted)
{
    last = std::min<std::int32_t>(last, static_cast<std::int32_t>(state.records.size()) - 1);
    std::int32_t begin = first;
    // With no matching slot, begin and end both end at last + 1, so counted is 0 and no children
    // are returned.
    while (begin <= last && !equalIgnoringAsciiCase(state.slot(begin).UnitName, unit))
        ++begin;
    std::int32_t end = begin;
    while (end <= last && equalIgnoringAsciiCase(state.slot(end).UnitName, unit))
        ++end;
    if (counted)
        *counted = end - begin;

    std::vector<TreeChild> children;
    // The node that receives methods: an index into children, or -1 for the
    // unit node itself (methods outside a class).
    int filling = -1;
    std::string lastClassKey;
    for (std::int32_t s = begin; s < end; ++s) {
        const TMessDaten &r = state.slot(s);
        const std::string cls = r.ClassName.substr(0, kNameLength);
        const std::string method = r.MethodName.substr(0, kNameLength);
        std::string key = treeKey(cls);
        // A class node starts only when the class key changes, so a class that returns after
        // another class gets a second node.
        if (key != lastClassKey) {
            if (key != kNoClass) {
                children.push_back({cls, true, {}});
                filling = static_cast<int>(children.size()) - 1;
            } else {
                filling = -1;
            }
            lastClassKey = std::move(key);
        }
        if (filling < 0)
            children.push_back({method, false, {}});
        else
            children[static_cast<std::size_t>(filling)].methods.push_back(method);
    }
    return children;
}

TreePick pickFromPath(const std::vector<std::string> &path, bool hasChildren)
{
    TreePick pick;
    if (path.empty())
        return pick;
    pick.unit = UpperCase(path[0]);
    if (path.size() == 2) {
        if (hasChildren)
            pick.cls = UpperCase(path[1]);
        else
            pick.method = UpperCase(path[1]);
    } else if (path.size() >= 3) {
        pick.cls = UpperCase(path[1]);
        pick.method = UpperCase(path[2]);
    }
    return pick;
}

int SelectFromTree(const ViewerState &state, const TreePick &pick)
{
    const int a = state.detailsCurrentRow;
    using C = DetailsColumn;
    int b = FindInColumn(state, pick.unit, C::Unit, false, 1);
    // The class and method searches start from the row found so far.
    if (!pick.cls.empty() && upperCell(state, C::Class, b) != pick.cls)
        b = FindInColumn(state, pick.cls, C::Class, false, b);
    if (!pick.method.empty() && upperCell(state, C::Method, b) != pick.method)
        b = FindInColumn(state, pick.method, C::Method, false, b);
    return b != a ? b : a;
}

} // namespace tickmeter
