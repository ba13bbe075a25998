/*
 * Gives a panel window a menu of the scripts kept in a library folder, and a hidden bar for typing
 * names. rebuild reads the folder and makes actions that carry each entry's path to open,
 * beginRename, update or remove; it runs at each opening of the menu and after add, rename, remove
 * and undo. The bar serves both adding and renaming: renaming_ holds the path being renamed and is
 * empty for an add. Removed entries wait in removed_, newest last, for undoRemove.
 */
#include "ui/windows/librarymenu.h"

#include "run/chainfile.h"
#include "run/scriptlibrary.h"

#include "ui/messages.h"

#include "ui/commands/dialogobject.h"
#include "ui/editor/textarea.h"
#include "ui/windows/filefilter.h"
#include "ui/windows/panelwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/steptabs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QWidgetAction>

namespace ruvex {

namespace {

// The script window's chain, when it has more than one step.
std::optional<Chain> chainOf(PanelWindow* window) {
    // The cast gives null for a window that is not a script window. No chain is returned then or
    // for a single step, and the callers fall back to the editor's bytes.
    const auto* script = qobject_cast<ScriptWindow*>(window);
    if (!script || script->steps()->count() < 2)
        return std::nullopt;
    return script->chain();
}

} // namespace

LibraryMenu::LibraryMenu(PanelWindow* window) : QObject(window), window_(window) {
    menu_ = new QMenu(libraryMenuText(), window);
    menu_->setObjectName(QStringLiteral("libraryMenu"));
    QMenu* help = window->findChild<QMenu*>(QStringLiteral("helpMenu"));
    // insertMenu appends when the action before which to insert is null, so a window without a
    // help menu gets this one last.
    window->menuBar()->insertMenu(help ? help->menuAction() : nullptr, menu_);
    connect(menu_, &QMenu::aboutToShow, this, &LibraryMenu::rebuild);

    bar_ = new QToolBar(window);
    bar_->setObjectName(QStringLiteral("libraryBar"));
    bar_->setMovable(false);
    name_ = new QLineEdit(bar_);
    name_->setObjectName(QStringLiteral("libraryName"));
    name_->setPlaceholderText(libraryNameHint());
    name_->setAccessibleName(libraryNameHint());
    bar_->addWidget(name_);
    auto* ok = new QPushButton(caseRegisterOkText(), bar_);
    ok->setObjectName(QStringLiteral("libraryNameOk"));
    bar_->addWidget(ok);
    window->addToolBar(Qt::BottomToolBarArea, bar_);
    bar_->hide();
    connect(name_, &QLineEdit::returnPressed, this, &LibraryMenu::nameTyped);
    connect(ok, &QPushButton::clicked, this, &LibraryMenu::nameTyped);
    rebuild();
}

void LibraryMenu::nameTyped() {
    // A failed add or rename leaves the bar open with the typed text, so the name can be corrected
    // and sent again.
    if (renaming_.isEmpty() ? add(name_->text()) : rename(renaming_, name_->text())) {
        bar_->hide();
        window_->editor()->setFocus();
    }
}

// An empty folder_ stands for the default folder, which is worked out from appDir at each call.
QString LibraryMenu::folder() const {
    return folder_.isEmpty() ? libraryFolderOf(window_->common().appDir) : folder_;
}

// A missing folder is reported and the default taken in its place, with false as the result. The
// empty path means the default and is accepted unchecked. Menu and folderChanged are left to the
// callers.
bool LibraryMenu::setFolder(const QString& path) {
    const bool there = path.isEmpty() || QFileInfo(path).isDir();
    if (!there)
        window_->addReport(libraryFolderMissingMessage(path));
    folder_ = there ? path : QString();
    return there;
}

void LibraryMenu::chooseFolder() {
    DialogObject& dialog = window_->dialog();
    dialog.fileName = folder();
    if (dialog.showFolder(window_) != DialogOutcome::Ok)
        return;
    // Made absolute and clean so that the comparison with the default folder below works on text:
    // /a/x/../lib becomes /a/lib.
    QString chosen = QDir::cleanPath(QFileInfo(dialog.fileName).absoluteFilePath());
    // The settings file keeps one folder a line.
    if (chosen.contains(u'\n') || chosen.contains(u'\r')) {
        window_->report(libraryFolderInvalidMessage());
        return;
    }
    // Picking the default folder by hand is kept as the empty path, so folder() goes on following
    // appDir and the menu offers no way back to the default.
    if (chosen == QDir::cleanPath(libraryFolderOf(window_->common().appDir)))
        chosen.clear();
    if (!setFolder(chosen))
        return;
    window_->report(libraryFolderChosenMessage(folder()));
    emit folderChanged(chosen);
}

void LibraryMenu::rebuild() {
    menu_->clear();
    QAction* addItem = menu_->addAction(libraryAddText());
    addItem->setObjectName(QStringLiteral("libraryAddAction"));
    connect(addItem, &QAction::triggered, this, &LibraryMenu::beginAdd);
    if (!removed_.empty()) {
        QAction* undo = menu_->addAction(libraryUndoText(removed_.back().kept.fileName));
        undo->setObjectName(QStringLiteral("libraryUndoAction"));
        connect(undo, &QAction::triggered, this, &LibraryMenu::undoRemove);
    }
    QAction* folderItem = menu_->addAction(libraryFolderText());
    folderItem->setObjectName(QStringLiteral("libraryFolderAction"));
    connect(folderItem, &QAction::triggered, this, &LibraryMenu::chooseFolder);
    if (!folder_.isEmpty()) {
        QAction* back = menu_->addAction(libraryDefaultFolderText());
        back->setObjectName(QStringLiteral("libraryDefaultFolderAction"));
        connect(back, &QAction::triggered, this, [this] {
            setFolder({});
            window_->report(libraryFolderChosenMessage(folder()));
            emit folderChanged({});
        });
    }
    menu_->addSeparator();
    Failure failure;
    // No value means the folder could not be listed, an empty list that it holds no entries. The
    // add and folder items are already in the menu in both cases, so another folder can still be
    // chosen.
    const auto entries = libraryList(folder(), &failure);
    if (!entries) {
        window_->report(libraryListFailedMessage(failure));
        return;
    }
    if (entries->empty()) {
        menu_->addAction(libraryEmptyText())->setEnabled(false);
        return;
    }
    if (entries->size() > std::size_t(FilterFrom)) {
        auto* line = new QLineEdit(menu_);
        line->setObjectName(QStringLiteral("libraryFilter"));
        line->setPlaceholderText(libraryFilterHint());
        line->setAccessibleName(libraryFilterHint());
        line->setClearButtonEnabled(true);
        auto* item = new QWidgetAction(menu_);
        item->setDefaultWidget(line);
        menu_->addAction(item);
        connect(line, &QLineEdit::textChanged, this, &LibraryMenu::filter);
        // Return opens the first entry left.
        connect(line, &QLineEdit::returnPressed, this, [this] {
            // Goes by menu order and skips what the filter has hidden. The menu is closed by hand
            // because Return in the embedded line edit does not trigger a menu action.
            for (QAction* a : menu_->actions())
                if (a->objectName() == u"libraryEntry" && a->isVisible()) {
                    menu_->close();
                    a->trigger();
                    return;
                }
        });
        connect(menu_, &QMenu::aboutToShow, line, [this, item] { menu_->setActiveAction(item); });
    }
    const LangTable& langs = window_->common().langs;
    QMenu* removeMenu = nullptr;
    QMenu* renameMenu = nullptr;
    QMenu* updateMenu = nullptr;
    for (const LibraryEntry& entry : *entries) {
        const std::optional<int> position = langDetect(langs, entry.fileName);
        const QString language = position ? langs.at(position)->name : QString();
        QAction* item = menu_->addAction(libraryEntryText(entry.fileName, language));
        item->setObjectName(QStringLiteral("libraryEntry"));
        item->setData(entry.path);
        // The path is captured by value: the entries are gone once rebuild returns, long before
        // the click.
        connect(item, &QAction::triggered, this, [this, path = entry.path] { open(path); });
        // The submenus are made with the first entry. An empty list has returned above, so all
        // three exist after the loop; updateMenu is made together with renameMenu and needs no
        // test of its own.
        if (!removeMenu) {
            removeMenu = new QMenu(libraryRemoveMenuText(), menu_);
            removeMenu->menuAction()->setObjectName(QStringLiteral("libraryRemoveMenu"));
        }
        QAction* removeItem = removeMenu->addAction(entry.fileName);
        removeItem->setObjectName(QStringLiteral("libraryRemoveEntry"));
        removeItem->setData(entry.path);
        connect(removeItem, &QAction::triggered, this, [this, path = entry.path] { remove(path); });
        if (!renameMenu) {
            renameMenu = new QMenu(libraryRenameMenuText(), menu_);
            renameMenu->menuAction()->setObjectName(QStringLiteral("libraryRenameMenu"));
            updateMenu = new QMenu(libraryUpdateMenuText(), menu_);
            updateMenu->menuAction()->setObjectName(QStringLiteral("libraryUpdateMenu"));
        }
        QAction* renameItem = renameMenu->addAction(entry.fileName);
        renameItem->setObjectName(QStringLiteral("libraryRenameEntry"));
        renameItem->setData(entry.path);
        connect(renameItem, &QAction::triggered, this,
                [this, path = entry.path] { beginRename(path); });
        QAction* updateItem = updateMenu->addAction(entry.fileName);
        updateItem->setObjectName(QStringLiteral("libraryUpdateEntry"));
        updateItem->setData(entry.path);
        connect(updateItem, &QAction::triggered, this, [this, path = entry.path] { update(path); });
    }
    menu_->addSeparator();
    menu_->addMenu(renameMenu);
    menu_->addMenu(updateMenu);
    menu_->addMenu(removeMenu);
}

// Matches the file name taken from the action's stored path, not its label, which is also built
// from the language's name. "REP" keeps report.sed visible, and an empty text shows all entries
// again. The rename, update and remove submenus are not filtered.
void LibraryMenu::filter(const QString& text) {
    for (QAction* a : menu_->actions())
        if (a->objectName() == u"libraryEntry")
            a->setVisible(
                QFileInfo(a->data().toString()).fileName().contains(text, Qt::CaseInsensitive));
}

void LibraryMenu::beginAdd() {
    // Drops a rename that was begun but not finished; otherwise nameTyped would rename that entry
    // instead of adding a new one.
    renaming_.clear();
    name_->setPlaceholderText(libraryNameHint());
    name_->setText(QFileInfo(window_->path()).completeBaseName());
    bar_->show();
    name_->setFocus();
    name_->selectAll();
}

bool LibraryMenu::add(const QString& name) {
    const QString trimmed = name.trimmed();
    if (!isLibraryName(trimmed)) {
        window_->report(libraryNameInvalidMessage());
        return false;
    }
    // A chain is kept as one chain file, every step's script inline.
    const std::optional<Chain> chain = chainOf(window_);
    // For a chain, a made-up path with the chain extension replaces the window's path, because the
    // entry will hold a chain file and not the script that is open.
    const QString fileName =
        libraryFileName(trimmed, chain ? QStringLiteral("steps") + QLatin1String(ChainFileExtension)
                                       : window_->path());
    bool exists = false;
    Failure failure;
    if (!(chain ? libraryAddChain(folder(), fileName, *chain, window_->path(), &exists, &failure)
                : libraryAdd(folder(), fileName, window_->editor()->bytes(), window_->path(),
                             &exists, &failure))) {
        window_->report(exists ? libraryExistsMessage(fileName) : libraryAddFailedMessage(failure));
        return false;
    }
    window_->report(libraryAddedMessage(fileName));
    rebuild();
    return true;
}

void LibraryMenu::open(const QString& path) {
    window_->openPath(path);
}

void LibraryMenu::beginRename(const QString& path) {
    renaming_ = path;
    const QFileInfo entry(path);
    name_->setPlaceholderText(libraryRenameHint(entry.fileName()));
    name_->setText(entry.fileName());
    bar_->show();
    name_->setFocus();
    // Selects the name without its last extension, so typing over it keeps the extension: for
    // a.b.sed the first 3 characters, a.b, are selected.
    name_->setSelection(0, int(entry.completeBaseName().size()));
}

bool LibraryMenu::rename(const QString& path, const QString& name) {
    const QString trimmed = name.trimmed();
    if (!isLibraryName(trimmed)) {
        window_->report(libraryNameInvalidMessage());
        return false;
    }
    const LibraryEntry entry{QFileInfo(path).fileName(), path};
    const QString fileName = libraryFileName(trimmed, path);
    bool exists = false;
    Failure failure;
    if (!libraryRename(entry, fileName, &exists, &failure)) {
        window_->report(exists ? libraryExistsMessage(fileName)
                               : libraryRenameFailedMessage(failure));
        return false;
    }
    // From nameTyped, path is a reference to renaming_ itself, so it must not be read after this
    // line; entry took its copies before. The failing returns above leave renaming_ set, and the
    // bar can try the same entry again.
    renaming_.clear();
    window_->report(libraryRenamedMessage(entry.fileName, fileName));
    rebuild();
    return true;
}

bool LibraryMenu::update(const QString& path) {
    const LibraryEntry entry{QFileInfo(path).fileName(), path};
    Failure failure;
    // chainOf gives nothing for a single step, so a chain file needs the second look below;
    // otherwise the bare script would be written into it. The names in the folder stay as they
    // are, so no rebuild follows.
    std::optional<Chain> chain = chainOf(window_);
    if (!chain && isChainFile(path))
        if (const auto* script = qobject_cast<ScriptWindow*>(window_))
            chain = script->chain(); // a chain entry of one step stays a chain file
    if (!(chain ? libraryUpdateChain(entry, *chain, &failure)
                : libraryUpdate(entry, window_->editor()->bytes(), &failure))) {
        window_->report(libraryUpdateFailedMessage(failure));
        return false;
    }
    window_->report(libraryUpdatedMessage(entry.fileName));
    return true;
}

// Puts back the entry removed last, into the folder it came from even when another folder is
// chosen now. On failure the record stays in removed_, so the undo can be tried again.
bool LibraryMenu::undoRemove() {
    if (removed_.empty())
        return false;
    const Removed& last = removed_.back();
    bool exists = false;
    Failure failure;
    if (!libraryRestore(last.folder, last.kept, &exists, &failure)) {
        window_->report(exists ? libraryExistsMessage(last.kept.fileName)
                               : libraryRestoreFailedMessage(failure));
        return false;
    }
    // Reported before pop_back, because last refers to the element that goes.
    window_->report(libraryRestoredMessage(last.kept.fileName));
    removed_.pop_back();
    rebuild();
    return true;
}

bool LibraryMenu::remove(const QString& path) {
    Failure failure;
    const LibraryEntry entry{QFileInfo(path).fileName(), path};
    // Read whole first: what cannot be put back is not removed.
    Removed removed{QFileInfo(path).path(), {}};
    // The order of the two calls matters: libraryRemove runs only when libraryKeep has succeeded.
    // The kept copy lives in removed_, so undo is possible as long as this object exists.
    if (!libraryKeep(entry, &removed.kept, &failure) || !libraryRemove(entry, &failure)) {
        window_->report(libraryRemoveFailedMessage(failure));
        return false;
    }
    removed_.push_back(std::move(removed));
    window_->report(libraryRemovedMessage(entry.fileName));
    rebuild();
    return true;
}

} // namespace ruvex
