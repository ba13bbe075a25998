/*
 * Fills the font and size menus from two fixed lists and applies a chosen item to the text areas.
 * An item's position in its list is its identity: it indexes the names or sizes, is bound to the
 * item's click and decides which mark is set. The constructor makes item 0 of each menu,
 * fontMenuSet() adds the rest and the captions, and the choose functions read the font or size
 * back from the caption.
 */
#include "ui/commands/fontmenus.h"

#include "ui/editor/textarea.h"
#include <QAction>
#include <QFont>
#include <QMenu>
#include <QRegularExpression>

namespace ruvex {

const QStringList& fontNames() {
    static const QStringList names{QStringLiteral("ＭＳ 明朝"),   QStringLiteral("ＭＳ ゴシック"),
                                   QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("ＭＳ Ｐゴシック"),
                                   QStringLiteral("ＪＳ明朝"),    QStringLiteral("ＪＳゴシック")};
    return names;
}

const QList<int>& fontSizes() {
    static const QList<int> sizes{8, 9, 10, 11, 12, 14, 16, 18};
    return sizes;
}

void fontSubstitutesRegister() {
    // The names without Ｐ are fixed-width faces where they are installed; columns of a tool's
    // output only line up in a fixed-width stand-in. Each list falls back to a face of
    // fonts-noto-cjk.
    const QString serif = QStringLiteral("Noto Serif CJK JP");
    const QString sans = QStringLiteral("Noto Sans CJK JP");
    const QString mono = QStringLiteral("Noto Sans Mono CJK JP");
    const QString fixedSerif = QStringLiteral("IPAMincho");
    // One row for each entry of fontNames(), in the same order; a new name needs a row here and a
    // higher loop bound.
    const QStringList standIns[6] = {{fixedSerif, mono}, {mono}, {serif}, {sans},
                                     {fixedSerif, mono}, {mono}};
    for (int i = 0; i < 6; ++i) {
        // A name that already has substitutes keeps them, so a second call adds nothing.
        if (QFont::substitutes(fontNames()[i]).isEmpty())
            QFont::insertSubstitutions(fontNames()[i], standIns[i]);
    }
}

FontMenus::FontMenus(QMenu* fontMenu, QMenu* sizeMenu, QObject* parent)
    : QObject(parent), fontMenu_(fontMenu), sizeMenu_(sizeMenu) {
    addItem(fontMenu_, fontItems_, &FontMenus::chooseFont)->setText(QStringLiteral("dummy"));
    addItem(sizeMenu_, sizeItems_, &FontMenus::chooseFontSize)->setText(QStringLiteral("dummy"));
}

void FontMenus::setTargets(std::function<QList<TextArea*>()> targets) {
    targets_ = std::move(targets);
}

QAction* FontMenus::addItem(QMenu* menu, QList<QAction*>& items, void (FontMenus::*click)(int)) {
    auto* action = menu->addAction(QString());
    action->setCheckable(true);
    // Taken before the append, so the first item gets 0. Items are never removed or reordered
    // here, which keeps the bound index right.
    const int index = static_cast<int>(items.size());
    connect(action, &QAction::triggered, this, [this, click, index] { (this->*click)(index); });
    items.append(action);
    return action;
}

// Item 0 exists already and only gets its caption, so six names add five items and eight sizes add
// seven. Meant to run once: another call would append further items without captions.
void FontMenus::fontMenuSet() {
    for (int i = 0; i < fontNames().size(); ++i) {
        if (i != 0)
            addItem(fontMenu_, fontItems_, &FontMenus::chooseFont);
        fontItems_[i]->setText(fontNames()[i]);
    }
    for (int i = 0; i < fontSizes().size(); ++i) {
        if (i != 0)
            addItem(sizeMenu_, sizeItems_, &FontMenus::chooseFontSize);
        sizeItems_[i]->setText(QString::number(fontSizes()[i]));
    }
}

void FontMenus::chooseFont(int index) {
    const QAction* item = fontItem(index);
    // An index outside the list gives null, and then both fonts and marks stay as they are.
    if (!item)
        return;
    if (targets_) {
        for (TextArea* text : targets_()) {
            // Changing a copy of the area's own font keeps its size; chooseFontSize() keeps the
            // family in the same way.
            QFont font = text->font();
            font.setFamily(item->text());
            text->setFont(font);
        }
    }
    // A click has already toggled the checkable item, so choosing the marked one again would clear
    // it; this loop sets it back. setChecked() does not emit triggered, so no choice is run again.
    for (int i = 0; i < fontItems_.size(); ++i)
        fontItems_[i]->setChecked(i == index);
}

void FontMenus::chooseFontSize(int index) {
    const QAction* item = sizeItem(index);
    if (!item)
        return;
    // The caption's leading decimal number is the size in points.
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+(\\.\\d+)?)"));
    const QRegularExpressionMatch match = leading.match(item->text());
    // "10.5" gives 10.5 and "12" gives 12; a caption without a leading number gives 0, which
    // leaves the fonts alone but still moves the mark.
    const double points = match.hasMatch() ? match.captured(1).toDouble() : 0;
    if (points > 0 && targets_) {
        for (TextArea* text : targets_()) {
            QFont font = text->font();
            font.setPointSizeF(points);
            text->setFont(font);
        }
    }
    for (int i = 0; i < sizeItems_.size(); ++i)
        sizeItems_[i]->setChecked(i == index);
}

// Items are created unchecked, so this is -1 until one is checked.
int FontMenus::checkedFont() const {
    for (int i = 0; i < fontItems_.size(); ++i)
        if (fontItems_[i]->isChecked())
            return i;
    return -1;
}

int FontMenus::checkedSize() const {
    for (int i = 0; i < sizeItems_.size(); ++i)
        if (sizeItems_[i]->isChecked())
            return i;
    return -1;
}

} // namespace ruvex
