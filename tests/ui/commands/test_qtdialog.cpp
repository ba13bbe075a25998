// The Qt dialog object with the real, non-native file dialog: found as the active modal
// widget, typed into and accepted or cancelled as a user would.
#include "support/testutil.h"
#include "ui/commands/qtdialogobject.h"
#include "ui/commands/qttranslations.h"
#include "ui/uitest.h"
#include "ui/windows/filefilter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace ruvex;

namespace {

// Runs `user` on the file dialog once it is shown modally.
void whenShown(std::function<void(QFileDialog*)> user) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, user] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            // Keys go to the dialog as the active window, as when the user types into it.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                ADD_FAILURE() << "the file dialog did not become active";
            user(dialog);
        }
    });
    timer->start();
}

// Types the name into the dialog's file name box and clicks the dialog's accept button. A
// dialog that is still open afterwards is a failure, and is closed so that the test cannot hang.
void typeAndAccept(QFileDialog* dialog, const QString& text) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* accept = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                        ? QDialogButtonBox::Save
                                                        : QDialogButtonBox::Open)
                                  : nullptr;
    if (!name || !accept) {
        ADD_FAILURE() << "no file name box or accept button";
        dialog->reject();
        return;
    }
    // A user sees the folder's files before typing: the dialog reads them in the background,
    // and the rows arrive some time after the fetch has begun.
    if (auto* model = dialog->findChild<QFileSystemModel*>()) {
        const QModelIndex folder = model->index(dialog->directory().path());
        QDir listed(dialog->directory().path());
        listed.setFilter(model->filter());
        if (!model->nameFilterDisables())
            listed.setNameFilters(model->nameFilters());
        const int rows = static_cast<int>(listed.count());
        if (!QTest::qWaitFor(
                [&] { return !model->canFetchMore(folder) && model->rowCount(folder) == rows; },
                5000))
            ADD_FAILURE() << "the dialog did not read its folder";
    }
    // The dialog has also handled what its showing queued; typing before that goes astray.
    if (!ruvex::test::drainEvents())
        ADD_FAILURE() << "the event queue did not drain";
    name->clear();
    QTest::keyClicks(name, text);
    // The completer's list may pop up while a name is typed (at once, the folder's rows being
    // in); the user closes it.
    if (name->completer() && name->completer()->popup()->isVisible())
        QTest::keyClick(name->completer()->popup(), Qt::Key_Escape);
    (void)QTest::qWaitFor([&] { return accept->isEnabled(); }, 2000);
    QTest::mouseClick(accept, Qt::LeftButton);
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog did not accept " << text.toStdString() << " line edit "
                      << name->text().toStdString() << " files "
                      << dialog->selectedFiles().join(",").toStdString() << " in "
                      << dialog->directory().path().toStdString() << " enabled "
                      << accept->isEnabled();
        dialog->reject();
    }
}

struct Seen {
    QStringList filters;
    QString selectedFilter;
    QString folder;
    QFileDialog::AcceptMode mode{};
};

TEST(QtDialogObject, SaveDialogTypedNameAndChosenFilter) {
    QTemporaryDir dir;
    QtDialogObject d;
    d.filter = QString::fromUtf8(TextFileFilter);
    d.filterIndex = 3;
    d.initDir = dir.path();
    Seen seen;
    whenShown([&](QFileDialog* dialog) {
        seen = {dialog->nameFilters(), dialog->selectedNameFilter(), dialog->directory().path(),
                dialog->acceptMode()};
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(types);
        types->setCurrentIndex(1); // the user picks the HTML filter
        typeAndAccept(dialog, "new.txt");
    });
    ASSERT_EQ(d.showSave(nullptr), DialogOutcome::Ok);
    EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.filters.size(), 4);
    EXPECT_EQ(seen.selectedFilter, "CSVファイル (*.csv)");
    EXPECT_EQ(seen.folder, dir.path());
    EXPECT_EQ(d.fileName, dir.filePath("new.txt")); // no extension added
    EXPECT_EQ(d.filterIndex, 2);
}

// Qt's own labels in the dialog are Japanese, as the panel's are.
TEST(QtDialogObject, QtsOwnLabelsAreJapanese) {
    ASSERT_TRUE(qtTranslationsInstall()) << "qtbase_ja is not installed";
    QTemporaryDir dir;
    QtDialogObject d;
    d.filter = QString::fromUtf8(TextFileFilter);
    d.initDir = dir.path();
    QStringList labels;
    whenShown([&](QFileDialog* dialog) {
        for (const char* name : {"fileNameLabel", "fileTypeLabel", "lookInLabel"}) {
            if (auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name)))
                labels << label->text();
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        if (buttons)
            labels << buttons->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    d.showOpen(nullptr);
    ASSERT_EQ(labels.size(), 4);
    for (const QString& label : labels) {
        EXPECT_FALSE(label.contains(QRegularExpression(QStringLiteral("^[A-Za-z &:]+$"))))
            << label.toStdString();
    }
}

TEST(QtDialogObject, OpenTakesANameThatDoesNotExistAndStartsAtTheLastFile) {
    QTemporaryDir dir;
    QtDialogObject d;
    d.filter = "SEDスクリプトファイル|*.sed|すべてのファイル|*.*|";
    d.filterIndex = 1;
    d.fileName = dir.filePath("earlier.sed");
    Seen seen;
    whenShown([&](QFileDialog* dialog) {
        seen = {dialog->nameFilters(), dialog->selectedNameFilter(), dialog->directory().path(),
                dialog->acceptMode()};
        typeAndAccept(dialog, "missing.sed");
    });
    ASSERT_EQ(d.showOpen(nullptr), DialogOutcome::Ok);
    EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.folder, dir.path());
    EXPECT_EQ(seen.filters, (QStringList{"SEDスクリプトファイル (*.sed)", "すべてのファイル (*)"}));
    EXPECT_EQ(d.fileName, dir.filePath("missing.sed"));
    EXPECT_EQ(d.filterIndex, 1);
}

// Names of the files the dialog lists in its folder, once it has read them.
QStringList listedFiles(QFileDialog* dialog, int expected) {
    QStringList names;
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return names;
    const QModelIndex folder = model->index(dialog->directory().path());
    (void)QTest::qWaitFor(
        [&] { return !model->canFetchMore(folder) && model->rowCount(folder) >= expected; }, 5000);
    for (int row = 0; row < model->rowCount(folder); ++row)
        names << model->index(row, 0, folder).data().toString();
    names.sort();
    return names;
}

// The filters offered to the user list what they say; "all files" takes names without a dot.
TEST(QtDialogObject, FiltersListTheFilesTheyName) {
    QTemporaryDir dir;
    for (const char* name : {"a.txt", "b.csv", "README", "Makefile"})
        ruvex::test::writeBytes(dir.filePath(name), "x\n");
    const struct {
        int filterIndex;
        QStringList files;
    } cases[] = {
        {1, {"a.txt"}},
        {3, {"b.csv"}},
        {4, {"Makefile", "README", "a.txt", "b.csv"}},
    };
    for (const auto& c : cases) {
        QtDialogObject d;
        d.filter = QString::fromUtf8(TextFileFilter);
        d.filterIndex = c.filterIndex;
        d.initDir = dir.path();
        QStringList listed;
        whenShown([&](QFileDialog* dialog) {
            listed = listedFiles(dialog, static_cast<int>(c.files.size()));
            dialog->reject();
        });
        EXPECT_EQ(d.showOpen(nullptr), DialogOutcome::cancelled);
        EXPECT_EQ(listed, c.files) << c.filterIndex;
    }
}

TEST(QtDialogObject, EscapeCancelsAndIsAFailureWhileCancelErrorIsOn) {
    QtDialogObject d;
    d.filter = QString::fromUtf8(TextFileFilter);
    d.fileName = "/tmp/kept.txt";
    for (bool cancelError : {false, true}) {
        d.cancelError = cancelError;
        d.filterIndex = 2;
        whenShown([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        EXPECT_EQ(d.showOpen(nullptr),
                  cancelError ? DialogOutcome::Error : DialogOutcome::cancelled);
        EXPECT_EQ(d.fileName, "/tmp/kept.txt");
        EXPECT_EQ(d.filterIndex, 2);
    }
}

class RealDialogInAWindow : public ruvex::test::AppFixture {};

TEST_F(RealDialogInAWindow, CtrlOInTheObjectWindowOpensTheTypedFile) {
    realDialogs = true;
    start();
    // As after an earlier Open in this window: the dialog starts in that file's folder.
    objectWindow()->dialog().fileName = file("earlier.txt");
    ruvex::test::writeBytes(file("in.txt"), "line 1\nline 2\n");
    activate(objectWindow());
    objectWindow()->editor()->setFocus();
    QString folder;
    whenShown([&](QFileDialog* dialog) {
        folder = dialog->directory().path();
        typeAndAccept(dialog, "in.txt");
    });
    QTest::keyClick(objectWindow()->editor(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(textOf(objectWindow()), "line 1\nline 2\n");
    EXPECT_EQ(objectWindow()->path(), file("in.txt"));
    EXPECT_TRUE(objectWindow()->saveEnabled());
    EXPECT_EQ(objectWindow()->dialog().filterIndex, 1);
    EXPECT_EQ(folder, dir.path());
}

} // namespace
