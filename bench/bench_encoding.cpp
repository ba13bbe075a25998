// The whole-file UTF-8 check of a load: 100 MB in the load's 8 MiB pieces, beside one plain
// pass over the same bytes (memchr for a byte that is not there) and beside QByteArrayView's own
// check over the whole at once.
#include "benchutil.h"
#include "core/encoding.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const int reps = bench::repsArgument(argc, argv, 7);
    constexpr qsizetype Size = 100 * 1024 * 1024;
    constexpr qsizetype Piece = 8 * 1024 * 1024;
    // Mostly ASCII with Japanese text in it, as a log or CSV of this panel's users is.
    const QByteArray line = "2026-12-25 01:17:12 ログ行 sed s/a/b/ 日本語のテキスト,42\n";
    QByteArray text = line.repeated(Size / line.size() + 1).left(Size);
    while (!QByteArrayView(text).isValidUtf8())
        text.chop(1);
    std::vector<double> check, whole, plain;
    volatile bool sink = false;
    for (int turn = 0; turn < reps; ++turn) {
        const auto pieces = [&] {
            QElapsedTimer t;
            t.start();
            ruvex::Utf8Check utf8;
            for (qsizetype at = 0; at < text.size(); at += Piece)
                utf8.feed(QByteArrayView(text).sliced(at, std::min(Piece, text.size() - at)));
            sink = utf8.end();
            check.push_back(t.nsecsElapsed() / 1e6);
        };
        const auto reference = [&] {
            QElapsedTimer t;
            t.start();
            sink = std::memchr(text.constData(), '\x01', static_cast<size_t>(text.size()));
            plain.push_back(t.nsecsElapsed() / 1e6);
            t.start();
            sink = QByteArrayView(text).isValidUtf8();
            whole.push_back(t.nsecsElapsed() / 1e6);
        };
        bench::alternate(turn, pieces, reference);
    }
    const double c = bench::medianOf(check), w = bench::medianOf(whole), p = bench::medianOf(plain);
    std::printf("UTF-8 check of %lld MB in 8 MiB pieces: %.1f ms (median of %d)\n",
                static_cast<long long>(Size >> 20), c, reps);
    std::printf("  beside isValidUtf8 over the whole: %.1f ms (%.2fx)\n", w, c / w);
    std::printf("  beside one memchr pass: %.1f ms (%.2fx)\n", p, c / p);
    return sink ? 0 : 0;
}
