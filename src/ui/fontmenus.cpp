/*
 * Fills two menus with font names and sizes and applies the picked one to the text widgets. The
 * constructor makes item 0 of each menu, and FontMenuSet captions it and appends the rest. Each
 * item's trigger passes its list position to a click handler, which asks targets_ for the widgets,
 * changes one property of their fonts and moves the check mark. The handlers read the value from
 * the item's caption, so FontMenuSet must run before a choice means anything.
 */
#include "ui/fontmenus.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace ruvex {

const QStringList& FontNames() {
    static const QStringList names{QStringLiteral("ＭＳ 明朝"),   QStringLiteral("ＭＳ ゴシック"),
                                   QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("ＭＳ Ｐゴシック"),
                                   QStringLiteral("ＪＳ明朝"),    QStringLiteral("ＪＳゴシック")};
    return names;
}

const QList<int>& FontSizes() {
    static const QList<int> sizes{8, 9, 10, 11, 12, 14, 16, 18};
    return sizes;
}

void FontSubstitutesRegister() {
    const QString serif = QStringLiteral("Noto Serif CJK JP");
    const QString sans = QStringLiteral("Noto Sans CJK JP");
    const QString mono = QStringLiteral("Noto Sans Mono CJK JP");
    const QString names[6][2] = {{FontNames()[0], serif}, {FontNames()[1], mono},
                                 {FontNames()[2], serif}, {FontNames()[3], sans},
                                 {FontNames()[4], serif}, {FontNames()[5], sans}};
    for (const auto& pair : names) {
        // A family that already has a substitute keeps it, so a second call adds nothing.
        if (QFont::substitutes(pair[0]).isEmpty())
            QFont::insertSubstitution(pair[0], pair[1]);
    }
}

FontMenus::FontMenus(QMenu* fontnMenu, QMenu* fontzMenu, QObject* parent)
    : QObject(parent), fontnMenu_(fontnMenu), fontzMenu_(fontzMenu) {
    addItem(fontnMenu_, fontn_, &FontMenus::Fontn_click)->setText(QStringLiteral("dummy"));
    addItem(fontzMenu_, fontz_, &FontMenus::Fontz_click)->setText(QStringLiteral("dummy"));
}

void FontMenus::setTargets(std::function<QList<QPlainTextEdit*>()> targets) {
    targets_ = std::move(targets);
}

QAction* FontMenus::addItem(QMenu* menu, QList<QAction*>& items, void (FontMenus::*click)(int)) {
    auto* action = menu->addAction(QString());
    action->setCheckable(true);
    // Taken before the append, so it equals the item's own position: the first item gets 0.
    const int index = static_cast<int>(items.size());
    connect(action, &QAction::triggered, this, [this, click, index] { (this->*click)(index); });
    items.append(action);
    return action;
}

void FontMenus::FontMenuSet() {
    for (int i = 0; i < FontNames().size(); ++i) {
        // Item 0 exists since the constructor and only gets its caption. Each run appends the
        // others, so this is meant to run once.
        if (i != 0)
            addItem(fontnMenu_, fontn_, &FontMenus::Fontn_click);
        fontn_[i]->setText(FontNames()[i]);
    }
    for (int i = 0; i < FontSizes().size(); ++i) {
        if (i != 0)
            addItem(fontzMenu_, fontz_, &FontMenus::Fontz_click);
        fontz_[i]->setText(QString::number(FontSizes()[i]));
    }
}

void FontMenus::Fontn_click(int index) {
    const QAction* item = fontn(index);
    if (!item)
        return;
    if (targets_) {
        for (QPlainTextEdit* text : targets_()) {
            // Changing a copy of the widget's own font keeps its size and style.
            QFont font = text->font();
            font.setFamily(item->text());
            text->setFont(font);
        }
    }
    // Qt has already toggled the clicked item, so picking the marked one again would clear it;
    // this loop sets it back. setChecked does not emit triggered, so the handler is not
    // re-entered.
    for (int i = 0; i < fontn_.size(); ++i)
        fontn_[i]->setChecked(i == index);
}

void FontMenus::Fontz_click(int index) {
    const QAction* item = fontz(index);
    if (!item)
        return;
    // The caption's leading decimal number is the size in points.
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+(\\.\\d+)?)"));
    const QRegularExpressionMatch match = leading.match(item->text());
    // "12" gives 12.0. A caption without a leading number gives 0, which leaves the fonts alone
    // because a point size must be above zero, yet the mark still moves.
    const double points = match.hasMatch() ? match.captured(1).toDouble() : 0;
    if (points > 0 && targets_) {
        for (QPlainTextEdit* text : targets_()) {
            QFont font = text->font();
            font.setPointSizeF(points);
            text->setFont(font);
        }
    }
    for (int i = 0; i < fontz_.size(); ++i)
        fontz_[i]->setChecked(i == index);
}

int FontMenus::checkedFont() const {
    for (int i = 0; i < fontn_.size(); ++i)
        if (fontn_[i]->isChecked())
            return i;
    return -1;
}

int FontMenus::checkedSize() const {
    for (int i = 0; i < fontz_.size(); ++i)
        if (fontz_[i]->isChecked())
            return i;
    return -1;
}

} // namespace ruvex
