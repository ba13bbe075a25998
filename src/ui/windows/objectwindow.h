#pragma once

#include "ui/windows/textwindow.h"

namespace ruvex {

class MatchGroupPane;
class MatchView;

// The object window "objectWindow": the text a run processes.
class ObjectWindow : public TextWindow {
    Q_OBJECT
public:
    ObjectWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                 QWidget* parent = nullptr);
    // What grep matched in the last run of a grep language.
    MatchView* matchView() const { return matchView_; }
    // 一致と組: the matches of the script's expression at its caret, hidden until asked for.
    MatchGroupPane* matchGroupPane() const { return matchGroupPane_; }

protected:
    void browse() override { openFile(); }

private:
    MatchView* matchView_ = nullptr;
    MatchGroupPane* matchGroupPane_ = nullptr;
};

} // namespace ruvex
