// Figures of the text area, each beside a bare reference on the same bytes:
//  - a load in the windows' pieces (256 KB, then 8 MB) and setBytes beside a bare QsciScintilla
//    given the whole text with one SCI_APPENDTEXT, and the bare editor in the same pieces;
//  - bytes() after an edit near the start (the editor closes its gap) beside a copy of the text,
//    and bytes() with nothing edited; one character typed at the end and near the start;
//  - countedLength, the measure of Select All, beside a UTF-16 decode of the same bytes;
//  - one long line without a blank, set and painted in the wrap mode the area chooses beside
//    word wrapping.
// Turns alternate; medians.
//   bench_textarea [--reps N]
#include "benchutil.h"

#include "ui/editor/textarea.h"

#include <QApplication>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <cstring>

using namespace ruvex;
using bench::medianOf;

namespace {

double msOf(const std::function<void()>& body) {
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e6;
}

QByteArray textBytes(qsizetype size) {
    const QByteArray lines[] = {
        "the cat sat on the mat, and a cat slept\r\n",
        "吾輩は猫である。名前はまだ無い。a cat\r\n",
        "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n",
    };
    QByteArray out;
    out.reserve(size + 128);
    for (int i = 0; out.size() < size; ++i)
        out += lines[i % 3];
    return out;
}

// The windows' pieces: 256 KB, so that the beginning shows at once, then 8 MB.
template <typename Append> void inPieces(QByteArrayView all, Append append) {
    qsizetype at = std::min<qsizetype>(256 * 1024, all.size());
    append(all.first(at));
    while (at < all.size()) {
        const qsizetype n = std::min<qsizetype>(8 * 1024 * 1024, all.size() - at);
        append(all.sliced(at, n));
        at += n;
    }
}

void bareAppend(QsciScintilla& bare, QByteArrayView piece) {
    bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(piece.size()),
                       piece.data());
}

void loads(qsizetype size, int reps) {
    const QByteArray text = textBytes(size);
    TextArea area;
    QsciScintilla bare;
    bare.setUtf8(true);
    bare.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    const long events = bare.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    std::vector<double> pieces, once, reference, barePieces, quietPieces;
    auto clear = [&] {
        area.setBytes({});
        bare.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    };
    for (int i = 0; i < reps + 1; ++i) {
        clear();
        const double p = msOf([&] {
            area.beginLoad(text.size());
            inPieces(text, [&](QByteArrayView piece) { area.appendPiece(piece); });
            area.endLoad();
        });
        if (area.bytes() != QByteArrayView(text))
            std::exit(1);
        clear();
        const double o = msOf([&] { area.setBytes(text); });
        clear();
        const double r = msOf([&] { bareAppend(bare, text); });
        clear();
        const double bp =
            msOf([&] { inPieces(text, [&](QByteArrayView piece) { bareAppend(bare, piece); }); });
        clear();
        // Where the pieces' cost lies: the editor tells of every insertion (SCN_MODIFIED), and
        // each telling measures the document up to the insertion.
        bare.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
        const double qp =
            msOf([&] { inPieces(text, [&](QByteArrayView piece) { bareAppend(bare, piece); }); });
        bare.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, events);
        if (i == 0)
            continue;
        pieces.push_back(p);
        once.push_back(o);
        reference.push_back(r);
        barePieces.push_back(bp);
        quietPieces.push_back(qp);
    }
    const double mr = medianOf(reference);
    std::printf("  %4lld MB: in pieces %8.1f ms (ratio %.2f)   setBytes %8.1f ms (ratio %.2f)   "
                "bare SCI_APPENDTEXT %8.1f ms\n",
                static_cast<long long>(size >> 20), medianOf(pieces), medianOf(pieces) / mr,
                medianOf(once), medianOf(once) / mr, mr);
    std::printf("           the bare editor in the same pieces %8.1f ms (ratio %.2f), with "
                "SCI_SETMODEVENTMASK 0 %8.1f ms (ratio %.2f)\n",
                medianOf(barePieces), medianOf(barePieces) / mr, medianOf(quietPieces),
                medianOf(quietPieces) / mr);
}

void byteAccess(qsizetype size, int reps) {
    const QByteArray text = textBytes(size);
    TextArea area;
    area.setBytes(text);
    QByteArray copy(text.size() + 1, Qt::Uninitialized);
    std::vector<double> afterEdit, untouched, reference, typedEnd, typedStart;
    volatile char sink = 0;
    for (int i = 0; i < reps + 1; ++i) {
        // A character typed near the start leaves the editor's gap there.
        area.replaceRange(10, 10, "x");
        const double e = msOf([&] { sink = sink + area.bytes().back(); });
        area.replaceRange(10, 11, {});
        (void)area.bytes();
        const double u = msOf([&] { sink = sink + area.bytes().back(); });
        const double r = msOf([&] {
            std::memcpy(copy.data(), text.constData(), static_cast<size_t>(text.size()));
            sink = sink + copy[text.size() - 1];
        });
        // One character typed at the end and one near the start (the gap already there).
        const qsizetype end = area.byteLength();
        const double te = msOf([&] { area.replaceRange(end, end, "x"); });
        area.replaceRange(end, end + 1, {});
        area.replaceRange(10, 10, "x");
        const double ts = msOf([&] { area.replaceRange(11, 11, "x"); });
        area.replaceRange(10, 12, {});
        if (area.bytes() != QByteArrayView(text))
            std::exit(1);
        if (i == 0)
            continue;
        typedEnd.push_back(te);
        typedStart.push_back(ts);
        afterEdit.push_back(e);
        untouched.push_back(u);
        reference.push_back(r);
    }
    std::printf("  %4lld MB: bytes() after an edit %7.2f ms   untouched %7.4f ms   memcpy of the "
                "text %7.2f ms   ratio %.2f\n",
                static_cast<long long>(size >> 20), medianOf(afterEdit), medianOf(untouched),
                medianOf(reference), medianOf(afterEdit) / medianOf(reference));
    std::printf("           one character typed at the end %7.2f ms, near the start %7.3f ms\n",
                medianOf(typedEnd), medianOf(typedStart));
}

void counted(qsizetype size, int reps) {
    const QByteArray text = textBytes(size);
    std::vector<double> own, reference;
    volatile qsizetype sink = 0;
    for (int i = 0; i < reps + 1; ++i) {
        const double c = msOf([&] { sink = sink + countedLength(text); });
        const double r = msOf([&] { sink = sink + QString::fromUtf8(text).size(); });
        if (i == 0)
            continue;
        own.push_back(c);
        reference.push_back(r);
    }
    std::printf("  %4lld MB: countedLength %7.1f ms   QString::fromUtf8 %7.1f ms   ratio %.2f\n",
                static_cast<long long>(size >> 20), medianOf(own), medianOf(reference),
                medianOf(own) / medianOf(reference));
}

void longLine(qsizetype length, int reps) {
    const QByteArray line(length, 'x');
    TextArea chosen, wrapped;
    for (TextArea* a : {&chosen, &wrapped}) {
        a->resize(700, 400);
        a->show();
    }
    std::vector<double> c, w;
    for (int i = 0; i < reps + 1; ++i) {
        chosen.setBytes({});
        wrapped.setBytes({});
        QCoreApplication::processEvents();
        const double mc = msOf([&] {
            chosen.setBytes(line);
            chosen.grab();
        });
        const double mw = msOf([&] {
            wrapped.setBytes(line);
            wrapped.setWrapped(true);
            wrapped.grab();
        });
        if (i == 0)
            continue;
        c.push_back(mc);
        w.push_back(mw);
    }
    std::printf("  %8lld characters: as chosen (%s) %8.1f ms   word wrap %8.1f ms   ratio %.2f\n",
                static_cast<long long>(length), chosen.isWrapped() ? "wrapped" : "unwrapped",
                medianOf(c), medianOf(w), medianOf(c) / medianOf(w));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietenPlatform();
    QApplication app(argc, argv);
    const int reps = bench::repsArgument(argc, argv, 5);

    std::printf("load, median of %d; ratios against the bare editor\n", reps);
    for (const qsizetype mb : {10, 100})
        loads(mb << 20, reps);
    std::printf("\nbytes() access, median of %d\n", reps);
    for (const qsizetype mb : {10, 100})
        byteAccess(mb << 20, reps);
    std::printf("\nSelect All measure, median of %d\n", reps);
    for (const qsizetype mb : {10, 100})
        counted(mb << 20, reps);
    std::printf("\none line without a blank, set and painted in a 700 x 400 text area, median of "
                "%d\n",
                reps);
    for (const qsizetype length : {WrapLineLimit, 4 * WrapLineLimit})
        longLine(length, reps);
    return 0;
}
