#include "ui/windows/scriptwindow.h"

#include "core/safewrite.h"

#include "run/shellexport.h"

#include "ui/messages.h"

#include "ui/commands/fontmenus.h"
#include "ui/commands/webcommands.h"
#include "ui/editor/bracketmarks.h"
#include "ui/editor/lexerchoice.h"
#include "ui/editor/scriptlexer.h"
#include "ui/editor/scriptmarks.h"
#include "ui/views/casepane.h"
#include "ui/views/profilemargin.h"
#include "ui/views/tracepane.h"
#include "ui/windows/filefilter.h"
#include "ui/windows/geometry.h"
#include "ui/windows/librarymenu.h"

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

ScriptWindow::ScriptWindow(Common& common, std::unique_ptr<DialogObject> dialog, QWidget* parent)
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
    QPalette palette = languageBox_->palette();
    palette.setColor(QPalette::Base, design().back);
    palette.setColor(QPalette::Button, design().back);
    palette.setColor(QPalette::Text, design().ink);
    palette.setColor(QPalette::ButtonText, design().ink);
    languageBox_->setPalette(palette);
    runButton_ =
        addButton(QStringLiteral("runButton"), QStringLiteral("実行"), QRectF(4680, 480, 855, 255));

    connect(runButton_, &QPushButton::clicked, this, &ScriptWindow::runRequested);
    connect(browseButton_, &QPushButton::clicked, this, &PanelWindow::openFile);
    connect(saveButton_, &QPushButton::clicked, this, &PanelWindow::saveOrSaveAs);

    brackets_ = new BracketMarks(editor());
    editor()->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    bracketColoursSet();
    // ListIndex follows the list only while the field shows a list item.
    connect(languageBox_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        listIndex_ = -1;
        chooseLexer();
    });
    connect(languageBox_, &QComboBox::activated, this, [this](int index) {
        listIndex_ = index;
        chooseLexer();
    });
    connect(languageBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        listIndex_ = index;
        chooseLexer();
    });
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
    connect(marks_, &ScriptMarks::countsChanged, counts, [counts](int errors, int warnings) {
        counts->setText(marksCountMessage(errors, warnings));
        counts->setVisible(errors + warnings > 0);
    });
    profileMargin_ = new ProfileMargin(editor());
    casePane_ = new CasePane(this);
    addDockWidget(Qt::BottomDockWidgetArea, casePane_);
    casePane_->hide();
    statusBar()->addPermanentWidget(casePane_->countLabel());
    buildMenus();
    buildCaseItems();
    library_ = new LibraryMenu(this);
    fitClientToDesign();
}

ScriptWindow::~ScriptWindow() = default;

void ScriptWindow::buildMenus() {
    QMenu* file = findChild<QMenu*>(QStringLiteral("fileMenu"));
    auto* exportItem = new QAction(QStringLiteral("シェルスクリプトとして書き出す (&E)..."), file);
    exportItem->setObjectName(QStringLiteral("exportAction"));
    file->insertAction(menuItem(QStringLiteral("quitSeparator")), exportItem);
    file->insertSeparator(exportItem)->setObjectName(QStringLiteral("exportSeparator"));
    connect(exportItem, &QAction::triggered, this, &ScriptWindow::exportRequested);

    QMenu* run = menuBar()->addMenu(QStringLiteral("実行 (&R)"));
    run->setObjectName(QStringLiteral("runMenu"));
    connect(addItem(run, QStringLiteral("runAction"), QStringLiteral("開始 (&S)"),
                    QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, &ScriptWindow::runRequested);
    connect(addItem(run, QStringLiteral("selectionRunAction"),
                    QStringLiteral("選択範囲で実行 (&E)"),
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)),
            &QAction::triggered, this, &ScriptWindow::selectionRunRequested);
    connect(addItem(run, QStringLiteral("resultToObjectAction"),
                    QStringLiteral("結果をオブジェクトへ (&O)")),
            &QAction::triggered, this, &ScriptWindow::resultToObjectRequested);
    connect(
        addItem(run, QStringLiteral("applyFilesAction"), QStringLiteral("ファイルに適用 (&F)...")),
        &QAction::triggered, this, &ScriptWindow::applyFilesRequested);
    connect(addItem(run, QStringLiteral("traceAction"), QStringLiteral("ステップ実行 (&T)")),
            &QAction::triggered, this, &ScriptWindow::traceRequested);
    connect(addItem(run, QStringLiteral("profileAction"), QStringLiteral("プロファイル (&P)")),
            &QAction::triggered, this, &ScriptWindow::profileRequested);
    autoRunAction_ = addItem(run, QStringLiteral("autoRunAction"), QStringLiteral("自動実行 (&A)"));
    autoRunAction_->setCheckable(true);
    connect(autoRunAction_, &QAction::toggled, this, &ScriptWindow::autoRunToggled);
    // For a tool that is neither sandboxed nor known to only read: the user's say-so.
    allowLanguageAction_ = addItem(run, QStringLiteral("allowLanguageAction"),
                                   QStringLiteral("この言語も自動実行 (&L)"));
    allowLanguageAction_->setCheckable(true);
    connect(allowLanguageAction_, &QAction::triggered, this, &ScriptWindow::allowLanguageToggled);
    run->addSeparator()->setObjectName(QStringLiteral("marksSeparator"));
    connect(addItem(run, QStringLiteral("nextMarkAction"), QStringLiteral("次のメッセージ行 (&N)"),
                    QKeySequence(Qt::Key_F4)),
            &QAction::triggered, this, [this] { marks_->next(); });
    connect(addItem(run, QStringLiteral("previousMarkAction"),
                    QStringLiteral("前のメッセージ行 (&B)"), QKeySequence(Qt::SHIFT | Qt::Key_F4)),
            &QAction::triggered, this, [this] { marks_->previous(); });

    QMenu* options = menuBar()->addMenu(QStringLiteral("オプション (&O)"));
    options->setObjectName(QStringLiteral("optionsMenu"));
    QMenu* fontItem = options->addMenu(QStringLiteral("フォント (&F)"));
    fontItem->menuAction()->setObjectName(QStringLiteral("fontMenu"));
    QMenu* sizeItem = options->addMenu(QStringLiteral("フォントサイズ (&Z)"));
    sizeItem->menuAction()->setObjectName(QStringLiteral("fontSizeMenu"));
    options->addSeparator()->setObjectName(QStringLiteral("promptSeparator"));
    connect(addItem(options, QStringLiteral("promptAction"),
                    QStringLiteral("プロンプト画面を開く (&P)")),
            &QAction::triggered, this, &ScriptWindow::openPrompt);
    fontMenus_ = new FontMenus(fontItem, sizeItem, this);

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ (&H)"));
    help->setObjectName(QStringLiteral("helpMenu"));
    connect(addItem(help, QStringLiteral("helpAction"), QStringLiteral("Ruvex のヘルプ (&P)")),
            &QAction::triggered, this, &PanelWindow::helpRequested);
    connect(addItem(help, QStringLiteral("homePageAction"),
                    QStringLiteral("ゾルムホームページへ (&Q)")),
            &QAction::triggered, this, &ScriptWindow::openHomePage);
    help->addSeparator()->setObjectName(QStringLiteral("webSeparator"));
    webMenu_ = help->addMenu(QStringLiteral("Web 参照 (&W)"));
    webMenu_->menuAction()->setObjectName(QStringLiteral("webReferenceMenu"));
    webMenu_->addAction(QStringLiteral("dummy"))->setObjectName(QStringLiteral("webReferenceItem"));
}

void ScriptWindow::buildCaseItems() {
    QMenu* run = findChild<QMenu*>(QStringLiteral("runMenu"));
    QAction* toggle = casePane_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("casePaneAction"));
    toggle->setText(casePaneToggleText());
    run->insertAction(menuItem(QStringLiteral("marksSeparator")), toggle);
}

void ScriptWindow::setLanguages(const LangTable& langs) {
    languageBox_->clear();
    for (int p = 1; p <= langs.langCount; ++p)
        languageBox_->addItem(langs(p).name);
    setListIndex(0);
}

void ScriptWindow::setListIndex(int index) {
    if (index < -1 || index >= languageBox_->count())
        index = -1;
    languageBox_->setCurrentIndex(index);
    listIndex_ = index;
    chooseLexer();
}

void ScriptWindow::chooseLexer() {
    const int entry = listIndex_ + 1;
    const ScriptLanguage language = entry >= 0 && entry < LangTable::Size
                                        ? languageOf(common().langs(entry).command)
                                        : ScriptLanguage::None;
    if (lexer_ ? lexerLanguage_ == int(language) : language == ScriptLanguage::None)
        return;
    ScriptLexer* old = lexer_;
    lexer_ = lexerMake(language, this);
    lexerLanguage_ = int(language);
    const QFont font = editor()->font();
    editor()->setLexer(lexer_);
    // Only brackets in the lexer's bracket style pair up (not those in strings or comments).
    editor()->setBraceMatching(lexer_ ? QsciScintilla::StrictBraceMatch
                                      : QsciScintilla::SloppyBraceMatch);
    bracketColoursSet();
    // The lexer's styles take the text area's font, as the font menus set it.
    editor()->setFont(font);
    delete old;
    if (brackets_)
        brackets_->setScanner(lexer_ ? lexer_->scanner() : nullptr);
}

QString ScriptWindow::fileFilter() const {
    return scriptFilter(common().langs, listIndex_);
}

void ScriptWindow::fileChosen() {
    chooseLanguageByPath();
}

void ScriptWindow::chooseLanguageByPath() {
    if (const auto position = langDetect(common().langs, path()))
        setListIndex(*position);
}

void ScriptWindow::exportShell(const QString& language, const QString& commandTemplate) {
    if (commandTemplate.isEmpty()) {
        report(exportNoLanguageMessage());
        return;
    }
    // The window's own Open and Save keep their filter and their next file.
    DialogObject& d = dialog();
    const QString filter = d.filter, fileName = d.fileName;
    const int filterIndex = d.filterIndex;
    d.filter = QStringLiteral("シェルスクリプト (*.sh)|*.sh|すべてのファイル (*.*)|*.*|");
    d.filterIndex = 1;
    const QFileInfo script(path());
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
    if (!fileWriteSafe(target, shellScriptMake(language, commandTemplate, editor()->bytes()),
                       &failure)) {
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
    const QPointer<ScriptWindow> self(this);
    const auto failedLater = [self](const QString& message) {
        if (self)
            self->report(message);
    };
    if (!webPageOpen(url, &error, failedLater))
        report(error.isEmpty() ? pageFailedMessage(url) : error);
    else
        clearReport();
}

void ScriptWindow::openWebReference(int index) {
    if (index < 0 || index > common().webs.webLast)
        return;
    navigate(common().webs(index).url);
}

void ScriptWindow::openHomePage() {
    navigate(QString::fromUtf8(HomePageUrl));
}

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
    editor()->setMatchedBraceForegroundColor(QColor(QRgb(0x000000)));
    editor()->setMatchedBraceBackgroundColor(QColor(QRgb(0xb4e6b4)));
    editor()->setUnmatchedBraceForegroundColor(QColor(QRgb(0xc00000)));
    editor()->setUnmatchedBraceBackgroundColor(QColor(QRgb(0xffe0e0)));
}

} // namespace ruvex
