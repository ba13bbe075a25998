/*
 * Marks grep's matches in a text area and writes their count into a label. show clears the last
 * result, joins touching matches into runs and fills each run once; an edit of the text clears it
 * all. showing_ is set while show fills, so that its own changes do not clear the result.
 */
#include "ui/views/matchview.h"

#include "ui/editor/indicators.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"

#include <QLabel>

namespace ruvex {

MatchView::MatchView(TextArea* area) : QObject(area), area_(area) {
    indicator_ = area_->defineIndicator(TextArea::IndicatorLook::FullBox, Indicators::Match);
    area_->setIndicatorForegroundColor(QColor(255, 200, 0, 150), indicator_);
    area_->setIndicatorDrawUnder(true, indicator_);
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("matchStatus"));
    connect(area_, &TextArea::textChanged, this, [this] {
        if (!showing_)
            clear();
    });
}

void MatchView::clear() {
    // Cleared even with nothing marked, since a run without matches also leaves its count here.
    label_->clear();
    if (!shown_)
        return;
    shown_ = 0;
    area_->clearIndicator(indicator_);
}

void MatchView::show(const GrepMatches& found) {
    clear();
    showing_ = true;
    const qsizetype size = area_->byteLength();
    // Matches that touch are filled as one range: a pattern such as "." gives one per character.
    qsizetype runStart = -1, runEnd = -1;
    const auto fill = [&] {
        if (runStart >= 0)
            area_->fillIndicator(indicator_, runStart, runEnd - runStart);
    };
    for (const GrepMatch& m : found.matches) {
        if (m.offset + m.length > size)
            continue; // the text is not the one grep read
        // Matches of length 1 at 0, 1, 2 and 5 become the ranges 0 to 3 and 5 to 6. The last run
        // has no successor to close it, hence the fill after the loop.
        if (m.offset != runEnd) {
            fill();
            runStart = m.offset;
        }
        runEnd = m.offset + m.length;
        ++shown_;
    }
    fill();
    showing_ = false;
    label_->setText(matchViewCountMessage(found.lines, shown_));
}

} // namespace ruvex
