#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace ruvex {

enum class DialogOutcome { Ok, cancelled, Error };

// A window's file and print dialog object. It keeps its filter list ("desc|pattern|...|"),
// its filter index (1-based; 0 until first set), initial folder and cancel switch from one use
// to the next. While cancelError is on, a cancel is reported as Error.
class DialogObject {
public:
    virtual ~DialogObject() = default;

    QString filter;
    int filterIndex = 0;
    QString initDir;
    bool cancelError = false;
    QString fileName;
    qint16 fromPage = 0;
    qint16 toPage = 0;
    qint16 copies = 1;

    DialogOutcome showOpen(QWidget* parent);
    DialogOutcome showSave(QWidget* parent);
    DialogOutcome showPrinter(QWidget* parent);
    // A folder: fileName is where it starts and, on Ok, the folder chosen.
    DialogOutcome showFolder(QWidget* parent);

    // The printer that the print dialog configured; valid after showPrinter gave Ok.
    virtual QPrinter* printer() = 0;

protected:
    // Each returns false on cancel; on OK they set FileName (and filterIndex) or the print values.
    virtual bool execOpen(QWidget* parent) = 0;
    virtual bool execSave(QWidget* parent) = 0;
    virtual bool execPrint(QWidget* parent) = 0;
    virtual bool execFolder(QWidget* parent) = 0;

private:
    DialogOutcome outcome(bool accepted) const;
};

} // namespace ruvex
