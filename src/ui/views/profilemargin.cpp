/*
 * Shows run counts in a margin that has no width until there are some. show clears the old counts,
 * takes the margin's text over, sets each matched line's text and fits the width; clear undoes
 * this and gives the margin text back. An edit leads to clear, except while showing_ tells that
 * show is at work.
 */
#include "ui/views/profilemargin.h"

#include "ui/messages.h"

#include <QToolTip>

#include "ui/editor/textarea.h"

namespace ruvex {

namespace {

// Scintilla styles above the predefined ones.
constexpr int CountStyleNumber = 61;
constexpr int NeverStyleNumber = 62;

} // namespace

ProfileMargin::ProfileMargin(TextArea* area) : QObject(area), area_(area) {
    if (area_->margins() <= Margin)
        area_->setMargins(Margin + 1);
    area_->setMarginRightAligned(Margin);
    area_->setMarginWidth(Margin, 0);
    countStyle_ =
        TextArea::Style{CountStyleNumber, QColor(80, 80, 80), QColor(235, 235, 235), area_->font()};
    neverStyle_ =
        TextArea::Style{NeverStyleNumber, QColor(255, 255, 255), QColor(200, 0, 0), area_->font()};
    neverMarker_ = area_->defineLineMarker();
    area_->setMarkerBackgroundColor(QColor(255, 225, 225), neverMarker_);
    // What the counts and "!" mean, for the mouse that rests on them.
    connect(area_, &TextArea::rested, this, [this](qsizetype, QPoint at) {
        // The margin has no position of its own to ask for: its left edge is the sum of the widths
        // of the margins before it.
        if (!shown_)
            return;
        int left = 0;
        for (int m = 0; m < Margin; ++m)
            left += area_->marginWidth(m);
        if (at.x() >= left && at.x() < left + area_->marginWidth(Margin))
            QToolTip::showText(area_->viewport()->mapToGlobal(at), profileCountsTooltip(), area_);
    });
    connect(area_, &TextArea::textChanged, this, [this] {
        if (!showing_)
            clear();
    });
}

ProfileMargin::~ProfileMargin() = default;

void ProfileMargin::clear() {
    if (!shown_)
        return;
    // Set first, so that a textChanged raised by the removal below finds nothing left to clear.
    shown_ = false;
    area_->clearMarginText();
    area_->markerDeleteAll(neverMarker_);
    area_->setMarginWidth(Margin, 0);
    area_->setMarginTextTaken(false);
}

void ProfileMargin::show(const std::vector<ProfileLine>& lines) {
    // Comes before showing_ is set and takes off the earlier markers, which would otherwise stay
    // on lines that have run this time.
    clear();
    showing_ = true;
    shown_ = true;
    area_->setMarginTextTaken(true);
    // By number: the area has them first.
    area_->defineStyle(countStyle_);
    area_->defineStyle(neverStyle_);
    QString widest;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const ProfileLine& line = lines[l];
        if (!line.matched)
            continue;
        // A line shown in pieces has its counts on the first.
        const long at = long(l);
        // Every statement's count: a rule's pattern and the action on its line ("3/2").
        QStringList counts;
        // A count below zero is shown as 0.
        for (const qlonglong count : line.counts)
            counts << QString::number(std::max<qlonglong>(count, 0));
        const QString text = counts.join(u'/');
        if (line.neverRan) {
            area_->setLineMarginText(at, text + u'!', neverStyle_.number);
            area_->markLine(at, neverMarker_);
        } else {
            area_->setLineMarginText(at, text, countStyle_.number);
        }
        if (text.size() > widest.size())
            widest = text;
    }
    // The longest text sets the width; the added "0!" leaves room for the exclamation mark, which
    // widest does not include, and a digit's space.
    area_->setMarginWidth(Margin, widest + QStringLiteral("0!"));
    showing_ = false;
}

} // namespace ruvex
