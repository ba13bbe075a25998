/*
 * Builds the window where a script is edited and its language chosen, and turns most menu and
 * button actions into signals for a run carried out elsewhere. The language is a list position,
 * listIndex_, and each change of it passes through chooseLexer, which fits the editor's colours
 * and bracket matching to it. A script may also be a chain of steps held by StepTabs: opening,
 * saving, exporting and the test for unsaved changes each ask it first and use the base window's
 * plain text otherwise. Failures end up in the status bar through report.
 */
#include "ui/windows/scriptwindow.h"

#include "core/safewrite.h"

#include "run/chainfile.h"
#include "run/shellexport.h"
#include "settings/langtable.h"

#include "ui/messages.h"

#include "ui/commands/fontmenus.h"
#include "ui/commands/menutable.h"
#include "ui/commands/webcommands.h"
#include "ui/editor/bracketmarks.h"
#include "ui/editor/lexerchoice.h"
#include "ui/editor/scriptmarks.h"
#include "ui/views/casepane.h"
#include "ui/views/explainpane.h"
#include "ui/views/profilemargin.h"
#include "ui/views/tracepane.h"
#include "ui/windows/filefilter.h"
#include "ui/windows/geometry.h"
#include "ui/windows/librarymenu.h"
#include "ui/windows/steptabs.h"
#include "ui/windows/switchbar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <sys/stat.h>

namespace ruvex {

namespace {

// Places are in twips, 15 to a pixel at 96 dpi, so the client area of 10320 by 6600 is 688 by 440
// pixels there. This window has a second row for the language: its box ends at 450 + 300 = 750
// twips, or 50 pixels, which is why textTop is 54 here.
PanelDesign scriptDesign() {
    PanelDesign d;
    d.caption = QStringLiteral("Ruvex スクリプトパネル");
    d.textName = QStringLiteral("スクリプト");
    d.place = QRectF(6060, 1245, 10320, 6600);
    d.back = QColor(255, 224, 192);
    d.ink = QColor(64, 0, 0);
    d.pathBoxPlace = QRectF(2000, 112, 6000, 270);
    d.editorPlace = QRectF(120, 840, 10095, 4095);
    d.textTop = 54;
    return d;
}

} // namespace

ScriptWindow::ScriptWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                           QWidget* parent)
    : PanelWindow(common, std::move(dialog), scriptDesign(), parent) {
    setObjectName(QStringLiteral("scriptWindow"));

    addLabel(QStringLiteral("pathLabel"), QStringLiteral("スクリプトファイル名"),
             QRectF(240, 120, 1575, 255));
    browseButton_ = addButton(QStringLiteral("browseButton"), QStringLiteral("参照"),
                              QRectF(8160, 120, 855, 255));
    saveButton_ = addButton(QStringLiteral("saveButton"), QStringLiteral("保存"),
                            QRectF(9120, 120, 855, 255));
    addLabel(QStringLiteral("languageLabel"), QStringLiteral("処理言語"),
             QRectF(1080, 480, 735, 255));

    languageBox_ = new QComboBox(client());
    languageBox_->setObjectName(QStringLiteral("languageBox"));
    languageBox_->setEditable(true);
    languageBox_->setInsertPolicy(QComboBox::NoInsert);
    languageBox_->setGeometry(TwipScale::of(this).pixels(2000, 450, 2535, 300));
    // The box starts from its own palette and changes four roles only, so the list and the edit
    // field match the path box while the other colours stay as they were.
    QPalette palette = languageBox_->palette();
    palette.setColor(QPalette::Base, design().back);
    palette.setColor(QPalette::Button, design().back);
    palette.setColor(QPalette::Text, design().ink);
    palette.setColor(QPalette::ButtonText, design().ink);
    languageBox_->setPalette(palette);
    runButton_ =
        addButton(QStringLiteral("runButton"), QStringLiteral("実行"), QRectF(4680, 480, 855, 255));

    // The switches take a bar of their own over the language row: the designed row is full.
    switchBar_ = new SwitchBar(this);
    addToolBar(Qt::TopToolBarArea, switchBar_);

    // The click is passed on as the same signal the F5 menu item sends, so both start a run in the
    // same way.
    connect(runButton_, &QPushButton::clicked, this, &ScriptWindow::runRequested);
    connect(browseButton_, &QPushButton::clicked, this, &PanelWindow::openFile);
    connect(saveButton_, &QPushButton::clicked, this, &PanelWindow::saveOrSaveAs);

    brackets_ = new BracketMarks(editor());
    editor()->setBraceMatch(TextArea::BraceMatch::Sloppy);
    bracketColoursSet();
    // ListIndex follows the list only while the field shows a list item.
    connect(languageBox_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Typed text is no entry of the table: language() gives none from here on, even though the
        // box may still hold its old current index.
        listIndex_ = -1;
        chooseLexer();
    });
    // Sent also when the user picks the item that is already current. After typing over item 2,
    // choosing item 2 again changes no index, and only this signal brings listIndex_ back from -1
    // to 2.
    connect(languageBox_, &QComboBox::activated, this, [this](int index) {
        listIndex_ = index;
        chooseLexer();
    });
    // Covers changes made by the program, such as setLanguages filling the box, for which
    // activated is not sent.
    connect(languageBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        listIndex_ = index;
        chooseLexer();
    });
    // The box and its line edit are separate widgets and either can take the keys, so both are
    // claimed.
    claimShortcuts(languageBox_);
    claimShortcuts(languageBox_->lineEdit());

    tracePane_ = new TracePane(editor(), this);
    addDockWidget(Qt::BottomDockWidgetArea, tracePane_);
    tracePane_->hide();
    marks_ = new ScriptMarks(editor());
    // The status bar tells the message of the mark the caret is on, as F4 moves it.
    connect(marks_, &ScriptMarks::caretMessage, this, [this](const QString& message) {
        if (!message.isEmpty())
            report(diagnosticText(message, path(), objectPath_()));
    });
    // How many messages the marks show, beside the status bar's words (F4 goes through them).
    auto* counts = new QLabel(this);
    counts->setObjectName(QStringLiteral("marksCount"));
    counts->setToolTip(marksCountTooltip());
    statusBar()->addPermanentWidget(counts);
    counts->hide();
    // The label shows with either kind of message: 0 errors and 2 warnings show it, 0 and 0 hide
    // it again.
    connect(marks_, &ScriptMarks::countsChanged, counts, [counts](int errors, int warnings) {
        counts->setText(marksCountMessage(errors, warnings));
        counts->setVisible(errors + warnings > 0);
    });
    profileMargin_ = new ProfileMargin(editor());
    casePane_ = new CasePane(this);
    addDockWidget(Qt::BottomDockWidgetArea, casePane_);
    casePane_->hide();
    statusBar()->addPermanentWidget(casePane_->countLabel());
    // The menus come first: buildCaseItems, buildExplainItems and the steps menu below look up
    // runMenu and its marksSeparator by name and use the menu without a check. Each inserts right
    // before the separator, so their entries stand in the order of these calls: cases,
    // explanation, steps.
    buildMenus();
    buildCaseItems();
    buildExplainItems();
    library_ = new LibraryMenu(this);
    // Made last of the parts, after the editor and the menus are in use. differs and needsKeeping
    // therefore test steps_ and fall back to the base window until it is there.
    steps_ = new StepTabs(this);
    connect(steps_, &StepTabs::differsChanged, this, &ScriptWindow::tellTextState);
    findChild<QMenu*>(QStringLiteral("runMenu"))
        ->insertMenu(menuItem(QStringLiteral("marksSeparator")), steps_->menu());
    fitClientToDesign();
}

ScriptWindow::~ScriptWindow() = default;

namespace {

constexpr int id(ScriptItem item) {
    return static_cast<int>(item);
}

} // namespace

// The table is the one that also holds the PanelItem rows, looked up by plain int, so the values
// of the two enums must not overlap.
QAction* ScriptWindow::action(ScriptItem item) const {
    return menus().action(id(item));
}

QMenu* ScriptWindow::menu(ScriptItem item) const {
    return menus().menu(id(item));
}

// Adds to the table the base window has already filled with File and Edit. Most handlers only send
// a signal; those that move between marks or open a page or a prompt do their work here.
void ScriptWindow::buildMenus() {
    // Makes a handler out of a signal of this window: given &ScriptWindow::traceRequested, it
    // returns a function that sends traceRequested when the item is chosen.
    const auto tell = [this](void (ScriptWindow::*signal)()) {
        return [this, signal] { emit(this->*signal)(); };
    };
    using K = QKeySequence;
    MenuTable& table = menus();
    // The export row goes into the File menu, placed by the separator that stands before Quit.
    table.insertRows(static_cast<int>(PanelItem::QuitSeparator),
                     {
                         separatorRow(id(ScriptItem::ExportSeparator), "exportSeparator"),
                         itemRow(id(ScriptItem::Export), "exportAction",
                                 "シェルスクリプトとして書き出す (&E)...", {},
                                 tell(&ScriptWindow::exportRequested)),
                     });
    table.addMenu(
        menuBar(),
        {id(ScriptItem::RunMenu),
         QStringLiteral("runMenu"),
         QStringLiteral("実行 (&R)"),
         {
             itemRow(id(ScriptItem::Run), "runAction", "開始 (&S)", {K(Qt::Key_F5)},
                     tell(&ScriptWindow::runRequested)),
             itemRow(id(ScriptItem::SelectionRun), "selectionRunAction", "選択範囲で実行 (&E)",
                     {K(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
                     tell(&ScriptWindow::selectionRunRequested)),
             itemRow(id(ScriptItem::ResultToObject), "resultToObjectAction",
                     "結果をオブジェクトへ (&O)", {}, tell(&ScriptWindow::resultToObjectRequested)),
             itemRow(id(ScriptItem::ApplyFiles), "applyFilesAction", "ファイルに適用 (&F)...", {},
                     tell(&ScriptWindow::applyFilesRequested)),
             itemRow(id(ScriptItem::Trace), "traceAction", "ステップ実行 (&T)", {},
                     tell(&ScriptWindow::traceRequested)),
             itemRow(id(ScriptItem::Profile), "profileAction", "プロファイル (&P)", {},
                     tell(&ScriptWindow::profileRequested)),
             checkRow(
                 id(ScriptItem::AutoRun), "autoRunAction", "自動実行 (&A)",
                 [this](bool on) { emit autoRunToggled(on); }, MenuRow::OnToggle),
             // For a tool that is neither sandboxed nor known to only read: the user's say-so.
             // Only the user's click tells it: the program checks it to show the language's.
             checkRow(id(ScriptItem::AllowLanguage), "allowLanguageAction",
                      "この言語も自動実行 (&L)",
                      [this](bool on) { emit allowLanguageToggled(on); }),
             separatorRow(id(ScriptItem::MarksSeparator), "marksSeparator"),
             itemRow(id(ScriptItem::NextMark), "nextMarkAction", "次のメッセージ行 (&N)",
                     {K(Qt::Key_F4)}, [this] { marks_->next(); }),
             itemRow(id(ScriptItem::PreviousMark), "previousMarkAction", "前のメッセージ行 (&B)",
                     {K(Qt::SHIFT | Qt::Key_F4)}, [this] { marks_->previous(); }),
         }});
    table.addMenu(
        menuBar(),
        {id(ScriptItem::OptionsMenu),
         QStringLiteral("optionsMenu"),
         QStringLiteral("オプション (&O)"),
         {
             submenuRow(id(ScriptItem::FontMenu), "fontMenu", "フォント (&F)", MenuRow::NameOnItem),
             submenuRow(id(ScriptItem::FontSizeMenu), "fontSizeMenu", "フォントサイズ (&Z)",
                        MenuRow::NameOnItem),
             separatorRow(id(ScriptItem::PromptSeparator), "promptSeparator"),
             itemRow(id(ScriptItem::Prompt), "promptAction", "プロンプト画面を開く (&P)", {},
                     [this] { openPrompt(); }),
         }});
    table.addMenu(
        menuBar(),
        {id(ScriptItem::HelpMenu),
         QStringLiteral("helpMenu"),
         QStringLiteral("ヘルプ (&H)"),
         {
             itemRow(id(ScriptItem::Help), "helpAction", "Ruvex のヘルプ (&P)", {},
                     [this] { emit helpRequested(); }),
             itemRow(id(ScriptItem::HomePage), "homePageAction", "ゾルムホームページへ (&Q)", {},
                     [this] { openHomePage(); }),
             separatorRow(id(ScriptItem::WebSeparator), "webSeparator"),
             // Its items come from the web reference list once it is read.
             submenuRow(id(ScriptItem::WebMenu), "webReferenceMenu", "Web 参照 (&W)",
                        MenuRow::NameOnItem, {itemRow(-1, "webReferenceItem", "dummy", {}, {})}),
         }});
    // Needs both submenus, so it comes after the options menu has been added.
    fontMenus_ = new FontMenus(menu(ScriptItem::FontMenu), menu(ScriptItem::FontSizeMenu), this);
}

// Uses the dock's own toggle action, whose check mark follows the pane when it is closed by other
// means than the menu.
void ScriptWindow::buildCaseItems() {
    QMenu* run = findChild<QMenu*>(QStringLiteral("runMenu"));
    QAction* toggle = casePane_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("casePaneAction"));
    toggle->setText(casePaneToggleText());
    run->insertAction(menuItem(QStringLiteral("marksSeparator")), toggle);
}

void ScriptWindow::buildExplainItems() {
    // Asked anew each time the pane wants it, so it follows the current language and switches.
    // Without a language from the list the template is empty.
    const auto commandTemplate = [this] {
        const LangEntry* lang = common().langs.at(language());
        // The switches hold the selected language's options: -E or -F change what is read.
        return lang ? switchedTemplate(lang->command, switchBar_->options()) : QString();
    };
    const auto markMessage = [this](int line) { return marks_->messageAt(line); };
    explainPane_ = new ExplainPane(editor(), commandTemplate, markMessage, this);
    addDockWidget(Qt::BottomDockWidgetArea, explainPane_);
    explainPane_->hide();
    // After the window's own handlers: the list position is the new one by then.
    for (const auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        connect(languageBox_, signal, explainPane_, &ExplainPane::scheduleExplain);
    connect(languageBox_->lineEdit(), &QLineEdit::textEdited, explainPane_,
            &ExplainPane::scheduleExplain);
    connect(switchBar_, &SwitchBar::optionsChanged, explainPane_, &ExplainPane::scheduleExplain);
    QAction* toggle = explainPane_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("explainPaneAction"));
    toggle->setText(explainPaneToggleText());
    findChild<QMenu*>(QStringLiteral("runMenu"))
        ->insertAction(menuItem(QStringLiteral("marksSeparator")), toggle);
}

// Adding the first item to an empty box makes Qt select it, so the wanted language is set after
// the loop. Positions in the box are used as positions in common().langs, so both must list the
// languages in the same order.
void ScriptWindow::setLanguages(const LangTable& langs) {
    languageBox_->clear();
    for (const LangEntry& lang : langs.langs)
        languageBox_->addItem(lang.name);
    setLanguage(langs.selected);
}

// None while the field holds typed text or nothing is chosen; callers pass the result on to
// langs.at and check the entry they get.
std::optional<int> ScriptWindow::language() const {
    if (listIndex_ < 0)
        return std::nullopt;
    return listIndex_;
}

void ScriptWindow::setLanguage(std::optional<int> position) {
    setListIndex(position.value_or(-1));
}

// An index outside the list counts as no choice: with 5 languages 0 to 4 are taken, and 5 or -2
// becomes -1. setCurrentIndex sends no signal when the box already has that index, as after typing
// over the item, so listIndex_ and the lexer are set here as well.
void ScriptWindow::setListIndex(int index) {
    if (index < -1 || index >= languageBox_->count())
        index = -1;
    languageBox_->setCurrentIndex(index);
    listIndex_ = index;
    chooseLexer();
}

// Forces the lexer to be made anew although the language is the same, which chooseLexer would
// otherwise skip.
void ScriptWindow::restyle() {
    chooseLexer(true);
}

void ScriptWindow::chooseLexer(bool again) {
    const LangEntry* lang = common().langs.at(language());
    const ScriptLanguage language = lang ? languageOf(lang->command) : ScriptLanguage::None;
    // Nothing to do when the lexer in use already fits: the same language as before, or no lexer
    // and no language. Without this test each signal of the language box would build a lexer and
    // style the text again, and one choice can send two of them.
    if (!again && (lexer_ ? lexerLanguage_ == int(language) : language == ScriptLanguage::None))
        return;
    lexer_ = lexerMake(language, this);
    lexerLanguage_ = int(language);
    const QFont font = editor()->font();
    editor()->setLexer(lexer_);
    // Only brackets in the lexer's bracket style pair up (not those in strings or comments).
    editor()->setBraceMatch(lexer_ ? TextArea::BraceMatch::Strict : TextArea::BraceMatch::Sloppy);
    bracketColoursSet();
    // The lexer's styles take the text area's font, as the font menus set it.
    editor()->setFont(font);
    if (brackets_)
        brackets_->setScanner(lexerScanner(lexer_));
}

QString ScriptWindow::fileFilter() const {
    return scriptFilter(common().langs, language());
}

// Both the name and the first bytes must say chain: a file with a chain's name but other text
// stays a plain script, and its language is then looked for by its path.
void ScriptWindow::fileChosen() {
    if (isChainFile(path()) && editor()->bytes().startsWith("ruvex-chain ")) {
        openChainText();
        return;
    }
    chooseLanguageByPath();
}

bool ScriptWindow::differs() const {
    return steps_ ? steps_->differs() : PanelWindow::differs();
}

// A chain answers false here whatever the document says of its own text.
bool ScriptWindow::needsKeeping() const {
    return !(steps_ && steps_->isChain()) && PanelWindow::needsKeeping();
}

QString ScriptWindow::codingRefused() const {
    return steps_->isChain() ? chainCodingMessage() : QString();
}

// Runs before fileChosen, so the steps hear of the new text first, and a chain file then sets its
// own steps over it.
void ScriptWindow::textReplaced(int step) {
    steps_->replaced(step);
}

// Builds the chain from the steps as they stand now, saved or not. A single script gives a chain
// of one step, and a step whose language is not in the table gets an empty name.
Chain ScriptWindow::chain() const {
    Chain chain;
    for (int k = 0; k < steps_->count(); ++k) {
        const LangEntry* lang = common().langs.at(steps_->language(k));
        chain.steps.append(
            ChainStep{lang ? lang->name : QString(), steps_->script(k).toByteArray(), {}});
    }
    return chain;
}

// Reads the file again from path() instead of using the editor's bytes. On failure the steps stay
// as they were, and the status bar tells either what is wrong in the chain or, without such an
// error, why the file could not be read.
bool ScriptWindow::openChainText() {
    ChainFileError error;
    Failure failure;
    const std::optional<Chain> chain = chainFileLoad(path(), &error, &failure);
    if (!chain) {
        report(error ? chainFileErrorMessage(error) : openFailedMessage(failure));
        return false;
    }
    QList<StepText> texts;
    for (const ChainStep& step : chain->steps)
        texts.append(StepText{langNamed(common().langs, step.language), step.script});
    steps_->setTexts(texts, texts);
    return true;
}

// Decides by steps and name: one step saved as a plain script gives none, and the base window
// writes the text; two or more steps, or a chain file's name, are written as a chain. False means
// the failure has been told here already.
std::optional<bool> ScriptWindow::writeOwnForm(const QString& name, bool overwrite) {
    if (steps_->count() < 2 && !isChainFile(name))
        return std::nullopt;
    // Not over another program's change unasked, as a script's Save.
    if (!document()->mayWrite(name, overwrite)) {
        report(changedOnDiskSaveMessage(name));
        showDiskChange(DiskChange::Changed);
        return false;
    }
    // The chain's text is made for the folder it will lie in, so the directory comes from the
    // target name and not from the window's path.
    const std::optional<QByteArray> text = chainText(chain(), QFileInfo(name).absolutePath());
    Failure failure;
    if (!text || !fileWriteSafe(name, *text, &failure)) {
        report(saveFailedMessage(failure));
        return false;
    }
    // The file is the chain's, not the text's; a later change by another program is told.
    document()->written(name);
    // Only after a successful write, so a failed save leaves the steps marked as changed; showPath
    // then brings the title up to date.
    steps_->markSaved();
    showPath();
    return true;
}

// A path that matches no language leaves the present choice alone.
void ScriptWindow::chooseLanguageByPath() {
    if (const auto position = langDetect(common().langs, path()))
        setListIndex(*position);
}

// Needs a command template and stops with a message without one. The finished file gets mode 0777
// less the umask's bits: a umask of 022 gives 0755, one of 077 gives 0700.
void ScriptWindow::exportShell(const QString& language, const QString& commandTemplate) {
    if (commandTemplate.isEmpty()) {
        report(exportNoLanguageMessage());
        return;
    }
    // The window's own Open and Save keep their filter and their next file.
    DialogObject& d = dialog();
    // The dialog object is shared with Open and Save, so its three fields are put aside and
    // restored right after the dialog, before the way out for a cancelled one. The chosen name is
    // copied before that, as restoring fileName overwrites it.
    const QString filter = d.filter, fileName = d.fileName;
    const int filterIndex = d.filterIndex;
    d.filter = QStringLiteral("シェルスクリプト (*.sh)|*.sh|すべてのファイル (*.*)|*.*|");
    d.filterIndex = 1;
    const QFileInfo script(path());
    // Suggests the script's own folder and name with the last suffix replaced: /work/a.b.sed
    // becomes /work/a.b.sh. A window without a file suggests nothing.
    d.fileName = path().isEmpty()
                     ? QString()
                     : script.dir().filePath(script.completeBaseName() + QStringLiteral(".sh"));
    const bool chosen = d.showSave(this) == DialogOutcome::Ok && !d.fileName.isEmpty();
    const QString target = d.fileName;
    d.filter = filter;
    d.fileName = fileName;
    d.filterIndex = filterIndex;
    if (!chosen)
        return;
    Failure failure;
    QByteArray exported;
    // For a chain each step takes its command from the language table, empty when its language is
    // not found; commandTemplate has then served only for the check at the top.
    if (steps_->count() > 1) {
        const Chain steps = chain();
        QStringList templates;
        for (const ChainStep& step : steps.steps) {
            const LangEntry* lang = common().langs.at(langNamed(common().langs, step.language));
            templates << (lang ? lang->command : QString());
        }
        exported = shellChainMake(steps, templates);
    } else {
        exported = shellScriptMake(language, commandTemplate, editor()->bytes());
    }
    if (!fileWriteSafe(target, exported, &failure)) {
        report(saveFailedMessage(failure));
        return;
    }
    // Runnable as a command, as far as the user's umask lets files be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(target).constData(), 0777 & ~mask);
    report(exportedMessage(target));
}

void ScriptWindow::navigate(const QString& url) {
    QString error;
    // The failure may come after this method has returned and the window has gone. The guarded
    // pointer turns null then, and the late message is dropped.
    const QPointer<ScriptWindow> self(this);
    const auto failedLater = [self](const QString& message) {
        if (self)
            self->report(message);
    };
    // An immediate failure is told in the words handed back, or in general ones when there are
    // none; a successful start clears an older message.
    if (!webPageOpen(url, &error, failedLater))
        report(error.isEmpty() ? pageFailedMessage(url) : error);
    else
        clearReport();
}

// webLast is itself a valid index: with webLast at 4, 0 to 4 open a page, and 5 or -1 does
// nothing.
void ScriptWindow::openWebReference(int index) {
    if (index < 0 || index > common().webs.webLast)
        return;
    navigate(common().webs(index).url);
}

void ScriptWindow::openHomePage() {
    navigate(QString::fromUtf8(HomePageUrl));
}

// Opens the prompt in the program's current directory, not in the script's folder. Failures are
// handled as in navigate, with the same guard for a window that has closed meanwhile.
void ScriptWindow::openPrompt() {
    QString error;
    const QPointer<ScriptWindow> self(this);
    const auto failedLater = [self](const QString& message) {
        if (self)
            self->report(message);
    };
    if (!ruvex::promptOpen(QDir::currentPath(), &error, failedLater))
        report(error.isEmpty() ? promptFailedMessage() : error);
    else
        clearReport();
}

// A matched pair on a green ground of its own, apart from the operators' blue; a bracket with no
// partner in red.
void ScriptWindow::bracketColoursSet() {
    // Called from the constructor and again by chooseLexer after each new lexer, so the four
    // colours are kept in this one place.
    editor()->setMatchedBraceForegroundColor(QColor(QRgb(0x000000)));
    editor()->setMatchedBraceBackgroundColor(QColor(QRgb(0xb4e6b4)));
    editor()->setUnmatchedBraceForegroundColor(QColor(QRgb(0xc00000)));
    editor()->setUnmatchedBraceBackgroundColor(QColor(QRgb(0xffe0e0)));
}

} // namespace ruvex
