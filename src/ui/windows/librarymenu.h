#pragma once

#include "run/scriptlibrary.h"

#include <QObject>
#include <QString>
#include <vector>

class QLineEdit;
class QMenu;
class QToolBar;

namespace ruvex {

class PanelWindow;

// スクリプト集 in the script window: 登録... keeps a copy of the script (and its cases) in
// library/ of the program folder under a name typed in a field at the window's foot; the menu
// lists the entries with their language; choosing one opens it (an undoable Open, the language
// by its extension); 削除 removes one (元に戻す puts it back while the program runs); an entry
// can be renamed (in the same field) or updated from the script. The folder can be another one.
class LibraryMenu : public QObject {
    Q_OBJECT
public:
    // Its menu goes before the window's ヘルプ.
    explicit LibraryMenu(PanelWindow* window);

    QMenu* menu() const { return menu_; }
    QToolBar* nameBar() const { return bar_; }
    QLineEdit* nameField() const { return name_; }
    QString folder() const;
    // The folder the entries are in; empty: library/ of the program folder. A folder that is
    // not there is told and the default used (false).
    bool setFolder(const QString& path);
    // フォルダの変更...: the folder dialog; told and signalled when one is chosen.
    void chooseFolder();
    // Over this many entries the menu has a filter line at its top.
    static constexpr int FilterFrom = 15;

    // The menu's items as the folder has them now (also each time the menu opens).
    void rebuild();
    // 登録...: the field comes up with the script's own name.
    void beginAdd();
    // The script under name; false (told) when refused or not written.
    bool add(const QString& name);
    void open(const QString& path);
    bool remove(const QString& path);
    // 名前の変更: the field comes up with the entry's name.
    void beginRename(const QString& path);
    bool rename(const QString& path, const QString& name);
    bool update(const QString& path);
    // The last removed entry written back; false (told) when it cannot be.
    bool undoRemove();
    // The entries whose names hold text shown, the others hidden.
    void filter(const QString& text);

signals:
    // The folder to keep in the settings; empty for the default.
    void folderChanged(const QString& folder);

private:
    void nameTyped();

    struct Removed {
        QString folder;
        LibraryKept kept;
    };

    PanelWindow* window_;
    QString folder_;
    QString renaming_; // the entry the field renames; empty: it names a new one
    std::vector<Removed> removed_;
    QMenu* menu_ = nullptr;
    QToolBar* bar_ = nullptr;
    QLineEdit* name_ = nullptr;
};

} // namespace ruvex
