#pragma once

#include "viewer/calltree.h"
#include "viewer/flatrun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tickmeter {

// Where a method's header stands in the project's original sources.
struct MethodLocation
{
    std::string file; // relative to the project directory, with "/"
    std::int32_t line = 0; // 1-based; 0 = unknown
};

// The file of method locations written beside the method list proflst.asc.
std::string methodLocationsPath(const std::string &directory);

// Reads the method locations: entry k belongs to method number k. A line
// without ";" gives a file without a line. Returns false when the file
// cannot be read (no locations are known then).
bool readMethodLocations(const std::string &path, std::vector<MethodLocation> &locations);

// Result files hold 8-bit names in the encoding of the measuring systems
// (Latin-1); exports are written in UTF-8.
std::string latin1ToUtf8(const std::string &text);

// The flat table of a run as CSV: a title line, then one line per method
// in the order of the result file; numbers unformatted (see csvColumns).
std::string exportCsv(const FlatRun &run);
// The titles of the CSV columns, which the JSON export uses as its keys.
const std::vector<std::string> &csvColumns();

// The same as one JSON object: run, mhz, comment, total_cycles and
// "methods", an array of objects keyed by the CSV column titles.
std::string exportJson(const FlatRun &run);

// The call graph in the callgrind format: one function per method with its
// own cycles, and per callee its calls and cycles including the callee's
// callees; source file and line from `locations` (by method number) when
// known. `command` describes what was measured ("cmd:" line).
std::string exportCallgrind(const CallTree &tree, const std::vector<MethodLocation> &locations,
                            const std::string &command);

} // namespace tickmeter
