#pragma once

#include "core/common.h"
#include "core/encoding.h"
#include "core/failure.h"
#include "settings/workspace.h"
#include "ui/commands/dialogobject.h"
#include "ui/commands/editcommands.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textdocument.h"

#include <QColor>
#include <QMainWindow>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;

namespace ruvex {

class MenuTable;
class ShortcutClaim;
class TextBars;

// The lines of the File and Edit menus every window has, as the code finds them.
enum class PanelItem {
    FileMenu,
    New,
    Open,
    Save,
    SaveAs,
    CodingMenu,
    PrintSeparator,
    Print,
    Preview,
    QuitSeparator,
    Quit,
    EditMenu,
    Copy,
    Cut,
    Paste,
    Delete,
    SelectAll,
    WrapSeparator,
    Wrap,
    LineNumbers,
    UndoSeparator,
    Undo,
    Redo,
    FindSeparator,
    Find,
    FindNext,
    FindPrevious,
    Replace,
    GoToLine,
};

// What tells the three windows apart. Places are in twips; the window's place is its
// outer top-left corner and the size of its client area.
struct PanelDesign {
    QString caption;
    QString textName; // the text area's name for assistive tools: the window's part
    QRectF place;
    QColor back; // file-name box and buttons
    QColor ink;  // labels and file-name box
    QRectF pathBoxPlace;
    QRectF editorPlace;
    int textTop = 30; // the text area's top in the layout rule, in pixels
};

// The pattern the script, object and result windows share: the text area (editor), the
// file-name box (path box) that shows the window's path, the File and Edit menus with their
// commands, the layout rule, a status bar for failures, one dialog object.
class PanelWindow : public QMainWindow {
    Q_OBJECT
public:
    PanelWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                const PanelDesign& design, QWidget* parent = nullptr);
    ~PanelWindow() override;

    const Common& common() const { return common_; }
    // The window's text with its file.
    TextDocument* document() const { return document_; }
    const QString& path() const { return document_->path(); }
    DialogObject& dialog() const { return *dialog_; }
    TextArea* editor() const { return editor_; }
    QLineEdit* pathBox() const { return pathBox_; }
    QWidget* client() const { return client_; }
    // The window's own caption, without the file's name.
    const QString& caption() const { return design_.caption; }
    // A menu item by its name ("saveAction", "selectAllAction", ...), as tests and tools that
    // meet the window from outside know it; null when the window has none.
    QAction* menuItem(const QString& name) const;
    // A line of the File and Edit menus; a menu's id gives its item in the bar.
    QAction* action(PanelItem id) const;
    QMenu* menu(PanelItem id) const;
    // A new menu over the text area (a right click, the menu key), parented to the window: the
    // rows of the window's table that it names, with their captions, keys and handlers.
    QMenu* contextMenu();
    // Find, replace, go to line, line numbers and the caret's place.
    TextBars* textBars() const { return textBars_; }

    // Shown, raised and active: where the user looks next.
    void toFront();
    void report(const QString& message);
    // One more message beside those the status bar shows.
    void addReport(const QString& message);
    QString reported() const;
    void clearReport();

    // The path box and the title show the current path.
    void showPath();
    // The title: the caption, then " - " and the file's name when the window has a file, then
    // " *" while the text differs from the file.
    static QString titleFor(const QString& caption, const QString& path, bool differs);
    // Whether the text differs from the window's file (or was never saved).
    virtual bool differs() const;
    // Lost at the end of the program unless hot exit keeps it (the document's text).
    virtual bool needsKeeping() const { return document_->needsKeeping(); }
    // Save is enabled while the window has a file.
    bool saveEnabled() const;

    void newFile();
    void openFile();
    // Open without the dialog: the file at the path. Undo takes it back.
    void openPath(const QString& name);
    // The load's failure or fallback in the status bar; failed: the words for a file that
    // could not be read at all.
    void reportLoad(const QString& name, const LoadOutcome& load,
                    QString (*failed)(const Failure&));
    void saveFile();
    void saveFileAs();
    // Save As without the dialog: the path becomes the window's and the text is saved to it.
    void saveAs(const QString& name);
    void printFile();
    void previewFile();
    // The "保存" button: Save while File > Save is enabled, else Save As.
    void saveOrSaveAs();
    // File > 文字コード: reads the text's file again in the encoding, which Save then writes.
    // An edited text (or one from no file) is kept as it is; only Save's encoding changes.
    void chooseCoding(Encoding encoding, bool bom);
    TextCoding coding() const { return document_->coding(); }

    // Where the print command takes its font from (the object window's text area).
    void setPrintFont(std::function<QFont()> font) { printFont_ = std::move(font); }

    void layoutEditor();
    // Pixels kept free over the text area, for a bar that shows with it (the script's steps).
    void setTextInset(int pixels);
    // Outer rectangle in twips, applied now and again once the frame is known.
    void placeOuterRect(const WindowRect& twips);
    WindowRect outerRect() const;

signals:
    // Closing the window or File > Quit: the stop sequence.
    void closeRequested();
    // F1 (and the script window's help item).
    void helpRequested();
    // The text, its path or whether it differs has changed (not told piece by piece while a
    // file loads).
    void textStateChanged();

protected:
    virtual QString fileFilter() const = 0;
    // After a successful Open or Save As.
    virtual void fileChosen() {}
    // Open or New put another text into the text area (before fileChosen); step: Undo's step
    // that takes it back, 0 when none can.
    virtual void textReplaced(int /*step*/) {}
    // Enter in the path box, with the path typed there: Open, or Save As in the result window.
    virtual void pathEntered(const QString& name) { openPath(name); }
    // A Save the window writes in a form of its own (the script window's chain): whether it was
    // written; none: the text is saved as it is.
    // Why File > 文字コード does not apply to the window's text now, in words; empty: it does.
    virtual QString codingRefused() const { return {}; }
    // overwrite: also over changes another program made to the file.
    virtual std::optional<bool> writeOwnForm(const QString& /*name*/, bool /*overwrite*/) {
        return std::nullopt;
    }
    // The bar over the text that tells what another program did to the file.
    void showDiskChange(DiskChange change);

    QLabel* addLabel(const QString& name, const QString& caption, const QRectF& twips);
    QPushButton* addButton(const QString& name, const QString& caption, const QRectF& twips);
    // The window's menus; a derived window adds its own rows and menus to it.
    MenuTable& menus() const { return *menus_; }
    // Controls whose own key handling must leave the window's shortcuts alone.
    void claimShortcuts(QWidget* control);
    const PanelDesign& design() const { return design_; }
    // What differs() says may have changed: the title shows it and textStateChanged tells it.
    void tellTextState();
    // Sizes the window to its designed client area; the most derived window calls it once
    // all its controls are in place.
    void fitClientToDesign();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // What the Edit commands work on: the window's focused control.
    EditTarget editTarget() const;
    void showWrapState(bool wrapped);
    void buildDiskBar();
    void showCoding();
    // Writes the text in its encoding; false (and told) when it could not. overwrite: also over
    // changes another program made to the file.
    bool writeText(const QString& name, bool overwrite = false);
    // Save to the window's own file; true once written.
    bool writeOwnFile(bool overwrite);
    void showTitle();
    void documentChanged();
    bool chooseFile(bool save);
    // A text whose load was stopped is not saved over a whole file: told, and true.
    bool refusePartial();
    void applyPendingFrame();

    const Common& common_;
    std::unique_ptr<DialogObject> dialog_;
    PanelDesign design_;
    QWidget* client_ = nullptr;
    TextArea* editor_ = nullptr;
    TextDocument* document_ = nullptr;
    QString shownPath_;
    QLineEdit* pathBox_ = nullptr;
    QLabel* unwrapped_ = nullptr;
    QLabel* codingLabel_ = nullptr;
    QToolBar* diskBar_ = nullptr;
    QLabel* diskLabel_ = nullptr;
    QActionGroup* codingItems_ = nullptr;
    ShortcutClaim* claim_ = nullptr;
    std::unique_ptr<MenuTable> menus_;
    TextBars* textBars_ = nullptr;
    std::function<QFont()> printFont_;
    std::optional<QRect> pendingOuter_;
    int textInset_ = 0;
};

} // namespace ruvex
