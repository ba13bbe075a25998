#pragma once

#include "run/gawkprofile.h"
#include "ui/editor/textarea.h"

#include <QObject>

namespace ruvex {

// gawk's counts in a margin of the script's text area, beside the lines they belong to; a line
// with a statement that never ran shows 0 in red on a tinted line. An edit of the script makes
// the counts stale: they go.
class ProfileMargin : public QObject {
    Q_OBJECT
public:
    // The margin's index, clear of the line numbers and symbol margins in front.
    static constexpr int Margin = 4;

    explicit ProfileMargin(TextArea* area);
    ~ProfileMargin() override;

    void show(const std::vector<ProfileLine>& lines);
    void clear();
    bool shown() const { return shown_; }
    int neverMarker() const { return neverMarker_; }

private:
    TextArea* area_;
    TextArea::Style countStyle_;
    TextArea::Style neverStyle_;
    int neverMarker_ = -1;
    bool shown_ = false;
    bool showing_ = false;
};

} // namespace ruvex
