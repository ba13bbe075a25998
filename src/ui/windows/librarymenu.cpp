#include "ui/windows/librarymenu.h"

#include "run/scriptlibrary.h"

#include "ui/messages.h"

#include "ui/editor/textarea.h"
#include "ui/windows/filefilter.h"
#include "ui/windows/panelwindow.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

namespace ruvex {

LibraryMenu::LibraryMenu(PanelWindow* window) : QObject(window), window_(window) {
    menu_ = new QMenu(libraryMenuText(), window);
    menu_->setObjectName(QStringLiteral("libraryMenu"));
    QMenu* help = window->findChild<QMenu*>(QStringLiteral("helpMenu"));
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
    const auto typed = [this] {
        if (add(name_->text())) {
            bar_->hide();
            window_->editor()->setFocus();
        }
    };
    connect(name_, &QLineEdit::returnPressed, this, typed);
    connect(ok, &QPushButton::clicked, this, typed);
    rebuild();
}

QString LibraryMenu::folder() const {
    return libraryFolderOf(window_->common().appDir);
}

void LibraryMenu::rebuild() {
    menu_->clear();
    QAction* addItem = menu_->addAction(libraryAddText());
    addItem->setObjectName(QStringLiteral("libraryAddAction"));
    connect(addItem, &QAction::triggered, this, &LibraryMenu::beginAdd);
    menu_->addSeparator();
    Failure failure;
    const auto entries = libraryList(folder(), &failure);
    if (!entries) {
        window_->report(libraryListFailedMessage(failure));
        return;
    }
    if (entries->empty()) {
        menu_->addAction(libraryEmptyText())->setEnabled(false);
        return;
    }
    const LangTable& langs = window_->common().langs;
    QMenu* removeMenu = nullptr;
    for (const LibraryEntry& entry : *entries) {
        const std::optional<int> position = langDetect(langs, entry.fileName);
        const QString language = position ? langs.at(position)->name : QString();
        QAction* item = menu_->addAction(libraryEntryText(entry.fileName, language));
        item->setObjectName(QStringLiteral("libraryEntry"));
        item->setData(entry.path);
        connect(item, &QAction::triggered, this, [this, path = entry.path] { open(path); });
        if (!removeMenu) {
            removeMenu = new QMenu(libraryRemoveMenuText(), menu_);
            removeMenu->menuAction()->setObjectName(QStringLiteral("libraryRemoveMenu"));
        }
        QAction* removeItem = removeMenu->addAction(entry.fileName);
        removeItem->setObjectName(QStringLiteral("libraryRemoveEntry"));
        removeItem->setData(entry.path);
        connect(removeItem, &QAction::triggered, this, [this, path = entry.path] { remove(path); });
    }
    menu_->addSeparator();
    menu_->addMenu(removeMenu);
}

void LibraryMenu::beginAdd() {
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
    const QString fileName = libraryFileName(trimmed, window_->path());
    bool exists = false;
    Failure failure;
    if (!libraryAdd(folder(), fileName, window_->editor()->bytes(), window_->path(), &exists,
                    &failure)) {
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

bool LibraryMenu::remove(const QString& path) {
    Failure failure;
    const LibraryEntry entry{QFileInfo(path).fileName(), path};
    if (!libraryRemove(entry, &failure)) {
        window_->report(libraryRemoveFailedMessage(failure));
        return false;
    }
    window_->report(libraryRemovedMessage(entry.fileName));
    rebuild();
    return true;
}

} // namespace ruvex
