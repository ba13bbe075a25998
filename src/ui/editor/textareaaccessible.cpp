#include "ui/editor/textareaaccessible.h"

#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>
#include <vector>

namespace ruvex {

namespace {

bool trails(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The bytes of the character at p as the editing component reads UTF-8 (its UTF8Classify):
// 0 for an invalid byte, which it counts as one character of its own.
int characterLength(const unsigned char* p, qsizetype left, char32_t* code) {
    const unsigned char c = p[0];
    if (c < 0x80) {
        *code = c;
        return 1;
    }
    const int n = c >= 0xC2 && c <= 0xDF   ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 1;
    if (n == 1 || n > left)
        return 0;
    for (int k = 1; k < n; ++k)
        if (!trails(p[k]))
            return 0;
    if (n == 2) {
        *code = char32_t(c & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (n == 3) {
        if ((c == 0xE0 && (p[1] & 0xE0) == 0x80) || (c == 0xED && (p[1] & 0xE0) == 0xA0) ||
            (c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)))
            return 0;
        *code = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (((p[1] & 0x0F) == 0x0F && p[2] == 0xBF && (p[3] == 0xBE || p[3] == 0xBF)) ||
        (c == 0xF4 && p[1] > 0x8F) || (c == 0xF0 && (p[1] & 0xF0) == 0x80))
        return 0;
    *code = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
            (p[3] & 0x3F);
    return 4;
}

// Whether a tool listens: the platform's bridge says so, and Qt tells its observers of each
// change (also where no bridge answers isActive, as in tests).
bool toolHeard = false;
class ToolObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override { toolHeard = active; }
};
bool toolListens() {
    return toolHeard || QAccessible::isActive();
}

void (*eventSink)(QAccessibleEvent*) = nullptr;
void tell(QAccessibleEvent* event) {
    if (eventSink)
        eventSink(event);
    else
        QAccessible::updateAccessibility(event);
}

using Sci = QsciScintillaBase;
constexpr long Utf16Index = Sci::SC_LINECHARACTERINDEX_UTF16;

// One text area as an assistive tool reads it, on its component (the widget with the focus).
// Offsets are the text's, in UTF-16 units; the buffer's positions are turned into them through
// the component's index of line starts.
class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    // The widget's text by role beside the text interface's by offsets.
    using QAccessibleWidget::text;

    explicit TextAreaAccessible(TextAreaComponent* component)
        : QAccessibleWidget(component, QAccessible::EditableText) {
        TextArea* area = component->area();
        QObject::connect(
            area, &TextArea::changing, &hub_,
            [this](qsizetype at, qsizetype length, bool insert) { changing(at, length, insert); });
        QObject::connect(area, &TextArea::textChanged, &hub_, [this] { changed(); });
        QObject::connect(component, &QsciScintillaBase::SCN_UPDATEUI, &hub_, [this](int updated) {
            if (updated & (Sci::SC_UPDATE_CONTENT | Sci::SC_UPDATE_SELECTION))
                caretMoved();
        });
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Plain while no tool listens. Between a change's notices the component tells the
        // change itself, counted its own way from the text's start: that event finds no text
        // here and goes nowhere; this interface tells it.
        const bool text = toolListens() && pending_.empty();
        if (type == QAccessible::TextInterface && text)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && text)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The area's name and description, unless the component was given its own.
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        if (own.isEmpty() && area() && t == QAccessible::Name)
            own = area()->accessibleName();
        if (own.isEmpty() && area() && t == QAccessible::Description)
            own = area()->accessibleDescription();
        return own;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        const bool readOnly = area() && area()->isReadOnly();
        s.readOnly = readOnly;
        s.editable = !readOnly;
        return s;
    }

    // Selection and caret.
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *startOffset = offsetOf(send(Sci::SCI_GETSELECTIONSTART));
        *endOffset = offsetOf(send(Sci::SCI_GETSELECTIONEND));
    }
    int selectionCount() const override { return send(Sci::SCI_GETSELECTIONEMPTY) ? 0 : 1; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override {
        if (index == 0)
            send(Sci::SCI_SETEMPTYSELECTION, send(Sci::SCI_GETCURRENTPOS));
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        if (index == 0)
            send(Sci::SCI_SETSEL, positionOf(startOffset), long(positionOf(endOffset)));
    }
    int cursorPosition() const override { return offsetOf(send(Sci::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int position) override { send(Sci::SCI_GOTOPOS, positionOf(position)); }

    // The text.
    QString text(int startOffset, int endOffset) const override {
        const int n = characterCount();
        if (endOffset < 0 || endOffset > n)
            endOffset = n;
        startOffset = std::clamp(startOffset, 0, endOffset);
        return textBetween(positionOf(startOffset), positionOf(endOffset));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        const auto [start, end] = rangeAt(offset, type);
        Q_UNUSED(end);
        if (start <= 0)
            return none(startOffset, endOffset);
        return textOf(rangeAt(start - 1, type), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        const auto [start, end] = rangeAt(offset, type);
        if (start < 0 || end >= characterCount())
            return none(startOffset, endOffset);
        return textOf(rangeAt(end, type), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return textOf(rangeAt(offset, type), startOffset, endOffset);
    }
    int characterCount() const override {
        return int(bufferOffset(send(Sci::SCI_GETLENGTH)) - area()->shownBreaks().count());
    }

    // Geometry.
    QRect characterRect(int offset) const override {
        const long pos = long(positionOf(offset));
        const long x = send(Sci::SCI_POINTXFROMPOSITION, 0, pos);
        const long y = send(Sci::SCI_POINTYFROMPOSITION, 0, pos);
        const long line = send(Sci::SCI_LINEFROMPOSITION, pos);
        const long next = send(Sci::SCI_POSITIONAFTER, pos);
        long width = send(Sci::SCI_POINTXFROMPOSITION, 0, next) - x;
        if (width <= 0 || send(Sci::SCI_LINEFROMPOSITION, next) != line)
            width = QFontMetrics(area()->font()).averageCharWidth();
        QRect rect(int(x), int(y), int(width), int(send(Sci::SCI_TEXTHEIGHT, line)));
        rect.moveTo(component()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint p = component()->viewport()->mapFromGlobal(point);
        const long pos = send(Sci::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y());
        return pos < 0 ? -1 : offsetOf(pos);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        send(Sci::SCI_SCROLLRANGE, positionOf(endIndex), long(positionOf(startIndex)));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editing, as a paste would: one step for Undo.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        TextArea* a = area();
        if (!a || a->isReadOnly())
            return;
        const qsizetype from = a->textPosition(positionOf(startOffset));
        const qsizetype to = a->textPosition(positionOf(std::max(startOffset, endOffset)));
        a->replaceRange(from, to, text.toUtf8());
    }

private:
    TextAreaComponent* component() const { return static_cast<TextAreaComponent*>(widget()); }
    TextArea* area() const { return component() ? component()->area() : nullptr; }
    long send(unsigned int message, qsizetype w = 0, long l = 0) const {
        if (!indexed_) {
            // Kept by the component from now on, line by line as the text changes.
            component()->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, Utf16Index);
            indexed_ = true;
        }
        return component()->SendScintilla(message, static_cast<unsigned long>(w), l);
    }

    // The buffer's UTF-16 offset of a buffer position: its line's start from the index, then
    // the units of that one line.
    qsizetype bufferOffset(qsizetype pos) const {
        const long line = send(Sci::SCI_LINEFROMPOSITION, pos);
        const long start = send(Sci::SCI_POSITIONFROMLINE, line);
        return send(Sci::SCI_INDEXPOSITIONFROMLINE, line, Utf16Index) +
               send(Sci::SCI_COUNTCODEUNITS, start, long(pos));
    }
    int offsetOf(qsizetype pos) const {
        return int(bufferOffset(pos) - area()->shownBreaks().before(pos));
    }
    // The buffer position of a text offset; at a break of the view, the position after it.
    qsizetype positionOf(int offset) const {
        offset = std::clamp(offset, 0, characterCount());
        // The breaks that stand before the offset's character: break i is followed by the
        // text's offset bufferOffset(break) - i.
        const std::vector<qsizetype>& at = area()->shownBreaks().positions();
        std::size_t lo = 0, hi = at.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (bufferOffset(at[mid]) - qsizetype(mid) <= offset)
                lo = mid + 1;
            else
                hi = mid;
        }
        const qsizetype units = offset + qsizetype(lo);
        const long line = send(Sci::SCI_LINEFROMINDEXPOSITION, units, Utf16Index);
        const long start = send(Sci::SCI_POSITIONFROMLINE, line);
        const qsizetype into = units - send(Sci::SCI_INDEXPOSITIONFROMLINE, line, Utf16Index);
        if (into <= 0)
            return start;
        // An offset between the two halves of a character of four bytes is the character's.
        for (const qsizetype n : {into, into - 1}) {
            if (n <= 0)
                return start;
            const long pos = send(Sci::SCI_POSITIONRELATIVECODEUNITS, start, long(n));
            if (pos > start)
                return pos;
        }
        return send(Sci::SCI_GETLINEENDPOSITION, line);
    }
    // The text of the buffer's [from, to), the view's breaks left out.
    QString textBetween(qsizetype from, qsizetype to) const {
        if (to <= from)
            return {};
        const auto* p =
            reinterpret_cast<const char*>(send(Sci::SCI_GETRANGEPOINTER, from, long(to - from)));
        if (!p)
            return {};
        const std::vector<qsizetype>& at = area()->shownBreaks().positions();
        QString out;
        qsizetype copied = from;
        for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end() && *it < to;
             ++it) {
            out += accessibleText(QByteArrayView(p + (copied - from), *it - copied));
            copied = *it + 1;
        }
        out += accessibleText(QByteArrayView(p + (copied - from), to - copied));
        return out;
    }

    // The offsets of the buffer line (a piece of a long line) that holds an offset.
    std::pair<int, int> pieceAt(int offset) const {
        const long line = send(Sci::SCI_LINEFROMPOSITION, positionOf(offset));
        const int start = offsetOf(send(Sci::SCI_POSITIONFROMLINE, line));
        const int end = line + 1 < send(Sci::SCI_GETLINECOUNT)
                            ? offsetOf(send(Sci::SCI_POSITIONFROMLINE, line + 1))
                            : characterCount();
        return {start, end};
    }
    // The span of the unit at an offset; -1, -1 for none. A line is the buffer's: a line shown
    // in pieces is read piece by piece, as a wrapped line is read by its shown lines; a
    // paragraph is the text's whole line.
    std::pair<int, int> rangeAt(int offset, QAccessible::TextBoundaryType type) const {
        const int n = characterCount();
        if (offset < 0 || offset > n)
            return {-1, -1};
        switch (type) {
        case QAccessible::CharBoundary: {
            if (offset >= n)
                return {-1, -1};
            const QString two = text(offset, offset + 2);
            return {offset, offset + (two.size() == 2 && two[0].isHighSurrogate() ? 2 : 1)};
        }
        case QAccessible::NoBoundary:
            return {0, n};
        case QAccessible::LineBoundary:
            return pieceAt(offset);
        case QAccessible::ParagraphBoundary: {
            auto [start, end] = pieceAt(offset);
            const ShownBreaks& breaks = area()->shownBreaks();
            for (qsizetype p = positionOf(start); p > 0 && breaks.isBreak(p - 1);
                 p = positionOf(start))
                start = pieceAt(start - 1).first;
            for (qsizetype p = positionOf(end); end < n && breaks.isBreak(p - 1);
                 p = positionOf(end))
                end = pieceAt(end).second;
            return {start, end};
        }
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary: {
            const auto [start, end] = pieceAt(offset);
            const QString piece = text(start, end);
            QTextBoundaryFinder finder(type == QAccessible::WordBoundary
                                           ? QTextBoundaryFinder::Word
                                           : QTextBoundaryFinder::Sentence,
                                       piece);
            finder.setPosition(offset - start);
            qsizetype from = finder.isAtBoundary() ? offset - start : finder.toPreviousBoundary();
            finder.setPosition(offset - start);
            qsizetype to = finder.toNextBoundary();
            from = from < 0 ? 0 : from;
            to = to < 0 ? piece.size() : to;
            return {start + int(from), start + int(to)};
        }
        }
        return {-1, -1};
    }
    QString textOf(std::pair<int, int> range, int* startOffset, int* endOffset) const {
        if (range.first < 0)
            return none(startOffset, endOffset);
        *startOffset = range.first;
        *endOffset = range.second;
        return text(range.first, range.second);
    }
    static QString none(int* startOffset, int* endOffset) {
        *startOffset = *endOffset = -1;
        return {};
    }

    // Told before each insertion and deletion of the buffer (the breaks as they were): the
    // offset and what goes are taken now, what comes once the edit is over.
    void changing(qsizetype at, qsizetype length, bool insert) {
        if (!toolListens() || !area())
            return;
        // Inserts of the same edit told later move with this change; breaks put into them
        // (a pasted long line) are not their text.
        for (Change& c : pending_) {
            if (!c.insert)
                continue;
            if (insert) {
                if (at <= c.at)
                    c.at += length;
                else if (at < c.at + c.length)
                    c.length += length;
            } else {
                const auto gone = [&](qsizetype q) {
                    return std::clamp<qsizetype>(std::min(q, at + length) - at, 0, length);
                };
                const qsizetype end = c.at + c.length;
                c.at -= gone(c.at);
                c.length = end - gone(end) - c.at;
            }
        }
        Change change{insert, offsetOf(at), at, length, {}};
        if (!insert)
            change.removed = textBetween(at, at + length);
        pending_.push_back(std::move(change));
    }
    void changed() {
        std::vector<Change> changes = std::move(pending_);
        pending_.clear();
        if (!toolListens() || !area())
            return;
        for (const Change& c : changes) {
            if (c.insert) {
                const QString inserted = textBetween(c.at, c.at + c.length);
                if (!inserted.isEmpty()) {
                    QAccessibleTextInsertEvent event(component(), c.offset, inserted);
                    tell(&event);
                }
            } else if (!c.removed.isEmpty()) {
                QAccessibleTextRemoveEvent event(component(), c.offset, c.removed);
                tell(&event);
            }
        }
        caretMoved();
    }
    void caretMoved() {
        if (!toolListens() || !area() || !pending_.empty())
            return;
        const int caret = cursorPosition();
        int start = caret, end = caret;
        selection(0, &start, &end);
        if (caret != caret_) {
            caret_ = caret;
            QAccessibleTextCursorEvent event(component(), caret);
            tell(&event);
        }
        if (start != selectionStart_ || end != selectionEnd_) {
            selectionStart_ = start;
            selectionEnd_ = end;
            QAccessibleTextSelectionEvent event(component(), start, end);
            event.setCursorPosition(caret);
            tell(&event);
        }
    }

    struct Change {
        bool insert = false;
        int offset = 0;   // the text's offset where it happens
        qsizetype at = 0; // an insert's bytes in the buffer, as they stand now
        qsizetype length = 0;
        QString removed;
    };
    std::vector<Change> pending_;
    mutable bool indexed_ = false;
    int caret_ = -1;
    int selectionStart_ = -1;
    int selectionEnd_ = -1;
    QObject hub_; // the connections, gone with the interface
};

// The area around its component: a plain pane whose name is its component's to tell, so that
// a tool says it once, on the text it reads.
class TextAreaPane : public QAccessibleWidget {
public:
    explicit TextAreaPane(TextArea* area) : QAccessibleWidget(area, QAccessible::Pane) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Description)
            return {};
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* textAreaAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(TextArea::staticMetaObject.className())) {
        auto* area = qobject_cast<TextArea*>(object);
        return area ? new TextAreaPane(area) : nullptr;
    }
    if (key != QLatin1String(TextAreaComponent::staticMetaObject.className()))
        return nullptr;
    auto* component = qobject_cast<TextAreaComponent*>(object);
    return component ? new TextAreaAccessible(component) : nullptr;
}

} // namespace

void textAreaAccessibleInstall() {
    static const bool installed = [] {
        QAccessible::installFactory(textAreaAccessible);
        static ToolObserver observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    Q_UNUSED(installed);
}

void textAreaAccessibleEventsTo(void (*sink)(QAccessibleEvent*)) {
    eventSink = sink;
}

QString accessibleText(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        char32_t code = 0;
        const int n = characterLength(p, end - p, &code);
        if (n == 0) {
            out += QChar(QChar::ReplacementCharacter);
            ++p;
            continue;
        }
        if (code < 0x10000) {
            out += QChar(char16_t(code));
        } else {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        }
        p += n;
    }
    return out;
}

} // namespace ruvex
