#pragma once

#include "ui/commands/dialogobject.h"

#include <QPrinter>
#include <QStringList>
#include <memory>

namespace ruvex {

// "desc|pattern;pattern|desc|pattern|" as Qt name filters: "desc (pattern pattern)".
// An odd trailing description without a pattern is dropped.
QStringList nameFiltersFrom(const QString& filter);

// The dialog object of a window on the Qt dialogs: a non-native QFileDialog (so that it looks
// and behaves the same everywhere and can be driven in tests) and a QPrintDialog on a printer
// of its own, which lives as long as the object.
class QtDialogObject : public DialogObject {
public:
    QtDialogObject();
    ~QtDialogObject() override;

    QPrinter* printer() override;

protected:
    bool execOpen(QWidget* parent) override;
    bool execSave(QWidget* parent) override;
    bool execPrint(QWidget* parent) override;
    bool execFolder(QWidget* parent) override;

private:
    bool execFile(QWidget* parent, bool save);

    std::unique_ptr<QPrinter> printer_;
};

} // namespace ruvex
