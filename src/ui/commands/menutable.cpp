#include "ui/commands/menutable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ruvex {

MenuRow itemRow(int id, const char* name, const char* caption, QList<QKeySequence> keys,
                std::function<void()> handler, std::function<bool()> available) {
    MenuRow row;
    row.id = id;
    row.name = QString::fromLatin1(name);
    row.caption = QString::fromUtf8(caption);
    row.keys = std::move(keys);
    if (handler)
        row.handler = [run = std::move(handler)](bool) { run(); };
    row.available = std::move(available);
    return row;
}

MenuRow checkRow(int id, const char* name, const char* caption,
                 std::function<void(bool checked)> handler, unsigned flags) {
    MenuRow row;
    row.id = id;
    row.name = QString::fromLatin1(name);
    row.caption = QString::fromUtf8(caption);
    row.handler = std::move(handler);
    row.flags = flags | MenuRow::Checkable;
    return row;
}

MenuRow separatorRow(int id, const char* name) {
    MenuRow row;
    row.kind = MenuRow::Kind::Separator;
    row.id = id;
    row.name = QString::fromLatin1(name);
    return row;
}

MenuRow submenuRow(int id, const char* name, const char* caption, unsigned flags,
                   std::vector<MenuRow> rows) {
    MenuRow row;
    row.kind = MenuRow::Kind::Submenu;
    row.id = id;
    row.name = QString::fromLatin1(name);
    row.caption = QString::fromUtf8(caption);
    row.flags = flags;
    row.rows = std::move(rows);
    return row;
}

QMenu* MenuTable::addMenu(QMenuBar* bar, const MenuDesign& design) {
    QMenu* menu = bar->addMenu(design.caption);
    menu->setObjectName(design.name);
    menus_[design.id] = menu;
    actions_[design.id] = menu->menuAction();
    addRows(menu, nullptr, design.rows);
    return menu;
}

void MenuTable::insertRows(int before, const std::vector<MenuRow>& rows) {
    QAction* at = action(before);
    if (!at)
        return;
    for (QObject* holder : at->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            addRows(menu, at, rows);
            return;
        }
    }
}

void MenuTable::addRows(QMenu* menu, QAction* before, const std::vector<MenuRow>& rows) {
    for (const MenuRow& row : rows) {
        QAction* action = make(menu, before, row);
        if (row.id != -1) {
            actions_[row.id] = action;
            rows_[row.id] = row;
        }
    }
}

QAction* MenuTable::make(QMenu* menu, QAction* before, const MenuRow& row) {
    switch (row.kind) {
    case MenuRow::Kind::Separator: {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setObjectName(row.name);
        menu->insertAction(before, separator);
        return separator;
    }
    case MenuRow::Kind::Submenu: {
        auto* sub = new QMenu(row.caption, menu);
        if (row.flags & MenuRow::NameOnItem)
            sub->menuAction()->setObjectName(row.name);
        else
            sub->setObjectName(row.name);
        menu->insertMenu(before, sub);
        if (row.id != -1)
            menus_[row.id] = sub;
        addRows(sub, nullptr, row.rows);
        return sub->menuAction();
    }
    case MenuRow::Kind::Item:
        break;
    }
    auto* action = new QAction(row.caption, menu);
    action->setObjectName(row.name);
    if (!row.keys.isEmpty())
        action->setShortcuts(row.keys);
    if (row.flags & MenuRow::Checkable) {
        action->setCheckable(true);
        action->setChecked(row.flags & MenuRow::Checked);
    }
    menu->insertAction(before, action);
    if (row.handler) {
        if (row.flags & MenuRow::OnToggle)
            QObject::connect(action, &QAction::toggled, action, row.handler);
        else
            QObject::connect(action, &QAction::triggered, action, row.handler);
    }
    return action;
}

QAction* MenuTable::action(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QMenu* MenuTable::menu(int id) const {
    const auto found = menus_.find(id);
    return found == menus_.end() ? nullptr : found->second;
}

QMenu* MenuTable::contextMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    for (const int id : context_) {
        if (id == Separator) {
            menu->addSeparator();
            continue;
        }
        const auto found = rows_.find(id);
        if (found == rows_.end())
            continue;
        const MenuRow& row = found->second;
        QAction* action = menu->addAction(row.caption);
        action->setShortcuts(row.keys);
        action->setEnabled(!row.available || row.available());
        if (row.handler)
            QObject::connect(action, &QAction::triggered, action,
                             [handler = row.handler] { handler(false); });
    }
    return menu;
}

} // namespace ruvex
