// The result readers behind the viewer: a result file set (results, run
// headers, never-called methods, history) is written from the input and
// loaded run by run, with and without the cycles view. The input holds the
// four files one after the other, separated by lines "=====".
#include "fuzz/fuzz_common.h"
#include "viewer/resultviewer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tickmeter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::array<std::string, 4> parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t cut = rest.find("\n=====\n");
        if (cut == std::string_view::npos || i + 1 == parts.size()) {
            parts[i] = std::string(rest);
            break;
        }
        parts[i] = std::string(rest.substr(0, cut + 1));
        rest = rest.substr(cut + 7);
    }
    const auto dir = fuzz::scratchDir();
    fuzz::writeFile(dir / "prog.txt", parts[0]);
    fuzz::writeFile(dir / "prog.tx2", parts[1]);
    fuzz::writeFile(dir / "prog.nev", parts[2]);
    fuzz::writeFile(dir / "prog.hst", parts[3]);

    ResultViewer viewer;
    viewer.setResultFile((dir / "prog.txt").string());
    viewer.ShowResults(false, 0.0, 0.0, 0.0, 0.0);
    viewer.DoNext();
    viewer.DoPrevious();
    (void)viewer.LoadRun(2, true);
    (void)viewer.LoadRun(-1, false);
    viewer.ShowResults(false, 1.5, 2.0, 1.0, 0.0);
    viewer.sort(SortOrder{});
    viewer.releaseTexts();
    return 0;
}
