// F5 to the result shown: the real Application on the offscreen platform runs sed "s/a/A/g" over
// objects of 1 KB, 10 MB and 50 MB, from Run > Start until the result window's text area has
// painted the new result's first screen; beside it the bare "sh temp.bat" on the same work
// files. Turns alternate; medians, and the median of each pair's ratio. At the end the three
// sizes side by side: the whole result shown against "sh temp.bat", target 1.2x. At 1 KB also the
// floor of any panel on the editing component: "sh temp.bat" plus a bare QsciScintilla of the
// result area's size and font showing the same result. First the peak resident memory of a 50 MB
// run, in a process of its own that starts the program, loads the object from its file and runs
// once.
//   bench_run [--reps N]   (N turns a size, 3 unless told)

#include "benchpanel.h"
#include "benchutil.h"

#include "core/common.h"
#include "ui/app/application.h"
#include "ui/editor/textarea.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <memory>

using namespace ruvex;
using bench::medianOf;

namespace {

const QByteArray Script = "s/a/A/g\n";

QByteArray label(qsizetype bytes) {
    return bytes >= 1 << 20 ? QByteArray::number(bytes >> 20) + " MB"
                            : QByteArray::number(bytes >> 10) + " KB";
}

// The program started in its own program folder, the sed script in its script window and SED
// chosen, as a user has it before pressing F5.
struct Panel : bench::Panel {
    explicit Panel(const QString& programFolder) : bench::Panel(programFolder) {
        // F5 alone is measured: no auto-run of the texts as they are set.
        app->scriptWindow()->autoRunAction()->setChecked(false);
        app->scriptWindow()->editor()->setBytes(Script);
        app->scriptWindow()->setListIndex(0); // SED, the first of the built-in languages
    }
    void run() const {
        app->scriptWindow()->menuItem(QStringLiteral("runAction"))->trigger(); // F5
    }
};

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

struct Target {
    double plusMs = 0; // at most the reference plus this
    double ratio = 0;  // or at most this ratio
};

// The whole result in the window against the bare tool, every size's to the same target.
constexpr double WholeTarget = 1.2;

struct Whole {
    qsizetype bytes = 0;
    double shownMs = 0, shMs = 0, ratio = 0;
    double floorRatio = 0; // sh temp.bat and a bare editor showing the result, when measured
};

// A bare editing component as the result window's text area is laid out: its size, its face and
// size of type, wrapped, the vertical scroll bar always there.
struct BareResult {
    QsciScintilla editor;
    explicit BareResult(TextArea* like) {
        editor.setUtf8(true);
        QFont face = like->font();
        face.setFamily(QFontInfo(face).family());
        editor.setFont(face);
        editor.setWrapMode(QsciScintilla::WrapWord);
        editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor.setMarginWidth(1, 0);
        editor.resize(like->size());
        editor.show();
    }
    // Seconds from the bytes given to the whole of them painted, and the rest painted.
    double show(const QByteArray& bytes) {
        editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        QCoreApplication::processEvents();
        bench::PaintProbe probe(&editor, [] { return true; });
        probe.arm();
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                             static_cast<unsigned long>(bytes.size()), bytes.constData());
        if (!probe.waitPainted())
            fail("the bare editor was not painted");
        QCoreApplication::processEvents();
        return probe.elapsed();
    }
};

Whole runTurns(Panel& panel, const QString& appDir, qsizetype bytes, int reps, Target target,
               bool withFloor = false) {
    const QByteArray object = bench::sampleText(bytes);
    panel.app->objectWindow()->editor()->setBytes(object);
    TextArea* result = panel.app->resultWindow()->editor();
    bench::PaintProbe probe(result->viewport(), [&] {
        return result->byteLength() > 0 && panel.app->resultWindow()->isVisible();
    });
    QStringList work;
    for (const char* name : {ScriptWorkName, ObjectWorkName, ResultWorkName, BatchName})
        work << appDir + QString::fromLatin1(name);
    const QByteArray folder = QFile::encodeName(appDir);

    std::unique_ptr<BareResult> bareEditor;
    if (withFloor)
        bareEditor = std::make_unique<BareResult>(result);
    std::vector<double> shown, whole, bare, diff, ratio, wholeRatio, floorRatio;
    for (int i = 0; i < reps + 1; ++i) {
        double s = 0, w = 0, b = 0, f = 0;
        auto panelSide = [&] {
            // The last turn's result goes first, so that the paint that counts is the new
            // one's; the old text's memory would go at the start of the load just as fast.
            result->setBytes({});
            QCoreApplication::processEvents();
            bench::settle(work);
            probe.arm();
            panel.run();
            if (!probe.waitPainted())
                fail("the result was not painted");
            QCoreApplication::processEvents();
            w = probe.elapsed();
            s = probe.seconds();
            // s/a/A/g keeps the length: the whole result is in the window.
            if (result->byteLength() != object.size() ||
                panel.app->resultWindow()->document()->isPartial() ||
                QFileInfo(work[2]).size() != object.size())
                fail("the run did not give the whole result");
        };
        auto bareSide = [&] {
            bench::settle(work);
            b = bench::spawnSeconds(folder, {"/bin/sh", "temp.bat"});
            if (bareEditor)
                f = bareEditor->show(object);
        };
        bench::alternate(i, panelSide, bareSide);
        if (i == 0)
            continue; // warm-up; it also wrote the temp.bat the bare side runs
        shown.push_back(s);
        whole.push_back(w);
        bare.push_back(b);
        diff.push_back(s - b);
        ratio.push_back(s / b);
        wholeRatio.push_back(w / b);
        floorRatio.push_back((b + f) / b);
    }
    const double ms = medianOf(shown), mb = medianOf(bare), md = medianOf(diff);
    const double mr = medianOf(ratio);
    const bool met = target.plusMs > 0 ? md * 1e3 <= target.plusMs : mr <= target.ratio;
    const QByteArray aim = target.plusMs > 0 ? "sh + " + QByteArray::number(target.plusMs) + " ms"
                                             : QByteArray::number(target.ratio) + "x";
    // The tool's own time drifts with the machine's load: the difference and the ratio of each
    // pair of turns are the steadier figures of what the panel adds.
    std::printf("  %-6s  shown %9.3f ms   sh temp.bat %9.3f ms   ratio %.3f   shown - sh %8.3f ms"
                "   target %s: %s\n",
                label(bytes).constData(), ms * 1e3, mb * 1e3, mr, md * 1e3, aim.constData(),
                met ? "met" : "MISSED");
    // The whole result in the window (the run shows its beginning while the tool still writes).
    const double wr = medianOf(wholeRatio);
    std::printf("          whole result shown %9.3f ms   ratio to sh %.3f\n", medianOf(whole) * 1e3,
                wr);
    const double fr = withFloor ? medianOf(floorRatio) : 0;
    if (withFloor)
        std::printf("          floor: sh temp.bat, then a bare QsciScintilla of the result area's "
                    "size and type showing it: ratio to sh %.3f\n",
                    fr);
    return Whole{bytes, medianOf(whole) * 1e3, mb * 1e3, wr, fr};
}

// The child's side of the memory figure: start, load the object from its file, run once, then
// print the process's peak with the object loaded and after the run, in MB.
int peakChild(const QString& programFolder, const QString& objectFile) {
    Panel panel(programFolder);
    const LoadOutcome load = panel.app->objectWindow()->document()->load(objectFile);
    if (!load.loaded || load.failure)
        fail("the object did not load");
    QCoreApplication::processEvents();
    const double afterLoad = bench::peakResidentMb();
    TextArea* result = panel.app->resultWindow()->editor();
    panel.run();
    QCoreApplication::processEvents();
    if (result->byteLength() != panel.app->objectWindow()->editor()->byteLength())
        fail("the run did not give the whole result");
    std::printf("%.0f %.0f\n", afterLoad, bench::peakResidentMb());
    return 0;
}

// In a process of its own, so that nothing of the other figures' turns counts. Its own VmHWM is
// the figure: the ru_maxrss of a process started by posix_spawn also holds the peak of the
// process that started it.
void peakOf50(const QString& dir) {
    const QString prog = dir + QStringLiteral("peak");
    const QString objectFile = dir + QStringLiteral("object50.txt");
    const QString report = dir + QStringLiteral("peak.txt");
    QDir().mkpath(prog);
    const qsizetype size = [&] {
        const QByteArray object = bench::sampleText(50 << 20);
        QFile f(objectFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(object) != object.size())
            fail("cannot write the object file");
        return object.size();
    }();
    bench::spawnTimed(QFile::encodeName(dir),
                      {QFile::encodeName(QCoreApplication::applicationFilePath()), "--peak-child",
                       QFile::encodeName(prog), QFile::encodeName(objectFile)},
                      QFile::encodeName(report));
    QFile f(report);
    if (!f.open(QIODevice::ReadOnly))
        fail("no figure from the child");
    const QList<QByteArray> figures = f.readAll().simplified().split(' ');
    if (figures.size() != 2)
        fail("no figure from the child");
    const double afterLoad = figures[0].toDouble(), peak = figures[1].toDouble();
    std::printf("peak resident memory of a 50 MB run (start, object loaded from its file, F5, "
                "result loaded), a process of its own\n");
    std::printf("  VmHWM %.0f MB (with the object loaded %.0f MB) for %.0f MB of object and as "
                "much result   target 500 MB: %s\n\n",
                peak, afterLoad, size / 1048576.0, peak <= 500 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietenPlatform();
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc == 4 && QByteArray(argv[1]) == "--peak-child")
        return peakChild(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    const int reps = bench::repsArgument(argc, argv, 3);

    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/ruvex bench XXXXXX"));
    if (!tmp.isValid())
        return 1;
    const QString prog = tmp.path() + QStringLiteral("/prog");
    const QString appDir = prog + u'/';
    QDir().mkpath(prog);
    peakOf50(tmp.path() + u'/');
    {
        Panel panel(prog);
        QCoreApplication::processEvents();
        std::printf("F5 to the result shown and painted, sed s/a/A/g; median of the turns\n");
        const Whole all[] = {runTurns(panel, appDir, 1 << 10, reps, Target{15, 0}, true),
                             runTurns(panel, appDir, 10 << 20, reps, Target{0, 1.5}),
                             runTurns(panel, appDir, 50 << 20, reps, Target{0, 2})};
        std::printf(
            "\nF5 to the whole result shown beside sh temp.bat, medians of %d turns a size\n",
            reps);
        for (const Whole& w : all) {
            std::printf("  %-6s  whole result shown %9.3f ms   sh temp.bat %9.3f ms   ratio %.3f   "
                        "target %.1fx: %s\n",
                        label(w.bytes).constData(), w.shownMs, w.shMs, w.ratio, WholeTarget,
                        w.ratio <= WholeTarget ? "met" : "MISSED");
            if (w.floorRatio > 0)
                std::printf("          the component's floor at this size: %.3f\n", w.floorRatio);
        }
    }
    return 0;
}
