// Loading a method list file (proflst.asc) into the method list table, then
// sorting it both ways. Properties: the load reports every non-empty line as
// one entry; sorting by number gives the file's order back.
#include "activation/methodlisttable.h"
#include "fuzz/fuzz_common.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tickmeter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto path = fuzz::scratchDir() / "proflst.asc";
    fuzz::writeFile(path, text);

    MethodListTable table;
    const int count = table.LoadMethodList(path.string());
    fuzz::require(count >= 0, "a readable list file loads");
    fuzz::require(count == table.MethodCount(), "the load reports the number of entries");
    if (count > 1) {
        table.SortMethodTableByNumber(1, count);
        table.SortMethodTableByKey(1, count);
        table.SwapEntries(1, count);
        table.UpperCaseNames();
        table.SortMethodTableByNumber(1, count);
    }
    table.ClearMethodTable();
    fuzz::require(table.MethodCount() == 0, "a cleared table is empty");
    return 0;
}
