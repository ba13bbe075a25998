// Figures of the "差分" toggle on a 10 MB object whose every line the result changes:
//  - the differences alone (textDiff) beside GNU diff on the same two files;
//  - the toggle turned on in a shown text area until the marked text has painted, beside the
//    same area painting after a scroll with nothing marked;
//  - textDiff on 10 MB of 2000-character lines, every tenth character changed (the worst case
//    of the character search, held by its budget), beside GNU diff.
// Turns alternate; medians.
//   bench_diff [--reps N] [--mb M]
#include "benchutil.h"

#include "core/textdiff.h"
#include "ui/editor/textarea.h"
#include "ui/views/diffview.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

using namespace ruvex;
using bench::medianOf;

namespace {

QByteArray objectBytes(qsizetype size) {
    const QByteArray lines[] = {
        "the cat sat on the mat, and a cat slept\n",
        "吾輩は猫である。名前はまだ無い。a cat\n",
        "0123456789 abcdefghijklmnopqrstuvwxyz cat ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
    };
    QByteArray out;
    out.reserve(size + 128);
    for (int i = 0; out.size() < size; ++i)
        out += lines[i % 3];
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int reps = 5;
    qsizetype mb = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps"))
            reps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--mb"))
            mb = std::atoi(argv[++i]);
    }
    const QByteArray object = objectBytes(mb * 1024 * 1024);
    QByteArray result = object;
    result.replace("cat", "dog"); // every line changed, within the line
    const qsizetype lines = object.count('\n');

    QTemporaryDir dir;
    const QString objectFile = dir.filePath("object.txt");
    const QString resultFile = dir.filePath("result.txt");
    writeFile(objectFile, object);
    writeFile(resultFile, result);
    bench::settle({objectFile, resultFile});

    TextArea area;
    area.resize(900, 700);
    area.setBytes(result);
    area.show();
    DiffView view(&area);
    view.setObjectSource([&] { return QByteArrayView(object); });
    bench::PaintProbe probe(area.viewport(), [] { return true; });
    probe.arm();
    probe.waitPainted();

    std::vector<double> model, lineModel, gnuDiff, toggle, plainPaint;
    qsizetype changed = 0;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        const TextDiff d = textDiff(object, result);
        model.push_back(t.nsecsElapsed() / 1e9);
        // The lines alone, as the view takes them (it finds the characters of the lines it shows).
        t.restart();
        const TextDiff l = textDiff(object, result, DiffSpans::None);
        lineModel.push_back(t.nsecsElapsed() / 1e9);
        changed = d.changed;

        // diff exits 1 when the files differ; sh makes that a success for the timer.
        gnuDiff.push_back(bench::spawnSeconds(
            QFile::encodeName(dir.path()),
            {"/bin/sh", "-c", "diff object.txt result.txt > /dev/null; [ $? -eq 1 ]"}));

        probe.arm();
        view.toggle()->setChecked(true);
        if (!probe.waitPainted())
            return 1;
        toggle.push_back(probe.seconds());
        view.toggle()->setChecked(false);

        probe.arm();
        area.goToEnd();
        area.goTo({1, 1});
        area.viewport()->update();
        if (!probe.waitPainted())
            return 1;
        plainPaint.push_back(probe.seconds());
    }
    std::printf("object %lld MB, %lld lines, %lld changed; medians of %d turns\n",
                static_cast<long long>(mb), static_cast<long long>(lines),
                static_cast<long long>(changed), reps);
    const double m = medianOf(model), g = medianOf(gnuDiff);
    const double on = medianOf(toggle), p = medianOf(plainPaint);
    std::printf("textDiff          %8.3f s   GNU diff        %8.3f s   ratio %.2f\n", m, g, m / g);
    const double ml = medianOf(lineModel);
    std::printf(
        "  lines only      %8.3f s   GNU diff        %8.3f s   ratio %.2f   target 1x: %s\n", ml, g,
        ml / g, ml <= g ? "met" : "MISSED");
    std::printf("toggle to painted %8.3f s   unmarked paint  %8.3f s   ratio %.2f\n", on, p,
                on / p);
    std::printf(
        "toggle to painted %8.3f s   GNU diff        %8.3f s   ratio %.2f   target 1x: %s\n", on, g,
        on / g, on <= g ? "met" : "MISSED");
    std::printf("bound 1 s: %s\n", on <= 1.0 ? "met" : "NOT met");

    QByteArray longObject, longResult;
    for (qsizetype i = 0; longObject.size() < mb * 1024 * 1024; ++i) {
        QByteArray line(2000, 'a');
        for (qsizetype k = 0; k < line.size(); ++k)
            line[k] = char('a' + (k * 7 + i) % 26);
        longObject += line + '\n';
        for (qsizetype k = 0; k < line.size(); k += 10)
            line[k] = '#';
        longResult += line + '\n';
    }
    writeFile(objectFile, longObject);
    writeFile(resultFile, longResult);
    bench::settle({objectFile, resultFile});
    std::vector<double> longModel, longGnu;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        const TextDiff d = textDiff(longObject, longResult);
        longModel.push_back(t.nsecsElapsed() / 1e9);
        longGnu.push_back(bench::spawnSeconds(
            QFile::encodeName(dir.path()),
            {"/bin/sh", "-c", "diff object.txt result.txt > /dev/null; [ $? -eq 1 ]"}));
    }
    const double lm = medianOf(longModel), lg = medianOf(longGnu);
    std::printf("long lines        %8.3f s   GNU diff        %8.3f s   ratio %.2f\n", lm, lg,
                lm / lg);

    // Every other line changed: the lines in both texts go through the real alignment.
    QByteArray half;
    half.reserve(object.size());
    int n = 0;
    for (const QByteArray& line : object.split('\n')) {
        QByteArray l = line;
        if (n++ % 2 == 0)
            l.replace("cat", "dog");
        half += l + '\n';
    }
    half.chop(1);
    writeFile(objectFile, object);
    writeFile(resultFile, half);
    bench::settle({objectFile, resultFile});
    std::vector<double> halfModel, halfGnu;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        const TextDiff d = textDiff(object, half, DiffSpans::None);
        halfModel.push_back(t.nsecsElapsed() / 1e9);
        halfGnu.push_back(bench::spawnSeconds(
            QFile::encodeName(dir.path()),
            {"/bin/sh", "-c", "diff object.txt result.txt > /dev/null; [ $? -eq 1 ]"}));
    }
    const double hm = medianOf(halfModel), hg = medianOf(halfGnu);
    std::printf("half the lines    %8.3f s   GNU diff        %8.3f s   ratio %.2f   (lines only)\n",
                hm, hg, hm / hg);
    return 0;
}
