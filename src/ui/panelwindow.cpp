/*
 * Runs a panel window: a text area, a box showing the path of its file, the file and edit menus,
 * and a status bar for failures. An open or save asks the dialog through chooseFile when it needs
 * a name, then reads or writes, and changes the path and the box only after that has succeeded.
 * Whether the Save item is enabled is the window's record of having a file to save to. The edit
 * commands act on the control that has the focus. Places are designed in twips and turned into
 * pixels by TwipScale, and a wanted outer rectangle waits in pendingOuter_ until the window has
 * its frame.
 */
#include "ui/panelwindow.h"

#include "core/textfile.h"
#include "ui/editcommands.h"
#include "ui/geometry.h"
#include "ui/icon.h"
#include "ui/printcommand.h"
#include "ui/textarea.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace ruvex {

// The path is given as a pointer to a member of Common, so one class can serve windows whose paths
// are kept in different strings there. The window takes over the dialog. The order inside matters:
// claim_ comes before the controls that are registered with it, and client_ before its children.
PanelWindow::PanelWindow(Common& common, QString Common::*path,
                         std::unique_ptr<DialogObject> dialog, const PanelDesign& design,
                         QWidget* parent)
    : QMainWindow(parent), common_(common), path_(path), dialog_(std::move(dialog)),
      design_(design) {
    setWindowTitle(design.caption);
    setWindowIcon(ProgramIcon());
    // Has to exist before the claimShortcuts calls below, which use it at once.
    claim_ = new ShortcutClaim(this);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    // Lets eventFilter see when the client area is resized, so that the text area can be fitted to
    // it.
    client_->installEventFilter(this);
    // The controls' designed font; where it is not installed its stand-in takes its place.
    QFont controls = client_->font();
    controls.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    controls.setPointSizeF(9);
    client_->setFont(controls);

    const TwipScale scale = TwipScale::of(this);
    text2_ = new QLineEdit(client_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(scale.pixels(design.text2.x(), design.text2.y(), design.text2.width(),
                                     design.text2.height()));
    QPalette palette = text2_->palette();
    // Only the background and the text colour are replaced; the rest of the palette stays as the
    // control had it.
    palette.setColor(QPalette::Base, design.back);
    palette.setColor(QPalette::Text, design.ink);
    text2_->setPalette(palette);
    claimShortcuts(text2_);

    text1_ = new TextArea(client_);
    text1_->setObjectName(QStringLiteral("Text1"));
    QFont font = text1_->font();
    font.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(9.75);
    text1_->setFont(font);
    // The designed place holds only until layoutText1 finds a better one, at a resize of the
    // client area or when the window is activated.
    text1_->setGeometry(scale.pixels(design.text1.x(), design.text1.y(), design.text1.width(),
                                     design.text1.height()));
    claimShortcuts(text1_);
    text1_->setFocus(); // the window starts with its text area focused

    buildMenus();
    statusBar()->setSizeGripEnabled(true);

    // Only the position is taken from the design here. The size is left to fitClientToDesign,
    // because it depends on the height of the menu bar and of the status bar.
    move(scale.pixelsX(design.place.x()), scale.pixelsY(design.place.y()));
    // The font is asked for when FilePrint runs, not now, so a font set on the text area later is
    // the one that gets printed.
    printFont_ = [this] { return text1_->font(); };
}

PanelWindow::~PanelWindow() = default;

// Sizes the window in two steps: a first size from the bars' hints, then a correction by what the
// client area really got. Call it after the status bar has its contents, since they can change its
// height.
void PanelWindow::fitClientToDesign() {
    // The designed client area is the central widget: the menu bar and the status bar (with
    // whatever the window put into it) come on top of it.
    const TwipScale scale = TwipScale::of(this);
    const QSize wanted(scale.pixelsX(design_.place.width()), scale.pixelsY(design_.place.height()));
    resize(wanted.width(),
           wanted.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    // Without this the layout could still be waiting, and client_->size() below would be the old
    // size.
    if (layout())
        layout()->activate();
    // Adds what is missing or takes off what is too much. If 400 x 300 was wanted and the client
    // area came out as 400 x 298, the window grows by 2 in height.
    resize(size() + (wanted - client_->size()));
}

// The object names are more than labels: menuItem finds an action by them, and the Save state
// depends on "mnuFS". Renaming an item here breaks such lookups without a compile error.
void PanelWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル (&F)"));
    file->setObjectName(QStringLiteral("mnuF"));
    connect(addItem(file, "mnuFN", "新規作成 (&N)", QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &PanelWindow::FileNew);
    connect(addItem(file, "mnuFO", "開く (&O)", QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &PanelWindow::FileOpen);
    connect(addItem(file, "mnuFS", "上書き保存 (&S)", QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &PanelWindow::FileSave);
    connect(addItem(file, "mnuFA", "別名保存 (&A)", QKeySequence(Qt::Key_F12)), &QAction::triggered,
            this, &PanelWindow::FileSaveAs);
    file->addSeparator()->setObjectName(QStringLiteral("mnuF0"));
    connect(addItem(file, "mnuFP", "印刷 (&P)", QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, &PanelWindow::FilePrint);
    file->addSeparator()->setObjectName(QStringLiteral("mnuF1"));
    // Goes through close() and so through closeEvent, the same way as the window's own close
    // button.
    connect(addItem(file, "mnuFQ", "終了 (&Q)", QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集 (&E)"));
    edit->setObjectName(QStringLiteral("mnuE"));
    connect(addItem(edit, "mnuEC", "コピー (&C)", QKeySequence(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, &PanelWindow::EditCopy);
    connect(addItem(edit, "mnuET", "カット (&T)", QKeySequence(Qt::CTRL | Qt::Key_X)),
            &QAction::triggered, this, &PanelWindow::EditCut);
    connect(addItem(edit, "mnuEV", "ペースト (&V)", QKeySequence(Qt::CTRL | Qt::Key_V)),
            &QAction::triggered, this, &PanelWindow::EditPaste);
    connect(addItem(edit, "mnuED", "消去 (&D)", QKeySequence(Qt::Key_Delete)), &QAction::triggered,
            this, &PanelWindow::EditDelete);
    connect(addItem(edit, "mnuEA", "全選択 (&A)", QKeySequence(Qt::CTRL | Qt::Key_A)),
            &QAction::triggered, this, &PanelWindow::EditSelectAll);

    // F1 belongs to no menu: the platform's help key.
    auto* help = new QAction(this);
    help->setObjectName(QStringLiteral("helpKey"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // An action that is in no menu has to be added to a widget, or its shortcut would never fire.
    addAction(help);
    connect(help, &QAction::triggered, this, &PanelWindow::helpRequested);
}

QAction* PanelWindow::addItem(QMenu* menu, const QString& name, const QString& caption,
                              const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // An empty key sequence leaves the item without a shortcut.
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* PanelWindow::menuItem(const QString& name) const {
    // Searches all levels below the window, since the actions belong to the menus and not to the
    // window itself. The result is null for an unknown name, so a caller must pass one that was
    // given to addItem.
    return findChild<QAction*>(name);
}

// Places a caption in three steps: cut it off before the file-name box, widen it to the left if
// its text does not fit, and shrink its font if the window's edge stops that. It reads text2_'s
// geometry, so the box must be in place first.
QLabel* PanelWindow::addLabel(const QString& name, const QString& caption, const QRectF& twips) {
    auto* label = new QLabel(caption, client_);
    label->setObjectName(name);
    QRect place = TwipScale::of(this).pixels(twips.x(), twips.y(), twips.width(), twips.height());
    // Applies only to a label that starts to the left of the box and runs into it. With the box at
    // x 100 the label's last column becomes 96.
    if (place.intersects(text2_->geometry()) && place.left() < text2_->x())
        place.setRight(text2_->x() - 4); // the caption stays readable beside the file-name box
    // A stand-in font may be wider than the designed one: the caption then grows to the left
    // of its designed right edge, as far as the window's edge, and only then gets smaller.
    const int needed = label->fontMetrics().horizontalAdvance(caption) + 2;
    if (needed > place.width()) {
        const int right = place.right();
        // The right edge stays where it is, and + 1 is there because QRect counts its right column
        // as part of the width: right 96 and needed 50 give left 47, and 47 to 96 are 50 columns.
        // A needed width of 120 would give -23, so left becomes 0 and the width 97.
        place.setLeft(std::max(0, right - needed + 1));
        QFont font = label->font();
        // Goes down by half a point until the caption fits or the size is 6, so a very long
        // caption may still be cut. The metrics are read again each time because setFont changes
        // them. A font set in pixels reports a point size of -1 and is left as it is.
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

// Only creates and places the button. Its clicks are connected to nothing here, so that is up to
// the caller.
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

void PanelWindow::report(const QString& message) {
    // No time limit is given, so the message does not run out by itself; that is why commands that
    // succeed call clearReport.
    statusBar()->showMessage(message);
}

QString PanelWindow::reported() const {
    return statusBar()->currentMessage();
}

void PanelWindow::clearReport() {
    statusBar()->clearMessage();
}

void PanelWindow::showPath() {
    // The box does not follow the path by itself: whoever changes path() has to call this
    // afterwards.
    text2_->setText(path());
}

bool PanelWindow::saveEnabled() const {
    return menuItem(QStringLiteral("mnuFS"))->isEnabled();
}

// The item's state decides more than the menu's look: FileSave does nothing while it is disabled,
// and SaveButton asks for a name instead.
void PanelWindow::setSaveEnabled(bool enabled) {
    menuItem(QStringLiteral("mnuFS"))->setEnabled(enabled);
}

// Leaves the window without a file. With the path empty and Save disabled, the next SaveButton
// goes to FileSaveAs.
void PanelWindow::FileNew() {
    clearReport();
    text1_->setWindowText(QString());
    path().clear();
    showPath();
    setSaveEnabled(false);
}

bool PanelWindow::chooseFile(bool save) {
    // Set anew before each use, because the same dialog object also serves FilePrint.
    dialog_->Filter = fileFilter();
    // 0 stands for no choice yet and becomes the first filter. An index the dialog already holds
    // is kept, so the filter chosen last time is offered again.
    if (dialog_->FilterIndex == 0)
        dialog_->FilterIndex = 1;
    const DialogOutcome outcome = save ? dialog_->ShowSave(this) : dialog_->ShowOpen(this);
    // A cancel, also one reported as a failure, ends the command with nothing changed.
    return outcome == DialogOutcome::Ok && !dialog_->FileName.isEmpty();
}

void PanelWindow::FileOpen() {
    if (!chooseFile(false))
        return;
    const QString name = dialog_->FileName;
    QString error;
    // Read into a local string first: when the read fails, the window's text, its path and the
    // Save item are still those of the file before.
    const QString text = TextFileRead(name, &error);
    // The error text decides, not the text read, since an empty file is a valid one to open.
    if (!error.isEmpty()) {
        report(QStringLiteral("開けませんでした: %1").arg(error));
        return;
    }
    clearReport();
    path() = name;
    text1_->setWindowText(text);
    showPath();
    setSaveEnabled(true);
    // Comes last, when text, path, box and Save item already agree on the new file.
    fileChosen();
}

void PanelWindow::FileSaveAs() {
    if (!chooseFile(true))
        return;
    const QString name = dialog_->FileName;
    QString error;
    // The path is changed only after the write has succeeded. After a failure, a plain save still
    // goes to the earlier file.
    if (!TextFileWrite(name, text1_->windowText(), &error, WriteMode::Safe)) {
        report(QStringLiteral("保存できませんでした: %1").arg(error));
        return;
    }
    clearReport();
    path() = name;
    showPath();
    setSaveEnabled(true);
    fileChosen();
}

void PanelWindow::FileSave() {
    // The disabled menu item cannot be triggered, but this method can also be called directly.
    // Without a file there is no path to write to.
    if (!saveEnabled())
        return;
    QString error;
    if (!TextFileWrite(path(), text1_->windowText(), &error, WriteMode::Safe)) {
        report(QStringLiteral("保存できませんでした: %1").arg(error));
        return;
    }
    clearReport();
}

// One button for both ways of saving: straight to the window's file when it has one, otherwise
// through the dialog for a name.
void PanelWindow::SaveButton() {
    if (saveEnabled())
        FileSave();
    else
        FileSaveAs();
}

void PanelWindow::FilePrint() {
    const QFont font = printFont_();
    const QString message = PrintCommand(*dialog_, this, path(), text1_->windowText(),
                                         font.family(), font.pointSizeF());
    // An empty answer from PrintCommand means there is nothing to report, so an older message is
    // removed.
    if (message.isEmpty())
        clearReport();
    else
        report(message);
}

namespace {

// The focused control of this window, wherever the application's focus is.
QWidget* focusedIn(const QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    // The application's focus counts only if it lies in this window; it can also be in another
    // window or in none.
    if (focus && focus->window() == window)
        return focus;
    // The child this window itself remembers as focused, which may be null if there has been none.
    return window->focusWidget();
}

} // namespace

void PanelWindow::EditCopy() {
    // The ruvex:: is needed: inside the class the plain name finds this member, which hides the
    // free function. The same goes for the other edit commands.
    ruvex::EditCopy(EditTargetOf(focusedIn(this)));
}

void PanelWindow::EditCut() {
    ruvex::EditCut(EditTargetOf(focusedIn(this)));
}

void PanelWindow::EditPaste() {
    ruvex::EditPaste(EditTargetOf(focusedIn(this)));
}

void PanelWindow::EditDelete() {
    ruvex::EditDelete(EditTargetOf(focusedIn(this)));
}

void PanelWindow::EditSelectAll() {
    ruvex::EditSelectAll(EditTargetOf(focusedIn(this)), text1_->windowTextLength());
}

void PanelWindow::layoutText1() {
    // When there is no usable place for the given client size, the text area keeps the geometry it
    // has.
    if (const auto place = TextAreaPlace(client_->width(), client_->height(), design_.textTop))
        text1_->setGeometry(*place);
}

// Takes the rectangle including the frame. It is applied at once in any case, and if the frame is
// not known yet, again from event() when it is.
void PanelWindow::placeOuterRect(const WindowRect& twips) {
    const QRect outer =
        TwipScale::of(this).pixels(twips.Left, twips.Top, twips.Width, twips.Height);
    // Stored before the call because applyPendingFrame takes the rectangle from this member.
    pendingOuter_ = outer;
    applyPendingFrame();
    // The frame is known only once the window is shown: keep the wish until then.
    if (frameGeometry().size() != geometry().size())
        pendingOuter_.reset();
}

// Turns the outer rectangle into what Qt expects: move() places the frame's corner, but resize()
// sets the size without the frame. For an outer 640 x 480 and a frame that adds 8 and 30, the size
// set is 632 x 450. While the frame is unknown both extras are 0.
void PanelWindow::applyPendingFrame() {
    if (!pendingOuter_)
        return;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    move(pendingOuter_->topLeft());
    // At least 1 pixel each way, should the wanted rectangle be smaller than the frame itself.
    resize(std::max(1, pendingOuter_->width() - extraW),
           std::max(1, pendingOuter_->height() - extraH));
}

WindowRect PanelWindow::outerRect() const {
    QRect frame = frameGeometry();
    if (isMinimized() || isMaximized()) {
        // The rectangle the window comes back to, with the frame it has now.
        const QRect inner = geometry();
        // normalGeometry() has no frame, so the four distances between the present frame and the
        // present inner rectangle are added to it. Otherwise the window would be remembered too
        // small.
        frame = normalGeometry().adjusted(frame.left() - inner.left(), frame.top() - inner.top(),
                                          frame.right() - inner.right(),
                                          frame.bottom() - inner.bottom());
    }
    const TwipScale scale = TwipScale::of(this);
    return WindowRect{static_cast<float>(scale.twipsX(frame.x())),
                      static_cast<float>(scale.twipsY(frame.y())),
                      static_cast<float>(scale.twipsX(frame.width())),
                      static_cast<float>(scale.twipsY(frame.height()))};
}

bool PanelWindow::event(QEvent* event) {
    // The cases only add work of their own; each event still goes on to QMainWindow below.
    switch (event->type()) {
    case QEvent::WindowActivate:
        layoutText1();
        break;
    case QEvent::Show:
        // Window managers add the frame after the window is mapped.
        if (pendingOuter_) {
            // Waits for the event loop's next turn to give the frame time to arrive. The window is
            // the timer's context, so nothing runs if it is destroyed before then.
            QTimer::singleShot(0, this, [this] {
                // Still no frame: the wish is kept, and a later move or resize takes it up.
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
            // Taken out before the timer is set, so that further moves and resizes until it fires
            // do not set another. The rectangle travels in the lambda's copy.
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
    // The event is only watched, not held back: the result comes from QMainWindow, and client_
    // still handles its own resize.
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutText1();
    return QMainWindow::eventFilter(watched, event);
}

// The close is accepted before the signal goes out, and the signal carries no event, so a receiver
// learns of the close but cannot refuse it through this event.
void PanelWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested();
}

} // namespace ruvex
