/*
 * Sets up the panel window that holds the script text, the language combo and the run button, and
 * adds the run, options and help menus. Running is only announced through a signal, which both the
 * button and F5 emit. The chosen language lives in listIndex_, which the file filter reads and
 * which a newly chosen file can move through LangDetect. Failures to open a page or the prompt end
 * in report().
 */
#include "ui/scriptwindow.h"

#include "ui/filefilter.h"
#include "ui/fontmenus.h"
#include "ui/geometry.h"
#include "ui/webcommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace ruvex {

namespace {

PanelDesign scriptDesign() {
    PanelDesign d;
    d.caption = QStringLiteral("Ruvex スクリプトパネル");
    d.place = QRectF(6060, 1245, 10320, 6600);
    d.back = QColor(255, 224, 192);
    d.ink = QColor(64, 0, 0);
    d.text2 = QRectF(2000, 112, 6000, 270);
    d.text1 = QRectF(120, 840, 10095, 4095);
    d.textTop = 54;
    return d;
}

} // namespace

ScriptWindow::ScriptWindow(Common& common, std::unique_ptr<DialogObject> dialog, QWidget* parent)
    : PanelWindow(common, &Common::ScriptPath, std::move(dialog), scriptDesign(), parent) {
    setObjectName(QStringLiteral("main"));
    ie_ = new Browser(this);

    addLabel(QStringLiteral("Label1"), QStringLiteral("スクリプトファイル名"),
             QRectF(240, 120, 1575, 255));
    command2_ =
        addButton(QStringLiteral("Command2"), QStringLiteral("参照"), QRectF(8160, 120, 855, 255));
    command3_ =
        addButton(QStringLiteral("Command3"), QStringLiteral("保存"), QRectF(9120, 120, 855, 255));
    addLabel(QStringLiteral("Label2"), QStringLiteral("処理言語"), QRectF(1080, 480, 735, 255));

    // The combo is created directly rather than through a helper like addLabel() or addButton(),
    // so its place is scaled from twips and its colours are set here.
    combo1_ = new QComboBox(client());
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    // Without NoInsert, pressing Enter on a typed name would add it to the list, and the combo's
    // positions would no longer match the language table.
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    combo1_->setGeometry(TwipScale::of(this).pixels(2000, 450, 2535, 300));
    QPalette palette = combo1_->palette();
    palette.setColor(QPalette::Base, design().back);
    palette.setColor(QPalette::Button, design().back);
    palette.setColor(QPalette::Text, design().ink);
    palette.setColor(QPalette::ButtonText, design().ink);
    combo1_->setPalette(palette);
    command1_ =
        addButton(QStringLiteral("Command1"), QStringLiteral("実行"), QRectF(4680, 480, 855, 255));

    connect(command1_, &QPushButton::clicked, this, &ScriptWindow::runRequested);
    connect(command2_, &QPushButton::clicked, this, &PanelWindow::FileOpen);
    connect(command3_, &QPushButton::clicked, this, &PanelWindow::SaveButton);

    // ListIndex follows the list only while the field shows a list item.
    connect(combo1_->lineEdit(), &QLineEdit::textEdited, this, [this] { listIndex_ = -1; });
    // activated fires even when the user picks the item that is already current, where
    // currentIndexChanged stays silent. With item 2 current, typing sets listIndex_ to -1, and
    // picking item 2 again brings it back to 2 only through this connection.
    connect(combo1_, &QComboBox::activated, this, [this](int index) { listIndex_ = index; });
    connect(combo1_, &QComboBox::currentIndexChanged, this,
            [this](int index) { listIndex_ = index; });
    claimShortcuts(combo1_);
    // The field is a widget of its own inside the combo, so it is claimed separately.
    claimShortcuts(combo1_->lineEdit());

    buildMenus();
    fitClientToDesign();
}

ScriptWindow::~ScriptWindow() = default;

void ScriptWindow::buildMenus() {
    QMenu* run = menuBar()->addMenu(QStringLiteral("実行 (&R)"));
    run->setObjectName(QStringLiteral("mnuR"));
    connect(addItem(run, QStringLiteral("mnuRS"), QStringLiteral("開始 (&S)"),
                    QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, &ScriptWindow::runRequested);

    QMenu* options = menuBar()->addMenu(QStringLiteral("オプション (&O)"));
    options->setObjectName(QStringLiteral("mnuO"));
    QMenu* fontn = options->addMenu(QStringLiteral("フォント (&F)"));
    // Submenus carry their name on menuAction(), top-level menus on the QMenu itself; a lookup by
    // name has to ask for the matching type.
    fontn->menuAction()->setObjectName(QStringLiteral("mnuOF"));
    QMenu* fontz = options->addMenu(QStringLiteral("フォントサイズ (&Z)"));
    fontz->menuAction()->setObjectName(QStringLiteral("mnuOZ"));
    options->addSeparator()->setObjectName(QStringLiteral("mnuO0"));
    connect(addItem(options, QStringLiteral("mnuOP"), QStringLiteral("プロンプト画面を開く (&P)")),
            &QAction::triggered, this, &ScriptWindow::PromptOpen);
    // Both submenus are still empty when FontMenus receives them.
    fontMenus_ = new FontMenus(fontn, fontz, this);

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ (&H)"));
    help->setObjectName(QStringLiteral("mnuH"));
    connect(addItem(help, QStringLiteral("mnuHP"), QStringLiteral("Ruvex のヘルプ (&P)")),
            &QAction::triggered, this, &PanelWindow::helpRequested);
    connect(addItem(help, QStringLiteral("mnuHQ"), QStringLiteral("ゾルムホームページへ (&Q)")),
            &QAction::triggered, this, &ScriptWindow::HomePageOpen);
    help->addSeparator()->setObjectName(QStringLiteral("mnuH0"));
    webMenu_ = help->addMenu(QStringLiteral("Web 参照 (&W)"));
    webMenu_->menuAction()->setObjectName(QStringLiteral("mnuHW"));
    webMenu_->addAction(QStringLiteral("dummy"))->setObjectName(QStringLiteral("webs"));
}

// The table counts from 1 and the combo from 0, so language 1 lands at position 0. Clearing and
// filling the combo can move listIndex_ through the signals, so the closing setListIndex(0)
// settles it; with an empty table that call yields -1.
void ScriptWindow::setLanguages(const LangTable& langs) {
    combo1_->clear();
    for (int p = 1; p <= langs.LangCount; ++p)
        combo1_->addItem(langs(p).Name);
    setListIndex(0);
}

// An index outside the list becomes -1, no selection: with three items, 2 is kept and 3 turns into
// -1.
void ScriptWindow::setListIndex(int index) {
    if (index < -1 || index >= combo1_->count())
        index = -1;
    combo1_->setCurrentIndex(index);
    // Set by hand because setCurrentIndex() emits nothing when the index stays the same, which is
    // the case when the user has typed over the current item.
    listIndex_ = index;
}

// Passes listIndex_ and not the combo's current index, which keeps its old value while the user
// types.
QString ScriptWindow::fileFilter() const {
    return ScriptFilter(common().Langs, listIndex_);
}

// A path that LangDetect has no answer for leaves the selected language as it was. The detected
// value is a combo position counted from 0.
void ScriptWindow::fileChosen() {
    if (const auto position = LangDetect(common().Langs, path()))
        setListIndex(*position);
}

// The browser's own error text is preferred; the general message with the URL appears only when
// that text is empty.
void ScriptWindow::navigate(const QString& url) {
    QString error;
    if (!ie_->Navigate(url, &error))
        report(error.isEmpty() ? QStringLiteral("ページを開けませんでした: %1").arg(url) : error);
}

// WebLast is itself a valid index: if it is 4, index 4 opens its page and 5 is ignored without a
// message.
void ScriptWindow::Webs_click(int index) {
    if (index < 0 || index > common().Webs.WebLast)
        return;
    navigate(common().Webs(index).Url);
}

void ScriptWindow::HomePageOpen() {
    navigate(QString::fromUtf8(HomePageUrl));
}

void ScriptWindow::PromptOpen() {
    QString error;
    // The ruvex:: prefix is needed, since the plain name would find this member, which takes no
    // arguments.
    if (!ruvex::PromptOpen(QDir::currentPath(), &error))
        report(error.isEmpty() ? QStringLiteral("プロンプト画面を開けませんでした") : error);
}

} // namespace ruvex
