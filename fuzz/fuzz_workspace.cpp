// WorkspaceRead on any file content gives usable values, and what it gives survives a write
// and a second read unchanged.
#include "settings/workspace.h"

#include "fuzzfile.h"

#include <cmath>
#include <utility>

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile("Ruvex.cf2", data, size);
    QString error;
    const Workspace ws = WorkspaceRead(path, &error);
    FUZZ_CHECK(ws.FontIndex >= 0 && ws.FontIndex < FontCount);
    FUZZ_CHECK(ws.SizeIndex >= 0 && ws.SizeIndex < SizeCount);
    FUZZ_CHECK(ws.LangIndex >= -1);
    for (const auto& r : ws.Rects) {
        if (!r)
            continue;
        FUZZ_CHECK(std::isfinite(r->Left) && std::isfinite(r->Top));
        FUZZ_CHECK(std::isfinite(r->Width) && r->Width > 0);
        FUZZ_CHECK(std::isfinite(r->Height) && r->Height > 0);
    }
    // A number with more than seven significant digits comes back rounded to seven; from then
    // on a write and a read change nothing.
    const QString again = FuzzDir() + QStringLiteral("/again.cf2");
    FUZZ_CHECK(WorkspaceWrite(again, ws, &error));
    const Workspace back = WorkspaceRead(again);
    FUZZ_CHECK(back.ScriptPath == ws.ScriptPath && back.ObjectPath == ws.ObjectPath &&
               back.ResultPath == ws.ResultPath);
    FUZZ_CHECK(back.FontIndex == ws.FontIndex && back.SizeIndex == ws.SizeIndex &&
               back.LangIndex == ws.LangIndex);
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(back.Rects[i].has_value() == ws.Rects[i].has_value());
        if (!ws.Rects[i])
            continue;
        const WindowRect &a = *ws.Rects[i], &b = *back.Rects[i];
        for (auto [x, y] : {std::pair{a.Left, b.Left}, std::pair{a.Top, b.Top},
                            std::pair{a.Width, b.Width}, std::pair{a.Height, b.Height}})
            FUZZ_CHECK(std::fabs(x - y) <= 1e-6f * std::fabs(x) + 1e-37f);
    }
    FUZZ_CHECK(WorkspaceWrite(again, back, &error));
    FUZZ_CHECK(WorkspaceRead(again) == back);
    return 0;
}
