// A chain of three steps (sed | gawk | grep) in the real Application on the offscreen platform:
//  - F5 over a 100 MB object until the whole result has painted, beside the same pipeline run by
//    sh on the same work files (target 1.2x);
//  - 自動実行 after a change in the last step over a 10 MB object, from the key to the result
//    painted less the pause, beside that step's own run (sh temp.bat over the output of the step
//    before; target at most 30 ms over it).
// Turns alternate; medians.
//   bench_chain [--reps N]

#include "benchpanel.h"
#include "benchutil.h"

#include "core/common.h"
#include "run/runscheduler.h"
#include "ui/app/application.h"
#include "ui/app/runcontroller.h"
#include "ui/editor/textarea.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/steptabs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>

using namespace ruvex;
using bench::medianOf;

namespace {

// Does not return: std::exit ends the process with status 1, so the code after a failed check may
// count on the condition it tested.
void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// One row per language. The order matters: the numbers 0, 1 and 2 in chainOf() pick sed, gawk and
// grep by their place here, so moving a row would hand a script to the wrong tool.
const QByteArray Table = "SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\n"
                         "GREP,grep -f scr obj > res,grep\n";

// Only the last step varies between callers; the newline is added here, so the pattern comes
// without one. For example "the cat sat" leaves sed as "the dog sat" and gawk as "dog sat", which
// the pattern "dog" keeps.
QList<StepText> chainOf(const QByteArray& pattern) {
    return {StepText{0, "s/cat/dog/g\n"}, StepText{1, "{ print $2, $NF }\n"},
            StepText{2, pattern + '\n'}};
}

// The character travels in the event's text; the key code is Key_A whatever is typed. sendEvent()
// delivers at once, so the press has been handled when this returns.
void typeKey(QWidget* target, char key) {
    const QString text(QChar::fromLatin1(key));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Turns the event loop until no auto-run is pending or running and the controller is free. All
// three are asked, since a pause still counting down has not made the controller busy yet. After
// 60 s the program gives up.
void waitIdle(Application& app) {
    const QDeadlineTimer deadline(60000);
    while ((app.autoRunScheduled() || app.autoRunning() || app.runController()->busy()) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!deadline.hasExpired())
        return;
    fail("the runs did not come to rest");
}

// Times F5 on the whole chain. The first turn is a warm-up that learns the result's size and
// leaves the work files sh reads; the later turns pair the panel with the sh pipeline on them.
void f5Turns(const QString& prog, int reps) {
    bench::Panel panel(prog);
    Application& app = *panel.app;
    // Off before the chain and the object are set, so that setting them starts no run of its own
    // and only F5 is timed.
    app.scriptWindow()->autoRunAction()->setChecked(false);
    app.scriptWindow()->steps()->setTexts(chainOf("dog"));
    const QByteArray object = bench::sampleText(100 * 1024 * 1024);
    app.objectWindow()->editor()->setBytes(object);
    const QString appDir = prog + u'/';
    const QByteArray folder = QFile::encodeName(appDir);
    QStringList work;
    // The lambdas below index this list: work[4] is the result file. Keep the order when adding a
    // name.
    for (const char* name :
         {ScriptWorkName, "Script2.$$$", "Script3.$$$", ObjectWorkName, ResultWorkName, BatchName})
        work << appDir + QString::fromLatin1(name);
    TextArea* result = app.resultWindow()->editor();
    // -1 stands for "not learnt yet". No text has that length, so the probe cannot be satisfied
    // before the warm-up has set it; the probe's lambda holds a reference and sees the new value.
    qint64 expected = -1;
    bench::PaintProbe probe(result->viewport(), [&] {
        return result->byteLength() == expected && !app.resultWindow()->document()->isPartial();
    });
    // The same pipeline as a user would type it into sh.
    const QByteArray pipeline = "sed -f 'Script.$$$' 'Object.$$$' | gawk -f 'Script2.$$$' | "
                                "grep -f 'Script3.$$$' > 'Result.$$$'";
    std::vector<double> shown, bare, ratio;
    for (int i = 0; i < reps + 1; ++i) {
        double s = 0, b = 0;
        auto panelSide = [&] {
            // The last turn's result has the same length as the one awaited, so it must be gone,
            // and its repaint over, before the probe is armed.
            result->setBytes({});
            QCoreApplication::processEvents();
            bench::settle(work);
            probe.arm();
            app.scriptWindow()->menuItem(QStringLiteral("runAction"))->trigger();
            if (expected < 0) { // the warm-up: the size the sh side gives
                // The size is read as soon as trigger() returns, so this relies on the run having
                // written the result file by then.
                expected = QFileInfo(work[4]).size();
                QCoreApplication::processEvents();
                return;
            }
            if (!probe.waitPainted())
                fail("the result was not painted whole");
            s = probe.seconds();
        };
        auto bareSide = [&] {
            bench::settle(work);
            b = bench::spawnSeconds(folder, {"/bin/sh", "-c", pipeline});
            // Both sides must have done the same work for the ratio to mean anything. Sizes are
            // compared, not bytes.
            if (QFileInfo(work[4]).size() != expected && expected >= 0)
                fail("sh's pipeline gave another result");
        };
        if (i == 0) {
            panelSide(); // writes the work files sh then runs on
            waitIdle(app);
            continue;
        }
        bench::alternate(i, panelSide, bareSide);
        waitIdle(app);
        shown.push_back(s);
        bare.push_back(b);
        ratio.push_back(s / b);
    }
    // The median of each pair's ratio, not the ratio of the two medians printed beside it. Pairs
    // of 24/20, 11/10 and 15/10 give 1.2 here, while their medians would give 15/10 = 1.5.
    const double mr = medianOf(ratio);
    std::printf("F5, chain sed | gawk | grep over 100 MB, to the whole result (%lld bytes) "
                "painted; median of %d turns\n",
                static_cast<long long>(expected), reps);
    std::printf("  shown %9.3f ms   sh pipeline %9.3f ms   ratio %.3f   target 1.2x: %s\n",
                medianOf(shown) * 1e3, medianOf(bare) * 1e3, mr, mr <= 1.2 ? "met" : "MISSED");
}

// Times one key typed into the last step. The chain runs once in full first; each turn then
// changes only the grep pattern, and the recorded step starts show that the earlier steps were not
// run again.
void autoTurns(const QString& prog, int reps) {
    bench::Panel panel(prog);
    Application& app = *panel.app;
    ScriptWindow* script = app.scriptWindow();
    const QByteArray object = bench::sampleText(10 * 1000 * 1000);
    app.objectWindow()->editor()->setBytes(object);
    script->steps()->setTexts(chainOf("dog"));
    // Turned on once the object and the chain are in place; the wait after it keeps the first run
    // out of the turns.
    script->autoRunAction()->setChecked(true);
    waitIdle(app);
    // Steps count from 0, so this is grep; the editor fetched below is then the one its pattern is
    // typed into.
    script->steps()->setCurrent(2);
    waitIdle(app);
    std::vector<int> ran;
    QObject::connect(&app.runController()->scheduler(), &RunScheduler::stageStarting,
                     [&](int step) { ran.push_back(step); });
    const QString appDir = prog + u'/';
    const QByteArray folder = QFile::encodeName(appDir);
    QStringList work;
    // A shorter list than in f5Turns(): the result file is work[2] here.
    for (const char* name : {ScriptWorkName, ObjectWorkName, ResultWorkName, BatchName})
        work << appDir + QString::fromLatin1(name);
    TextArea* area = script->editor();
    TextArea* result = app.resultWindow()->editor();
    qint64 expected = -1;
    bench::PaintProbe probe(result->viewport(), [&] { return result->byteLength() == expected; });
    std::vector<double> over, shown, bare;
    // The result's size for each of the two patterns, as decimal text; empty until its warm-up
    // turn has filled it.
    QByteArray sizes[2];
    // Two warm-up turns, one per pattern: turn 0 learns the size for "dog", turn 1 for "ept".
    for (int i = 0; i < reps + 2; ++i) {
        const char* const patterns[] = {"dog", "ept"};
        const QByteArray pattern = patterns[i % 2];
        double s = 0, b = 0;
        auto panelSide = [&] {
            // All but the last character, "do" or "ep". The run this sets off is waited out, so
            // that it neither paints into the timed part nor counts among the recorded steps.
            area->setBytes(pattern.first(2));
            waitIdle(app);
            result->setBytes({});
            QCoreApplication::processEvents();
            bench::settle(work);
            // The key must land behind the two characters already there: "do" and then "g".
            area->goToEnd();
            ran.clear();
            expected = sizes[i % 2].isEmpty() ? -1 : sizes[i % 2].toLongLong();
            probe.arm();
            typeKey(area, pattern.back());
            if (expected < 0) { // a warm-up turn: learns the result's size
                waitIdle(app);
                sizes[i % 2] = QByteArray::number(QFileInfo(work[2]).size());
                return;
            }
            if (!probe.waitPainted(20000)) {
                std::fprintf(stderr, "result %lld bytes, expected %lld; %s\n",
                             static_cast<long long>(result->byteLength()),
                             static_cast<long long>(expected),
                             qPrintable(app.scriptWindow()->reported()));
                fail("the result was not painted");
            }
            s = probe.seconds();
            waitIdle(app);
            // Asked only after the wait, so that a late start is seen too. The list must be
            // exactly one entry: a second start of the last step fails as well.
            if (ran != std::vector<int>{2})
                fail("a step before the last ran again");
        };
        // Runs the batch and work files the latest panel run left, so a panel turn has to come
        // before the first of these.
        auto bareSide = [&] {
            bench::settle(work);
            b = bench::spawnSeconds(folder, {"/bin/sh", "temp.bat"});
        };
        if (i < 2) {
            panelSide();
            continue;
        }
        bench::alternate(i, panelSide, bareSide);
        shown.push_back(s);
        bare.push_back(b);
        // What the panel adds, in seconds. With a pause of 300 ms, a result shown after 0.345 s
        // and a bare run of 0.030 s leave 0.015 s, printed as 15 ms and within the target.
        over.push_back(s - b - AutoRunDelayMs / 1e3);
    }
    const double mo = medianOf(over) * 1e3;
    std::printf("自動実行, a key in the last of three steps over 10 MB, to the result painted; "
                "median of %d turns\n",
                reps);
    std::printf("  shown %9.3f ms   the step's own sh temp.bat %9.3f ms   shown - pause - sh "
                "%7.3f ms   target +30 ms: %s\n",
                medianOf(shown) * 1e3, medianOf(bare) * 1e3, mo, mo <= 30 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept. This has to precede the QApplication, which picks
    // its platform plugin when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietenPlatform();
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int reps = bench::repsArgument(argc, argv, 3);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/ruvex bench XXXXXX"));
    if (!tmp.isValid())
        return 1;
    // Each measurement gets a program folder of its own, so that neither sees the other's work
    // files. The table and settings are written before any panel is started on the folder.
    for (const char* name : {"/f5", "/auto"}) {
        const QString prog = tmp.path() + QString::fromLatin1(name);
        QDir().mkpath(prog);
        QFile table(prog + QStringLiteral("/Ruvex.cfg"));
        if (!table.open(QIODevice::WriteOnly) || table.write(Table) != Table.size())
            fail("the language table could not be written");
        table.close();
        QFile settings(prog + QStringLiteral("/Ruvex.cf4"));
        // 12 is the length of "autorun=off" with its newline; change both together. The file is
        // flushed when it goes out of scope at the end of the pass.
        if (!settings.open(QIODevice::WriteOnly) || settings.write("autorun=off\n") != 12)
            fail("the settings could not be written");
    }
    autoTurns(tmp.path() + QStringLiteral("/auto"), reps);
    f5Turns(tmp.path() + QStringLiteral("/f5"), reps);
    return 0;
}
