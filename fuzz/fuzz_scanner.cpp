// The line scanner with the conditional-compilation state behind it. The
// first line of the input is the project's defined symbols; every further
// line is scanned as a source line, evaluated as an {$IF} expression and, when
// it starts with "{$", interpreted as a directive.
// Properties: a scanned line is exactly as long as the source line, the
// nesting depth never goes below zero, and a fresh file starts at depth 0.
#include "fuzz/fuzz_common.h"
#include "instrument/conditionals.h"
#include "instrument/scanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tickmeter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t firstEnd = input.find('\n');
    const std::string symbols(input.substr(0, firstEnd));
    std::string_view rest = firstEnd == std::string_view::npos ? std::string_view{} : input.substr(firstEnd + 1);

    bool optimisation = false;
    Conditionals conditionals(optimisation);
    SwitchTable switches;
    conditionals.InitConditionals(symbols, switches);
    fuzz::require(conditionals.Depth() == 0, "a fresh file starts outside every region");
    Scanner scanner(conditionals);
    scanner.Reset();

    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

        const std::string scanned = scanner.ScanLine(line);
        fuzz::require(scanned.size() == line.size(), "scanned line has the length of the source line");
        (void)conditionals.Evaluate(line);
        const std::string upper = UpperCase(line);
        if (upper.starts_with("{$"))
            (void)conditionals.InterpretDirective(upper);
        (void)FindKeyword("BEGIN", UpperCase(scanned));
    }
    return 0;
}
