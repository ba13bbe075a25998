#include "ui/editor/bracketmarks.h"

#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include <algorithm>

namespace ruvex {

std::vector<qsizetype> unmatchedBrackets(QByteArrayView text,
                                         const std::vector<ScriptStyle>& styles) {
    std::vector<qsizetype> open;
    std::vector<qsizetype> unmatched;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (styles[std::size_t(i)] != ScriptStyle::Bracket)
            continue;
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(i);
            continue;
        }
        const char opener = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : 0;
        if (!opener)
            continue;
        if (!open.empty() && text[open.back()] == opener) {
            open.pop_back();
            continue;
        }
        // A closer that crosses an open one: that one is left unclosed where it stands.
        const auto it = std::find_if(open.rbegin(), open.rend(),
                                     [&](qsizetype k) { return text[k] == opener; });
        if (it == open.rend()) {
            unmatched.push_back(i);
        } else {
            const auto from = std::next(it).base();
            unmatched.insert(unmatched.end(), std::next(from), open.end());
            open.erase(from, open.end());
        }
    }
    unmatched.insert(unmatched.end(), open.begin(), open.end());
    std::sort(unmatched.begin(), unmatched.end());
    return unmatched;
}

BracketMarks::BracketMarks(TextArea* area) : QObject(area), area_(area) {
    area_->defineIndicator(TextArea::IndicatorLook::StraightBox, Indicator);
    area_->setIndicatorForegroundColor(QColor(220, 0, 0, 110), Indicator);
    area_->setIndicatorDrawUnder(true, Indicator);
    // Typing stays immediate: the whole script is read once the keys pause.
    pending_.setSingleShot(true);
    pending_.setInterval(150);
    connect(&pending_, &QTimer::timeout, this, &BracketMarks::update);
    connect(area_, &TextArea::textChanged, this, [this] {
        if (!area_->isLoading())
            pending_.start();
    });
}

void BracketMarks::setScanner(LineScanner scan) {
    scan_ = scan;
    update();
}

void BracketMarks::update() {
    pending_.stop();
    area_->clearIndicator(Indicator);
    marked_.clear();
    // A script of megabytes is not read whole after every pause.
    if (!scan_ || area_->byteLength() > WrapLimit)
        return;
    // The buffer as shown: its positions are the caret's, and a break of the view is no bracket.
    const QByteArrayView text = area_->shownBytes();
    marked_ = unmatchedBrackets(text, textStyles(scan_, text));
    // The current indicator is this one since clearIndicator.
    TextAreaComponent* component = componentOf(*area_);
    for (qsizetype at : marked_)
        component->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, long(at), 1L);
}

} // namespace ruvex
