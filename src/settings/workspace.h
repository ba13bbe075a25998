#pragma once

#include "core/failure.h"

#include <QString>
#include <array>
#include <optional>

namespace ruvex {

// Outer window rectangle in twips.
struct WindowRect {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

enum WindowSlot { ScriptSlot = 0, ObjectSlot = 1, ResultSlot = 2 };

// The font and size items a workspace without them (or with one out of range) takes.
inline constexpr qint16 DefaultFontIndex = 3;
inline constexpr qint16 DefaultSizeIndex = 4;

struct Workspace {
    QString scriptPath, objectPath, resultPath;
    std::array<std::optional<WindowRect>, 3> rects{}; // none: keep the design rectangle
    qint16 fontIndex = DefaultFontIndex;              // 0..5
    qint16 sizeIndex = DefaultSizeIndex;              // 0..7
    qint16 langIndex = 1;                             // combo position, -1 for none
    bool operator==(const Workspace&) const = default;
};

inline constexpr int FontCount = 6;
inline constexpr int SizeCount = 8;

// Missing file: the defaults. Every value that cannot be used takes its default, the rest is
// applied; the first three lines are read whole, so a path with a comma comes back intact.
// A rectangle is used only when its four fields are numbers within 1e7 twips and its width
// and height are above zero; the language index is checked against -1 only (the window knows
// how many languages there are).
Workspace workspaceRead(const QString& path, Failure* failure = nullptr);

// Seven lines: three paths, three rectangles, font/size/language indexes. A window without a
// rectangle is written as "0,0,0,0", which reads back as none; a path that holds a line end
// cannot stand on one line and is written as an empty line. The file is replaced whole, without
// waiting for the disk.
bool workspaceWrite(const QString& path, const Workspace& ws, Failure* failure = nullptr);

// A single-precision number as written in the file: no blanks, a point, at most seven
// significant digits, whole values without a point.
QString workspaceNumber(float value);

} // namespace ruvex
