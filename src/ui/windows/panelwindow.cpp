/*
 * Builds and runs a main window around one text area and its file: a path box, menus, status
 * labels and a bar for changes on disk. File commands end in calls on the document object, whose
 * outcome is told in the status bar; the document's signals then bring title, path box, coding
 * marks and Save back in step. The constructor's order matters, since its first refresh touches
 * most of these widgets. Designed places are in twips and converted on use, and a requested outer
 * rectangle waits until the window has a frame.
 */
#include "ui/windows/panelwindow.h"

#include "ui/commands/findbar.h"
#include "ui/commands/gotolinebar.h"
#include "ui/windows/textbars.h"

#include "core/textfile.h"
#include "ui/commands/editcommands.h"
#include "ui/commands/menutable.h"
#include "ui/commands/printcommand.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/windows/filefilter.h"
#include "ui/windows/geometry.h"
#include "ui/windows/icon.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace ruvex {

namespace {

// File > 文字コード, in the menu's order. UTF-16 written anew gets its byte order mark.
struct CodingItem {
    const char* name;
    const char* caption;
    Encoding encoding;
    bool bom;
};
// The order is a contract: buildMenus makes one row per entry, and showCoding pairs the group's
// actions with these entries by position. A row added to the submenu by other means would shift
// the check marks.
constexpr CodingItem CodingItems[] = {
    {"utf8Action", "UTF-8", Encoding::Utf8, false},
    {"utf8BomAction", "UTF-8 (BOM)", Encoding::Utf8, true},
    {"utf16LeAction", "UTF-16LE", Encoding::Utf16Le, true},
    {"utf16BeAction", "UTF-16BE", Encoding::Utf16Be, true},
    {"shiftJisAction", "Shift_JIS", Encoding::ShiftJis, false},
    {"eucJpAction", "EUC-JP", Encoding::EucJp, false},
};

// Only UTF-8 has two items, so only there must the byte order mark agree. A UTF-16LE text without
// a mark still checks the UTF-16LE item, though that item's bom is true; a UTF-8 text with a mark
// checks UTF-8 (BOM) and not UTF-8.
bool itemShows(const CodingItem& item, TextCoding coding) {
    return item.encoding == coding.encoding &&
           (item.encoding != Encoding::Utf8 || item.bom == coding.bom);
}

} // namespace

PanelWindow::PanelWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                         const PanelDesign& design, QWidget* parent)
    : QMainWindow(parent), common_(common), dialog_(std::move(dialog)), design_(design) {
    setWindowTitle(design.caption);
    setWindowIcon(programIcon());
    claim_ = new ShortcutClaim(this);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    client_->installEventFilter(this);
    // The controls' designed font; where it is not installed its stand-in takes its place.
    QFont controls = client_->font();
    controls.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    controls.setPointSizeF(9);
    client_->setFont(controls);

    const TwipScale scale = TwipScale::of(this);
    pathBox_ = new QLineEdit(client_);
    pathBox_->setObjectName(QStringLiteral("pathBox"));
    pathBox_->setGeometry(scale.pixels(design.pathBoxPlace.x(), design.pathBoxPlace.y(),
                                       design.pathBoxPlace.width(), design.pathBoxPlace.height()));
    QPalette palette = pathBox_->palette();
    palette.setColor(QPalette::Base, design.back);
    palette.setColor(QPalette::Text, design.ink);
    pathBox_->setPalette(palette);
    claimShortcuts(pathBox_);
    // Enter takes the typed path; the box never keeps showing a path that is not the window's.
    connect(pathBox_, &QLineEdit::returnPressed, this, [this] {
        // An empty answer means there is nothing to take. Whatever pathEntered makes of the name,
        // showPath follows and writes back the path the window really has.
        const QString typed = typedPath(pathBox_->text(), this->path());
        if (!typed.isEmpty())
            pathEntered(typed);
        showPath();
    });
    // Also sent when the box loses the focus, so a name typed but not entered is dropped. On Enter
    // it comes after returnPressed, when the name has already been taken.
    connect(pathBox_, &QLineEdit::editingFinished, this, &PanelWindow::showPath);

    editor_ = new TextArea(client_);
    editor_->setObjectName(QStringLiteral("editor"));
    editor_->setAccessibleName(design.textName);
    QFont font = editor_->font();
    font.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(9.75);
    editor_->setFont(font);
    editor_->setGeometry(scale.pixels(design.editorPlace.x(), design.editorPlace.y(),
                                      design.editorPlace.width(), design.editorPlace.height()));
    claimShortcuts(editor_);
    editor_->setFocus(); // the window starts with its text area focused
    document_ = new TextDocument(editor_, this);

    statusBar()->setSizeGripEnabled(true);
    textBars_ = new TextBars(this, editor_);
    menus_ = std::make_unique<MenuTable>();
    buildMenus();
    textBars_->setLineNumbersAction(action(PanelItem::LineNumbers));
    // The right-click menu is the window's, from its menu table.
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = contextMenu();
        // The menu is deleted once it closes, so its pointer must not be kept; popup returns at
        // once, and the menu lives on after this handler. The position is in viewport coordinates,
        // hence the mapping through the viewport.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(editor_->viewport()->mapToGlobal(at));
    });
    for (QLineEdit* field : textBars_->findBar()->findChildren<QLineEdit*>())
        claimShortcuts(field);
    for (QLineEdit* field : textBars_->goToBar()->findChildren<QLineEdit*>())
        claimShortcuts(field);
    unwrapped_ = new QLabel(QStringLiteral("折り返しなし"), this);
    unwrapped_->setObjectName(QStringLiteral("unwrappedLabel"));
    unwrapped_->setToolTip(
        QStringLiteral("大きなテキストは折り返さずに表示します (編集 > 折り返し)"));
    statusBar()->addPermanentWidget(unwrapped_);
    unwrapped_->hide();
    codingLabel_ = new QLabel(this);
    codingLabel_->setObjectName(QStringLiteral("codingLabel"));
    codingLabel_->setToolTip(QStringLiteral("保存する文字コードと改行 (ファイル > 文字コード)"));
    statusBar()->addPermanentWidget(codingLabel_);
    connect(editor_, &TextArea::wrappedChanged, this, &PanelWindow::showWrapState);
    connect(editor_, &TextArea::differsChanged, this, &PanelWindow::tellTextState);
    connect(editor_, &TextArea::textChanged, this, [this] {
        if (!editor_->isLoading())
            emit textStateChanged();
    });
    connect(document_, &TextDocument::stateChanged, this, &PanelWindow::documentChanged);
    buildDiskBar();
    connect(document_, &TextDocument::diskChanged, this, &PanelWindow::showDiskChange);
    // Brings the widgets to their first state. It uses the Save action, the coding items and
    // label, and the disk bar, so it must stay below the lines that make them.
    documentChanged();

    // Only the position is set here. The size waits for fitClientToDesign, which has to count the
    // status bar with all that was put into it.
    move(scale.pixelsX(design.place.x()), scale.pixelsY(design.place.y()));
    // A function and not a font, so printing asks for the editor's font at that time and follows
    // later changes.
    printFont_ = [this] { return editor_->font(); };
}

PanelWindow::~PanelWindow() {
    // The box loses the focus while the window is taken down, after this part of it is gone.
    pathBox_->disconnect(this);
    // These children are deleted by the base class's destructor, after members such as menus_ are
    // gone. A signal sent in between would run a handler on destroyed members.
    editor_->disconnect(this);
    document_->disconnect(this);
}

void PanelWindow::fitClientToDesign() {
    // The designed client area is the central widget: the menu bar and the status bar (with
    // whatever the window put into it) come on top of it.
    const TwipScale scale = TwipScale::of(this);
    const QSize wanted(scale.pixelsX(design_.place.width()), scale.pixelsY(design_.place.height()));
    // The first resize is an estimate from the bars' size hints. Activating the layout gives the
    // client its real size, and the second resize adds what is missing: with 489 pixels wanted and
    // 485 reached, the window grows by 4. Without the activation client_ could still have its old
    // size and the correction would be wrong.
    resize(wanted.width(),
           wanted.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (layout())
        layout()->activate();
    resize(size() + (wanted - client_->size()));
}

namespace {

// The menu table takes plain numbers, so look-ups by PanelItem go through here. The coding items
// have no PanelItem and are given -1; they are reached through their submenu instead.
constexpr int id(PanelItem item) {
    return static_cast<int>(item);
}

} // namespace

void PanelWindow::buildMenus() {
    // File > 文字コード, one item an encoding.
    std::vector<MenuRow> codings;
    for (const CodingItem& c : CodingItems)
        codings.push_back(
            checkRow(-1, c.name, c.caption, [this, c](bool) { chooseCoding(c.encoding, c.bom); }));
    // Turns a command of this window into a row's callback. The member pointer is copied into the
    // callback, because the argument is gone by the time the item is chosen.
    const auto call = [this](void (PanelWindow::*command)()) {
        return [this, command] { (this->*command)(); };
    };
    const auto selection = [this] { return editor_->hasSelectedText(); };
    using K = QKeySequence;
    menus_->addMenu(menuBar(),
                    {id(PanelItem::FileMenu),
                     QStringLiteral("fileMenu"),
                     QStringLiteral("ファイル (&F)"),
                     {
                         itemRow(id(PanelItem::New), "newAction", "新規作成 (&N)",
                                 {K(Qt::CTRL | Qt::Key_N)}, call(&PanelWindow::newFile)),
                         itemRow(id(PanelItem::Open), "openAction", "開く (&O)",
                                 {K(Qt::CTRL | Qt::Key_O)}, call(&PanelWindow::openFile)),
                         itemRow(id(PanelItem::Save), "saveAction", "上書き保存 (&S)",
                                 {K(Qt::CTRL | Qt::Key_S)}, call(&PanelWindow::saveFile)),
                         itemRow(id(PanelItem::SaveAs), "saveAsAction", "別名保存 (&A)",
                                 {K(Qt::Key_F12)}, call(&PanelWindow::saveFileAs)),
                         submenuRow(id(PanelItem::CodingMenu), "codingMenu", "文字コード (&C)", 0,
                                    std::move(codings)),
                         separatorRow(id(PanelItem::PrintSeparator), "printSeparator"),
                         itemRow(id(PanelItem::Print), "printAction", "印刷 (&P)",
                                 {K(Qt::CTRL | Qt::Key_P)}, call(&PanelWindow::printFile)),
                         itemRow(id(PanelItem::Preview), "previewAction", "印刷プレビュー (&V)", {},
                                 call(&PanelWindow::previewFile)),
                         separatorRow(id(PanelItem::QuitSeparator), "quitSeparator"),
                         itemRow(id(PanelItem::Quit), "quitAction", "終了 (&Q)",
                                 {K(Qt::CTRL | Qt::Key_Q)}, [this] { close(); }),
                     }});
    menus_->addMenu(
        menuBar(),
        {id(PanelItem::EditMenu),
         QStringLiteral("editMenu"),
         QStringLiteral("編集 (&E)"),
         {
             itemRow(
                 id(PanelItem::Copy), "copyAction", "コピー (&C)", {K(Qt::CTRL | Qt::Key_C)},
                 [this] { editCopy(editTarget()); }, selection),
             itemRow(
                 id(PanelItem::Cut), "cutAction", "カット (&T)", {K(Qt::CTRL | Qt::Key_X)},
                 [this] { editCut(editTarget()); }, selection),
             itemRow(
                 id(PanelItem::Paste), "pasteAction", "ペースト (&V)", {K(Qt::CTRL | Qt::Key_V)},
                 [this] { editPaste(editTarget()); }, [this] { return editor_->canPaste(); }),
             itemRow(
                 id(PanelItem::Delete), "deleteAction", "消去 (&D)", {K(Qt::Key_Delete)},
                 [this] { editDelete(editTarget()); }, selection),
             itemRow(
                 id(PanelItem::SelectAll), "selectAllAction", "全選択 (&A)",
                 {K(Qt::CTRL | Qt::Key_A)},
                 [this] { editSelectAll(editTarget(), countedLength(editor_->shownBytes())); },
                 [this] { return editor_->byteLength() != 0; }),
             separatorRow(id(PanelItem::WrapSeparator), "wrapSeparator"),
             checkRow(
                 id(PanelItem::Wrap), "wrapAction", "折り返し (&W)",
                 [this](bool on) { editor_->setWrapped(on); },
                 MenuRow::Checked | MenuRow::OnToggle),
             checkRow(
                 id(PanelItem::LineNumbers), "lineNumbersAction", "行番号 (&L)",
                 [this](bool on) { textBars_->lineNumbersChosen(on); }, MenuRow::OnToggle),
             separatorRow(id(PanelItem::UndoSeparator), "undoSeparator"),
             itemRow(
                 id(PanelItem::Undo), "undoAction", "元に戻す (&U)", {K(Qt::CTRL | Qt::Key_Z)},
                 [this] { editUndo(editTarget()); }, [this] { return editor_->isUndoAvailable(); }),
             itemRow(
                 id(PanelItem::Redo), "redoAction", "やり直し (&R)",
                 {K(Qt::CTRL | Qt::Key_Y), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                 [this] { editRedo(editTarget()); }, [this] { return editor_->isRedoAvailable(); }),
             separatorRow(id(PanelItem::FindSeparator), "findSeparator"),
             itemRow(id(PanelItem::Find), "findAction", "検索 (&F)...", {K(Qt::CTRL | Qt::Key_F)},
                     [this] { textBars_->findBar()->showFind(); }),
             itemRow(id(PanelItem::FindNext), "findNextAction", "次を検索 (&N)", {K(Qt::Key_F3)},
                     [this] { textBars_->findBar()->findNext(); }),
             itemRow(id(PanelItem::FindPrevious), "findPreviousAction", "前を検索 (&P)",
                     {K(Qt::SHIFT | Qt::Key_F3)}, [this] { textBars_->findBar()->findPrevious(); }),
             itemRow(id(PanelItem::Replace), "replaceAction", "置換 (&R)...",
                     {K(Qt::CTRL | Qt::Key_H)}, [this] { textBars_->findBar()->showReplace(); }),
             itemRow(id(PanelItem::GoToLine), "goToLineAction", "行へ移動 (&G)...",
                     {K(Qt::CTRL | Qt::Key_G)}, [this] { textBars_->goToBar()->showBar(); }),
         }});
    // The text area's own menu, in the order editors give it.
    menus_->setContext({id(PanelItem::Undo), id(PanelItem::Redo), MenuTable::Separator,
                        id(PanelItem::Cut), id(PanelItem::Copy), id(PanelItem::Paste),
                        id(PanelItem::Delete), MenuTable::Separator, id(PanelItem::SelectAll)});
    codingItems_ = new QActionGroup(this);
    // At most one item is checked, and the policy allows none. A click on the checked item
    // therefore unchecks it, which is why chooseCoding calls showCoding after a refusal to put the
    // mark back.
    codingItems_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* item : menu(PanelItem::CodingMenu)->actions())
        codingItems_->addAction(item);

    // F1 belongs to no menu: the platform's help key.
    auto* help = new QAction(this);
    help->setObjectName(QStringLiteral("helpKey"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, &PanelWindow::helpRequested);
}

QAction* PanelWindow::action(PanelItem item) const {
    return menus_->action(id(item));
}

QMenu* PanelWindow::menu(PanelItem item) const {
    return menus_->menu(id(item));
}

QMenu* PanelWindow::contextMenu() {
    // The commands work on the focused control: the text area, as after the click that asked.
    editor_->setFocus();
    return menus_->contextMenu(this);
}

// Finds an action by its object name among the window's descendants, so it also reaches actions
// without a PanelItem, such as helpKey or diskReloadAction. Null when no action has the name.
QAction* PanelWindow::menuItem(const QString& name) const {
    return findChild<QAction*>(name);
}

QLabel* PanelWindow::addLabel(const QString& name, const QString& caption, const QRectF& twips) {
    auto* label = new QLabel(caption, client_);
    label->setObjectName(name);
    QRect place = TwipScale::of(this).pixels(twips.x(), twips.y(), twips.width(), twips.height());
    // At 15 twips a pixel the object window's label runs from about 8 to 136 and its file-name box
    // starts at 133, so the right edge moves to 129.
    if (place.intersects(pathBox_->geometry()) && place.left() < pathBox_->x())
        place.setRight(pathBox_->x() - 4); // the caption stays readable beside the file-name box
    // A stand-in font may be wider than the designed one: the caption then grows to the left
    // of its designed right edge, as far as the window's edge, and only then gets smaller.
    const int needed = label->fontMetrics().horizontalAdvance(caption) + 2;
    if (needed > place.width()) {
        const int right = place.right();
        // QRect's right edge is inclusive, hence the + 1. With right at 129 and 150 pixels needed,
        // the left edge would be -20 and becomes 0; the 130 pixels there are too few, so the font
        // shrinks by half points until the caption fits or 6 points are reached.
        place.setLeft(std::max(0, right - needed + 1));
        QFont font = label->font();
        while (label->fontMetrics().horizontalAdvance(caption) + 2 > place.width() &&
               font.pointSizeF() > 6) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            label->setFont(font);
        }
    }
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, design_.ink);
    label->setPalette(palette);
    return label;
}

QPushButton* PanelWindow::addButton(const QString& name, const QString& caption,
                                    const QRectF& twips) {
    auto* button = new QPushButton(caption, client_);
    button->setObjectName(name);
    button->setGeometry(
        TwipScale::of(this).pixels(twips.x(), twips.y(), twips.width(), twips.height()));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, design_.back);
    button->setPalette(palette);
    return button;
}

void PanelWindow::claimShortcuts(QWidget* control) {
    claim_->watch(control);
}

void PanelWindow::toFront() {
    show();
    raise();
    activateWindow();
}

void PanelWindow::report(const QString& message) {
    statusBar()->showMessage(message);
}

void PanelWindow::addReport(const QString& message) {
    report(messagesJoined(reported(), message));
}

QString PanelWindow::reported() const {
    return statusBar()->currentMessage();
}

void PanelWindow::clearReport() {
    statusBar()->clearMessage();
}

void PanelWindow::showPath() {
    // Remembers what the box was last given, so documentChanged can tell a new path from text the
    // user is typing.
    shownPath_ = path();
    pathBox_->setText(shownPath_);
    showTitle();
}

void PanelWindow::buildDiskBar() {
    diskBar_ = new QToolBar(this);
    diskBar_->setObjectName(QStringLiteral("diskBar"));
    diskBar_->setMovable(false);
    diskBar_->setFloatable(false);
    // A main window's own context menu lists the toggles of its tool bars; with its toggle hidden,
    // this bar cannot be called up there without a change to answer.
    diskBar_->toggleViewAction()->setVisible(false);
    diskLabel_ = new QLabel(diskBar_);
    diskLabel_->setObjectName(QStringLiteral("diskLabel"));
    diskBar_->addWidget(diskLabel_);
    QAction* reload = diskBar_->addAction(QStringLiteral("再読み込み"));
    reload->setObjectName(QStringLiteral("diskReloadAction"));
    connect(reload, &QAction::triggered, this, [this] {
        diskBar_->hide();
        // Undo brings the text back as it was before the reload.
        openPath(path());
        // A reload refused (a pipe has the name now) leaves the text, and the choice, as it was.
        const DiskChange left = document_->diskChange();
        if (left != DiskChange::None)
            showDiskChange(left);
    });
    QAction* overwrite = diskBar_->addAction(QStringLiteral("上書き保存"));
    overwrite->setObjectName(QStringLiteral("diskOverwriteAction"));
    connect(overwrite, &QAction::triggered, this, [this] {
        // The true lets the write go over the changed file, which saveFile with false would report
        // instead. A failed write keeps the bar up, so the choice stays open.
        if (writeOwnFile(true))
            diskBar_->hide();
    });
    QAction* ignore = diskBar_->addAction(QStringLiteral("無視"));
    ignore->setObjectName(QStringLiteral("diskIgnoreAction"));
    connect(ignore, &QAction::triggered, this, [this] {
        document_->acceptDisk();
        diskBar_->hide();
        clearReport(); // the choice asked for is made
    });
    addToolBar(Qt::TopToolBarArea, diskBar_);
    diskBar_->hide();
}

void PanelWindow::showDiskChange(DiskChange change) {
    if (change == DiskChange::None) {
        diskBar_->hide();
        return;
    }
    diskLabel_->setText(diskChangeMessage(path(), change));
    diskBar_->show();
}

void PanelWindow::documentChanged() {
    // The box is set only when the path changes: the user may be typing in it.
    if (shownPath_ != path()) {
        showPath();
        diskBar_->hide(); // of the file the window no longer shows
    }
    showTitle();
    showCoding();
    // The action's state is what saveEnabled reads, so this line also decides whether saveFile
    // writes and whether saveOrSaveAs asks for a name.
    action(PanelItem::Save)->setEnabled(!path().isEmpty());
    emit textStateChanged();
}

// Example: caption Ruvex, path /tmp/a.txt and differs true give "Ruvex - a.txt *"; with an empty
// path and no difference the caption stands alone.
QString PanelWindow::titleFor(const QString& caption, const QString& path, bool differs) {
    QString title = caption;
    if (!path.isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(path).fileName();
    if (differs)
        title += QStringLiteral(" *");
    return title;
}

bool PanelWindow::differs() const {
    return document_->differs();
}

void PanelWindow::tellTextState() {
    showTitle();
    emit textStateChanged();
}

void PanelWindow::showTitle() {
    setWindowTitle(titleFor(design_.caption, path(), differs()));
}

bool PanelWindow::saveEnabled() const {
    return action(PanelItem::Save)->isEnabled();
}

void PanelWindow::showWrapState(bool wrapped) {
    unwrapped_->setVisible(!wrapped);
    QAction* wrap = action(PanelItem::Wrap);
    // The row acts on toggle, so without the blocker setChecked would call setWrapped again from
    // inside the editor's own signal.
    const QSignalBlocker quiet(wrap);
    wrap->setChecked(wrapped);
}

void PanelWindow::newFile() {
    clearReport();
    // Undo brings back the text New replaced, with its file.
    textReplaced(document_->clear());
}

// Returns true when the command must stop, and has then told the user. saveFileAs asks it before
// the dialog, so nobody picks a name in vain; saveAs asks again because it can be called with a
// name directly.
bool PanelWindow::refusePartial() {
    if (!document_->isPartial())
        return false;
    report(partialSaveRefusedMessage());
    return true;
}

// One dialog object serves opening and saving, so the file name and filter left in it carry over
// to the next use. A filter index of 0 becomes 1; any other is kept.
bool PanelWindow::chooseFile(bool save) {
    dialog_->filter = fileFilter();
    if (dialog_->filterIndex == 0)
        dialog_->filterIndex = 1;
    const DialogOutcome outcome = save ? dialog_->showSave(this) : dialog_->showOpen(this);
    // A cancel, also one reported as a failure, ends the command with nothing changed.
    return outcome == DialogOutcome::Ok && !dialog_->fileName.isEmpty();
}

void PanelWindow::openFile() {
    if (chooseFile(false))
        openPath(dialog_->fileName);
}

void PanelWindow::openPath(const QString& name) {
    dialog_->fileName = name; // the next dialog starts there
    clearReport();
    // A window that holds more than its text area shows keeps its Undo for all of it.
    const LoadOutcome load = document_->open(name, differs());
    reportLoad(name, load, openFailedMessage);
    // These follow-ups run only for a text that was taken. That includes a partly read file and a
    // name not found, which reportLoad has already told.
    if (load.loaded) {
        textReplaced(load.step);
        fileChosen();
    }
}

// Gives one message at most, the first that fits, so the order counts: a failure is told as failed
// while nothing was loaded and as partly read once something was. A name not found is told only
// for an outcome that counts as loaded, and a fallback in the encoding only when nothing else went
// wrong. The caller supplies the wording for a text that could not be opened.
void PanelWindow::reportLoad(const QString& name, const LoadOutcome& load,
                             QString (*failed)(const Failure&)) {
    if (load.notRegular)
        report(notRegularMessage(name)); // and the text is as it was
    else if (!load.loaded)
        report(failed(load.failure));
    else if (load.failure)
        report(partlyReadMessage(load.failure));
    else if (load.state == FileState::NotFound)
        report(notFoundMessage(name));
    else if (load.fallback != CodingFallback::None)
        report(codingFallbackMessage(name, load.fallback, load.tried));
}

void PanelWindow::saveFileAs() {
    if (!refusePartial() && chooseFile(true))
        saveAs(dialog_->fileName);
}

void PanelWindow::saveAs(const QString& name) {
    if (refusePartial())
        return;
    // The name goes into the dialog before the write, so the next dialog starts there even when
    // the write fails; fileChosen runs only after a good write.
    dialog_->fileName = name;
    clearReport();
    if (writeText(name))
        fileChosen();
}

void PanelWindow::saveFile() {
    if (saveEnabled())
        writeOwnFile(false);
}

bool PanelWindow::writeOwnFile(bool overwrite) {
    // Cleared first: what the write itself has to say (a kept text) stays. A partial text is
    // refused, and said so, by the write itself.
    clearReport();
    return writeText(path(), overwrite);
}

bool PanelWindow::writeText(const QString& name, bool overwrite) {
    // The test is whether an answer came, not whether it is true: an answer holding false ends the
    // save as failed, and only an empty one goes on to the document's own save.
    if (const std::optional<bool> written = writeOwnForm(name, overwrite))
        return *written;
    const SaveOutcome saved = document_->save(name, overwrite);
    switch (saved.fault) {
    case SaveFault::None:
        return true;
    case SaveFault::Partial:
        refusePartial();
        break;
    case SaveFault::Unencodable:
        report(unencodableMessage(name, codingName(document_->coding())));
        break;
    case SaveFault::Write:
        report(saveFailedMessage(saved.failure));
        break;
    case SaveFault::ChangedOnDisk:
        report(changedOnDiskSaveMessage(name));
        showDiskChange(DiskChange::Changed);
        break;
    }
    return false;
}

void PanelWindow::chooseCoding(Encoding encoding, bool bom) {
    clearReport();
    if (const QString why = codingRefused(); !why.isEmpty()) {
        showCoding(); // the item checked is again the text's encoding
        report(why);
        return;
    }
    // Read before the call, because the messages below name the file the text came from and the
    // document may have changed by then.
    const QString source = document_->source();
    const CodingOutcome out = document_->chooseCoding(encoding, bom);
    switch (out.change) {
    case CodingChange::NoFile:
        break;
    case CodingChange::KeptText:
        report(codingKeptTextMessage(codingName(document_->coding())));
        break;
    case CodingChange::FileGone:
        report(notFoundMessage(source));
        break;
    case CodingChange::Reread:
        showCoding(); // the item checked is again the text's encoding
        reportLoad(source, out.load, openFailedMessage);
        break;
    }
}

void PanelWindow::showCoding() {
    const TextCoding coding = document_->coding();
    codingLabel_->setText(codingStatus(coding, editor_->bytes()));
    const QList<QAction*> items = codingItems_->actions();
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setChecked(itemShows(CodingItems[i], coding));
}

void PanelWindow::saveOrSaveAs() {
    if (saveEnabled())
        saveFile();
    else
        saveFileAs();
}

// Only the family and the point size go to the command, so other traits of the font are not passed
// on. An empty message means there is nothing to tell, and an older report is then cleared.
void PanelWindow::printFile() {
    const QFont font = printFont_();
    const QString message = printCommand(*dialog_, this, path(), printableText(editor_->bytes()),
                                         font.family(), font.pointSizeF());
    if (message.isEmpty())
        clearReport();
    else
        report(message);
}

void PanelWindow::previewFile() {
    const QFont font = printFont_();
    const QString message = previewCommand(*dialog_, this, path(), printableText(editor_->bytes()),
                                           font.family(), font.pointSizeF());
    if (message.isEmpty())
        clearReport();
    else
        report(message);
}

namespace {

// The focused control of this window, wherever the application's focus is.
QWidget* focusedIn(const QWidget* window) {
    // The application's focus may be in another window, or nowhere while the program is in the
    // background. The window's own focusWidget then names the child that last had the focus here,
    // so an edit command still finds its control; it may be null when no child ever had it.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == window)
        return focus;
    return window->focusWidget();
}

} // namespace

EditTarget PanelWindow::editTarget() const {
    return editTargetOf(focusedIn(this));
}

void PanelWindow::layoutEditor() {
    if (auto place = textAreaPlace(client_->width(), client_->height(), design_.textTop)) {
        // The inset moves the top down and leaves the bottom, but never passes it: top 2, bottom
        // 400 and inset 30 give 32, while inset 500 gives 400, a text area one pixel high.
        place->setTop(std::min(place->top() + textInset_, place->bottom()));
        editor_->setGeometry(*place);
    }
}

void PanelWindow::setTextInset(int pixels) {
    textInset_ = pixels;
    layoutEditor();
}

void PanelWindow::placeOuterRect(const WindowRect& twips) {
    const QRect outer =
        TwipScale::of(this).pixels(twips.left, twips.top, twips.width, twips.height);
    // The wish is applied at once in either case. Frame and inner size being equal means there is
    // no frame yet, and the wish is then kept so that event can apply it again with the true
    // margins.
    pendingOuter_ = outer;
    applyPendingFrame();
    // The frame is known only once the window is shown: keep the wish until then.
    if (frameGeometry().size() != geometry().size())
        pendingOuter_.reset();
}

void PanelWindow::applyPendingFrame() {
    if (!pendingOuter_)
        return;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The size to set is the one without the frame, while the position is the frame's corner. A
    // wish of 1016 by 520 with a frame adding 16 and 39 gives an inner size of 1000 by 481. Before
    // the frame exists both extras are 0. The lower limit of 1 keeps a wish smaller than the frame
    // from giving an empty size.
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    move(pendingOuter_->topLeft());
    resize(std::max(1, pendingOuter_->width() - extraW),
           std::max(1, pendingOuter_->height() - extraH));
}

WindowRect PanelWindow::outerRect() const {
    QRect frame = frameGeometry();
    if (isMinimized() || isMaximized()) {
        // The rectangle the window comes back to, with the frame it has now.
        const QRect inner = geometry();
        // normalGeometry has no frame, so the present margins are added edge by edge: with 8
        // pixels of frame on the left the difference is -8, and an inner left of 100 becomes 92.
        frame = normalGeometry().adjusted(frame.left() - inner.left(), frame.top() - inner.top(),
                                          frame.right() - inner.right(),
                                          frame.bottom() - inner.bottom());
    }
    // Back to twips, the unit placeOuterRect takes, so the result can be given to it again.
    const TwipScale scale = TwipScale::of(this);
    return WindowRect{static_cast<float>(scale.twipsX(frame.x())),
                      static_cast<float>(scale.twipsY(frame.y())),
                      static_cast<float>(scale.twipsX(frame.width())),
                      static_cast<float>(scale.twipsY(frame.height()))};
}

bool PanelWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        layoutEditor();
        document_->checkDisk(); // a change made while the user was elsewhere
        break;
    case QEvent::Show:
        // Window managers add the frame after the window is mapped.
        if (pendingOuter_) {
            // A zero timer runs after the events now waiting, when the frame may be known. If it
            // is not, the wish stays pending.
            QTimer::singleShot(0, this, [this] {
                if (frameGeometry().size() != geometry().size()) {
                    applyPendingFrame();
                    pendingOuter_.reset();
                }
            });
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (pendingOuter_ && frameGeometry().size() != geometry().size()) {
            const QRect outer = *pendingOuter_;
            pendingOuter_.reset();
            QTimer::singleShot(0, this, [this, outer] {
                pendingOuter_ = outer;
                applyPendingFrame();
                pendingOuter_.reset();
            });
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // The client is watched and not the window, because a tool bar that appears or goes changes
    // the client's size while the window keeps its own.
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutEditor();
    return QMainWindow::eventFilter(watched, event);
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    // The stop sequence hides the windows once it ends the program; a stop that cannot keep a
    // text leaves them as they are.
    event->ignore();
    // Quit in the File menu calls close and so comes here too; the window stays until a receiver
    // of this signal acts.
    emit closeRequested();
}

} // namespace ruvex
