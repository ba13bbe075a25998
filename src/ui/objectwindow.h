#pragma once

#include "ui/textwindow.h"

namespace ruvex {

// The object window "objectWindow": the text a run processes.
class ObjectWindow : public TextWindow {
    Q_OBJECT
public:
    ObjectWindow(Common& common, std::unique_ptr<DialogObject> dialog, QWidget* parent = nullptr);

protected:
    void browse() override { openFile(); }
};

} // namespace ruvex
