/*
 * Keeps the steps of a chain as tabs over a single visible text area. The step shown has its text
 * in the window's editor, its language in the language box and a null area in steps_, while the
 * other steps wait in hidden text areas with their languages stored. Changing step trades buffers
 * rather than copying text, then refreshes the tabs and tells listeners. Saved ids and languages
 * are compared with the present steps to find changes the text areas can't see. Replaced chains
 * are put aside under their undo step, so that Undo and Redo can trade them back.
 */
#include "ui/windows/steptabs.h"

#include "run/chainfile.h"

#include "ui/editor/scriptmarks.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/views/profilemargin.h"
#include "ui/views/tracepane.h"
#include "ui/windows/scriptwindow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <algorithm>

namespace ruvex {

StepTabs::StepTabs(ScriptWindow* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("stepTabs"));
    // The lone first step starts with a null area because its text is already in the window's
    // editor.
    steps_.push_back(Step{nullptr, std::nullopt, nextId_++});
    saved_.push_back({steps_[0].id, std::nullopt});
    bar_ = new QTabBar(window->client());
    bar_->setObjectName(QStringLiteral("stepTabBar"));
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setContextMenuPolicy(Qt::CustomContextMenu);
    bar_->hide();
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        // Adding, removing and selecting tabs in showTabs also emits currentChanged; switching_
        // keeps those from being taken for the user's choice.
        if (!switching_ && index >= 0)
            setCurrent(index);
    });
    connect(bar_, &QTabBar::customContextMenuRequested, this, &StepTabs::contextMenu);
    area_ = window->editor();
    // The bar is not in the editor's layout, so it has to follow the editor's moves and resizes
    // through eventFilter.
    area_->installEventFilter(this);
    connect(window->document(), &TextDocument::stepUndone, this, &StepTabs::tradeAside);
    connect(window->document(), &TextDocument::stepRedone, this, &StepTabs::tradeAside);

    menu_ = new QMenu(stepMenuText(), window);
    menu_->setObjectName(QStringLiteral("stepMenu"));
    const auto item = [this](const char* name, const QString& text, auto handler) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add_ = item("stepAddAction", stepAddText(), [this] { addStep(); });
    remove_ = item("stepRemoveAction", stepRemoveText(), [this] { removeStep(); });
    left_ = item("stepLeftAction", stepLeftText(), [this] { moveStep(-1); });
    right_ = item("stepRightAction", stepRightText(), [this] { moveStep(1); });
    menu_->addSeparator();
    output_ =
        item("stepOutputAction", stepOutputText(), [this] { emit outputRequested(current_); });

    // The tab names follow the current step's text and language.
    TextArea* area = window->editor();
    connect(area, &TextArea::textChanged, this, [this] {
        if (count() > 1)
            bar_->setTabText(current_, tabText(current_));
    });
    connect(area, &TextArea::differsChanged, this, [this] {
        if (count() > 1)
            bar_->setTabText(current_, tabText(current_));
        emit differsChanged();
    });
    // setLanguage moves this box during a change of step; switching_ mutes the handler then, as
    // the new language is not an edit.
    connect(window->languageBox(), &QComboBox::currentIndexChanged, this, [this] {
        if (switching_)
            return;
        if (count() > 1)
            bar_->setTabText(current_, tabText(current_));
        emit differsChanged();
    });
    // A language typed into the box is no list item: the step has none.
    connect(window->languageBox()->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (count() > 1)
            bar_->setTabText(current_, tabText(current_));
        emit differsChanged();
    });
    showTabs();
}

StepTabs::~StepTabs() = default;

// The view points into the step's buffer and owns nothing, so it must not be kept across an edit;
// texts() copies for that reason. A step out of range gives an empty view.
QByteArrayView StepTabs::script(int step) const {
    if (step < 0 || step >= count())
        return {};
    return step == current_ ? window_->editor()->bytes() : steps_[step].area->bytes();
}

// The current step's stored language may be stale, since the box is the truth until showStep
// writes it back.
std::optional<int> StepTabs::language(int step) const {
    if (step == current_)
        return window_->language();
    if (step < 0 || step >= count())
        return std::nullopt;
    return steps_[step].language;
}

bool StepTabs::isChain() const {
    return count() > 1 || isChainFile(window_->path());
}

bool StepTabs::differs(int step) const {
    if (step < 0 || step >= count())
        return false;
    if ((step == current_ ? window_->editor() : steps_[step].area)->differs())
        return true;
    // For a lone script outside a chain file, choosing another language is no change; in a chain
    // the language counts as much as the text.
    if (!isChain())
        return false;
    const int id = steps_[step].id;
    const auto saved =
        std::find_if(saved_.begin(), saved_.end(), [id](const SavedStep& s) { return s.id == id; });
    return saved == saved_.end() || saved->language != language(step);
}

bool StepTabs::differs() const {
    // A chain of several steps without a path counts as changed even when no step was edited.
    if (count() > 1 && window_->path().isEmpty())
        return true;
    if (saved_.size() != steps_.size())
        return true;
    for (int step = 0; step < count(); ++step) {
        // Ids are compared by position, so a mere reordering counts: saved as 1, 2 and now 2, 1
        // differs although both texts are the same.
        if (saved_[step].id != steps_[step].id || differs(step))
            return true;
    }
    return false;
}

QList<StepText> StepTabs::texts() const {
    QList<StepText> out;
    for (int step = 0; step < count(); ++step)
        out.append(StepText{language(step), script(step).toByteArray()});
    return out;
}

QString StepTabs::tabText(int step) const {
    QString name;
    // A language position beyond the box's list leaves the name empty instead of reading past its
    // end.
    if (const std::optional<int> position = language(step);
        position && *position < window_->languageBox()->count())
        name = window_->languageBox()->itemText(*position);
    return stepTabText(step + 1, name, script(step).size(), differs(step), failed_ == step);
}

void StepTabs::showTabs() {
    // Held until the tab count, texts and selection all agree with steps_, since the signals on
    // the way carry passing indexes.
    switching_ = true;
    while (bar_->count() > count())
        bar_->removeTab(bar_->count() - 1);
    while (bar_->count() < count())
        bar_->addTab(QString());
    for (int step = 0; step < count(); ++step)
        bar_->setTabText(step, tabText(step));
    bar_->setCurrentIndex(current_);
    switching_ = false;
    const bool shown = count() > 1;
    remove_->setEnabled(shown);
    left_->setEnabled(current_ > 0);
    right_->setEnabled(current_ + 1 < count());
    if (shown != bar_->isVisible()) {
        bar_->setVisible(shown);
        // The inset makes room above the text for the bar; placeBar then puts the bar into that
        // gap, so it comes last.
        window_->setTextInset(shown ? bar_->sizeHint().height() : 0);
    }
    placeBar();
}

void StepTabs::placeBar() {
    if (!area_ || !bar_ || !bar_->isVisible())
        return;
    const QRect area = area_->geometry();
    const int height = bar_->sizeHint().height();
    bar_->setGeometry(area.x(), area.y() - height, area.width(), height);
}

bool StepTabs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_.data() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBar();
    return QObject::eventFilter(watched, event);
}

// The step must be in range and not the current one, whose area is null and can't be swapped with.
// Callers refresh the tabs and emit the signals themselves.
void StepTabs::showStep(int step) {
    // The buffers trade places: the step shown goes into the area the new one waited in.
    Step& next = steps_[step];
    Step& shown = steps_[current_];
    TextArea* holder = next.area;
    // Taken from the box before current_ changes and before the box is set to the new step's
    // language, or it would be lost.
    shown.language = window_->language();
    window_->editor()->swapBuffer(*holder);
    shown.area = holder;
    next.area = nullptr;
    current_ = step;
    clearViews();
    switching_ = true;
    window_->setLanguage(next.language);
    switching_ = false;
    window_->restyle();
}

void StepTabs::setCurrent(int step) {
    if (step < 0 || step >= count() || step == current_) {
        // Also puts the bar's selection back on the current step when the request was refused.
        showTabs();
        return;
    }
    showStep(step);
    showTabs();
    emit currentChanged(step);
    emit differsChanged(); // told while the buffers traded places
}

void StepTabs::addStep() {
    auto* area = new TextArea(window_);
    area->hide();
    const int at = current_ + 1;
    // Inserting after the current step leaves current_ valid: with step 1 of 0 to 2 shown, the new
    // one is 2 and the old 2 becomes 3. It starts empty, in the current step's language.
    steps_.insert(steps_.begin() + at, Step{area, window_->language(), nextId_++});
    showStep(at);
    showTabs();
    window_->editor()->setFocus();
    emit stepsChanged();
    emit differsChanged();
}

void StepTabs::removeStep() {
    if (count() < 2)
        return;
    const int gone = current_;
    const int next = gone + 1 < count() ? gone + 1 : gone - 1;
    // The neighbour is shown first, so the removed step's buffer moves into a waiting area that
    // can be deleted while the window's editor lives on.
    showStep(next);
    delete steps_[gone].area;
    steps_.erase(steps_.begin() + gone);
    // Erasing shifts later steps down: removing 1 of 0 to 2 shows 2, which becomes 1; removing the
    // last, 2, shows 1, which stays 1.
    current_ = next > gone ? next - 1 : next;
    // The failure mark follows its step: removing step 0 turns a mark on 2 into 1, and removing
    // the marked step clears it.
    if (failed_)
        failed_ = *failed_ == gone  ? std::nullopt
                  : *failed_ > gone ? std::optional<int>(*failed_ - 1)
                                    : failed_;
    showTabs();
    emit stepsChanged();
    emit differsChanged();
}

void StepTabs::moveStep(int by) {
    const int to = current_ + by;
    if (to < 0 || to >= count() || by == 0)
        return;
    // Only the entries trade places, no buffers: the null area travels with the current step, and
    // current_ follows it.
    std::swap(steps_[current_], steps_[to]);
    if (failed_ == current_)
        failed_ = to;
    else if (failed_ == to)
        failed_ = current_;
    current_ = to;
    showTabs();
    emit stepsChanged();
    emit differsChanged();
}

void StepTabs::markSaved() {
    for (int k = 0; k < count(); ++k)
        (k == current_ ? window_->editor() : steps_[k].area)->markSaved();
    saved_.clear();
    for (int k = 0; k < count(); ++k)
        saved_.push_back({steps_[k].id, language(k)});
    showTabs();
    emit differsChanged();
}

// Loads a whole chain and compares it with the saved one by position. With three given and two
// saved, the third is marked unsaved; an empty list becomes one empty step.
void StepTabs::setTexts(const QList<StepText>& texts, const QList<StepText>& saved) {
    const QList<StepText> given = texts.isEmpty() ? QList<StepText>{StepText{}} : texts;
    const auto savedAt = [&](qsizetype i) {
        return i < saved.size() && saved[i].script == given[i].script;
    };
    // The window's area keeps showing the first step; the others are made afresh.
    if (current_ != 0)
        showStep(0);
    // The first entry's area is null by now, so this deletes only the waiting ones.
    for (Step& step : steps_)
        delete step.area;
    steps_.assign(1, Step{nullptr, std::nullopt, nextId_++});
    current_ = 0;
    failed_.reset();
    for (qsizetype i = 1; i < given.size(); ++i) {
        auto* area = new TextArea(window_);
        area->hide();
        area->setBytes(given[i].script);
        if (!savedAt(i))
            area->markUnsaved(); // no history leads back to the file's text
        steps_.push_back(Step{area, given[i].language, nextId_++});
    }
    saved_.clear();
    // The id 0 is used only when more steps were saved than given; the sizes then differ, which
    // alone makes the chain count as changed.
    for (qsizetype i = 0; i < saved.size(); ++i)
        saved_.push_back({i < count() ? steps_[i].id : 0, saved[i].language});
    switching_ = true;
    window_->setLanguage(given[0].language);
    switching_ = false;
    TextArea* area = window_->editor();
    // Text that is already there is not replaced; only its saved state is brought into line.
    if (area->bytes() != QByteArrayView(given[0].script))
        area->replaceText(given[0].script, savedAt(0));
    else if (savedAt(0))
        area->markSaved();
    else if (!area->differs())
        area->markUnsaved();
    window_->restyle();
    showTabs();
    emit stepsChanged();
    emit differsChanged();
}

// Marks, profile counts and trace belong to the text that was shown and would point at the wrong
// lines of another.
void StepTabs::clearViews() {
    window_->marks().clear();
    window_->profileMargin()->clear();
    window_->tracePane()->clearTrace();
}

// Called when the window's text was replaced as a whole: the chain shrinks to one step in the
// current language. With a positive undo step the old steps are kept with their areas, otherwise
// their areas are deleted.
void StepTabs::replaced(int step) {
    Aside gone{std::move(steps_), current_, std::move(saved_)};
    gone.steps[std::size_t(current_)].language = window_->language();
    steps_.assign(1, Step{nullptr, window_->language(), nextId_++});
    saved_.assign(1, SavedStep{steps_[0].id, window_->language()});
    current_ = 0;
    failed_.reset();
    if (step > 0) {
        aside_[step] = std::move(gone);
    } else {
        for (Step& s : gone.steps)
            delete s.area;
    }
    clearViews();
    showTabs();
    emit stepsChanged();
    emit differsChanged();
}

// Serves Undo and Redo alike, because each call swaps the two sides. If a chain of three was put
// aside under step 7, undoing 7 brings the three back and stores the single step, and redoing 7
// reverses that. Steps with nothing put aside are ignored.
void StepTabs::tradeAside(int step) {
    const auto it = aside_.find(step);
    if (it == aside_.end())
        return;
    // The window's area shows the text of the step's other side now: its steps come with it.
    Aside& other = it->second;
    // Stored before the swap, so the side put away remembers the language chosen in the box.
    steps_[std::size_t(current_)].language = window_->language();
    std::swap(steps_, other.steps);
    std::swap(current_, other.current);
    std::swap(saved_, other.saved);
    failed_.reset();
    switching_ = true;
    window_->setLanguage(steps_[std::size_t(current_)].language);
    switching_ = false;
    clearViews();
    window_->restyle();
    showTabs();
    emit stepsChanged();
    emit differsChanged();
}

// A step out of range clears the mark, as does an empty value.
void StepTabs::setFailed(std::optional<int> step) {
    if (step && (*step < 0 || *step >= count()))
        step.reset();
    if (step == failed_)
        return;
    failed_ = step;
    showTabs();
}

void StepTabs::contextMenu(const QPoint& at) {
    const int step = bar_->tabAt(at);
    if (step < 0)
        return;
    // The menu's actions work on the current step, so the tab under the pointer becomes current
    // before the menu opens.
    setCurrent(step);
    menu_->popup(bar_->mapToGlobal(at));
}

} // namespace ruvex
