// Figures of the text area's boundary: the conversion between the window form (CR LF) and the
// widget form in one pass beside QString::replace, and the layout of a long line without a blank
// in the wrap mode the area chooses beside wrapping at word boundaries.
#include "ui/textarea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using namespace ruvex;

namespace {

double ms(const std::function<void()>& body) {
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("window form <-> widget form, lines of 98 characters\n");
    for (const int lines : {10000, 100000, 250000}) {
        QString window;
        window.reserve(qsizetype(lines) * 100);
        for (int i = 0; i < lines; ++i)
            window += QString(98, QChar(u'a' + i % 26)) + QStringLiteral("\r\n");
        QString widget;
        const double onePass = ms([&] { widget = widgetTextFromWindow(window); });
        const double replace = ms([&] {
            QString t = window;
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        });
        QString raw = widget;
        raw.replace(u'\n', QChar::ParagraphSeparator);
        const double back = ms([&] { (void)windowTextFromWidget(raw).size(); });
        const double replaceBack = ms([&] {
            QString t = raw;
            t.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        });
        std::printf("  %7d lines: to widget %7.1f ms (replace %8.1f ms, ratio %6.1f); "
                    "back %7.1f ms (replace %8.1f ms, ratio %6.1f)\n",
                    lines, onePass, replace, replace / onePass, back, replaceBack,
                    replaceBack / back);
    }

    std::printf("\none line without a blank, set and painted in a 700 x 400 text area\n");
    for (const int length : {64 * 1024, 256 * 1024}) {
        const QString line(length, u'x');
        TextArea words;
        words.resize(700, 400);
        words.show();
        const double wordWrap = ms([&] {
            words.setPlainText(line); // the mode the area starts in: word boundaries
            words.grab();
        });
        TextArea chosen;
        chosen.resize(700, 400);
        chosen.show();
        const double chosenWrap = ms([&] {
            chosen.setWindowText(line);
            chosen.grab();
        });
        std::printf("  %7d characters: word boundaries %8.1f ms, as chosen %7.1f ms (ratio %.1f)\n",
                    length, wordWrap, chosenWrap, wordWrap / chosenWrap);
    }
    return 0;
}
