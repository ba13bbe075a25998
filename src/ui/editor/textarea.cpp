#include "ui/editor/textarea.h"

#include "ui/editor/textareaaccessible.h"
#include "ui/editor/textareacomponent.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QVBoxLayout>
#include <Qsci/qscidocument.h>
#include <Qsci/qscilexer.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ruvex {

EolMode eolModeOf(QByteArrayView bytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\n')
            return EolMode::Unix;
        if (*p == '\r')
            return p + 1 < end && p[1] == '\n' ? EolMode::Windows : EolMode::Mac;
    }
    return EolMode::Unix;
}

bool wrapsByDefault(QByteArrayView bytes) {
    if (bytes.size() > WrapLimit)
        return false;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (i - lineStart > WrapLineLimit)
                return false;
            lineStart = i + 1;
        }
    }
    return bytes.size() - lineStart <= WrapLineLimit;
}

qsizetype countedLength(QByteArrayView bytes) {
    qsizetype n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c == '\r') {
            n += 2;
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
            continue;
        }
        if (c == '\n') {
            n += 2;
            ++p;
            continue;
        }
        // A lead byte and its continuation bytes are one character; a stray byte counts one.
        qsizetype len = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
        qsizetype k = 1;
        while (k < len && p + k < end && (p[k] & 0xC0) == 0x80)
            ++k;
        if (k < len)
            k = 1;
        // Four-byte characters are two UTF-16 units in the widgets that take the count.
        n += len == 4 && k == 4 ? 2 : 1;
        p += k;
    }
    return n;
}

qsizetype characterCount(QByteArrayView bytes) {
    // Every byte but a continuation byte (10xxxxxx) starts a character: eight bytes at a time,
    // the lines of a megabyte are counted as the caret moves.
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    qsizetype continuations = 0;
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        continuations += std::popcount(w & ~(w << 1) & High);
    }
    for (; p < end; ++p)
        continuations += (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
    return bytes.size() - continuations;
}

namespace {

using Sci = QsciScintillaBase;

QsciScintilla::EolMode componentEol(EolMode mode) {
    switch (mode) {
    case EolMode::Windows:
        return QsciScintilla::EolWindows;
    case EolMode::Mac:
        return QsciScintilla::EolMac;
    case EolMode::Unix:
        break;
    }
    return QsciScintilla::EolUnix;
}

// Free room left after a loaded text, in each of the component's buffers (the bytes and their
// styles). A full buffer is grown by the next insert, by a sixth and a copy of the whole: the
// first key at the end of 1 GB would take over half a second and 370 MB. As much again as a
// small text, 1 MiB beyond a big one: typing fills it slowly, a paste past it grows the buffer
// as the component does.
qsizetype loadRoom(qsizetype size) {
    constexpr qsizetype MostRoom = 1024 * 1024;
    return std::clamp<qsizetype>(size, 1, MostRoom);
}

} // namespace

TextAreaComponent::TextAreaComponent(TextArea* area) : QsciScintilla(area), area_(area) {}

bool TextAreaComponent::event(QEvent* event) {
    const bool handled = QsciScintilla::event(event);
    // Left unaccepted, the key goes up to the area next: it came from here.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        area_->keyPassed_ = handled && event->isAccepted() ? nullptr : event;
    return handled;
}

bool TextArea::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (event == keyPassed_) {
            keyPassed_ = nullptr;
            break;
        }
        // Up from the component, a key left unaccepted has gone on to the area's parents.
        QCoreApplication::sendEvent(c_, event);
        event->accept();
        return true;
    case QEvent::InputMethod:
        QCoreApplication::sendEvent(c_, event);
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

TextAreaComponent* componentOf(const TextArea& area) {
    return area.c_;
}

TextArea::TextArea(QWidget* parent) : QWidget(parent) {
    textAreaAccessibleInstall();
    c_ = new TextAreaComponent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(c_);
    // Focus, keys and input are the component's; setFocus and hasFocus of the area are its.
    setFocusProxy(c_);
    setFocusPolicy(c_->focusPolicy());
    c_->setUtf8(true);
    c_->SendScintilla(Sci::SCI_SETPASTECONVERTENDINGS, 1);
    c_->setMarginWidth(1, 0);
    c_->setWrapMode(QsciScintilla::WrapWord);
    c_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c_->setEolMode(QsciScintilla::EolUnix);
    // Unwrapped, a long line must be reachable with the scroll bar, not only with the caret.
    c_->SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1);
    c_->SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);

    placeholder_ = new QLabel(c_->viewport());
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = placeholder_->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    placeholder_->setPalette(pal);
    placeholder_->hide();
    // The component's notices are the area's; quietEdit and a load tell theirs here too.
    connect(c_, &QsciScintilla::textChanged, this, &TextArea::textChanged);
    connect(c_, &QsciScintilla::linesChanged, this, &TextArea::linesChanged);
    connect(c_, &QsciScintilla::cursorPositionChanged, this, &TextArea::cursorPositionChanged);
    connect(this, &TextArea::textChanged, this, &TextArea::showPlaceholder);
    // First: the others read it.
    connect(c_, &QsciScintilla::modificationChanged, this, [this](bool m) { edited_ = m; });
    connect(c_, &QsciScintilla::modificationChanged, this, &TextArea::showPlaceholder);
    connect(c_, &QsciScintilla::modificationChanged, this, &TextArea::tellDiffers);
    c_->setMarginWidth(0, 0);
    connect(this, &TextArea::linesChanged, this, &TextArea::fitLineNumbers);
    // Every change is told before it is made (during typing only then; a load tells none): the
    // view's breaks follow each edit, and the text without them is made again when asked.
    connect(c_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) {
                if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)))
                    return;
                ++changeNotices_;
                textStale_ = true;
                // While the breaks are still those of the text before the change.
                emit changing(position, length, type & Sci::SC_MOD_BEFOREINSERT);
                const EditOrigin origin = type & Sci::SC_PERFORMED_UNDO   ? EditOrigin::Undo
                                          : type & Sci::SC_PERFORMED_REDO ? EditOrigin::Redo
                                                                          : EditOrigin::User;
                if (type & Sci::SC_MOD_BEFOREINSERT)
                    breaks_.inserting(position, length, origin);
                else
                    breaks_.deleting(position, length, origin);
            });
    connect(c_, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        if (position >= 0)
            emit dwelling(textLine(c_->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                                     static_cast<unsigned long>(position))),
                          QPoint(x, y));
        emit rested(position >= 0 ? textPosition(position) : -1, QPoint(x, y));
    });
    connect(c_, &QsciScintillaBase::SCN_UPDATEUI, this, &TextArea::viewChanged);
    connect(c_, &QsciScintillaBase::SCN_DWELLEND, this, &TextArea::restEnded);
    // The caret's line lightly marked, a tint of the paper rather than a colour over the text.
    c_->setCaretLineVisible(true);
    c_->setCaretLineBackgroundColor(QColor(0xee, 0xf3, 0xfb));
}

TextArea::~TextArea() {
    // The component goes first, while the area its notices reach is whole.
    disconnect(c_, nullptr, this, nullptr);
    delete c_;
}

void TextArea::setBytes(QByteArrayView bytes) {
    beginLoad(bytes.size());
    appendPiece(bytes);
    endLoad();
}

void TextArea::beginLoad(qsizetype expectedSize, LoadHistory history, int stepToken) {
    loading_ = true;
    history_ = history;
    // A read-only document refuses every change, the program's own too.
    readOnlyAfterLoad_ = c_->isReadOnly();
    c_->setReadOnly(false);
    // A wrapped editor given a big text lays out every line first: wrapping is decided after.
    c_->SendScintilla(Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
    c_->SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
    if (history == LoadHistory::Fresh)
        c_->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
    else
        c_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    stepToken_ = history == LoadHistory::Undoable ? stepToken : 0;
    // Each change notice makes QScintilla count the characters up to the change, so appending
    // piece after piece would grow quadratic: the load is told once, at its end.
    c_->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L);
    clearPieces();
    if (expectedSize > 0)
        c_->SendScintilla(Sci::SCI_ALLOCATE,
                          static_cast<unsigned long>(expectedSize + loadRoom(expectedSize)));
}

void TextArea::appendPiece(QByteArrayView piece) {
    if (piece.isEmpty())
        return;
    // Only a load appends: its change notices are off, so the breaks are told here.
    const qsizetype at = c_->SendScintilla(Sci::SCI_GETLENGTH);
    const QByteArray split = breaks_.split(piece, at);
    const QByteArrayView shown = split.isEmpty() ? piece : QByteArrayView(split);
    c_->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(shown.size()), shown.data());
    breaks_.appended(at, shown.size(), history_ == LoadHistory::Undoable);
    textStale_ = true;
}

void TextArea::clearPieces() {
    breaks_.cleared(c_->SendScintilla(Sci::SCI_GETLENGTH), history_ == LoadHistory::Undoable);
    c_->SendScintilla(Sci::SCI_CLEARALL);
    textStale_ = true;
}

void TextArea::endLoad() {
    finishLoad(true);
}

void TextArea::replaceText(QByteArrayView bytes, bool saved, int stepToken) {
    beginLoad(bytes.size(), LoadHistory::Undoable, stepToken);
    appendPiece(bytes);
    finishLoad(saved);
}

void TextArea::replaceRange(qsizetype start, qsizetype end, QByteArrayView bytes) {
    quietEdit([&] { replaceShown(start, end, bytes); });
}

void TextArea::undo() {
    quietEdit([&] { c_->componentUndo(); });
}

void TextArea::redo() {
    quietEdit([&] { c_->componentRedo(); });
}

void TextArea::cut() {
    quietEdit([&] { c_->componentCut(); });
}

void TextArea::copy() {
    c_->copy();
}

void TextArea::selectAll() {
    c_->selectAll();
}

bool TextArea::hasSelectedText() const {
    return c_->hasSelectedText();
}

void TextArea::removeSelectedText() {
    quietEdit([&] { c_->removeSelectedText(); });
}

bool TextArea::isUndoAvailable() const {
    return c_->isUndoAvailable();
}

bool TextArea::isRedoAvailable() const {
    return c_->isRedoAvailable();
}

bool TextArea::isReadOnly() const {
    return c_->isReadOnly();
}

void TextArea::setReadOnly(bool readOnly) {
    c_->setReadOnly(readOnly);
}

QWidget* TextArea::viewport() const {
    return c_->viewport();
}

QScrollBar* TextArea::verticalScrollBar() const {
    return c_->verticalScrollBar();
}

TextArea* TextArea::of(QWidget* widget) {
    if (auto* area = qobject_cast<TextArea*>(widget))
        return area;
    if (auto* component = qobject_cast<TextAreaComponent*>(widget))
        return component->area();
    return nullptr;
}

void TextAreaComponent::undo() {
    area_->undo();
}

void TextAreaComponent::redo() {
    area_->redo();
}

void TextAreaComponent::cut() {
    area_->cut();
}

void TextAreaComponent::paste() {
    area_->paste();
}

void TextArea::replaceShown(qsizetype start, qsizetype end, QByteArrayView bytes) {
    const auto [from, to] = shownRange(start, end);
    c_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    if (to > from)
        c_->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(from), long(to - from));
    // Long lines of the new bytes are shown in pieces as a load shows them.
    const long line =
        c_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    breaks_.setLineSoFar(
        from - c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    const QByteArray split = breaks_.split(bytes, from);
    const QByteArrayView shown = split.isEmpty() ? bytes : QByteArrayView(split);
    if (!shown.isEmpty()) {
        c_->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), long(from));
        c_->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(shown.size()),
                          shown.data());
        breaks_.insertedSplit();
    }
    c_->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

void TextArea::finishLoad(bool savePoint) {
    loading_ = false;
    // A load of unforeseen size (a stream, a text that was converted) may have filled the
    // buffer: the room is made now, while the load is waited for, not at the first key.
    const qsizetype length = c_->SendScintilla(Sci::SCI_GETLENGTH);
    c_->SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(length + loadRoom(length)));
    c_->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<long>(Sci::SC_MODEVENTMASKALL));
    c_->setReadOnly(readOnlyAfterLoad_);
    if (history_ == LoadHistory::Fresh) {
        c_->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
        c_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        breaks_.historyCleared();
    } else {
        // The step's token goes last: put first, Scintilla takes the group for no change.
        if (stepToken_ > 0)
            c_->SendScintilla(Sci::SCI_ADDUNDOACTION, static_cast<unsigned long>(stepToken_), 0L);
        stepToken_ = 0;
        c_->SendScintilla(Sci::SCI_ENDUNDOACTION);
    }
    if (savePoint) {
        c_->SendScintilla(Sci::SCI_SETSAVEPOINT);
        unsaved_ = false;
    }
    const QByteArrayView text = bytes();
    c_->setEolMode(componentEol(eolModeOf(text)));
    fitLineNumbers(); // the load told no line count as it went
    // To the start without placing a caret by line and column, which lays out the whole first
    // line (seconds for a long one).
    c_->SendScintilla(Sci::SCI_SETEMPTYSELECTION, 0UL);
    c_->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 0UL);
    c_->SendScintilla(Sci::SCI_SETXOFFSET, 0UL);
    setWrapped(wrapsByDefault(text));
    tellDiffers();
    // What came in while loading was not told piece by piece.
    emit textChanged();
}

void TextArea::swapBuffer(TextArea& other) {
    // By the component's own document pointers, each held by a reference while it is between
    // areas: QsciDocument's swap leaves the documents it handed on unfreed.
    const long mine = c_->SendScintilla(Sci::SCI_GETDOCPOINTER);
    const long theirs = other.c_->SendScintilla(Sci::SCI_GETDOCPOINTER);
    c_->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0, mine);
    other.c_->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0, theirs);
    c_->SendScintilla(Sci::SCI_SETDOCPOINTER, 0, theirs);
    other.c_->SendScintilla(Sci::SCI_SETDOCPOINTER, 0, mine);
    c_->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0, mine);
    other.c_->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0, theirs);
    std::swap(breaks_, other.breaks_);
    std::swap(unsaved_, other.unsaved_);
    std::swap(edited_, other.edited_);
    for (TextArea* area : {this, &other}) {
        area->text_ = QByteArray();
        area->textStale_ = true;
        area->showPlaceholder();
        area->tellDiffers();
        area->fitLineNumbers();
    }
}

bool TextArea::differs() const {
    return unsaved_ || editedSinceSave();
}

bool TextArea::editedSinceSave() const {
    return edited_;
}

void TextArea::markSaved() {
    unsaved_ = false;
    c_->SendScintilla(Sci::SCI_SETSAVEPOINT);
    tellDiffers();
}

void TextArea::setUnsaved(bool unsaved) {
    unsaved_ = unsaved;
    tellDiffers();
}

void TextArea::tellDiffers() {
    if (loading_)
        return;
    const bool now = differs();
    if (now == differsTold_)
        return;
    differsTold_ = now;
    emit differsChanged(now);
}

QByteArrayView TextArea::bytes() const {
    if (breaks_.empty()) {
        if (!text_.isEmpty())
            text_ = QByteArray();
        return shownBytes();
    }
    if (textStale_) {
        text_ = breaks_.strip(shownBytes());
        textStale_ = false;
    }
    return text_;
}

qsizetype TextArea::byteLength() const {
    return c_->SendScintilla(Sci::SCI_GETLENGTH) - breaks_.count();
}

QByteArrayView TextArea::shownBytes() const {
    const qsizetype n = c_->SendScintilla(Sci::SCI_GETLENGTH);
    if (n == 0)
        return {};
    return QByteArrayView(
        static_cast<const char*>(c_->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER)), n);
}

long TextArea::lineCount() const {
    return c_->SendScintilla(Sci::SCI_GETLINECOUNT) - long(breaks_.count());
}

long TextArea::shownLine(long line) const {
    if (breaks_.empty() || line <= 0)
        return line;
    // The buffer's line n starts line n - (breaks before it) of the text, or continues it: the
    // first buffer line that counts `line` lines of the text before it.
    long lo = line, hi = c_->SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        const qsizetype start =
            c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(mid));
        if (mid - breaks_.before(start) >= line)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

long TextArea::lastShownLine(long line) const {
    if (breaks_.empty())
        return line;
    return line + 1 < lineCount() ? shownLine(line + 1) - 1
                                  : c_->SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
}

long TextArea::textLine(long shown) const {
    if (breaks_.empty())
        return shown;
    const qsizetype start =
        c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(shown));
    return shown - long(breaks_.before(start));
}

qsizetype TextArea::lineStart(long line) const {
    if (line >= lineCount())
        return byteLength();
    return textPosition(
        c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(shownLine(line))));
}

std::pair<qsizetype, qsizetype> TextArea::shownRange(qsizetype start, qsizetype end) const {
    const qsizetype from = shownPosition(start);
    qsizetype to = std::max(from, shownPosition(end));
    if (to > from && breaks_.isBreak(to - 1))
        --to;
    return {from, to};
}

TextArea::Span TextArea::selectedSpan() const {
    const qsizetype start = c_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const qsizetype end = c_->SendScintilla(Sci::SCI_GETSELECTIONEND);
    return {textPosition(start), textPosition(end)};
}

QByteArray TextArea::selectedBytes() const {
    const qsizetype start = c_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const qsizetype end = c_->SendScintilla(Sci::SCI_GETSELECTIONEND);
    return breaks_.strip(shownBytes(), start, end);
}

void TextArea::select(qsizetype start, qsizetype end) {
    const auto [from, to] = shownRange(start, end);
    c_->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(from), long(to));
}

void TextArea::fillIndicator(qsizetype start, qsizetype length) {
    const auto [from, to] = shownRange(start, start + length);
    if (to > from)
        c_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from),
                          long(to - from));
}

void TextArea::clearIndicator() {
    c_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, c_->SendScintilla(Sci::SCI_GETLENGTH));
}

QMimeData* TextAreaComponent::toMimeData(const QByteArray& text, bool rectangular) const {
    // A rectangle's rows, and a text that is not the selection's (a line copied), are the
    // component's to give.
    const ShownBreaks& breaks = area_->shownBreaks();
    if (breaks.empty() || rectangular)
        return QsciScintilla::toMimeData(text, rectangular);
    const qsizetype start = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype end = SendScintilla(SCI_GETSELECTIONEND);
    const QByteArrayView all = area_->shownBytes();
    const QByteArrayView shown = all.sliced(start, end - start);
    // The component's copy of the selection ends at a NUL byte.
    if (!shown.startsWith(text))
        return QsciScintilla::toMimeData(text, rectangular);
    return QsciScintilla::toMimeData(breaks.strip(all, start, start + text.size()), false);
}

void TextArea::setPlaceholder(const QString& text) {
    placeholder_->setText(text);
    placeholder_->adjustSize();
    showPlaceholder();
}

QString TextArea::placeholder() const {
    return placeholder_->text();
}

bool TextArea::isWrapped() const {
    return wrapped_;
}

void TextArea::setWrapped(bool wrapped) {
    const bool changed = wrapped != wrapped_;
    wrapped_ = wrapped;
    c_->SendScintilla(Sci::SCI_SETWRAPMODE, wrapped ? Sci::SC_WRAP_WORD : Sci::SC_WRAP_NONE);
    // Unwrapped, the layouts of the lines shown are enough. The component keeps a place for
    // every line's layout otherwise, and looks over all of them at each paint after a change
    // (each key, each blink of the caret while a text has no lexer): 15 million lines in 1 GB.
    c_->SendScintilla(Sci::SCI_SETLAYOUTCACHE,
                      wrapped ? Sci::SC_CACHE_DOCUMENT : Sci::SC_CACHE_PAGE);
    c_->setHorizontalScrollBarPolicy(wrapped ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Scintilla's wrap change hands the vertical bar back to "as needed": the windows always
    // show theirs.
    c_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (changed)
        emit wrappedChanged(wrapped);
}

void TextArea::setFont(const QFont& font) {
    // The editing component hands a family to its styles as Latin-1, so a Japanese name reaches
    // them as question marks and falls back to the default face: the styles get the face the
    // name resolves to. The widget keeps the name the user chose.
    QFont face = font;
    if (font.family() != QString::fromLatin1(font.family().toLatin1()))
        face.setFamily(QFontInfo(font).family());
    c_->setFont(face);
    // With a lexer the styles keep the lexer's fonts: each takes the family and size.
    if (QsciLexer* styles = c_->lexer())
        for (int style = 0; style < Sci::STYLE_DEFAULT; ++style)
            if (!styles->description(style).isEmpty()) {
                QFont own = styles->defaultFont(style);
                own.setFamily(face.family());
                own.setPointSizeF(font.pointSizeF());
                styles->setFont(own, style);
            }
    QWidget::setFont(font);
    placeholder_->setFont(font);
    placeholder_->adjustSize();
}

void TextAreaComponent::contextMenuEvent(QContextMenuEvent* event) {
    switch (area_->contextMenuPolicy()) {
    case Qt::CustomContextMenu:
        // At the point of the viewport, as the component itself would tell it.
        emit area_->customContextMenuRequested(event->pos());
        return;
    case Qt::NoContextMenu:
    case Qt::PreventContextMenu:
        event->ignore();
        return;
    default:
        break;
    }
    static const QHash<QString, QString> captions{
        {QStringLiteral("&Undo"), QStringLiteral("元に戻す (&U)")},
        {QStringLiteral("&Redo"), QStringLiteral("やり直し (&R)")},
        {QStringLiteral("Cu&t"), QStringLiteral("カット (&T)")},
        {QStringLiteral("&Copy"), QStringLiteral("コピー (&C)")},
        {QStringLiteral("&Paste"), QStringLiteral("ペースト (&V)")},
        {QStringLiteral("Delete"), QStringLiteral("消去 (&D)")},
        {QStringLiteral("Select All"), QStringLiteral("全選択 (&A)")}};
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions())
        action->setText(captions.value(action->text(), action->text()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

template <class Edit> void TextArea::quietEdit(Edit&& edit) {
    if (loading_ || quietEdits_ > 0) {
        edit();
        return;
    }
    const long lines = c_->SendScintilla(Sci::SCI_GETLINECOUNT);
    const int notices = changeNotices_;
    // The notices before a change carry no count; those after it are the costly ones. The
    // container's own steps (a document's undo tokens) still go. An assistive tool is told by
    // the area's own interface, from the notices before.
    c_->SendScintilla(Sci::SCI_SETMODEVENTMASK,
                      static_cast<long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE |
                                        Sci::SC_MOD_CONTAINER));
    ++quietEdits_;
    edit();
    --quietEdits_;
    if (!loading_)
        c_->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<long>(Sci::SC_MODEVENTMASKALL));
    if (changeNotices_ != notices) {
        emit textChanged();
        if (c_->SendScintilla(Sci::SCI_GETLINECOUNT) != lines)
            emit linesChanged();
    }
}

void TextArea::paste() {
    if (c_->isReadOnly()) {
        c_->componentPaste();
        return;
    }
    const long first =
        c_->SendScintilla(Sci::SCI_LINEFROMPOSITION, c_->SendScintilla(Sci::SCI_GETSELECTIONSTART));
    c_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    c_->componentPaste();
    splitLines(first, c_->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                        c_->SendScintilla(Sci::SCI_GETCURRENTPOS)));
    c_->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

void TextArea::splitLines(long first, long last) {
    for (long line = last; line >= first; --line) {
        const qsizetype start =
            c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const qsizetype end =
            c_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        if (end - start <= ShownLineLimit)
            continue;
        breaks_.setLineSoFar(0);
        breaks_.split(shownBytes().sliced(start, end - start), start);
        // In the order split gave them: each position counts the breaks before it.
        const std::vector<qsizetype> at = breaks_.splitBreaks();
        for (qsizetype b : at) {
            const qsizetype length = c_->SendScintilla(Sci::SCI_GETLENGTH);
            c_->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(b), long(b));
            c_->SendScintilla(Sci::SCI_REPLACETARGET, 1UL, "\n");
            if (c_->SendScintilla(Sci::SCI_GETLENGTH) != length + 1)
                return;
            breaks_.insertedBreak(b);
        }
    }
}

void TextAreaComponent::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        area_->quietEdit([&] { area_->paste(); });
        event->accept();
        return;
    }
    if (!area_->breaks_.empty())
        area_->stepOverBreak(event);
    area_->quietEdit([&] { QsciScintilla::keyPressEvent(event); });
}

void TextArea::stepOverBreak(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier)
        return;
    const qsizetype caret = c_->SendScintilla(Sci::SCI_GETCURRENTPOS);
    if (c_->SendScintilla(Sci::SCI_GETSELECTIONEMPTY) == 0)
        return;
    if (event->key() == Qt::Key_Backspace && caret > 0 && breaks_.isBreak(caret - 1))
        c_->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret - 1));
    else if (event->key() == Qt::Key_Delete && breaks_.isBreak(caret))
        c_->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret + 1));
}

void TextAreaComponent::inputMethodEvent(QInputMethodEvent* event) {
    area_->quietEdit([&] { QsciScintilla::inputMethodEvent(event); });
}

void TextAreaComponent::resizeEvent(QResizeEvent* event) {
    QsciScintilla::resizeEvent(event);
    area_->placePlaceholder();
}

void TextArea::placePlaceholder() {
    int left = 0;
    for (int m = 0; m < c_->margins(); ++m)
        left += c_->marginWidth(m);
    placeholder_->move(left + 4, 1);
}

void TextArea::setMarginTextTaken(bool taken) {
    marginTextTaken_ = taken;
    fitLineNumbers();
}

void TextArea::setLineNumbersShown(bool shown) {
    lineNumbers_ = shown;
    if (piecesNumbered_)
        c_->SendScintilla(Sci::SCI_MARGINTEXTCLEARALL);
    piecesNumbered_ = false;
    c_->setMarginType(0, QsciScintilla::NumberMargin);
    numberDigits_ = 0;
    if (!shown)
        c_->setMarginWidth(0, 0);
    fitLineNumbers();
}

void TextArea::fitLineNumbers() {
    if (!lineNumbers_)
        return;
    numberPieces();
    // At least three digits, so that the text does not shift while a short text grows.
    int digits = 3;
    for (long n = lineCount(); n >= 1000; n /= 10)
        ++digits;
    if (digits == numberDigits_)
        return;
    numberDigits_ = digits;
    const QByteArray widest = QByteArray(digits, '9');
    const long width = c_->SendScintilla(
        Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_LINENUMBER), widest.constData());
    c_->setMarginWidth(0, int(width) + 8);
    placePlaceholder();
}

void TextArea::numberPieces() {
    // A line's text is every text margin's: while another margin shows texts, and past a count
    // of lines that would make each new line slow, the buffer's lines are numbered.
    constexpr long MostNumbered = 50000;
    const long shown = c_->lines();
    if (breaks_.empty() || marginTextTaken_ || shown > MostNumbered) {
        if (piecesNumbered_) {
            piecesNumbered_ = false;
            c_->SendScintilla(Sci::SCI_MARGINTEXTCLEARALL);
            c_->setMarginType(0, QsciScintilla::NumberMargin);
        }
        return;
    }
    // The text's own numbers; a piece after a line's first has none.
    piecesNumbered_ = true;
    c_->setMarginType(0, QsciScintilla::TextMarginRightJustified);
    const std::vector<qsizetype>& at = breaks_.positions();
    std::size_t k = 0;
    long number = 0;
    for (long line = 0; line < shown; ++line) {
        const qsizetype start =
            c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        while (k < at.size() && at[k] < start - 1)
            ++k;
        const bool piece = line > 0 && k < at.size() && at[k] == start - 1;
        const QByteArray text = piece ? QByteArray() : QByteArray::number(++number);
        c_->SendScintilla(Sci::SCI_MARGINSETTEXT, static_cast<unsigned long>(line),
                          text.constData());
        c_->SendScintilla(Sci::SCI_MARGINSETSTYLE, static_cast<unsigned long>(line),
                          long(Sci::STYLE_LINENUMBER));
    }
}

TextArea::Place TextArea::caretPlace() const {
    const long pos = c_->SendScintilla(Sci::SCI_GETCURRENTPOS);
    long line = c_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    long start = c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // A line shown in pieces starts at its first piece.
    while (start > 0 && breaks_.isBreak(start - 1))
        start = c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(--line));
    // Counted over the bytes: the component's own count walks the line character by character.
    const auto* p = static_cast<const char*>(reinterpret_cast<const void*>(c_->SendScintilla(
        Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), pos - start)));
    const long column = 1 + long(p ? characterCount(QByteArrayView(p, pos - start)) : 0);
    const qsizetype pieces = breaks_.before(pos) - breaks_.before(start);
    return {line - long(breaks_.before(start)) + 1, column - long(pieces)};
}

void TextArea::goTo(Place place) {
    const long line = shownLine(std::clamp(place.line - 1, 0L, lineCount() - 1));
    const long start =
        c_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long lastPiece = line;
    long end = c_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    while (breaks_.isBreak(end))
        end =
            c_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(++lastPiece));
    long pos = start;
    for (long column = 1; column < place.column && pos < end; ++column) {
        pos = c_->SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
        if (breaks_.isBreak(pos))
            ++pos;
    }
    pos = std::min(pos, end);
    c_->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos));
    c_->SendScintilla(Sci::SCI_SCROLLCARET);
}

void TextArea::showPlaceholder() {
    if (loading_)
        return;
    // Only over the text as it was loaded: one the user emptied is the user's empty text. A text
    // of one line end is an empty one to the eye (the bytes stay as they are).
    // Asked of a short text only: a long one is not copied out of its pieces for it.
    const auto blankText = [this] {
        const QByteArrayView text = bytes();
        return text.isEmpty() || text == "\n" || text == "\r" || text == "\r\n";
    };
    const bool blank = byteLength() <= 2 && blankText();
    placeholder_->setVisible(!placeholder_->text().isEmpty() && blank && !editedSinceSave());
}

} // namespace ruvex
