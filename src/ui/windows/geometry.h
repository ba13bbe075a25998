#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace ruvex {

// Converts the designed twips (1440 to the inch) to pixels and back with the screen's
// logical dots per inch: 15 twips to the pixel at 96 dpi.
struct TwipScale {
    double dpiX = 96;
    double dpiY = 96;

    static TwipScale of(const QWidget* widget);

    int pixelsX(double twips) const;
    int pixelsY(double twips) const;
    QRect pixels(double left, double top, double width, double height) const;
    double twipsX(int pixels) const { return pixels * 1440.0 / dpiX; }
    double twipsY(int pixels) const { return pixels * 1440.0 / dpiY; }
};

// The text area's place for a client area of width w and height h (pixels), below the
// controls that end at `top`; nullopt when the area is too small and the text area stays.
// The height bound is 56 in every window.
std::optional<QRect> textAreaPlace(int w, int h, int top);

} // namespace ruvex
