/*
 * Lays out the dialog for running a script over many files and drives one ApplyRun at a time.
 * Preview and apply share one path: filesOrSay collects the files, jobFor turns them and the
 * widgets' state into an ApplyJob, and startRun starts it and ties its signals to the bar and the
 * failure list. A non-null run_ means a run is going. A preview writes into a temporary folder,
 * from which showPreview reads each result to compare it with the original.
 */
#include "ui/windows/applydialog.h"

#include "core/textfile.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/views/diffview.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruvex {

namespace {

// Auto-default is off because a QDialog otherwise lets Return in a line edit press one of its
// buttons, and here that could start a run.
QPushButton* button(QWidget* parent, QBoxLayout* row, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

QLineEdit* field(QWidget* parent, const char* name, const QString& text = {}) {
    auto* f = new QLineEdit(text, parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

} // namespace

ApplyDialog::ApplyDialog(QByteArray script, QString commandTemplate, QString programFolder,
                         QWidget* parent)
    : QDialog(parent), script_(std::move(script)), template_(std::move(commandTemplate)),
      programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("applyDialog"));
    setWindowTitle(QStringLiteral("ファイルに適用"));
    auto* layout = new QVBoxLayout(this);

    // Radio buttons exclude each other among siblings of one parent, so the two group boxes hold
    // two independent pairs: which files, and where to write.
    auto* which = new QGroupBox(QStringLiteral("ファイル"), this);
    auto* whichLayout = new QFormLayout(which);
    chosenRadio_ = new QRadioButton(QStringLiteral("選んだファイル"), which);
    chosenRadio_->setObjectName(QStringLiteral("chosenRadio"));
    auto* chosenRow = new QHBoxLayout;
    chosenLabel_ = new QLabel(QStringLiteral("(なし)"), which);
    chosenRow->addWidget(chosenLabel_, 1);
    QPushButton* choose = button(which, chosenRow, "chooseButton", "ファイルを選択...");
    whichLayout->addRow(chosenRadio_, chosenRow);
    folderRadio_ = new QRadioButton(QStringLiteral("フォルダ"), which);
    folderRadio_->setObjectName(QStringLiteral("folderRadio"));
    auto* folderRow = new QHBoxLayout;
    folderField_ = field(which, "folderField");
    patternField_ = field(which, "patternField", QStringLiteral("*.txt"));
    recursiveBox_ = new QCheckBox(QStringLiteral("サブフォルダも"), which);
    recursiveBox_->setObjectName(QStringLiteral("recursiveBox"));
    folderRow->addWidget(folderField_, 2);
    folderRow->addWidget(patternField_, 1);
    folderRow->addWidget(recursiveBox_);
    whichLayout->addRow(folderRadio_, folderRow);
    chosenRadio_->setChecked(true);
    layout->addWidget(which);

    auto* where = new QGroupBox(QStringLiteral("書き込み先"), this);
    auto* whereLayout = new QFormLayout(where);
    inPlaceRadio_ = new QRadioButton(QStringLiteral("上書きする"), where);
    inPlaceRadio_->setObjectName(QStringLiteral("inPlaceRadio"));
    suffixField_ = field(where, "suffixField", QStringLiteral(".orig"));
    suffixField_->setPlaceholderText(QStringLiteral("元のファイルを残す接尾辞 (空: 残さない)"));
    whereLayout->addRow(inPlaceRadio_, suffixField_);
    outputRadio_ = new QRadioButton(QStringLiteral("フォルダへ書き出す"), where);
    outputRadio_->setObjectName(QStringLiteral("outputRadio"));
    outputField_ = field(where, "outputField");
    whereLayout->addRow(outputRadio_, outputField_);
    inPlaceRadio_->setChecked(true);
    layout->addWidget(where);

    previewBox_ = new QComboBox(this);
    previewBox_->setObjectName(QStringLiteral("previewBox"));
    layout->addWidget(previewBox_);
    previewArea_ = new TextArea(this);
    previewArea_->setObjectName(QStringLiteral("previewArea"));
    previewArea_->setReadOnly(true);
    previewArea_->setMinimumHeight(160);
    previewDiff_ = new DiffView(previewArea_);
    previewDiff_->setObjectSource([this] { return QByteArrayView(previewFrom_); });
    layout->addWidget(previewArea_, 1);
    layout->addWidget(previewDiff_->label());

    auto* progressRow = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progressRow->addWidget(progress_, 1);
    stopButton_ = button(this, progressRow, "stopButton", "停止");
    stopButton_->setEnabled(false);
    layout->addLayout(progressRow);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summaryLabel"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    failed_ = new QListWidget(this);
    failed_->setObjectName(QStringLiteral("failedList"));
    failed_->setMaximumHeight(90);
    layout->addWidget(failed_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    previewButton_ = button(this, buttons, "previewButton", "プレビュー");
    applyButton_ = button(this, buttons, "applyButton", "適用");
    QPushButton* close = button(this, buttons, "closeButton", "閉じる");
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &ApplyDialog::chooseFiles);
    connect(previewButton_, &QPushButton::clicked, this, &ApplyDialog::preview);
    connect(applyButton_, &QPushButton::clicked, this, &ApplyDialog::apply);
    connect(stopButton_, &QPushButton::clicked, this, &ApplyDialog::stop);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires on the user's choice alone, so clearing and refilling the box after a
    // preview loads no file; the finished handler calls showPreview(0) itself.
    connect(previewBox_, &QComboBox::activated, this, &ApplyDialog::showPreview);
    resize(720, 560);
}

// Members are destroyed before child objects: a run still held goes before its sink, which is a
// child of the dialog. Destroying previewDir_ also deletes the preview's folder on disk.
ApplyDialog::~ApplyDialog() = default;

void ApplyDialog::setFiles(const QStringList& files) {
    chosen_ = files;
    chosenRadio_->setChecked(true);
    chosenLabel_->setText(applyChosenFilesText(files.size()));
}

// Just fills the widgets: the folder is read when files() is called, and a missing one shows up
// there as an empty list.
void ApplyDialog::setFolder(const QString& folder, const QString& pattern, bool recursive) {
    folderField_->setText(folder);
    patternField_->setText(pattern);
    recursiveBox_->setChecked(recursive);
    folderRadio_->setChecked(true);
}

void ApplyDialog::setInPlace(const QString& suffix) {
    suffixField_->setText(suffix);
    inPlaceRadio_->setChecked(true);
}

void ApplyDialog::setOutputFolder(const QString& folder) {
    outputField_->setText(folder);
    outputRadio_->setChecked(true);
}

void ApplyDialog::chooseFiles() {
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("適用するファイル"), QString(),
                                      QString(), nullptr, QFileDialog::DontUseNativeDialog);
    if (!files.isEmpty())
        setFiles(files);
}

// Reads the widgets and the disk afresh at each call, so two calls can differ. The pattern is one
// wildcard, not a list, and an empty one becomes "*". An empty or missing folder gives no files.
QStringList ApplyDialog::files() const {
    if (chosenRadio_->isChecked())
        return chosen_;
    const QString folder = folderField_->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    QStringList out;
    QDirIterator it(
        folder, {patternField_->text().isEmpty() ? QStringLiteral("*") : patternField_->text()},
        QDir::Files,
        recursiveBox_->isChecked() ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        out << it.next();
    // The iterator promises no order. Sorting fixes which files a preview takes: from d, b, a and
    // c.txt it runs over a, b and c.
    out.sort();
    return out;
}

ApplyJob ApplyDialog::jobFor(const QStringList& files, ApplyJob::Output output,
                             const QString& outputDir) const {
    ApplyJob job;
    job.script = script_;
    job.scriptName = scriptName_;
    job.commandTemplate = template_;
    if (chain_.steps.size() > 1) {
        job.chain = chain_;
        job.templates = templates_;
    }
    job.output = output;
    job.programFolder = programFolder_;
    job.faultWords = applyFaultMessage;
    job.outputDir = QFile::encodeName(outputDir);
    if (output == ApplyJob::Output::InPlace)
        job.suffix = suffixField_->text();
    // With the folder field at /data, /data/sub/a.txt is listed as sub/a.txt with /data as the
    // base. As a chosen file it is listed as /data/sub/a.txt and the base stays unset.
    if (folderRadio_->isChecked()) {
        // A folder's files by their names in it: into a folder, the same tree there.
        const QDir base(folderField_->text());
        job.baseDir = base.absolutePath();
        for (const QString& file : files)
            job.files << QFile::encodeName(base.relativeFilePath(file));
    } else {
        // Chosen files may be in several folders: each by its whole path.
        for (const QString& file : files)
            job.files << QFile::encodeName(QFileInfo(file).absoluteFilePath());
    }
    return job;
}

// run_ is checked first, so a call during a run returns empty without scanning the folder or
// replacing the summary. Both callers stop on an empty list, which keeps startRun from replacing a
// live run_.
QStringList ApplyDialog::filesOrSay() {
    const QStringList all = run_ ? QStringList() : files();
    if (!run_ && all.isEmpty())
        say(applyNoFilesMessage());
    return all;
}

void ApplyDialog::preview() {
    const QStringList all = filesOrSay();
    if (all.isEmpty())
        return;
    previewDir_ = std::make_unique<QTemporaryDir>();
    previewed_ = all.mid(0, PreviewFiles);
    ApplyJob job = jobFor(previewed_, ApplyJob::Output::Folder, previewDir_->path());
    // Each previewed file under its whole path in the preview's folder: showPreview finds it so.
    job.files.clear();
    // For /data/a.txt and a preview folder /tmp/p, showPreview reads /tmp/p//data/a.txt, where the
    // doubled slash counts as one. The relative names jobFor makes for a folder would not be found
    // there.
    for (const QString& file : std::as_const(previewed_))
        job.files << QFile::encodeName(QFileInfo(file).absoluteFilePath());
    job.baseDir.clear();
    startRun(std::move(job), true);
}

void ApplyDialog::showPreview(int index) {
    if (index < 0 || index >= previewed_.size() || !previewDir_)
        return;
    const QString file = QFileInfo(previewed_[index]).absoluteFilePath();
    previewFrom_ = textFileRead(file);
    previewArea_->setBytes(textFileRead(previewDir_->path() + u'/' + file));
    // setChecked signals nothing when the toggle is already on, so the explicit refresh is there
    // for the switch from one file to another.
    previewDiff_->toggle()->setChecked(true);
    previewDiff_->refresh();
}

void ApplyDialog::apply() {
    const QStringList all = filesOrSay();
    if (all.isEmpty())
        return;
    const bool intoFolder = outputRadio_->isChecked();
    if (intoFolder && outputField_->text().isEmpty()) {
        say(applyNoOutputMessage());
        return;
    }
    startRun(jobFor(all, intoFolder ? ApplyJob::Output::Folder : ApplyJob::Output::InPlace,
                    QFileInfo(outputField_->text()).absoluteFilePath()),
             false);
}

// Expects run_ to be null and the file list not to be empty; filesOrSay sees to both for its
// callers. A bar with the range 0 to 0 would show a busy animation instead of progress.
void ApplyDialog::startRun(ApplyJob job, bool isPreview) {
    failed_->clear();
    progress_->setRange(0, int(job.files.size()));
    progress_->setValue(0);
    // Standard output and error of the run are the dialog's: failures come as signals.
    auto* sink = new QBuffer(this);
    sink->open(QIODevice::WriteOnly);
    run_ = std::make_unique<ApplyRun>(std::move(job), sink, sink, false);
    connect(run_.get(), &ApplyRun::progressed, this,
            [this](qsizetype done, qsizetype, qint64) { progress_->setValue(int(done)); });
    connect(run_.get(), &ApplyRun::fileFailed, this,
            [this](const QString& file, const QString& why) {
                failed_->addItem(file + QStringLiteral(": ") + why);
            });
    connect(run_.get(), &ApplyRun::finished, this, [this, isPreview, sink](int status) {
        // The figures are taken before the signals below, whose slots may start another run and
        // reset them. With 10 files and the bar at 4, done < total is true and applyDoneMessage is
        // told that the run fell short.
        const qsizetype total = progress_->maximum();
        const qsizetype failures = failed_->count();
        const qsizetype done = progress_->value();
        // Files not run are named too; the counts are the run's.
        const ApplyCounts counts = run_->counts();
        // This runs inside a signal of the run itself, so the run cannot be deleted on the spot:
        // the event loop deletes it, then the sink. Releasing it here also makes running() false
        // before previewShown or applied is emitted.
        run_.release()->deleteLater();
        sink->deleteLater();
        stopButton_->setEnabled(false);
        previewButton_->setEnabled(true);
        applyButton_->setEnabled(true);
        if (isPreview) {
            previewBox_->clear();
            for (const QString& file : std::as_const(previewed_))
                previewBox_->addItem(file);
            showPreview(0);
            say(applyPreviewMessage(previewed_.size(), failures));
            emit previewShown();
            return;
        }
        say(applyDoneMessage(counts.done, counts.failed, total, done < total));
        emit applied(status);
    });
    // Set before start(), so that a run finishing within that call would still leave the buttons
    // as the finished handler sets them.
    stopButton_->setEnabled(true);
    previewButton_->setEnabled(false);
    applyButton_->setEnabled(false);
    say(QString());
    run_->start();
}

// Asks the run to stop and leaves run_ in place; the finished handler resets it and the buttons.
void ApplyDialog::stop() {
    if (run_)
        run_->stop();
}

QString ApplyDialog::summary() const {
    return summary_->text();
}

// Each item reads "file: reason". The list lasts until the next run, preview or not, clears it.
QStringList ApplyDialog::failures() const {
    QStringList out;
    for (int i = 0; i < failed_->count(); ++i)
        out << failed_->item(i)->text();
    return out;
}

void ApplyDialog::say(const QString& text) {
    summary_->setText(text);
}

} // namespace ruvex
