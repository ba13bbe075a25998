#include "ui/commands/printcommand.h"

#include "print/paginator.h"
#include "print/qprintersurface.h"
#include "ui/commands/dialogobject.h"
#include "ui/messages.h"

#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <exception>

namespace ruvex {

namespace {} // namespace

// Just one final line end is dropped: "a\n\n" becomes "a\r\n", which keeps the empty last line.
QString printableText(QByteArrayView bytes) {
    QString text = QString::fromUtf8(bytes);
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            // A CR LF pair is stepped over as one line end, so the test below for the end of the
            // text looks past its LF.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            if (i + 1 < n)
                out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString printCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                     const QString& text, const QString& fontName, double fontSize) {
    dialog.cancelError = true;
    // A cancel comes back as a failure now; either way there is nothing to print or to say.
    if (dialog.showPrinter(parent) != DialogOutcome::Ok)
        return {};
    const qint16 copies = dialog.copies;
    QPrinter* printer = dialog.printer();
    if (!printer)
        return noPrinterMessage();
    try {
        QPrinterSurface surface(*printer);
        textPrint(surface, title, text, copies, fontName, fontSize);
    } catch (const PrintError& e) {
        return printFailedMessage(e.fault());
    } catch (const std::exception& e) {
        return printFailedMessage(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

QString previewCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                       const QString& text, const QString& fontName, double fontSize) {
    QPrinter* printer = dialog.printer();
    if (!printer)
        return noPrinterMessage();
    QPrintPreviewDialog preview(printer, parent);
    preview.setObjectName(QStringLiteral("printPreview"));
    QString message;
    // Called for the preview and again for Print: the very pages printCommand would print.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
            // The preview shows the document's pages once, whatever copies the
            // last print asked the printer for; its Print makes those copies.
            const QPaintEngine* engine = target->paintEngine();
            const bool shown = engine && engine->type() == QPaintEngine::Picture;
            const int copies = shown ? 1 : qBound(1, target->copyCount(), 9999);
            try {
                QPrinterSurface surface(*target);
                textPrint(surface, title, text, static_cast<qint16>(copies), fontName, fontSize);
                message.clear();
            } catch (const PrintError& e) {
                message = printFailedMessage(e.fault());
            } catch (const std::exception& e) {
                message = printFailedMessage(QString::fromLocal8Bit(e.what()));
            }
        });
    preview.exec();
    return message;
}

} // namespace ruvex
