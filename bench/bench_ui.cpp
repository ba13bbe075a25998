// Figures of the windows, on the offscreen platform unless another one is chosen:
//  - the start with a remembered 100 MB object (the workspace names it) until the object
//    window has painted it, beside a bare QsciScintilla given the same bytes and painted;
//  - Open and Save of a 100 MB file through a window beside cp of it;
//  - the start in a fresh program folder up to the three windows shown, beside one bare window;
//  - the hot-exit keep of an unsaved 100 MB object at the end: the memory it adds, beside the
//    text's own size, and its time beside cp.
// Turns alternate; medians.
//   bench_ui [--reps N]
#include "benchpanel.h"
#include "benchutil.h"

#include "core/common.h"
#include "settings/workspace.h"
#include "ui/app/application.h"
#include "ui/app/textkeeper.h"
#include "ui/commands/dialogobject.h"
#include "ui/editor/textarea.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <memory>

using namespace ruvex;
using bench::medianOf;

namespace {

// Ends the whole program with status 1, so callers need no return or cleanup path after a failed
// check, and a section whose work went wrong prints no figures.
void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Lines of about the given size, ASCII with some Japanese, some long enough to wrap.
QByteArray textBytes(qsizetype size) {
    const QByteArray words[] = {"cat",  "dog", "日本語の行", "sed",
                                "grep", "awk", "テキスト",   "0123"};
    // The loop tests the size only before a line, so the result can pass the request by up to one
    // line. The longest line, 28 words with the Japanese ones, stays near 200 bytes, so the 512
    // spare bytes hold it without a reallocation. Callers compare with the size of the result, not
    // with the size they asked for.
    QByteArray out;
    out.reserve(size + 512);
    for (int line = 0; out.size() < size; ++line) {
        out += QByteArray::number(line) + ':';
        for (int w = 0, n = 6 + line % 23; w < n; ++w)
            out += ' ' + words[(line + w) % 8];
        out += '\n';
    }
    return out;
}

// A short write counts as a failure too: a truncated file would make the later size checks and
// ratios meaningless.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write a bench file");
}

// Answers every file dialog with OK and the name it is given, as a user who picks that file.
class ChosenFile : public DialogObject {
public:
    // Has to be set before the window is told to open a file, since choose() hands out whatever
    // stands here.
    QString answer;
    QPrinter* printer() override { return nullptr; }

protected:
    bool execOpen(QWidget*) override { return choose(); }
    bool execSave(QWidget*) override { return choose(); }
    bool execPrint(QWidget*) override { return false; }
    bool execFolder(QWidget*) override { return false; }

private:
    // Takes the place of the modal dialog: it fills in the name and returns true, as OK would, so
    // the measured time holds no wait for a user.
    bool choose() {
        fileName = answer;
        return true;
    }
};

// Times the start of the program with a workspace that names a 100 MB object against a bare editor
// that reads and paints the same file.
void rememberedObject(const QString& dir, int reps) {
    const QString objectFile = dir + QStringLiteral("object100.txt");
    const QString prog = dir + QStringLiteral("remembered");
    QDir().mkpath(prog);
    // The text lives only inside this lambda. It is freed before the first round, and just its
    // size is kept, to tell when an editor holds the whole object.
    const qsizetype size = [&] {
        const QByteArray bytes = textBytes(100 << 20);
        writeFile(objectFile, bytes);
        return bytes.size();
    }();
    Workspace ws;
    ws.objectPath = objectFile;
    ws.langIndex = 0;
    if (!workspaceWrite(prog + QStringLiteral("/Ruvex.cf2"), ws))
        fail("cannot write the workspace");

    // Only a starting value: the panel's side replaces it with the real size of its editor, so
    // that both editors lay out and paint the same area.
    QSize editorSize(700, 400);
    std::vector<double> panel, bare;
    // One round more than asked for; round 0 warms up and is dropped, so the medians rest on
    // exactly reps values.
    for (int i = 0; i < reps + 1; ++i) {
        double p = 0, b = 0;
        auto panelSide = [&] {
            QElapsedTimer t;
            t.start();
            bench::Panel started(prog);
            std::unique_ptr<Application>& app = started.app;
            TextArea* editor = app->objectWindow()->editor();
            // A paint counts only once the window is visible and the editor holds the full text.
            // An earlier paint of an empty or partly loaded editor must not end the measurement.
            bench::PaintProbe probe(editor->viewport(), [&] {
                return editor->byteLength() == size && app->objectWindow()->isVisible();
            });
            // The probe gets the timer that was started before the Panel was built, so the figure
            // includes the start of the program and not just the painting.
            probe.arm(t);
            if (!probe.waitPainted())
                fail("the object window did not paint the object");
            p = probe.seconds();
            editorSize = editor->size();
            // The time has been read by now, so taking the program down costs the figure nothing.
            // It is gone before the other side has its turn.
            app.reset();
            QCoreApplication::processEvents();
        };
        auto bareSide = [&] {
            QElapsedTimer t;
            t.start();
            // Reading the file belongs to the timed part, because the program has to read the
            // object during its start as well.
            QFile f(objectFile);
            if (!f.open(QIODevice::ReadOnly))
                fail("cannot read the object file");
            const QByteArray bytes = f.readAll();
            auto sci = std::make_unique<QsciScintilla>();
            sci->setUtf8(true);
            sci->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                               static_cast<unsigned long>(bytes.size()), bytes.constData());
            sci->resize(editorSize);
            sci->show();
            bench::PaintProbe probe(sci->viewport(), [&] { return sci->length() == size; });
            probe.arm(t);
            if (!probe.waitPainted())
                fail("the bare editor did not paint");
            b = probe.seconds();
            sci.reset();
            QCoreApplication::processEvents();
        };
        // The program's side first at the warm-up: the bare editor takes its size.
        bench::alternate(i, panelSide, bareSide);
        if (i == 0)
            continue;
        panel.push_back(p);
        bare.push_back(b);
    }
    const double mp = medianOf(panel), mb = medianOf(bare);
    std::printf("start with a remembered %.0f MB object until the object window has painted it, "
                "median of %d\n",
                size / 1048576.0, reps);
    std::printf("  Application start to painted %9.1f ms   bare QsciScintilla (read, "
                "SCI_APPENDTEXT, show, painted) %9.1f ms   ratio %.2f   target 1.2x: %s\n",
                mp * 1e3, mb * 1e3, mp / mb, mp / mb <= 1.2 ? "met" : "MISSED");
}

void openAndSave(const QString& dir, int reps) {
    const QString file = dir + QStringLiteral("open100.txt");
    const QString copy = dir + QStringLiteral("copy100.txt");
    const QByteArray bytes = textBytes(100 << 20);
    writeFile(file, bytes);

    Common common;
    auto dialog = std::make_unique<ChosenFile>();
    // The window takes over the dialog in the next statement; this reference is kept so that the
    // answer can still be set. It is valid only as long as the window keeps the dialog.
    ChosenFile& chosen = *dialog;
    ObjectWindow window(common, std::move(dialog));
    window.show();
    QCoreApplication::processEvents();
    const QByteArray folder = QFile::encodeName(dir);

    std::vector<double> open, save, total, cp, cpSync;
    for (int i = 0; i < reps + 1; ++i) {
        double o = 0, s = 0, c = 0, cs = 0;
        auto windowSide = [&] {
            // Both sides settle the same two files before their timer starts, so that neither pays
            // for what the other one left behind.
            bench::settle({file, copy});
            window.editor()->setBytes({}); // as a fresh window has it
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            chosen.answer = file;
            window.openFile();
            o = t.nsecsElapsed() / 1e9;
            window.saveFile();
            // The timer runs on through both steps, so Save is the total less Open: 300 ms after
            // Open and 800 ms at the end make 500 ms for Save.
            s = t.nsecsElapsed() / 1e9 - o;
            // Cheap checks for each round: the editor holds the full length, the window reported
            // nothing, and the file kept its size. The bytes themselves are compared once, after
            // the warm-up round.
            if (window.editor()->byteLength() != bytes.size() || !window.reported().isEmpty() ||
                QFileInfo(file).size() != bytes.size())
                fail("Open and Save did not keep the file");
        };
        auto cpSide = [&] {
            bench::settle({file, copy});
            QElapsedTimer t;
            t.start();
            bench::spawnSeconds(folder,
                                {"/bin/cp", QFile::encodeName(file), QFile::encodeName(copy)});
            c = t.nsecsElapsed() / 1e9;
            // Save puts the file on disk before it reports success; cp does not wait for that.
            bench::settle({copy});
            // Read from the same timer as c, so this figure contains the plain cp and adds the
            // wait for the disk to it.
            cs = t.nsecsElapsed() / 1e9;
        };
        bench::alternate(i, windowSide, cpSide);
        if (i == 0) {
            QFile back(file);
            if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes)
                fail("the saved file differs from the opened one");
            continue;
        }
        open.push_back(o);
        save.push_back(s);
        total.push_back(o + s);
        cp.push_back(c);
        cpSync.push_back(cs);
    }
    const double mt = medianOf(total), mc = medianOf(cp), mcs = medianOf(cpSync);
    std::printf("\nOpen + Save of a %.0f MB file through the object window, median of %d\n",
                bytes.size() / 1048576.0, reps);
    std::printf("  Open + Save %9.1f ms (Open %.1f ms, Save %.1f ms)   cp %9.1f ms   ratio %.2f"
                "   cp + fdatasync %9.1f ms   ratio %.2f\n",
                mt * 1e3, medianOf(open) * 1e3, medianOf(save) * 1e3, mc * 1e3, mt / mc, mcs * 1e3,
                mt / mcs);
}

void startSequence(int reps) {
    std::vector<double> starts, bares;
    for (int i = 0; i < reps + 1; ++i) {
        // A new folder for each round, so no start finds a workspace or other files left by the
        // round before.
        QTemporaryDir dir;
        QElapsedTimer t;
        t.start();
        {
            // The Panel lives in this inner block; its teardown is over before the timer restarts
            // for the bare window.
            const bench::Panel panel(dir.path());
            ruvex::Application& a = *panel.app;
            QCoreApplication::processEvents();
            if (!a.scriptWindow()->isVisible() || !a.objectWindow()->isVisible() ||
                !a.resultWindow()->isVisible())
                fail("the windows were not shown");
            if (i)
                starts.push_back(t.nsecsElapsed() / 1e6);
        }
        t.restart();
        {
            QMainWindow w;
            w.setCentralWidget(new QPlainTextEdit);
            w.show();
            QCoreApplication::processEvents();
            if (i)
                bares.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::printf("\nstart in a fresh program folder to the three windows shown, median of %d\n",
                reps);
    std::printf(
        "  Application::start %8.1f ms   one bare QMainWindow shown %8.1f ms   ratio %.1f\n",
        medianOf(starts), medianOf(bares), medianOf(starts) / medianOf(bares));
}

} // namespace

// The peak resident memory starts again from what is resident now.
void peakReset() {
    // Linux only: writing 5 to this file makes the kernel set the process's peak resident size
    // back to its current one.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        fail("cannot reset the peak memory");
}

void hotExitKeep(const QString& dir, int reps) {
    const QString objectFile = dir + QStringLiteral("kept100.txt");
    const QString prog = dir + QStringLiteral("keeping");
    QDir().mkpath(prog);
    // These bytes stay in memory through all rounds. They count in the resident size before the
    // keep as well as after it, so they cancel out of the difference.
    const QByteArray bytes = textBytes(100 << 20);
    writeFile(objectFile, bytes);
    Workspace ws;
    ws.objectPath = objectFile;
    ws.langIndex = 0;
    if (!workspaceWrite(prog + QStringLiteral("/Ruvex.cf2"), ws))
        fail("cannot write the workspace");
    std::vector<double> keep, cp, added;
    // No warm-up round here: each of the reps rounds starts the program anew and counts.
    for (int i = 0; i < reps; ++i) {
        bench::Panel panel(prog);
        std::unique_ptr<Application>& app = panel.app;
        TextArea* editor = app->objectWindow()->editor();
        if (!QTest::qWaitFor([&] { return editor->byteLength() == bytes.size(); }, 60000))
            fail("the object window did not load the object");
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_X); // unsaved: the keep has to write it
        // Has to come after the load and the key and directly before the keep; otherwise the
        // higher peak of the load would hide what the keep adds. With 260 MB resident here and a
        // peak of 268 MB afterwards, 8 MB were added and the target is met.
        peakReset();
        const double resident = bench::peakResidentMb();
        QElapsedTimer t;
        t.start();
        // An empty result means success; anything else ends the run.
        if (!app->textKeeper()->keepAll().isEmpty())
            fail("the keep failed");
        keep.push_back(t.elapsed());
        added.push_back(bench::peakResidentMb() - resident);
        app.reset();
        QCoreApplication::processEvents();
        // The names are relative to the folder passed first. The result is in seconds and is
        // turned into milliseconds to match the keep's figure.
        cp.push_back(bench::spawnSeconds(QFile::encodeName(dir),
                                         {"/bin/cp", "kept100.txt", "kept100.copy"}) *
                     1e3);
    }
    const double mk = medianOf(keep), mc = medianOf(cp), ma = medianOf(added);
    std::printf("\nhot-exit keep of an unsaved %.0f MB object at the end, median of %d\n",
                bytes.size() / 1048576.0, reps);
    std::printf("  keep %8.1f ms   cp %8.1f ms   ratio %.2f   memory added %6.1f MB (the text "
                "itself %.0f MB; target: no copy of it, under 10 MB): %s\n",
                mk, mc, mk / mc, ma, bytes.size() / 1048576.0, ma < 10 ? "met" : "MISSED");
}

int main(int argc, char** argv) {
    // Must happen before the QApplication is built, which picks its platform then. A platform
    // already set in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietenPlatform();
    QApplication app(argc, argv);
    // The sections open and close windows one after another; without this, closing the last one
    // would ask the application to quit between measurements.
    QApplication::setQuitOnLastWindowClosed(false);
    const int reps = bench::repsArgument(argc, argv, 5);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/ruvex bench XXXXXX"));
    if (!tmp.isValid())
        return 1;
    // The sections append file names directly to this string, so it has to end with a slash.
    const QString dir = tmp.path() + u'/';
    rememberedObject(dir, reps);
    openAndSave(dir, reps);
    startSequence(reps);
    hotExitKeep(dir, reps);
    return 0;
}
