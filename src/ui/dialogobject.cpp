/*
 * Runs the file and print dialogs through the virtual exec calls and reports a cancel as Cancel or
 * Error, by CancelError as it stands after the dialog.
 */
#include "ui/dialogobject.h"

namespace ruvex {

DialogOutcome DialogObject::ShowOpen(QWidget* parent) {
    return outcome(execOpen(parent));
}

DialogOutcome DialogObject::ShowSave(QWidget* parent) {
    return outcome(execSave(parent));
}

DialogOutcome DialogObject::ShowPrinter(QWidget* parent) {
    return outcome(execPrint(parent));
}

DialogOutcome DialogObject::outcome(bool accepted) const {
    if (accepted)
        return DialogOutcome::Ok;
    return CancelError ? DialogOutcome::Error : DialogOutcome::Cancel;
}

} // namespace ruvex
