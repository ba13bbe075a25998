#include "ui/printcommand.h"

#include "print/paginator.h"
#include "print/qprintersurface.h"
#include "ui/dialogobject.h"

#include <exception>

namespace ruvex {

namespace {

QString FailureMessage(const char* reason) {
    return QStringLiteral("印刷できませんでした: ") + QString::fromUtf8(reason);
}

} // namespace

QString PrintCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                     const QString& text, const QString& fontName, double fontSize) {
    dialog.CancelError = true;
    // A cancel comes back as a failure now; either way there is nothing to print or to say.
    if (dialog.ShowPrinter(parent) != DialogOutcome::Ok)
        return {};
    const qint16 fromPage = dialog.FromPage;
    const qint16 toPage = dialog.ToPage;
    const qint16 copies = dialog.Copies;
    QPrinter* printer = dialog.printer();
    if (!printer)
        return FailureMessage("プリンターがありません");
    try {
        QPrinterSurface surface(*printer);
        TextPrint(surface, title, text, fromPage, toPage, copies, fontName, fontSize);
    } catch (const std::exception& e) {
        return FailureMessage(e.what());
    }
    return {};
}

} // namespace ruvex
