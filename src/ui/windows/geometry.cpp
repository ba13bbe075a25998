/*
 * Converts designed twips to whole pixels at the screen's resolution, rounding to the nearest, and
 * places the text area.
 */
#include "ui/windows/geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ruvex {

TwipScale TwipScale::of(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    TwipScale scale;
    if (screen && screen->logicalDotsPerInchX() > 0 && screen->logicalDotsPerInchY() > 0) {
        scale.dpiX = screen->logicalDotsPerInchX();
        scale.dpiY = screen->logicalDotsPerInchY();
    }
    return scale;
}

int TwipScale::pixelsX(double twips) const {
    // At 96 dpi, 2445 twips give 2445 * 96 / 1440 = 163 pixels.
    return static_cast<int>(std::lround(twips * dpiX / 1440.0));
}

int TwipScale::pixelsY(double twips) const {
    return static_cast<int>(std::lround(twips * dpiY / 1440.0));
}

QRect TwipScale::pixels(double left, double top, double width, double height) const {
    return QRect(pixelsX(left), pixelsY(top), pixelsX(width), pixelsY(height));
}

std::optional<QRect> textAreaPlace(int w, int h, int top) {
    if (w < 2 || h < 56)
        return std::nullopt;
    // For w 300, h 200 and top 30 this is 298 x 168 at (2, 30), which leaves 2 pixels free below.
    return QRect(2, top, w - 2, h - (top + 2));
}

} // namespace ruvex
