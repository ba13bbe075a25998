/*
 * Draws the program icon with a painter instead of loading an image, once for each of three sizes,
 * and collects the pixmaps in one QIcon.
 */
#include "ui/windows/icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ruvex {

namespace {

// Three stacked sheets in the windows' colours (script, object, result) with a run arrow:
// a script goes over an object and gives a result.
QPixmap iconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in a 32-unit square; for size 16 the factor is 0.5, so pens and
    // corners shrink too.
    p.scale(size / 32.0, size / 32.0);

    const QColor fills[3] = {QColor(255, 224, 192), QColor(192, 255, 192), QColor(192, 255, 255)};
    const QColor inks[3] = {QColor(64, 0, 0), QColor(0, 64, 0), QColor(0, 0, 128)};
    for (int i = 0; i < 3; ++i) {
        // The sheets start at 2, 7 and 12, each covering part of the one before; the last ends at
        // 30, inside the square.
        const QRectF sheet(2 + i * 5, 2 + i * 5, 18, 18);
        p.setPen(QPen(inks[i], 1.2));
        p.setBrush(fills[i]);
        p.drawRoundedRect(sheet, 2.5, 2.5);
        p.setPen(QPen(inks[i], 1.4, Qt::SolidLine, Qt::RoundCap));
        for (int line = 0; line < 2; ++line) {
            const double y = sheet.top() + 5 + line * 4;
            // The first line is 10 units long and the second 7.
            p.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 5 - line * 3, y));
        }
    }

    QPainterPath arrow;
    arrow.moveTo(19, 21);
    arrow.lineTo(27, 26);
    arrow.lineTo(19, 31);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(64, 0, 0), 1.0));
    p.setBrush(QColor(230, 80, 30));
    p.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

} // namespace ruvex
