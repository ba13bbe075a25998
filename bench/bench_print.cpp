// Prints a long mixed Japanese and ASCII text to PDF through the paginator and the printer
// surface, and the same text with paps (PostScript), and reports pages per second of each.
//   bench_print [--lines N] [--runs N] [--keep DIR]

#include "print/paginator.h"
#include "print/qprintersurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString FontName = "Noto Sans Mono CJK JP";
constexpr double FontSize = 10;

// Builds the same text on each call, so both programs print identical content. The pieces rotate
// with the line number, so neighbouring lines differ.
QStringList sampleLines(int count) {
    const QStringList pieces = {
        "The quick brown fox jumps over the lazy dog.",
        "日本語のテキストを印刷します。",
        "sed -e 's/foo/bar/g' input.txt > output.txt",
        "吾輩は猫である。名前はまだ無い、どこで生れたかとんと見当がつかぬ。",
        "gawk -F, '{ sum += $3 } END { print sum }'",
        "全角スペース　と　句読点，ピリオド．を含む行",
    };
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString line = QString::number(i + 1).rightJustified(5, u'0') + ": ";
        // One line in eight is long enough to wrap.
        const int parts = i % 8 == 7 ? 5 : 1 + i % 3;
        // With i = 7 the line takes five pieces, indexes 1 to 5; with i = 6 it takes one, index 0.
        for (int p = 0; p < parts; ++p)
            line += pieces[(i + p) % pieces.size()] + u' ';
        lines << line;
    }
    return lines;
}

// The seconds mean something only when ok is true: a failed run may leave them at 0 or hold the
// time up to the failure.
struct Result {
    double seconds = 0;
    int pages = 0;
    bool ok = false;
};

// The timer starts once the printer is configured, so only the surface and the printing are timed.
// A PrintError leaves ok false.
Result ruvexRun(const QString& text, const QString& pdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QElapsedTimer timer;
    timer.start();
    Result r;
    try {
        ruvex::QPrinterSurface surface(printer);
        ruvex::textPrint(surface, "/home/user/bench.txt", text, 1, FontName, FontSize);
        r.pages = surface.page();
        r.ok = true;
    } catch (const ruvex::PrintError& e) {
        std::fprintf(stderr, "ruvex: %s\n", e.what());
    }
    // The surface went out of scope with the try block, so the work of its destructor is in the
    // time too.
    r.seconds = timer.nsecsElapsed() / 1e9;
    return r;
}

// The time includes starting the process, which the in-process side does not have.
Result papsRun(const QString& input, const QString& ps) {
    QProcess paps;
    paps.setStandardOutputFile(ps);
    QElapsedTimer timer;
    timer.start();
    paps.start("paps", {"--font=" + FontName + " " + QString::number(FontSize), "--header", input});
    Result r;
    if (!paps.waitForStarted(10000)) {
        std::fprintf(stderr, "paps: cannot start\n");
        return r;
    }
    if (!paps.waitForFinished(240000)) {
        // The killed process is waited for, so that the QProcess is not destroyed while it still
        // runs.
        paps.kill();
        paps.waitForFinished(5000);
        std::fprintf(stderr, "paps: timed out\n");
        return r;
    }
    // Taken before the output is read back, so counting the pages costs paps nothing.
    r.seconds = timer.nsecsElapsed() / 1e9;
    QFile out(ps);
    if (paps.exitCode() != 0 || !out.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "paps: failed\n");
        return r;
    }
    const QByteArray bytes = out.readAll();
    // A header such as "%%Pages: 212" gives 212; without a number there, the showpage operators
    // are counted instead.
    const auto m = QRegularExpression("%%Pages: (\\d+)").match(QString::fromLatin1(bytes));
    r.pages = m.hasMatch() ? m.captured(1).toInt() : int(bytes.count("showpage"));
    // An output without pages counts as a failure, which also keeps zero out of the divisor of the
    // final ratio.
    r.ok = r.pages > 0;
    return r;
}

// Takes the runs by value because it sorts them. A failed run with 0 seconds sorts first, hence
// the search for the first good one; if none is good, the default Result has ok false.
Result bestOf(std::vector<Result> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
    for (const Result& r : runs)
        if (r.ok)
            return r;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lineCount = 10000;
    int runs = 3;
    QString keep;
    const QStringList args = app.arguments();
    // Options go in pairs, so a last option without its value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--lines")
            lineCount = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--keep")
            keep = args[i + 1];
    }

    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    const QStringList lines = sampleLines(lineCount);
    const QString input = dir + "/bench.txt";
    {
        // The block closes the file, and so flushes it, before paps opens it by name.
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write((lines.join('\n') + '\n').toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
            return 1;
        }
    }
    // The paginator gets the lines joined by CR LF, the file for paps has LF.
    const QString text = lines.join("\r\n");

    std::vector<Result> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(ruvexRun(text, dir + "/ruvex.pdf"));
        theirs.push_back(papsRun(input, dir + "/paps.ps"));
    }
    const Result a = bestOf(ours);
    const Result b = bestOf(theirs);
    std::printf("text: %d lines, %lld characters, font \"%s\" %g pt, best of %d runs\n", lineCount,
                static_cast<long long>(text.size()), qPrintable(FontName), FontSize, runs);
    if (!a.ok) {
        std::printf("ruvex: failed\n");
        return 1;
    }
    std::printf("ruvex (PDF):        %5d pages in %7.3f s = %8.1f pages/s\n", a.pages, a.seconds,
                a.pages / a.seconds);
    // Without paps the run still succeeds with its own figure; only a failure of the ruvex side
    // returns 1.
    if (!b.ok) {
        std::printf("paps: not available\n");
        return 0;
    }
    std::printf("paps (PostScript):  %5d pages in %7.3f s = %8.1f pages/s\n", b.pages, b.seconds,
                b.pages / b.seconds);
    std::printf("ratio pages/s ruvex / paps: %.2f\n",
                (a.pages / a.seconds) / (b.pages / b.seconds));
    return 0;
}
