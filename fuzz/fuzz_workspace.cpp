// workspaceRead on any file content gives usable values, and what it gives survives a write
// and a second read unchanged.
#include "settings/workspace.h"

#include "fuzzfile.h"

#include <cmath>
#include <utility>

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzFile("Ruvex.cf2", data, size);
    Failure failure;
    const Workspace ws = workspaceRead(path, &failure);
    FUZZ_CHECK(ws.fontIndex >= 0 && ws.fontIndex < FontCount);
    FUZZ_CHECK(ws.sizeIndex >= 0 && ws.sizeIndex < SizeCount);
    FUZZ_CHECK(ws.langIndex >= -1);
    for (const auto& r : ws.rects) {
        if (!r)
            continue;
        FUZZ_CHECK(std::isfinite(r->left) && std::isfinite(r->top));
        FUZZ_CHECK(std::isfinite(r->width) && r->width > 0);
        FUZZ_CHECK(std::isfinite(r->height) && r->height > 0);
    }
    // A number with more than seven significant digits comes back rounded to seven; from then
    // on a write and a read change nothing.
    const QString again = fuzzDir() + QStringLiteral("/again.cf2");
    FUZZ_CHECK(workspaceWrite(again, ws, &failure));
    const Workspace back = workspaceRead(again);
    FUZZ_CHECK(back.scriptPath == ws.scriptPath && back.objectPath == ws.objectPath &&
               back.resultPath == ws.resultPath);
    FUZZ_CHECK(back.fontIndex == ws.fontIndex && back.sizeIndex == ws.sizeIndex &&
               back.langIndex == ws.langIndex);
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(back.rects[i].has_value() == ws.rects[i].has_value());
        if (!ws.rects[i])
            continue;
        const WindowRect &a = *ws.rects[i], &b = *back.rects[i];
        for (auto [x, y] : {std::pair{a.left, b.left}, std::pair{a.top, b.top},
                            std::pair{a.width, b.width}, std::pair{a.height, b.height}})
            FUZZ_CHECK(std::fabs(x - y) <= 1e-6f * std::fabs(x) + 1e-37f);
    }
    FUZZ_CHECK(workspaceWrite(again, back, &failure));
    FUZZ_CHECK(workspaceRead(again) == back);
    return 0;
}
