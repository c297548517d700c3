#pragma once

#include "viewer/viewerstate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tickmeter {

// The tree key of a unit or class name: its first 40 characters, upper-cased.
std::string treeKey(std::string_view name);

// The unit nodes of a tree over the record slots first..last, in slot
// order: a unit whose key equals the previous unit's key adds no node.
std::vector<std::string> unitNodeTexts(const ViewerState &state, std::int32_t first,
                                       std::int32_t last);

// One child of a unit node: a class node with its methods, or a method of
// the unit outside any class (class "---"), which stands directly under the
// unit and has no children.
struct TreeChild
{
    std::string text;
    bool isClass = false;
    std::vector<std::string> methods;
};

// The children of the unit `unit` in the slots first..last: the records
// whose unit equals it regardless of letter case, from the first such record
// up to the next one that does not match (a unit's records stand together
// in key order). Names are taken to at most 255 characters. `counted`
// receives the number of records walked.
std::vector<TreeChild> unitChildren(const ViewerState &state, std::int32_t first, std::int32_t last,
                                    std::string_view unit, std::int32_t *counted = nullptr);

// What a selected browser node names, upper-cased; empty parts are not named.
struct TreePick
{
    std::string unit;
    std::string cls;
    std::string method;
    bool operator==(const TreePick &) const = default;
};
// `path` holds the texts from the unit node down to the selected node (one
// to three texts); `hasChildren` tells whether a second-level node is a
// class node rather than a method outside a class.
TreePick pickFromPath(const std::vector<std::string> &path, bool hasChildren);

// The Details row a browser pick moves to: the first row whose unit contains
// the unit text, then, when the class or method is named and that row's cell
// differs, the next row containing it. Returns the current row when nothing
// moves.
int SelectFromTree(const ViewerState &state, const TreePick &pick);

} // namespace tickmeter
