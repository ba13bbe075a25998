#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QMenu;
class QToolBar;

namespace ruvex {

class PanelWindow;

// スクリプト集 in the script window: 登録... keeps a copy of the script (and its cases) in
// library/ of the program folder under a name typed in a field at the window's foot; the menu
// lists the entries with their language; choosing one opens it (an undoable Open, the language
// by its extension); 削除 removes one.
class LibraryMenu : public QObject {
    Q_OBJECT
public:
    // Its menu goes before the window's ヘルプ.
    explicit LibraryMenu(PanelWindow* window);

    QMenu* menu() const { return menu_; }
    QToolBar* nameBar() const { return bar_; }
    QLineEdit* nameField() const { return name_; }
    QString folder() const;

    // The menu's items as the folder has them now (also each time the menu opens).
    void rebuild();
    // 登録...: the field comes up with the script's own name.
    void beginAdd();
    // The script under name; false (told) when refused or not written.
    bool add(const QString& name);
    void open(const QString& path);
    bool remove(const QString& path);

private:
    PanelWindow* window_;
    QMenu* menu_ = nullptr;
    QToolBar* bar_ = nullptr;
    QLineEdit* name_ = nullptr;
};

} // namespace ruvex
