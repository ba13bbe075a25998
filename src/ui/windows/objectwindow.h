#pragma once

#include "ui/windows/textwindow.h"

namespace ruvex {

class MatchView;

// The object window "objectWindow": the text a run processes.
class ObjectWindow : public TextWindow {
    Q_OBJECT
public:
    ObjectWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                 QWidget* parent = nullptr);
    // What grep matched in the last run of a grep language.
    MatchView* matchView() const { return matchView_; }

protected:
    void browse() override { openFile(); }

private:
    MatchView* matchView_ = nullptr;
};

} // namespace ruvex
