// Display figures of the windows: a 10 MB result shown in the result window (text set, laid
// out, painted once) beside a bare QPlainTextEdit, and the start sequence up to the three
// windows shown. Runs on the offscreen platform unless another one is chosen.
#include "core/common.h"
#include "run/batchrun.h"
#include "ui/application.h"
#include "ui/objectwindow.h"
#include "ui/qtdialogobject.h"
#include "ui/resultwindow.h"
#include "ui/scriptwindow.h"
#include "ui/textarea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ruvex;

namespace {

// About 10 MB (as UTF-8) of result lines in the window form, mixed ASCII and Japanese, some
// long enough to wrap.
QString resultText() {
    QString text;
    const QString words[] = {"cat", "dog", "日本語の行", "sed", "grep", "awk", "テキスト", "0123"};
    qsizetype bytes = 0;
    for (int line = 0; bytes < 10 * 1024 * 1024; ++line) {
        QString l = QString::number(line) + ":";
        const int n = 6 + line % 23;
        for (int w = 0; w < n; ++w)
            l += ' ' + words[(line + w) % 8];
        bytes += l.toUtf8().size() + 2;
        text += l;
        text += "\r\n";
    }
    text.chop(2);
    return text;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeIt(int runs, const std::function<void()>& prepare, const std::function<void()>& body) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        body();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

void settle() {
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int runs = 5;

    const QString text = resultText();
    const QString lf = widgetTextFromWindow(text);
    std::printf("result text: %.1f MB UTF-8, %lld lines\n", text.toUtf8().size() / 1048576.0,
                static_cast<long long>(text.count(QStringLiteral("\r\n")) + 1));

    Common common;
    ResultWindow res(common, std::make_unique<QtDialogObject>());
    res.show();
    QMainWindow bareWindow;
    auto* bare = new QPlainTextEdit(&bareWindow);
    bare->setFont(res.editor()->font()); // the same editor font: only the window's work differs
    bareWindow.setCentralWidget(bare);
    bareWindow.resize(res.size());
    bareWindow.show();
    QMainWindow areaWindow;
    auto* area = new TextArea(&areaWindow);
    area->setFont(res.editor()->font());
    areaWindow.setCentralWidget(area);
    areaWindow.resize(res.size());
    areaWindow.show();
    settle();

    // The window and the bare editor take turns, so that both see the same machine.
    auto windowRun = [&] {
        res.editor()->setWindowText(text);
        res.grab();
    };
    auto bareRun = [&](const QString& content, QPlainTextEdit::LineWrapMode wrap) {
        bare->setLineWrapMode(wrap);
        bare->setPlainText(content);
        bareWindow.grab();
    };
    std::vector<double> window, bareLf, bareCrLf, bareNoWrap, areaAlone;
    auto clearAll = [&] {
        res.editor()->setWindowText(QString());
        area->setWindowText(QString());
        bare->setPlainText(QString());
        settle();
    };
    for (int i = 0; i < runs; ++i) {
        window.push_back(timeIt(1, clearAll, windowRun));
        bareLf.push_back(timeIt(1, clearAll, [&] { bareRun(lf, QPlainTextEdit::WidgetWidth); }));
        bareCrLf.push_back(
            timeIt(1, clearAll, [&] { bareRun(text, QPlainTextEdit::WidgetWidth); }));
        bareNoWrap.push_back(timeIt(1, clearAll, [&] { bareRun(lf, QPlainTextEdit::NoWrap); }));
        areaAlone.push_back(timeIt(1, clearAll, [&] {
            area->setWindowText(text);
            areaWindow.grab();
        }));
    }
    res.editor()->setWindowText(text);
    const double readBack = timeIt(
        runs, [] {},
        [&] {
            volatile qsizetype n = res.editor()->windowText().size();
            (void)n;
        });
    const double convert = timeIt(
        runs, [] {},
        [&] {
            volatile qsizetype n = widgetTextFromWindow(text).size();
            (void)n;
        });

    std::printf("\n10 MB result, median of %d (set text, lay out, paint once)\n", runs);
    std::printf("  result window (CR LF text, wrap)      %8.1f ms\n", median(window));
    std::printf("  its text area alone in a bare window  %8.1f ms\n", median(areaAlone));
    std::printf("  bare QPlainTextEdit, LF text, wrap    %8.1f ms  (window / bare = %.2f)\n",
                median(bareLf), median(window) / median(bareLf));
    std::printf("  bare QPlainTextEdit, CR LF text, wrap %8.1f ms\n", median(bareCrLf));
    std::printf("  bare QPlainTextEdit, LF text, no wrap %8.1f ms\n", median(bareNoWrap));
    std::printf("  CR LF -> LF conversion alone          %8.1f ms\n", convert);
    std::printf("  window text read back (LF -> CR LF)   %8.1f ms\n", readBack);

    // The start sequence in a fresh program folder, up to the three windows shown.
    std::vector<double> starts;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        Common c;
        ApplicationOptions options;
        options.programFolder = dir.path();
        options.quit = [] {};
        QElapsedTimer t;
        t.start();
        Application a(c, options);
        a.start();
        settle();
        const bool shown = a.scriptWindow()->isVisible() && a.objectWindow()->isVisible() &&
                           a.resultWindow()->isVisible();
        starts.push_back(t.nsecsElapsed() / 1e6);
        if (!shown)
            std::printf("  (windows not shown)\n");
    }
    const double bareStart = timeIt(
        runs, [] {},
        [] {
            QMainWindow w;
            w.setCentralWidget(new QPlainTextEdit);
            w.show();
            settle();
        });
    std::printf("\nstart sequence to three windows shown, median of %d\n", runs);
    std::printf("  Application::start                    %8.1f ms\n", median(starts));
    std::printf("  one bare QMainWindow shown            %8.1f ms  (start / bare = %.1f)\n",
                bareStart, median(starts) / bareStart);
    return 0;
}
