/*
 * Writes execution counts into a text margin and tints the lines holding a statement that never
 * ran. The margin has no width until show() fills it, and clear() collapses it again, called by
 * the next show() or by a text change that comes while showing_ is false. shown_ gates the tooltip
 * and turns a repeated clear() into a no-op.
 */
#include "ui/views/profilemargin.h"

#include "ui/messages.h"

#include <QToolTip>

#include "ui/editor/textarea.h"

#include <Qsci/qscistyle.h>

namespace ruvex {

namespace {

// Scintilla styles above the predefined ones.
constexpr int CountStyleNumber = 61;
constexpr int NeverStyleNumber = 62;

} // namespace

ProfileMargin::ProfileMargin(TextArea* area) : QObject(area), area_(area) {
    if (area_->margins() <= Margin)
        area_->setMargins(Margin + 1);
    area_->setMarginType(Margin, QsciScintilla::TextMarginRightJustified);
    area_->setMarginWidth(Margin, 0);
    countStyle_ = new QsciStyle(CountStyleNumber, QStringLiteral("count"), QColor(80, 80, 80),
                                QColor(235, 235, 235), area_->font());
    neverStyle_ = new QsciStyle(NeverStyleNumber, QStringLiteral("never"), QColor(255, 255, 255),
                                QColor(200, 0, 0), area_->font());
    neverMarker_ = area_->markerDefine(QsciScintilla::Background);
    area_->setMarkerBackgroundColor(QColor(255, 225, 225), neverMarker_);
    // What the counts and "!" mean, for the mouse that rests on them.
    connect(area_, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int, int x, int y) {
        if (!shown_)
            return;
        // The margins lie side by side from the left, so the widths before this one add up to its
        // left edge.
        int left = 0;
        for (int m = 0; m < Margin; ++m)
            left += area_->marginWidth(m);
        if (x >= left && x < left + area_->marginWidth(Margin))
            QToolTip::showText(area_->viewport()->mapToGlobal(QPoint(x, y)), profileCountsTooltip(),
                               area_);
    });
    connect(area_, &QsciScintilla::textChanged, this, [this] {
        if (!showing_)
            clear();
    });
}

ProfileMargin::~ProfileMargin() {
    // QsciStyle is no QObject: the area's parent chain does not free these.
    delete countStyle_;
    delete neverStyle_;
}

void ProfileMargin::clear() {
    if (!shown_)
        return;
    shown_ = false;
    area_->clearMarginText();
    area_->markerDeleteAll(neverMarker_);
    area_->setMarginWidth(Margin, 0);
    area_->setMarginTextTaken(false);
}

void ProfileMargin::show(const std::vector<ProfileLine>& lines) {
    clear();
    showing_ = true;
    shown_ = true;
    area_->setMarginTextTaken(true);
    QString widest;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const ProfileLine& line = lines[l];
        if (!line.matched)
            continue;
        // A line shown in pieces has its counts on the first.
        const int at = static_cast<int>(area_->shownLine(long(l)));
        // Every statement's count: a rule's pattern and the action on its line ("3/2").
        QStringList counts;
        // A negative count is written as 0, so counts of 3 and -1 read "3/0".
        for (const qlonglong count : line.counts)
            counts << QString::number(std::max<qlonglong>(count, 0));
        const QString text = counts.join(u'/');
        if (line.neverRan) {
            area_->setMarginText(at, text + u'!', *neverStyle_);
            area_->markerAdd(at, neverMarker_);
        } else {
            area_->setMarginText(at, text, *countStyle_);
        }
        if (text.size() > widest.size())
            widest = text;
    }
    // widest is kept without the "!" of a line that never ran. The sample adds it and a spare
    // digit: "3/2" is measured as "3/20!".
    area_->setMarginWidth(Margin, widest + QStringLiteral("0!"));
    showing_ = false;
}

} // namespace ruvex
