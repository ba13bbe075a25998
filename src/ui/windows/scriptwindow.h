#pragma once

#include "run/chain.h"
#include "ui/windows/panelwindow.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ruvex {

class BracketMarks;
class CasePane;
class ExplainPane;
class LibraryMenu;
class FontMenus;
class ProfileMargin;
class ScriptLexer;
class TracePane;
class ScriptMarks;
class SwitchBar;
class StepTabs;

// The lines the script window's menus add to those every window has.
enum class ScriptItem {
    ExportSeparator = 100, // apart from the PanelItem values: one table holds both
    Export,
    RunMenu,
    Run,
    SelectionRun,
    ResultToObject,
    ApplyFiles,
    Trace,
    Profile,
    AutoRun,
    AllowLanguage,
    MarksSeparator,
    NextMark,
    PreviousMark,
    OptionsMenu,
    FontMenu,
    FontSizeMenu,
    PromptSeparator,
    Prompt,
    HelpMenu,
    Help,
    HomePage,
    WebSeparator,
    WebMenu,
};

// The script window "scriptWindow": the script text, the language box and the Run button,
// and the full menu bar (File, Edit, Run, Options, Help).
class ScriptWindow : public PanelWindow {
    Q_OBJECT
public:
    ScriptWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                 QWidget* parent = nullptr);
    ~ScriptWindow() override;

    using PanelWindow::action;
    using PanelWindow::menu;
    QAction* action(ScriptItem id) const;
    QMenu* menu(ScriptItem id) const;

    QComboBox* languageBox() const { return languageBox_; }
    QPushButton* runButton() const { return runButton_; }
    QPushButton* browseButton() const { return browseButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    // The selected language's options as switches, and the command line that will run.
    SwitchBar* switchBar() const { return switchBar_; }
    FontMenus& fontMenus() const { return *fontMenus_; }
    QMenu* webMenu() const { return menu(ScriptItem::WebMenu); }
    // The sed step trace, hidden until a trace is shown.
    TracePane* tracePane() const { return tracePane_; }
    // The script's test cases (テスト), hidden until asked for.
    CasePane* casePane() const { return casePane_; }
    // 説明: the script's parts explained as the caret moves, hidden until asked for.
    ExplainPane* explainPane() const { return explainPane_; }
    // スクリプト集.
    LibraryMenu* library() const { return library_; }
    // 実行 > 自動実行: checkable, off until the setting says otherwise.
    QAction* autoRunAction() const { return action(ScriptItem::AutoRun); }
    // 実行 > この言語も自動実行: checked while the selected language may auto-run whatever its
    // tool.
    QAction* allowLanguageAction() const { return action(ScriptItem::AllowLanguage); }
    // The tools' messages on the script's lines; F4 and Shift+F4 move between them.
    ScriptMarks& marks() const { return *marks_; }
    // gawk's counts beside the script's lines.
    ProfileMargin* profileMargin() const { return profileMargin_; }
    // The chain's steps as tabs over the text area; one step shows none.
    StepTabs* steps() const { return steps_; }
    // The lexer once more on the text area, which shows another step's buffer.
    void restyle();
    // Every step's text and the steps themselves, not only the step shown.
    bool differs() const override;
    // A chain's steps are kept by the session, all of them together: not the step shown alone.
    bool needsKeeping() const override;
    // The steps as a chain: each one's language by its name in the table, its script inline.
    Chain chain() const;
    // The window's file is a chain file whose text the area shows (after Open): its steps as
    // tabs, saved as they are read. False (told) when it is no chain file or cannot be read.
    bool openChainText();

    // Lists the languages in table order and selects the table's selected one.
    void setLanguages(const LangTable& langs);
    // The selected position of the language box; -1 from the moment the user types into its field
    // until a list item is chosen again.
    int listIndex() const { return listIndex_; }
    void setListIndex(int index);
    // The same as a list position; none while no list item is chosen.
    std::optional<int> language() const;
    void setLanguage(std::optional<int> position);
    // The lexer the script is coloured by; null when the language has none.
    ScriptLexer* lexer() const { return lexer_; }
    BracketMarks& bracketMarks() const { return *brackets_; }
    // The object window's path, which the tools' messages name in place of its work file.
    void setObjectPath(std::function<QString()> path) { objectPath_ = std::move(path); }
    // The language whose extension the script's path holds, as after Open; none: as it was.
    void chooseLanguageByPath();

    // The web reference items and the home page, in the desktop's browser.
    void openWebReference(int index);
    void openHomePage();
    void openPrompt();

    // ファイル > シェルスクリプトとして書き出す: the script as a POSIX sh script that runs the
    // language's command over its arguments or standard input, saved where the user says.
    void exportShell(const QString& language, const QString& commandTemplate);

signals:
    void runRequested();
    // 実行 > 選択範囲で実行: the run over the object's selection only.
    void selectionRunRequested();
    // 実行 > 結果をオブジェクトへ.
    void resultToObjectRequested();
    // ファイル > シェルスクリプトとして書き出す.
    void exportRequested();
    // 実行 > ファイルに適用.
    void applyFilesRequested();
    // 実行 > ステップ実行.
    void traceRequested();
    // 自動実行 was checked or unchecked.
    void autoRunToggled(bool on);
    // この言語も自動実行 was checked or unchecked for the selected language.
    void allowLanguageToggled(bool on);
    // 実行 > プロファイル.
    void profileRequested();

protected:
    QString fileFilter() const override;
    void fileChosen() override;
    // The chain's other steps go with the text the area showed: Undo brings them back.
    void textReplaced(int step) override;
    // A chain of more than one step, or any script saved under a chain file's name, is written
    // as a chain file.
    std::optional<bool> writeOwnForm(const QString& name, bool overwrite) override;
    // A chain is written byte for byte: no encoding is chosen for it.
    QString codingRefused() const override;

private:
    void buildMenus();
    // 実行 > テスト: the cases' pane shown and hidden.
    void buildCaseItems();
    // 実行 > 説明: the explanation's pane, and what makes it explain again.
    void buildExplainItems();
    void navigate(const QString& url);
    // The text area's colours follow the selected language.
    void chooseLexer(bool again = false);
    void bracketColoursSet();

    TracePane* tracePane_ = nullptr;
    CasePane* casePane_ = nullptr;
    ExplainPane* explainPane_ = nullptr;
    LibraryMenu* library_ = nullptr;
    ProfileMargin* profileMargin_ = nullptr;
    QComboBox* languageBox_ = nullptr;
    SwitchBar* switchBar_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    FontMenus* fontMenus_ = nullptr;
    ScriptMarks* marks_ = nullptr;
    int listIndex_ = -1;
    ScriptLexer* lexer_ = nullptr;
    int lexerLanguage_ = 0;
    BracketMarks* brackets_ = nullptr;
    StepTabs* steps_ = nullptr;
    std::function<QString()> objectPath_ = [] { return QString(); };
};

} // namespace ruvex
