#pragma once

#include "run/grepmatches.h"

#include <QObject>

class QLabel;

namespace ruvex {

class TextArea;

// Highlights in the object's text area what grep matched in the last run, and counts it for
// the status bar. An edit of the text makes the offsets stale: the highlight goes.
class MatchView : public QObject {
    Q_OBJECT
public:
    explicit MatchView(TextArea* area);

    void show(const GrepMatches& found);
    void clear();
    QLabel* label() const { return label_; }
    int indicator() const { return indicator_; }
    qsizetype shownCount() const { return shown_; }

private:
    TextArea* area_;
    QLabel* label_ = nullptr;
    int indicator_ = -1;
    qsizetype shown_ = 0;
    bool showing_ = false; // the area's text changes while the matches are put in: not an edit
};

} // namespace ruvex
