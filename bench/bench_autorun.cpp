// 自動実行: the real Application on the offscreen platform, auto-run on, a 1 KB object; from
// the last key of a sed script typed into the script window until the result window has
// painted the new result; beside it the bare "sh temp.bat" on the same work files. The target
// is the pause (300 ms) plus the bare run plus 15 ms. Turns alternate; medians.
//   bench_autorun [--reps N]

#include "benchpanel.h"
#include "benchutil.h"

#include "core/common.h"
#include "ui/app/application.h"
#include "ui/app/autorun.h"
#include "ui/editor/textarea.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace ruvex;
using bench::medianOf;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

QByteArray objectBytes() {
    QByteArray out;
    while (out.size() < 1024)
        out += "the cat sat on the mat, and a cat slept\n";
    return out;
}

// sed's own output for the object: every "a" of each line replaced by the letter.
QByteArray expectedOf(const QByteArray& object, char letter) {
    QByteArray out = object;
    return out.replace('a', letter);
}

void typeKey(QWidget* target, char key) {
    const QString text(QChar::fromLatin1(key));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_G, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Until auto-run has nothing pending or running.
void waitIdle(Application& app) {
    const QDeadlineTimer deadline(20000);
    while ((app.autoRunScheduled() || app.autoRunning()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (app.autoRunScheduled() || app.autoRunning())
        fail("auto-run did not come to rest");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietenPlatform();
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int reps = bench::repsArgument(argc, argv, 15);

    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/ruvex bench XXXXXX"));
    if (!tmp.isValid())
        return 1;
    const QString prog = tmp.path() + QStringLiteral("/prog");
    const QString appDir = prog + u'/';
    QDir().mkpath(prog);

    const bench::Panel panel(prog);
    Application& app = *panel.app;
    app.scriptWindow()->setListIndex(0); // SED
    const QByteArray object = objectBytes();
    app.objectWindow()->editor()->setBytes(object);
    app.scriptWindow()->autoRunAction()->setChecked(true);
    TextArea* script = app.scriptWindow()->editor();
    TextArea* result = app.resultWindow()->editor();
    QByteArray expected;
    bench::PaintProbe probe(result->viewport(), [&] { return result->bytes() == expected; });
    QStringList work;
    for (const char* name : {ScriptWorkName, ObjectWorkName, ResultWorkName, BatchName})
        work << appDir + QString::fromLatin1(name);
    const QByteArray folder = QFile::encodeName(appDir);

    std::vector<double> shown, bare, over;
    for (int i = 0; i < reps + 1; ++i) {
        const char letter = "AB"[i % 2];
        double s = 0, b = 0;
        auto panelSide = [&] {
            // All but the last key, and that run over.
            script->setBytes(QByteArray("s/a/") + letter + "/");
            waitIdle(app);
            result->setBytes({});
            QCoreApplication::processEvents();
            bench::settle(work);
            expected = expectedOf(object, letter);
            script->goToEnd();
            probe.arm();
            typeKey(script, 'g');
            if (!probe.waitPainted(20000))
                fail("the result was not painted");
            s = probe.seconds();
            waitIdle(app);
        };
        auto bareSide = [&] {
            bench::settle(work);
            b = bench::spawnSeconds(folder, {"/bin/sh", "temp.bat"});
        };
        bench::alternate(i, panelSide, bareSide);
        if (i == 0)
            continue; // warm-up
        shown.push_back(s);
        bare.push_back(b);
        over.push_back(s - b - AutoRunDelayMs / 1e3);
    }
    const double ms = medianOf(shown) * 1e3, mb = medianOf(bare) * 1e3;
    const double mo = medianOf(over) * 1e3;
    std::printf("自動実行, last key to the result painted, sed s/a/X/g over 1 KB; median of %d "
                "turns\n",
                reps);
    std::printf("  shown %8.3f ms   sh temp.bat %8.3f ms   shown - pause - sh %7.3f ms   "
                "target pause + sh + 15 ms: %s\n",
                ms, mb, mo, mo <= 15 ? "met" : "MISSED");
    return 0;
}
