#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ruvex {

// One line of a window's menu table: an item, a separator, or a submenu (its own rows, or filled
// by its window). The id is the window's enum value for the line; the name is the objectName that
// tests and e2e scripts find it by.
struct MenuRow {
    enum class Kind { Item, Separator, Submenu };
    enum Flag : unsigned {
        Checkable = 1,
        Checked = 2,    // checked from the start
        OnToggle = 4,   // the handler follows every change of the check, also one the program makes
        NameOnItem = 8, // a submenu's name is its item's in the parent menu, not the menu's own
    };
    Kind kind = Kind::Item;
    int id = -1; // -1: no lookup by id
    QString name;
    QString caption;
    QList<QKeySequence> keys; // the menu shows the first
    std::function<void(bool checked)> handler;
    // Whether the context menu's item can be chosen now; none: always.
    std::function<bool()> available;
    unsigned flags = 0;
    std::vector<MenuRow> rows; // a submenu's
};

// The rows are written as the menus read: caption and objectName in the program's own words.
MenuRow itemRow(int id, const char* name, const char* caption, QList<QKeySequence> keys,
                std::function<void()> handler, std::function<bool()> available = {});
// A checkable item; OnToggle in flags when the handler follows the program's changes too.
MenuRow checkRow(int id, const char* name, const char* caption,
                 std::function<void(bool checked)> handler, unsigned flags = 0);
MenuRow separatorRow(int id, const char* name);
MenuRow submenuRow(int id, const char* name, const char* caption, unsigned flags = 0,
                   std::vector<MenuRow> rows = {});

// One menu of the bar.
struct MenuDesign {
    int id;
    QString name;
    QString caption;
    std::vector<MenuRow> rows;
};

// A window's menus, made from its table: the menu bar's items and the context menu over its text
// come from the same rows (caption, keys, handler), and the code finds them by id.
class MenuTable {
public:
    static constexpr int Separator = -1;

    // Adds the menu at the end of the bar.
    QMenu* addMenu(QMenuBar* bar, const MenuDesign& design);
    // Puts the rows into the menu that holds the line `before`, ahead of it.
    void insertRows(int before, const std::vector<MenuRow>& rows);
    // The ids the context menu shows, in its order; Separator between groups.
    void setContext(std::vector<int> ids) { context_ = std::move(ids); }
    const std::vector<int>& context() const { return context_; }

    // The item, submenu item or separator of an id; null when the table has none.
    QAction* action(int id) const;
    // The menu of a bar menu's or submenu's id; null when the table has none.
    QMenu* menu(int id) const;
    // A new menu of the context ids' rows, parented to parent: their captions, keys and handlers,
    // each enabled while its row says it is available.
    QMenu* contextMenu(QWidget* parent) const;

private:
    void addRows(QMenu* menu, QAction* before, const std::vector<MenuRow>& rows);
    QAction* make(QMenu* menu, QAction* before, const MenuRow& row);

    std::map<int, MenuRow> rows_;
    std::map<int, QAction*> actions_;
    std::map<int, QMenu*> menus_;
    std::vector<int> context_;
};

} // namespace ruvex
