// One key typed at the end of a big object, in the panel's object window (every listener of the
// real program connected: title, keeper, auto-run, lexers, marks) beside a bare QsciScintilla
// given the same bytes: the CPU the process spends from the key until the edit is painted and
// the events it brought are done, medians. The same for a single long line.
// With an assistive tool listening (bench/bench_typing_a11y.sh starts the accessibility bus and
// a listener, and runs this beside a run without it), --accessibility waits for Qt's bridge.
// After the timed keys, 20 more in the panel: the memory over the text loaded.
//   bench_typing [--reps N] [--sizes MB,MB,...] [--line MB] [--panel-only] [--accessibility]
#include "benchpanel.h"
#include "benchutil.h"

#include "core/common.h"
#include "core/runtimefolder.h"
#include "settings/workspace.h"
#include "ui/app/application.h"
#include "ui/windows/objectwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <string_view>
#include <sys/resource.h>

using namespace ruvex;
using bench::medianOf;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_typing: %s\n", what);
    std::exit(1);
}

double cpuSeconds() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU of one key at the end of the area, until it has painted the edit and the events that the
// key queued have run; the longest single wait for the event loop is the latency a user feels.
struct Key {
    double cpu = 0;
    double wall = 0;
};
// Each side as the tests type: the key to the widget that has the focus.
struct Typed {
    QWidget* keys;     // the widget given focus and the key
    QWidget* viewport; // where the edit is painted
    std::function<void()> toEnd;
    std::function<qsizetype()> length;
};
Typed panelTyped(TextArea* area) {
    return {area, area->viewport(), [area] { area->goToEnd(); },
            [area] { return area->byteLength(); }};
}
Typed bareTyped(QsciScintilla* bare) {
    return {bare, bare->viewport(),
            [bare] { bare->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND); },
            [bare] { return qsizetype(bare->length()); }};
}
Key typeAtEnd(const Typed& area) {
    area.toEnd();
    area.keys->setFocus();
    QCoreApplication::processEvents();
    const qsizetype length = area.length();
    bench::PaintProbe probe(area.viewport, [&] { return area.length() == length + 1; });
    const double cpu0 = cpuSeconds();
    probe.arm();
    QTest::keyClick(area.keys, Qt::Key_X);
    if (!probe.waitPainted())
        fail("the key was not painted");
    // What the key queued (zero timers, posted events) runs before the process is idle.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return {cpuSeconds() - cpu0, probe.seconds()};
}

std::vector<double> sizesArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--sizes") {
            std::vector<double> out;
            for (const QByteArray& s : QByteArray(argv[i + 1]).split(','))
                out.push_back(s.toDouble());
            return out;
        }
    }
    return {10, 100};
}

double lineArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--line")
            return QByteArray(argv[i + 1]).toDouble();
    return 50;
}

bool panelOnly = false; // --panel-only: the bare component is not measured
bool accessibility = false;
constexpr int MemoryKeys = 20;

long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void measure(double mb, bool oneLine, int reps) {
    const QByteArray bytes = bench::sampleText(qsizetype(mb * 1048576), oneLine);
    QTemporaryDir dir;
    const QString prog = dir.filePath(QStringLiteral("prog"));
    QDir().mkpath(prog);
    const QString objectFile = dir.filePath(QStringLiteral("object.txt"));
    {
        QFile f(objectFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail("cannot write the object file");
    }
    Workspace ws;
    ws.objectPath = objectFile;
    ws.langIndex = 0;
    if (!workspaceWrite(prog + QStringLiteral("/Ruvex.cf2"), ws))
        fail("cannot write the workspace");

    bench::Panel started(prog, [](ApplicationOptions& options) { options.stopOnSignals = false; });
    std::unique_ptr<Application>& app = started.app;
    TextArea* panel = app->objectWindow()->editor();
    const QDeadlineTimer loaded(300000);
    while ((panel->isLoading() || panel->byteLength() != bytes.size()) && !loaded.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (panel->byteLength() != bytes.size())
        fail("the object did not load");
    app->objectWindow()->show();

    QsciScintilla bare;
    bare.setUtf8(true);
    const auto showBare = [&] {
        bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                           static_cast<unsigned long>(bytes.size()), bytes.constData());
        bare.resize(panel->size());
        bare.show();
        QCoreApplication::processEvents();
    };
    // Beside a shown long line any focus change repaints it, seconds each: on one line the two
    // are measured one after the other, the bare component shown only for its turn.
    const bool apart = oneLine || panelOnly;
    if (!apart)
        showBare();
    QCoreApplication::processEvents();
    if (accessibility) {
        const QDeadlineTimer on(20000);
        while (!QAccessible::isActive() && !on.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QAccessible::isActive())
            fail("the accessibility bridge did not start");
    }
    const long loadedKb = residentKb();

    std::vector<double> panelCpu, bareCpu, panelWall, bareWall;
    const auto keep = [&](int i, std::vector<double>& cpu, std::vector<double>& wall, Key k) {
        if (i == 0)
            return; // the first key lays out the end of the text
        cpu.push_back(k.cpu);
        wall.push_back(k.wall);
    };
    for (int i = 0; i < reps + 1; ++i) {
        Key p, b;
        if (apart)
            p = typeAtEnd(panelTyped(panel));
        else
            bench::alternate(
                i, [&] { p = typeAtEnd(panelTyped(panel)); },
                [&] { b = typeAtEnd(bareTyped(&bare)); });
        keep(i, panelCpu, panelWall, p);
        if (!apart)
            keep(i, bareCpu, bareWall, b);
    }
    if (apart && !panelOnly) {
        app->objectWindow()->hide();
        showBare();
        for (int i = 0; i < reps + 1; ++i)
            keep(i, bareCpu, bareWall, typeAtEnd(bareTyped(&bare)));
    }
    const long beforeKeysKb = residentKb();
    if (!oneLine)
        for (int i = 0; i < MemoryKeys; ++i)
            typeAtEnd(panelTyped(panel));
    const long afterKb = residentKb();
    const double pc = medianOf(panelCpu), bc = medianOf(bareCpu);
    std::printf("%s %5.0f MB  one key at the end, CPU until painted and idle, median of %d\n",
                oneLine ? "one line" : "lines   ", mb, reps);
    std::printf("  panel %8.1f ms (painted after %7.1f ms)   bare QsciScintilla %8.1f ms "
                "(painted after %7.1f ms)   ratio %.2f\n",
                pc * 1e3, medianOf(panelWall) * 1e3, bc * 1e3, medianOf(bareWall) * 1e3,
                bc > 0 ? pc / bc : 0.0);
    if (!oneLine)
        std::printf("  memory (accessibility %s): %.0f MB with the text loaded; after every key "
                    "%+.1f MB (%.1f %% of the text), the last %d in the panel %+.1f MB\n",
                    QAccessible::isActive() ? "on" : "off", loadedKb / 1024.0,
                    (afterKb - loadedKb) / 1024.0,
                    100.0 * (afterKb - loadedKb) * 1024 / bytes.size(), MemoryKeys,
                    (afterKb - beforeKeysKb) / 1024.0);
    app->stop();
    app.reset();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietenPlatform();
    runtimeFolderEnsure();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int reps = bench::repsArgument(argc, argv, 5);
    for (int i = 1; i < argc; ++i) {
        panelOnly = panelOnly || std::string_view(argv[i]) == "--panel-only";
        accessibility = accessibility || std::string_view(argv[i]) == "--accessibility";
    }
    for (double mb : sizesArgument(argc, argv))
        measure(mb, false, reps);
    const double line = lineArgument(argc, argv);
    if (line > 0)
        measure(line, true, reps);
    return 0;
}
