/*
 * Gives the four dialogs one shared rule for turning the yes or no of a derived class's exec
 * functions into a DialogOutcome.
 */
#include "ui/commands/dialogobject.h"

namespace ruvex {

DialogOutcome DialogObject::showOpen(QWidget* parent) {
    return outcome(execOpen(parent));
}

DialogOutcome DialogObject::showSave(QWidget* parent) {
    return outcome(execSave(parent));
}

DialogOutcome DialogObject::showPrinter(QWidget* parent) {
    return outcome(execPrint(parent));
}

DialogOutcome DialogObject::showFolder(QWidget* parent) {
    return outcome(execFolder(parent));
}

DialogOutcome DialogObject::outcome(bool accepted) const {
    if (accepted)
        return DialogOutcome::Ok;
    // Read after the dialog has closed, since the exec call is outcome's argument.
    return cancelError ? DialogOutcome::Error : DialogOutcome::cancelled;
}

} // namespace ruvex
