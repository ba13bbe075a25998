/*
 * Keeps a dock list of a script's saved test cases, runs them and shows where a failed one departs
 * from what was expected. The list, rows_, is read from the cases folder, and a row's index there
 * is also its table row. A run goes from start() through caseDone() for single results to
 * runEnded(), with runRows_ turning the run's task numbers back into rows. Since reload()
 * renumbers rows, it stops any run first. Registering, removing and undoing a removal change the
 * files on disk and then reload, so the table follows the folder.
 */
#include "ui/views/casepane.h"

#include "core/textdiff.h"
#include "run/casesrun.h"
#include "run/runscheduler.h"

#include "ui/messages.h"

#include "ui/editor/textarea.h"
#include "ui/views/diffview.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace ruvex {

namespace {

// For display only: registerCase() finds its new row by comparing the raw name bytes, not this
// escaped form.
QString shown(const QByteArray& name) {
    return QString::fromUtf8(nameEscaped(name, false));
}

QString stateText(CasePane::State state) {
    switch (state) {
    case CasePane::State::Passed:
        return casePassedText();
    case CasePane::State::Failed:
        return caseFailedText();
    case CasePane::State::NotRun:
        break;
    }
    return caseNotRunText();
}

// A file removed by its path as bytes; one that is not there counts as removed.
bool bytesFileRemove(const QByteArray& path, Failure* failure) {
    // ENOENT counting as success lets a case without one of its files be removed like any other.
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return true;
    failureSetCode(failure, Failure::Kind::Write, QFile::decodeName(path), errno);
    return false;
}

// The file's bytes, none when it is not there; false when it is there but cannot be read.
bool bytesFileKeep(const QByteArray& path, std::optional<QByteArray>* out, Failure* failure) {
    // Only ENOENT means absent. Any other access error falls through to the read, which then fills
    // in the failure.
    if (::access(path.constData(), F_OK) != 0 && errno == ENOENT) {
        out->reset();
        return true;
    }
    QByteArray bytes;
    if (!bytesFileRead(path, &bytes, failure))
        return false;
    *out = std::move(bytes);
    return true;
}

} // namespace

CasePane::CasePane(QWidget* parent) : QDockWidget(casePaneTitle(), parent) {
    setObjectName(QStringLiteral("casePane"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* buttons = new QHBoxLayout;
    // Each button goes into the row in call order, so the order of the calls below is the order on
    // screen.
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, body);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    runAll_ = button("caseRunAll", caseRunAllText());
    runOne_ = button("caseRunOne", caseRunOneText());
    register_ = button("caseRegister", caseRegisterText());
    remove_ = button("caseRemove", caseRemoveText());
    undo_ = button("caseUndoRemove", caseUndoRemoveText());
    open_ = button("caseOpen", caseOpenText());
    buttons->addStretch();
    layout->addLayout(buttons);

    nameRow_ = new QWidget(body);
    auto* nameLayout = new QHBoxLayout(nameRow_);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameEdit_ = new QLineEdit(nameRow_);
    nameEdit_->setObjectName(QStringLiteral("caseName"));
    nameEdit_->setPlaceholderText(caseNameHint());
    nameEdit_->setAccessibleName(caseNameHint());
    auto* ok = new QPushButton(caseRegisterOkText(), nameRow_);
    ok->setObjectName(QStringLiteral("caseNameOk"));
    nameLayout->addWidget(nameEdit_, 1);
    nameLayout->addWidget(ok);
    layout->addWidget(nameRow_);
    nameRow_->hide();

    auto* split = new QSplitter(Qt::Horizontal, body);
    table_ = new QTableWidget(0, 2, split);
    table_->setObjectName(QStringLiteral("caseTable"));
    table_->setHorizontalHeaderLabels({caseColumnName(), caseColumnState()});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* diffBox = new QWidget(split);
    auto* diffLayout = new QVBoxLayout(diffBox);
    diffLayout->setContentsMargins(0, 0, 0, 0);
    diffCaption_ = new QLabel(diffBox);
    diffCaption_->setObjectName(QStringLiteral("caseDiffCaption"));
    diffArea_ = new TextArea(diffBox);
    diffArea_->setObjectName(QStringLiteral("caseDiff"));
    diffArea_->setAccessibleName(diffCaption_->text());
    diffArea_->setReadOnly(true);
    diffView_ = new DiffView(diffArea_);
    diffLayout->addWidget(diffCaption_);
    diffLayout->addWidget(diffArea_, 1);
    diffBox->hide();
    layout->addWidget(split, 1);
    setWidget(body);

    // The label is in no layout here and stays hidden until showCount() finds at least one case.
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("caseCount"));
    count_->hide();

    // Being single-shot, the pause is started anew by each scriptChanged() that asks for an
    // auto-run, so a burst of edits ends in one run after the last of them.
    autoPause_.setSingleShot(true);
    autoPause_.setInterval(AutoRunDelayMs);
    autoLimit_.setSingleShot(true);
    autoLimit_.setInterval(AutoRunTimeLimitMs);
    connect(&autoPause_, &QTimer::timeout, this, [this] {
        std::vector<qsizetype> all(rows_.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = qsizetype(i);
        start(all, source_.autoTemplate ? source_.autoTemplate() : QString(), true);
    });
    // The limit covers the whole auto-run, not one case. Cases already reported keep their verdict
    // and the rest stay at NotRun; the division gives the message seconds instead of milliseconds.
    connect(&autoLimit_, &QTimer::timeout, this, [this] {
        stopRuns();
        tell(casesTimedOutMessage(AutoRunTimeLimitMs / 1000));
    });

    connect(runAll_, &QPushButton::clicked, this, &CasePane::runAll);
    connect(runOne_, &QPushButton::clicked, this, &CasePane::runSelected);
    connect(register_, &QPushButton::clicked, this, &CasePane::beginRegister);
    connect(remove_, &QPushButton::clicked, this, &CasePane::removeSelected);
    connect(undo_, &QPushButton::clicked, this, &CasePane::undoRemove);
    connect(open_, &QPushButton::clicked, this, &CasePane::openSelected);
    // Shared by Enter and the OK button. When the name is refused the row stays open with the
    // typed text, so it can be corrected.
    const auto registerTyped = [this] {
        if (registerCase(nameEdit_->text()))
            nameRow_->hide();
    };
    connect(nameEdit_, &QLineEdit::returnPressed, this, registerTyped);
    connect(ok, &QPushButton::clicked, this, registerTyped);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &CasePane::showDiff);
    undo_->setEnabled(false);
}

// The run is disconnected and ended while the table and rows its signals would touch still exist.
CasePane::~CasePane() {
    stopRuns();
}

// Empty when the script has no path yet; start(), beginRegister() and registerCase() take that as
// a script that must be saved first.
QByteArray CasePane::casesFolder() const {
    const QString path = source_.scriptPath ? source_.scriptPath() : QString();
    return path.isEmpty() ? QByteArray() : casesFolderOf(QFile::encodeName(path));
}

// The temporary folder is made on first need and then reused for as long as links_ lives. The
// result is empty when it could not be created.
QByteArray CasePane::linkFolder() {
    if (!links_)
        links_ = std::make_unique<QTemporaryDir>();
    return links_->isValid() ? QFile::encodeName(links_->path()) : QByteArray();
}

void CasePane::tell(const QString& message) const {
    if (source_.report)
        source_.report(message);
}

// The run must stop before rows_ is cleared, because runRows_ holds indices into it. Verdicts do
// not survive, as each Row is built anew. A folder that does not exist gives an empty list without
// a message; one that cannot be listed gives an empty list and a report.
void CasePane::reload() {
    stopRuns();
    rows_.clear();
    listedPath_ = source_.scriptPath ? source_.scriptPath() : QString();
    const QByteArray folder = casesFolder();
    if (!folder.isEmpty() && ::access(folder.constData(), F_OK) == 0) {
        Failure failure;
        if (auto list = casesList(folder, &failure)) {
            for (CaseFiles& files : *list) {
                Row row;
                row.files = std::move(files);
                rows_.push_back(std::move(row));
            }
        } else {
            tell(casesListFailedMessage(failure));
        }
    }
    table_->setRowCount(int(rows_.size()));
    for (qsizetype row = 0; row < qsizetype(rows_.size()); ++row)
        showRow(row);
    showCount();
    showDiff();
}

// A different path means other cases, so the list is read again. With the same path the list
// stays, but verdicts go back to NotRun because they were earned by the earlier text.
void CasePane::scriptChanged(bool autoRun) {
    const QString path = source_.scriptPath ? source_.scriptPath() : QString();
    if (path != listedPath_) {
        reload();
    } else {
        stopRuns();
        for (qsizetype row = 0; row < qsizetype(rows_.size()); ++row) {
            rows_[std::size_t(row)].state = State::NotRun;
            showRow(row);
        }
        showCount();
        showDiff();
    }
    // Without autoRun, or with no cases, nothing is left pending.
    autoPause_.stop();
    if (autoRun && !rows_.empty())
        autoPause_.start();
}

// Reloading first picks up case files added or deleted on disk since the last listing;
// runSelected() works from the list as it stands.
void CasePane::runAll() {
    reload();
    std::vector<qsizetype> all(rows_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = qsizetype(i);
    start(all, source_.commandTemplate ? source_.commandTemplate() : QString(), false);
}

void CasePane::runSelected() {
    const qsizetype row = selectedCase();
    if (row < 0)
        return;
    start({row}, source_.commandTemplate ? source_.commandTemplate() : QString(), false);
}

// Ends the previous run, settles which commands to use, then hands one task per row to a new
// CasesRun. The checks come before the test for empty rows, so an unsaved script or a missing
// language is reported even when there are no cases.
void CasePane::start(const std::vector<qsizetype>& rows, const QString& commandTemplate,
                     bool autoRun) {
    stopRuns();
    autoPause_.stop();
    if (casesFolder().isEmpty()) {
        tell(caseNeedsSavedScriptMessage());
        return;
    }
    CaseSteps steps = source_.steps ? source_.steps(autoRun) : CaseSteps{};
    // A chain of two or more steps needs a template for each: three steps with two templates are
    // refused, with the reason told if there is one. A chain of one step or none is replaced below
    // by the current script and commandTemplate.
    if (steps.chain.steps.size() > 1) {
        if (steps.templates.size() != steps.chain.steps.size()) {
            if (!steps.refusal.isEmpty())
                tell(steps.refusal);
            return;
        }
    } else {
        // The guard holds an auto-run's script: F5's run is the user's.
        if (commandTemplate.isEmpty()) {
            // An auto-run without a template ends silently, since the user did not ask for it.
            if (!autoRun)
                tell(caseNeedsLanguageMessage());
            return;
        }
        steps.chain.steps = {
            ChainStep{QString(), source_.script ? source_.script() : QByteArray(), QString()}};
        steps.templates = {commandTemplate};
    }
    if (rows.empty())
        return;
    // Tasks are added in the order of rows, so task i belongs to runRows_[i]. With rows = {4}, the
    // run reports index 0 and caseDone() updates row 4.
    std::vector<CaseTask> tasks;
    for (qsizetype row : rows) {
        tasks.push_back(caseTaskOf(steps.chain, steps.templates, rows_[std::size_t(row)].files));
        rows_[std::size_t(row)].state = State::NotRun;
        showRow(row);
    }
    showCount();
    runRows_ = rows;
    run_ = std::make_unique<CasesRun>(std::move(tasks), 0, source_.programFolder);
    if (autoRun)
        run_->setLimits(autoRunLimits());
    connect(run_.get(), &CasesRun::caseDone, this, &CasePane::caseDone);
    // Queued, so runEnded() is called from the event loop and not from inside the run's own
    // signal.
    connect(run_.get(), &CasesRun::finished, this, &CasePane::runEnded, Qt::QueuedConnection);
    QByteArray why;
    if (!run_->start(&why)) {
        run_.reset();
        tell(caseRunFailedMessage(QString::fromLocal8Bit(why)));
        return;
    }
    // Only an auto-run is timed; a run the user started goes on until it ends or is stopped.
    if (autoRun)
        autoLimit_.start();
}

// Also cancels an auto-run still waiting in its pause, so a caller that wants one must start
// autoPause_ after this call. A run stopped here does not lead to runFinished.
void CasePane::stopRuns() {
    autoPause_.stop();
    autoLimit_.stop();
    if (!run_)
        return;
    // The run ends its workers' groups as it goes; what it would tell is the old script's.
    run_->disconnect(this);
    run_.reset();
    runRows_.clear();
}

// The index is the task's place in the run, not the table row. The outputs and statuses are copied
// into the row so that showDiff() can use them after the run is gone.
void CasePane::caseDone(qsizetype index, const CaseOutcome& outcome) {
    if (index < 0 || index >= qsizetype(runRows_.size()))
        return;
    const qsizetype row = runRows_[std::size_t(index)];
    Row& r = rows_[std::size_t(row)];
    const CaseVerdict verdict = outcome.verdict();
    r.state = outcome.passed() ? State::Passed : State::Failed;
    r.expected = verdict.expected;
    r.actual = verdict.actual;
    r.expectedStatus = verdict.expectedStatus;
    r.actualStatus = verdict.actualStatus;
    if (!outcome.problem.isEmpty())
        tell(caseProblemMessage(shown(r.files.name), QString::fromLocal8Bit(outcome.problem)));
    showRow(row);
    showCount();
    // Other rows' diffs are built when they are selected.
    if (row == selectedCase())
        showDiff();
}

void CasePane::runEnded() {
    autoLimit_.stop();
    // Deleted from the event loop: the run is telling its end now.
    if (CasesRun* run = run_.release())
        run->deleteLater();
    runRows_.clear();
    // Emitted last, when run_ and runRows_ are already empty, so a listener may start another run
    // at once.
    emit runFinished();
}

void CasePane::showRow(qsizetype row) {
    const Row& r = rows_[std::size_t(row)];
    // A cell's item is created the first time and belongs to the table from then on; later calls
    // only change its text.
    const auto cell = [&](int column, const QString& text) {
        QTableWidgetItem* item = table_->item(int(row), column);
        if (!item) {
            item = new QTableWidgetItem;
            table_->setItem(int(row), column, item);
        }
        item->setText(text);
    };
    cell(0, shown(r.files.name));
    cell(1, stateText(r.state));
}

// Failed and NotRun both count as not passed: of five cases with three passed, one failed and one
// not run, this gives 3 and showCount() shows it against 5.
qsizetype CasePane::passedCount() const {
    return std::count_if(rows_.begin(), rows_.end(),
                         [](const Row& r) { return r.state == State::Passed; });
}

void CasePane::showCount() {
    count_->setText(caseCountMessage(passedCount(), qsizetype(rows_.size())));
    count_->setVisible(!rows_.empty());
}

void CasePane::selectCase(qsizetype row) {
    table_->selectRow(int(row));
}

// The table selects whole rows, one at a time, so the first selected item is enough to tell the
// row; -1 means no selection.
qsizetype CasePane::selectedCase() const {
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

// Only a selected case in state Failed has a diff to show; for anything else the old diff is
// cleared and its box hidden.
void CasePane::showDiff() {
    const qsizetype row = selectedCase();
    QWidget* box = diffArea_->parentWidget();
    if (row < 0 || rows_[std::size_t(row)].state != State::Failed) {
        diffView_->clear();
        box->hide();
        return;
    }
    const Row& r = rows_[std::size_t(row)];
    diffCaption_->setText(caseDiffCaption(r.expectedStatus, r.actualStatus));
    diffArea_->setAccessibleName(diffCaption_->text());
    // Read-only is lifted just while the program replaces the text, then set again so that the
    // user cannot type into the output.
    diffArea_->setReadOnly(false);
    diffArea_->setBytes(r.actual);
    diffArea_->setReadOnly(true);
    diffView_->show(textDiff(r.expected, r.actual), r.expected);
    box->show();
}

// show() brings up the pane itself, which may be hidden when this is called. The previous name is
// selected so that typing replaces it.
void CasePane::beginRegister() {
    if (casesFolder().isEmpty()) {
        tell(caseNeedsSavedScriptMessage());
        return;
    }
    nameRow_->show();
    show();
    nameEdit_->setFocus();
    nameEdit_->selectAll();
}

bool CasePane::registerCase(const QString& name) {
    const QByteArray folder = casesFolder();
    if (folder.isEmpty()) {
        tell(caseNeedsSavedScriptMessage());
        return false;
    }
    const QByteArray bytes = name.toUtf8();
    // The name becomes part of file paths: "a/b" would lead into another folder, and the ban on a
    // leading dot also rules out "." and "..".
    if (bytes.isEmpty() || bytes.contains('/') || bytes.startsWith('.') || bytes.contains('\0')) {
        tell(caseNameInvalidMessage());
        return false;
    }
    // Without a status there is no finished result to record as the expected one.
    const std::optional<int> status = source_.resultStatus ? source_.resultStatus() : std::nullopt;
    if (!status) {
        tell(caseNeedsResultMessage());
        return false;
    }
    const CaseFiles files = caseFilesOf(folder, bytes);
    // Either file alone is enough to refuse the name, so registering does not replace an existing
    // case's input or expected output.
    if (::access(files.in.constData(), F_OK) == 0 || ::access(files.ok.constData(), F_OK) == 0) {
        tell(caseExistsMessage(name));
        return false;
    }
    Failure failure;
    if (!caseWrite(folder, bytes, source_.object(), source_.result(), *status, linkFolder(),
                   &failure)) {
        tell(caseWriteFailedMessage(failure));
        return false;
    }
    // The new case's row is known only after the list is read again, hence the search by name.
    reload();
    for (qsizetype row = 0; row < qsizetype(rows_.size()); ++row)
        if (rows_[std::size_t(row)].files.name == bytes)
            selectCase(row);
    tell(caseRegisteredMessage(name));
    return true;
}

bool CasePane::removeSelected() {
    const qsizetype row = selectedCase();
    if (row < 0)
        return false;
    stopRuns();
    Removed kept;
    // A copy, because reload() clears rows_ while the paths are still needed for undo.
    kept.files = rows_[std::size_t(row)].files;
    Failure failure;
    // Every file's bytes first: nothing goes unless all of it can come back.
    if (!bytesFileKeep(kept.files.in, &kept.in, &failure) ||
        !bytesFileKeep(kept.files.ok, &kept.ok, &failure) ||
        !bytesFileKeep(kept.files.status, &kept.status, &failure)) {
        tell(caseWriteFailedMessage(failure));
        return false;
    }
    // The input file goes last, so when a removal fails part-way it is still in place.
    for (const QByteArray* path : {&kept.files.status, &kept.files.ok, &kept.files.in}) {
        if (!bytesFileRemove(*path, &failure)) {
            tell(caseWriteFailedMessage(failure));
            removed_.push_back(std::move(kept)); // what went can come back
            undo_->setEnabled(true);
            reload();
            return false;
        }
    }
    // Taken before kept is moved away on the next line.
    const QString name = shown(kept.files.name);
    removed_.push_back(std::move(kept));
    undo_->setEnabled(true);
    reload();
    tell(caseRemovedMessage(name));
    return true;
}

// Brings back the most recent removal first; repeated calls work back through the earlier ones.
bool CasePane::undoRemove() {
    if (removed_.empty())
        return false;
    const Removed& kept = removed_.back();
    Failure failure;
    const QByteArray links = linkFolder();
    for (const auto& [path, bytes] :
         {std::pair{&kept.files.in, &kept.in}, std::pair{&kept.files.ok, &kept.ok},
          std::pair{&kept.files.status, &kept.status}}) {
        // A file that was absent at removal has no bytes and is not created. If a write fails, the
        // entry stays in removed_, so the undo can be tried again from the first file.
        if (*bytes && !bytesFileWriteSafe(*path, **bytes, links, &failure)) {
            tell(caseWriteFailedMessage(failure));
            return false;
        }
    }
    // Copied out before pop_back(), which ends the life of what kept refers to.
    const QString name = shown(kept.files.name);
    removed_.pop_back();
    undo_->setEnabled(!removed_.empty());
    reload();
    tell(caseRestoredMessage(name));
    return true;
}

// Opens the case's input file; without a selection or an openInObject hook nothing happens.
void CasePane::openSelected() {
    const qsizetype row = selectedCase();
    if (row >= 0 && source_.openInObject)
        source_.openInObject(QFile::decodeName(rows_[std::size_t(row)].files.in));
}

} // namespace ruvex
