// The ini reader and writer. Properties: the written-back text of a parsed
// document parses to the same text again; a key written can be read back
// with its value; deleting it removes it.
#include "fuzz/fuzz_common.h"
#include "ini/inifile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tickmeter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    IniDocument doc = IniDocument::parse(text);
    const std::string once = doc.serialize();
    fuzz::require(IniDocument::parse(once).serialize() == once, "serialize(parse(serialize(x))) is stable");

    for (const auto &section : doc.sections()) {
        for (const auto &entry : section.entries) {
            (void)doc.readText(section.name, entry.key, "", KeyMatch::IgnoreCase);
            (void)doc.readInt(section.name, entry.key, -7, KeyMatch::Exact);
        }
    }
    (void)parseIniInt(text);

    doc.writeText("PROFILER", "SCREEN-X", "-1");
    fuzz::require(doc.readText("PROFILER", "SCREEN-X", "missing") == "-1", "a written key reads back");
    fuzz::require(doc.readInt("PROFILER", "SCREEN-X", 5) == -1, "a written number reads back");
    const std::string written = doc.serialize();
    fuzz::require(IniDocument::parse(written).readText("PROFILER", "SCREEN-X", "missing") == "-1",
                  "a written key survives writing the file");
    fuzz::require(doc.deleteKey("PROFILER", "SCREEN-X"), "the written key can be deleted");
    fuzz::require(!doc.hasKey("PROFILER", "SCREEN-X"), "a deleted key is gone");
    return 0;
}
