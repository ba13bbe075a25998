/*
 * Searches and replaces in one text area from a bar with a pattern row and a replacement row. A
 * search or replacement first goes through compile, which hands the pattern and options to search_
 * and notes in valid_ whether they could be read; markAll draws and counts the matches, and find
 * moves the selection. That selection is the only search position, so moving the caret moves the
 * search too. Results and errors share one label, where the last say wins, so the order of calls
 * decides what the user reads. Positions are offsets into the area's bytes, not characters.
 */
#include "ui/commands/findbar.h"

#include "ui/editor/indicators.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvex {

namespace {

// Without autoDefault, Enter in a field cannot press the button when the bar is in a dialog.
// TabFocus keeps a click from taking the focus from the field or the text.
QPushButton* button(QWidget* parent, QLayout* row, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    row->addWidget(b);
    return b;
}

QCheckBox* check(QWidget* parent, QLayout* row, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    row->addWidget(c);
    return c;
}

} // namespace

FindBar::FindBar(TextArea* area, QWidget* parent) : QWidget(parent), area_(area) {
    setObjectName(QStringLiteral("findBar"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* findRow = new QHBoxLayout;
    rows->addLayout(findRow);
    findField_ = new QLineEdit(this);
    findField_->setObjectName(QStringLiteral("findField"));
    findField_->setPlaceholderText(QStringLiteral("検索する文字列"));
    findField_->setClearButtonEnabled(true);
    findRow->addWidget(findField_, 1);
    syntaxBox_ = new QComboBox(this);
    syntaxBox_->setObjectName(QStringLiteral("syntaxBox"));
    syntaxBox_->addItems({QStringLiteral("文字列"), QStringLiteral("正規表現 (sed, grep)"),
                          QStringLiteral("拡張正規表現 (sed -E, grep -E, gawk)")});
    syntaxBox_->setToolTip(QStringLiteral("パターンの読み方: ツールと同じ構文、行ごとに照合"));
    findRow->addWidget(syntaxBox_);
    caseBox_ = check(this, findRow, "caseBox", "大文字と小文字を区別");
    wordBox_ = check(this, findRow, "wordBox", "単語単位");
    QPushButton* previous = button(this, findRow, "previousButton", "前を検索");
    QPushButton* next = button(this, findRow, "nextButton", "次を検索");
    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("findMessage"));
    findRow->addWidget(messageLabel_);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("閉じる (Esc)"));
    findRow->addWidget(closeButton);

    replaceRow_ = new QWidget(this);
    auto* replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(replaceRow_);
    replaceField_ = new QLineEdit(replaceRow_);
    replaceField_->setObjectName(QStringLiteral("replaceField"));
    replaceField_->setPlaceholderText(QStringLiteral("置換後の文字列 (正規表現では & と \\1-\\9)"));
    replaceRow->addWidget(replaceField_, 1);
    selectionBox_ = check(replaceRow_, replaceRow, "selectionBox", "選択範囲内");
    QPushButton* one = button(replaceRow_, replaceRow, "replaceButton", "置換");
    QPushButton* every = button(replaceRow_, replaceRow, "replaceAllButton", "すべて置換");

    // eventFilter then sees the keys of both fields before the fields do.
    for (QLineEdit* field : {findField_, replaceField_})
        field->installEventFilter(this);
    // Tab goes from the pattern to its replacement, then to the options.
    setTabOrder(findField_, replaceField_);
    setTabOrder(replaceField_, syntaxBox_);
    setTabOrder(syntaxBox_, caseBox_);
    setTabOrder(caseBox_, wordBox_);
    setTabOrder(wordBox_, selectionBox_);
    replaceField_->setToolTip(QStringLiteral("Enter: 置換して次へ / Alt+Enter: すべて置換"));
    connect(findField_, &QLineEdit::textEdited, this, [this] {
        // As the pattern is typed, the first match from where the search began is selected.
        const qsizetype start = area_->selectedSpan().start;
        if (compile()) {
            markAll();
            // From the selection's start, not its end, so a growing pattern can keep its place:
            // with "ca" selected at 10, typing "t" tries "cat" at 10 first.
            const TextMatch match = search_.next(area_->bytes(), start);
            if (match.found())
                select(match);
        }
    });
    connect(findField_, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(replaceField_, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
    for (QCheckBox* box : {caseBox_, wordBox_})
        connect(box, &QCheckBox::toggled, this, [this] {
            // A changed option only marks anew; the selection stays where it is.
            if (compile())
                markAll();
        });
    connect(syntaxBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (compile())
            markAll();
    });
    connect(next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(one, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(every, &QPushButton::clicked, this, &FindBar::replaceAll);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);

    area_->defineIndicator(TextArea::IndicatorLook::StraightBox, Indicators::FindMatch);
    area_->setIndicatorForegroundColor(QColor(255, 190, 0, 120), Indicators::FindMatch);
    area_->setIndicatorDrawUnder(true, Indicators::FindMatch);
    // Edits move and make matches: marked again once the keys pause.
    remark_.setSingleShot(true);
    // Starting a running timer begins the 200 ms again, so a burst of edits costs one marking.
    remark_.setInterval(200);
    connect(&remark_, &QTimer::timeout, this, &FindBar::markAll);
    // A hidden bar needs no marks: showBar makes them when it opens.
    connect(area_, &TextArea::textChanged, this, [this] {
        if (isVisible() && !area_->isLoading())
            remark_.start();
    });
    replaceRow_->hide();
}

void FindBar::showFind() {
    showBar(false);
}

void FindBar::showReplace() {
    showBar(true);
}

// A selection within one line becomes the pattern; one over several lines is taken as the range to
// replace in.
void FindBar::showBar(bool replace) {
    // The selection read from the area's bytes: a big one is never made a string.
    const auto [start, end] = area_->selectedSpan();
    constexpr qsizetype LongestPattern = 1000;
    const QByteArrayView selected = end - start <= LongestPattern
                                        ? area_->bytes().sliced(start, end - start)
                                        : QByteArrayView();
    // A selection of 1001 bytes is over the limit and counts as several lines without being looked
    // at.
    const bool lines =
        end - start > LongestPattern || selected.contains('\n') || selected.contains('\r');
    // With nothing selected the last pattern stays. setText does not emit textEdited, hence the
    // compile and markAll at the end.
    if (!selected.isEmpty() && !lines)
        findField_->setText(QString::fromUtf8(selected));
    selectionBox_->setChecked(replace && lines);
    replaceRow_->setVisible(replace);
    emit visibilityWanted(true);
    show();
    findField_->setFocus();
    findField_->selectAll();
    if (compile())
        markAll();
}

SearchOptions FindBar::options() const {
    SearchOptions o;
    // The index of the box picks the syntax, so Syntaxes must keep the order of the items added in
    // the constructor. The clamp turns -1, a box with no choice, into 0.
    o.syntax = Syntaxes[std::clamp(syntaxBox_->currentIndex(), 0, 2)];
    o.matchCase = caseBox_->isChecked();
    o.wholeWord = wordBox_->isChecked();
    return o;
}

// Reads the field and the boxes anew at each call, so search_ cannot lag behind them. On failure
// it removes the marks and tells the reason; on success the marks and the label are left to the
// caller.
bool FindBar::compile() {
    QString reason;
    valid_ = search_.setPattern(findField_->text().toUtf8(), options(), &reason);
    if (!valid_) {
        count_ = 0;
        area_->clearIndicator(Indicators::FindMatch);
        say(findPatternMessage(reason));
    }
    return valid_;
}

// The timer calls this without a compile before it, so valid_ has to tell whether the last pattern
// can be used.
void FindBar::markAll() {
    area_->clearIndicator(Indicators::FindMatch);
    count_ = 0;
    if (!valid_ || search_.isEmpty()) {
        say(QString());
        return;
    }
    const QByteArrayView text = area_->bytes();
    capped_ = false;
    // Each search goes on from the end of the last match, so marks do not overlap: "aa" in "aaaa"
    // is found at 0 and at 2, a count of 2.
    for (qsizetype at = 0; at <= text.size();) {
        const TextMatch match = search_.next(text, at);
        if (!match.found())
            break;
        // Tested only once a further match is found: exactly MaxCounted matches are a full count,
        // and one more sets capped_.
        if (std::size_t(count_) == MaxCounted) {
            capped_ = true;
            break;
        }
        ++count_;
        area_->fillIndicator(Indicators::FindMatch, match.start, match.end - match.start);
        at = match.end;
    }
    say(count_ ? findCountMessage(count_, capped_) : findNoneMessage());
}

// Returns false and leaves the selection alone when there is no match, so find can try one end
// after the other.
bool FindBar::select(TextMatch match) {
    if (!match.found())
        return false;
    area_->select(match.start, match.end);
    area_->scrollToRange(match.start, match.end);
    return true;
}

void FindBar::findNext() {
    find(true);
}

void FindBar::findPrevious() {
    find(false);
}

void FindBar::find(bool forward) {
    // A pattern that cannot be read has its message from compile already; an empty one opens the
    // bar to ask for one.
    if (!compile() || search_.isEmpty()) {
        if (search_.isEmpty())
            showFind();
        return;
    }
    const QByteArrayView text = area_->bytes();
    const auto from = [&](qsizetype at) {
        return forward ? search_.next(text, at) : search_.previous(text, at);
    };
    const TextArea::Span selected = area_->selectedSpan();
    // The match selected now is passed over: with 4 to 7 selected, the search goes forward from 7
    // or backward from 4.
    if (select(from(forward ? selected.end : selected.start))) {
        say(findCountMessage(count_, capped_));
        return;
    }
    // Past the end, on from the other end.
    if (select(from(forward ? 0 : text.size() + 1)))
        say(findWrappedMessage(forward));
    else
        say(findNoneMessage());
}

// The read-only test comes first, so its message is not lost behind one about the pattern.
bool FindBar::replaceable() {
    if (area_->isReadOnly()) {
        say(readOnlyReplaceMessage());
        return false;
    }
    return compile() && !search_.isEmpty();
}

// Replaces only a selection that is itself a match. Otherwise it just goes to the next one, so the
// user sees a match before it is changed.
void FindBar::replaceOne() {
    if (!replaceable())
        return;
    const QByteArrayView text = area_->bytes();
    const auto [start, end] = area_->selectedSpan();
    // Searched in the whole text, not in the selected bytes alone, so that what stands around the
    // selection can count, as for whole words.
    const TextMatch match = search_.next(text, start);
    if (match == TextMatch{start, end}) {
        // Made before the edit, as text is a view of the bytes that the edit changes.
        const QByteArray with = search_.replacement(text, match, replaceField_->text().toUtf8());
        area_->replaceRange(start, end, with);
        // The caret goes behind the new text, so findNext does not match inside it: "cat" at 0
        // replaced by "catcat" puts the search at 6.
        const qsizetype after = start + with.size();
        area_->select(after, after);
    }
    findNext();
}

void FindBar::replaceAll() {
    if (!replaceable())
        return;
    const QByteArrayView text = area_->bytes();
    const auto [selStart, selEnd] = area_->selectedSpan();
    // A ticked box with nothing selected falls back to the whole text.
    const bool within = selectionBox_->isChecked() && selEnd > selStart;
    const qsizetype from = within ? selStart : 0;
    const qsizetype to = within ? selEnd : text.size();
    const TextSearch::Replaced r =
        search_.replaceAll(text, from, to, replaceField_->text().toUtf8());
    if (r.count == 0) {
        say(findNoneMessage());
        return;
    }
    // One span replaced, one step for Undo, however many matches.
    area_->replaceRange(r.start, r.end, r.bytes);
    // The selection is kept over the same stretch, grown or shrunk by the change: for 10 to 30,
    // with 13 bytes replaced by 17, the end becomes 30 + 17 - 13 = 34.
    if (within) {
        area_->select(from, to + r.bytes.size() - (r.end - r.start));
    }
    // The edit may have started the timer, whose markAll would write over the message below. For
    // the same reason the message comes after the markAll here.
    remark_.stop();
    markAll();
    say(replacedAllMessage(r.count));
}

// The timer is stopped first, or a marking still due would bring the marks back after the bar is
// gone.
void FindBar::close() {
    remark_.stop();
    area_->clearIndicator(Indicators::FindMatch);
    hide();
    emit visibilityWanted(false);
    area_->setFocus();
}

QString FindBar::message() const {
    return messageLabel_->text();
}

void FindBar::say(const QString& text) {
    messageLabel_->setText(text);
}

// Escape closes the bar from either field. Returning true keeps the key from the field, so
// Shift+Enter and Alt+Enter do not also emit returnPressed, which would run findNext or replaceOne
// as well.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == findField_ && enter && key->modifiers() & Qt::ShiftModifier) {
            findPrevious();
            return true;
        }
        if (watched == replaceField_ && enter && key->modifiers() & Qt::AltModifier) {
            replaceAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvex
