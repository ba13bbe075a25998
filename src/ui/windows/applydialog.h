#pragma once

#include "run/applyfiles.h"

#include <QDialog>
#include <QTemporaryDir>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ruvex {

class DiffView;
class TextArea;

// 実行 > ファイルに適用: the script over many files, as ruvex --apply runs it (ApplyRun): files
// chosen in the file dialog, or a folder's files by a name pattern (its subfolders too when
// asked); written in place (the original kept under a suffix) or into a folder. A preview shows
// the first files' changes in a 差分 view before anything is written; a progress bar with Stop,
// then a summary and the files that failed, with why.
class ApplyDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int PreviewFiles = 3;

    ApplyDialog(QByteArray script, QString commandTemplate, QString programFolder,
                QWidget* parent = nullptr);
    ~ApplyDialog() override;
    // What a failing tool's message calls the script (its work file's name otherwise).
    void setScriptName(const QString& name) { scriptName_ = name; }
    // The script window's chain of more than one step (each step's template in step order):
    // it runs over each file in place of the script.
    void setChain(const Chain& chain, const QStringList& templates) {
        chain_ = chain;
        templates_ = templates;
    }

    // The files as the dialog would take them now.
    QStringList files() const;
    void setFiles(const QStringList& files);
    void setFolder(const QString& folder, const QString& pattern, bool recursive);
    void setInPlace(const QString& suffix);
    void setOutputFolder(const QString& folder);

    void preview();
    void apply();
    void stop();
    bool running() const { return run_ != nullptr; }
    QString summary() const;
    QStringList failures() const;
    // The preview's text area, its 差分 view on.
    TextArea* previewArea() const { return previewArea_; }
    DiffView* previewDiff() const { return previewDiff_; }

signals:
    void previewShown();
    void applied(int status);

private:
    void chooseFiles();
    // The files, or none while a run goes or when there are none (told).
    QStringList filesOrSay();
    void showPreview(int index);
    // The run's job for the files; empty files when the choices do not make one (told).
    ApplyJob jobFor(const QStringList& files, ApplyJob::Output output,
                    const QString& outputDir) const;
    void startRun(ApplyJob job, bool isPreview);
    void say(const QString& text);

    QByteArray script_;
    QString template_;
    QString programFolder_;
    QString scriptName_;
    Chain chain_;
    QStringList templates_;
    QStringList chosen_;
    QRadioButton* chosenRadio_;
    QRadioButton* folderRadio_;
    QLabel* chosenLabel_;
    QLineEdit* folderField_;
    QLineEdit* patternField_;
    QCheckBox* recursiveBox_;
    QRadioButton* inPlaceRadio_;
    QRadioButton* outputRadio_;
    QLineEdit* suffixField_;
    QLineEdit* outputField_;
    QComboBox* previewBox_;
    TextArea* previewArea_;
    DiffView* previewDiff_;
    QProgressBar* progress_;
    QPushButton* previewButton_;
    QPushButton* applyButton_;
    QPushButton* stopButton_;
    QLabel* summary_;
    QListWidget* failed_;
    std::unique_ptr<ApplyRun> run_;
    std::unique_ptr<QTemporaryDir> previewDir_;
    QStringList previewed_;  // the files the preview ran over
    QByteArray previewFrom_; // the shown file's bytes, the diff's object
};

} // namespace ruvex
