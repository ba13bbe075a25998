#pragma once

#include "run/cases.h"
#include "run/chain.h"

#include <QDockWidget>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ruvex {

class CasesRun;
class DiffView;
struct CaseOutcome;
class TextArea;

// The script's steps as its cases run them: each step's script and template, as F5 runs it
// or (an auto-run's) as auto-run may. No templates when the chain cannot run: refusal says why,
// empty where auto-run holds it (F5's run is the user's).
struct CaseSteps {
    Chain chain;
    QStringList templates;
    QString refusal;
};

// What the pane reads of the windows, as values when it needs them.
struct CaseSource {
    std::function<QString()> scriptPath;
    std::function<QByteArray()> script;
    // F5's template of the selected language; empty without one.
    std::function<QString()> commandTemplate;
    // The template an auto-run may run (autoRunPlan's); empty while the guard holds the script.
    std::function<QString()> autoTemplate;
    // A chain of several steps runs as a whole, as --test runs it; unset or one step: the script
    // in commandTemplate's language.
    std::function<CaseSteps(bool autoRun)> steps;
    std::function<QByteArray()> object;
    std::function<QByteArray()> result;
    // The exit status of the run the result window shows; none when the result is not the
    // current script's output over the current object.
    std::function<std::optional<int>()> resultStatus;
    // An undoable Open of the file in the object window.
    std::function<void(const QString& path)> openInObject;
    // A sentence for the script window's status bar.
    std::function<void(const QString& message)> report;
    QString programFolder;
};

// The テスト pane beside the script: the cases of the script's file (S.cases) with their
// state, their runs through the --test pool, ケースとして登録 from the current object and
// result, 差分 of a failing case (expected → actual), removal that Undo within the session
// puts back byte for byte, and Open of a case's input in the object window.
class CasePane : public QDockWidget {
    Q_OBJECT
public:
    enum class State { NotRun, Passed, Failed };

    explicit CasePane(QWidget* parent);
    ~CasePane() override;

    void setSource(CaseSource source) { source_ = std::move(source); }
    // The count for the status bar: "ケース 5/6 合格"; hidden while there is no case.
    QLabel* countLabel() const { return count_; }

    // The cases of the script's file read again; their states forgotten.
    void reload();
    // The script file whose cases are listed.
    QString listedPath() const { return listedPath_; }
    // The script changed: what runs ends, the states go (they were the old script's); with
    // autoRun, the cases run again after the auto-run's pause, as auto-run does.
    void scriptChanged(bool autoRun);
    void runAll();
    // The selected case alone.
    void runSelected();
    // Ends what runs, and an auto-run of the cases that waits; the states of the cases not told
    // stay 未実行.
    void stopRuns();
    bool running() const { return run_ != nullptr; }
    bool autoScheduled() const { return autoPause_.isActive(); }

    // ケースとして登録: the name field comes up in the pane.
    void beginRegister();
    // The current object and result as case name; false (told) when refused or not written.
    bool registerCase(const QString& name);
    // The selected case's files removed, their bytes kept for undoRemove.
    bool removeSelected();
    // The last removed case's files written back as they were.
    bool undoRemove();
    bool canUndoRemove() const { return !removed_.empty(); }
    // The selected case's input opened in the object window.
    void openSelected();

    qsizetype caseCount() const { return qsizetype(rows_.size()); }
    QByteArray caseName(qsizetype row) const { return rows_[std::size_t(row)].files.name; }
    State caseState(qsizetype row) const { return rows_[std::size_t(row)].state; }
    qsizetype passedCount() const;
    void selectCase(qsizetype row);
    qsizetype selectedCase() const;

    QTableWidget* table() const { return table_; }
    QLineEdit* nameField() const { return nameEdit_; }
    // The 差分 of the selected failing case: the actual result in the area, against the expected.
    TextArea* diffArea() const { return diffArea_; }
    DiffView* diffView() const { return diffView_; }
    QLabel* diffCaption() const { return diffCaption_; }

signals:
    // A run of the cases ended (not when it was stopped by a change).
    void runFinished();

private:
    struct Row {
        CaseFiles files;
        State state = State::NotRun;
        QByteArray expected;
        QByteArray actual;
        int expectedStatus = 0;
        int actualStatus = 0;
    };
    // A removed case: each of its files' bytes, none where the file was not there.
    struct Removed {
        CaseFiles files;
        std::optional<QByteArray> in, ok, status;
    };

    void start(const std::vector<qsizetype>& rows, const QString& commandTemplate, bool autoRun);
    void caseDone(qsizetype index, const CaseOutcome& outcome);
    void runEnded();
    void showRow(qsizetype row);
    void showCount();
    void showDiff();
    QByteArray casesFolder() const;
    QByteArray linkFolder();
    void tell(const QString& message) const;

    CaseSource source_;
    std::vector<Row> rows_;
    std::vector<Removed> removed_;
    std::unique_ptr<CasesRun> run_;
    std::vector<qsizetype> runRows_; // the run's cases' rows, by the run's index
    QTimer autoPause_;
    QTimer autoLimit_;
    QString listedPath_;
    std::unique_ptr<QTemporaryDir> links_;
    QTableWidget* table_ = nullptr;
    QPushButton* runAll_ = nullptr;
    QPushButton* runOne_ = nullptr;
    QPushButton* register_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* open_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* diffCaption_ = nullptr;
    TextArea* diffArea_ = nullptr;
    DiffView* diffView_ = nullptr;
};

} // namespace ruvex
