#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace ruvex {

enum class DialogOutcome { Ok, Cancel, Error };

// A window's file and print dialog object. It keeps its filter list ("desc|pattern|...|"),
// its filter index (1-based; 0 until first set), initial folder and cancel switch from one use
// to the next. While CancelError is on, a cancel is reported as Error.
class DialogObject {
public:
    virtual ~DialogObject() = default;

    QString Filter;
    int FilterIndex = 0;
    QString InitDir;
    bool CancelError = false;
    QString FileName;
    qint16 FromPage = 0;
    qint16 ToPage = 0;
    qint16 Copies = 1;

    DialogOutcome ShowOpen(QWidget* parent);
    DialogOutcome ShowSave(QWidget* parent);
    DialogOutcome ShowPrinter(QWidget* parent);

    // The printer that the print dialog configured; valid after ShowPrinter gave Ok.
    virtual QPrinter* printer() = 0;

protected:
    // Each returns false on cancel; on OK they set FileName (and FilterIndex) or the print values.
    virtual bool execOpen(QWidget* parent) = 0;
    virtual bool execSave(QWidget* parent) = 0;
    virtual bool execPrint(QWidget* parent) = 0;

private:
    DialogOutcome outcome(bool accepted) const;
};

} // namespace ruvex
