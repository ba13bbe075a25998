#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;

namespace ruvex {

// The editor font names, in menu order (the workspace file stores positions).
const QStringList& FontNames();
// The editor sizes in points, in menu order.
const QList<int>& FontSizes();

// The named fonts are those of the systems the program was designed on; where they are not
// installed, the closest Noto CJK faces stand in, so that the Japanese text looks right.
void FontSubstitutesRegister();

// The font name (fontn) and font size (fontz) item arrays of the script window's Options
// menu. A choice applies to the three text areas, in order, and keeps exactly one mark.
class FontMenus : public QObject {
    Q_OBJECT
public:
    // Each submenu starts with its designed placeholder item 0.
    FontMenus(QMenu* fontnMenu, QMenu* fontzMenu, QObject* parent = nullptr);

    // The text areas a choice applies to: script, object, result window.
    void setTargets(std::function<QList<QPlainTextEdit*>()> targets);

    void FontMenuSet();
    void Fontn_click(int index);
    void Fontz_click(int index);

    QAction* fontn(int index) const { return fontn_.value(index); }
    QAction* fontz(int index) const { return fontz_.value(index); }
    int fontnCount() const { return static_cast<int>(fontn_.size()); }
    int fontzCount() const { return static_cast<int>(fontz_.size()); }
    // First checked position, -1 when none.
    int checkedFont() const;
    int checkedSize() const;

private:
    QAction* addItem(QMenu* menu, QList<QAction*>& items, void (FontMenus::*click)(int));

    QMenu* fontnMenu_;
    QMenu* fontzMenu_;
    QList<QAction*> fontn_;
    QList<QAction*> fontz_;
    std::function<QList<QPlainTextEdit*>()> targets_;
};

} // namespace ruvex
