#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

namespace ruvex {

class TextArea;

// The editor font names, in menu order (the workspace file stores positions).
const QStringList& fontNames();
// The editor sizes in points, in menu order.
const QList<int>& fontSizes();

// The named fonts are those of the systems the program was designed on; where they are not
// installed, the closest Noto CJK faces stand in, so that the Japanese text looks right.
void fontSubstitutesRegister();

// The font name and font size items of the script window's Options menu. A choice applies to the
// three text areas, in order, and keeps exactly one mark.
class FontMenus : public QObject {
    Q_OBJECT
public:
    // Each submenu already holds item 0, made with the window.
    FontMenus(QMenu* fontMenu, QMenu* sizeMenu, QObject* parent = nullptr);

    // The text areas a choice applies to: script, object, result window.
    void setTargets(std::function<QList<TextArea*>()> targets);

    void fontMenuSet();
    void chooseFont(int index);
    void chooseFontSize(int index);

    QAction* fontItem(int index) const { return fontItems_.value(index); }
    QAction* sizeItem(int index) const { return sizeItems_.value(index); }
    int fontItemCount() const { return static_cast<int>(fontItems_.size()); }
    int sizeItemCount() const { return static_cast<int>(sizeItems_.size()); }
    // First checked position, -1 when none.
    int checkedFont() const;
    int checkedSize() const;

private:
    QAction* addItem(QMenu* menu, QList<QAction*>& items, void (FontMenus::*click)(int));

    QMenu* fontMenu_;
    QMenu* sizeMenu_;
    QList<QAction*> fontItems_;
    QList<QAction*> sizeItems_;
    std::function<QList<TextArea*>()> targets_;
};

} // namespace ruvex
