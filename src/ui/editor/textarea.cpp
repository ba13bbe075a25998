#include "ui/editor/textarea.h"

#include "ui/editor/textareaaccessible.h"

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <Qsci/qscidocument.h>
#include <Qsci/qscilexer.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ruvex {

QsciScintilla::EolMode eolModeOf(QByteArrayView bytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\n')
            return QsciScintilla::EolUnix;
        if (*p == '\r')
            return p + 1 < end && p[1] == '\n' ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
    }
    return QsciScintilla::EolUnix;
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

TextArea::TextArea(QWidget* parent) : QsciScintilla(parent) {
    textAreaAccessibleInstall();
    setUtf8(true);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    setMarginWidth(1, 0);
    setWrapMode(WrapWord);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEolMode(EolUnix);
    // Unwrapped, a long line must be reachable with the scroll bar, not only with the caret.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);

    placeholder_ = new QLabel(viewport());
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = placeholder_->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    placeholder_->setPalette(pal);
    placeholder_->hide();
    connect(this, &QsciScintilla::textChanged, this, &TextArea::showPlaceholder);
    // First: the others read it.
    connect(this, &QsciScintilla::modificationChanged, this, [this](bool m) { edited_ = m; });
    connect(this, &QsciScintilla::modificationChanged, this, &TextArea::showPlaceholder);
    connect(this, &QsciScintilla::modificationChanged, this, &TextArea::tellDiffers);
    setMarginWidth(0, 0);
    connect(this, &QsciScintilla::linesChanged, this, &TextArea::fitLineNumbers);
    // Every change is told before it is made (during typing only then; a load tells none): the
    // view's breaks follow each edit, and the text without them is made again when asked.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) {
                if (!(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
                    return;
                ++changeNotices_;
                textStale_ = true;
                // While the breaks are still those of the text before the change.
                emit changing(position, length, type & SC_MOD_BEFOREINSERT);
                const EditOrigin origin = type & SC_PERFORMED_UNDO   ? EditOrigin::Undo
                                          : type & SC_PERFORMED_REDO ? EditOrigin::Redo
                                                                     : EditOrigin::User;
                if (type & SC_MOD_BEFOREINSERT)
                    breaks_.inserting(position, length, origin);
                else
                    breaks_.deleting(position, length, origin);
            });
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        if (position >= 0)
            emit dwelling(
                textLine(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position))),
                QPoint(x, y));
        emit rested(position >= 0 ? textPosition(position) : -1, QPoint(x, y));
    });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &TextArea::viewChanged);
    // The caret's line lightly marked, a tint of the paper rather than a colour over the text.
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xee, 0xf3, 0xfb));
}

TextArea::~TextArea() = default;

void TextArea::setBytes(QByteArrayView bytes) {
    beginLoad(bytes.size());
    appendPiece(bytes);
    endLoad();
}

void TextArea::beginLoad(qsizetype expectedSize, LoadHistory history, int stepToken) {
    loading_ = true;
    history_ = history;
    // A read-only document refuses every change, the program's own too.
    readOnlyAfterLoad_ = isReadOnly();
    setReadOnly(false);
    // A wrapped editor given a big text lays out every line first: wrapping is decided after.
    SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    if (history == LoadHistory::Fresh)
        SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    else
        SendScintilla(SCI_BEGINUNDOACTION);
    stepToken_ = history == LoadHistory::Undoable ? stepToken : 0;
    // Each change notice makes QScintilla count the characters up to the change, so appending
    // piece after piece would grow quadratic: the load is told once, at its end.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    clearPieces();
    if (expectedSize > 0)
        SendScintilla(SCI_ALLOCATE,
                      static_cast<unsigned long>(expectedSize + loadRoom(expectedSize)));
}

void TextArea::appendPiece(QByteArrayView piece) {
    if (piece.isEmpty())
        return;
    // Only a load appends: its change notices are off, so the breaks are told here.
    const qsizetype at = SendScintilla(SCI_GETLENGTH);
    const QByteArray split = breaks_.split(piece, at);
    const QByteArrayView shown = split.isEmpty() ? piece : QByteArrayView(split);
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(shown.size()), shown.data());
    breaks_.appended(at, shown.size(), history_ == LoadHistory::Undoable);
    textStale_ = true;
}

void TextArea::clearPieces() {
    breaks_.cleared(SendScintilla(SCI_GETLENGTH), history_ == LoadHistory::Undoable);
    SendScintilla(SCI_CLEARALL);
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
    quietEdit([&] { QsciScintilla::undo(); });
}

void TextArea::redo() {
    quietEdit([&] { QsciScintilla::redo(); });
}

void TextArea::cut() {
    quietEdit([&] { QsciScintilla::cut(); });
}

void TextArea::replaceShown(qsizetype start, qsizetype end, QByteArrayView bytes) {
    const auto [from, to] = shownRange(start, end);
    SendScintilla(SCI_BEGINUNDOACTION);
    if (to > from)
        SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(from), long(to - from));
    // Long lines of the new bytes are shown in pieces as a load shows them.
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    breaks_.setLineSoFar(from -
                         SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    const QByteArray split = breaks_.split(bytes, from);
    const QByteArrayView shown = split.isEmpty() ? bytes : QByteArrayView(split);
    if (!shown.isEmpty()) {
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), long(from));
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(shown.size()), shown.data());
        breaks_.insertedSplit();
    }
    SendScintilla(SCI_ENDUNDOACTION);
}

void TextArea::finishLoad(bool savePoint) {
    loading_ = false;
    // A load of unforeseen size (a stream, a text that was converted) may have filled the
    // buffer: the room is made now, while the load is waited for, not at the first key.
    const qsizetype length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(length + loadRoom(length)));
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<long>(SC_MODEVENTMASKALL));
    setReadOnly(readOnlyAfterLoad_);
    if (history_ == LoadHistory::Fresh) {
        SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        breaks_.historyCleared();
    } else {
        // The step's token goes last: put first, Scintilla takes the group for no change.
        if (stepToken_ > 0)
            SendScintilla(SCI_ADDUNDOACTION, static_cast<unsigned long>(stepToken_), 0L);
        stepToken_ = 0;
        SendScintilla(SCI_ENDUNDOACTION);
    }
    if (savePoint) {
        SendScintilla(SCI_SETSAVEPOINT);
        unsaved_ = false;
    }
    const QByteArrayView text = bytes();
    setEolMode(eolModeOf(text));
    fitLineNumbers(); // the load told no line count as it went
    // To the start without placing a caret by line and column, which lays out the whole first
    // line (seconds for a long one).
    SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
    SendScintilla(SCI_SETXOFFSET, 0UL);
    setWrapped(wrapsByDefault(text));
    tellDiffers();
    // What came in while loading was not told piece by piece.
    emit textChanged();
}

void TextArea::swapBuffer(TextArea& other) {
    // By the component's own document pointers, each held by a reference while it is between
    // areas: QsciDocument's swap leaves the documents it handed on unfreed.
    const long mine = SendScintilla(SCI_GETDOCPOINTER);
    const long theirs = other.SendScintilla(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0, mine);
    other.SendScintilla(SCI_ADDREFDOCUMENT, 0, theirs);
    SendScintilla(SCI_SETDOCPOINTER, 0, theirs);
    other.SendScintilla(SCI_SETDOCPOINTER, 0, mine);
    SendScintilla(SCI_RELEASEDOCUMENT, 0, mine);
    other.SendScintilla(SCI_RELEASEDOCUMENT, 0, theirs);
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
    SendScintilla(SCI_SETSAVEPOINT);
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
    return SendScintilla(SCI_GETLENGTH) - breaks_.count();
}

QByteArrayView TextArea::shownBytes() const {
    const qsizetype n = SendScintilla(SCI_GETLENGTH);
    if (n == 0)
        return {};
    return QByteArrayView(static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER)),
                          n);
}

long TextArea::lineCount() const {
    return SendScintilla(SCI_GETLINECOUNT) - long(breaks_.count());
}

long TextArea::shownLine(long line) const {
    if (breaks_.empty() || line <= 0)
        return line;
    // The buffer's line n starts line n - (breaks before it) of the text, or continues it: the
    // first buffer line that counts `line` lines of the text before it.
    long lo = line, hi = SendScintilla(SCI_GETLINECOUNT) - 1;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        const qsizetype start =
            SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(mid));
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
    return line + 1 < lineCount() ? shownLine(line + 1) - 1 : SendScintilla(SCI_GETLINECOUNT) - 1;
}

long TextArea::textLine(long shown) const {
    if (breaks_.empty())
        return shown;
    const qsizetype start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(shown));
    return shown - long(breaks_.before(start));
}

qsizetype TextArea::lineStart(long line) const {
    if (line >= lineCount())
        return byteLength();
    return textPosition(
        SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(shownLine(line))));
}

std::pair<qsizetype, qsizetype> TextArea::shownRange(qsizetype start, qsizetype end) const {
    const qsizetype from = shownPosition(start);
    qsizetype to = std::max(from, shownPosition(end));
    if (to > from && breaks_.isBreak(to - 1))
        --to;
    return {from, to};
}

TextArea::Span TextArea::selectedSpan() const {
    const qsizetype start = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype end = SendScintilla(SCI_GETSELECTIONEND);
    return {textPosition(start), textPosition(end)};
}

QByteArray TextArea::selectedBytes() const {
    const qsizetype start = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype end = SendScintilla(SCI_GETSELECTIONEND);
    return breaks_.strip(shownBytes(), start, end);
}

void TextArea::select(qsizetype start, qsizetype end) {
    const auto [from, to] = shownRange(start, end);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), long(to));
}

void TextArea::fillIndicator(qsizetype start, qsizetype length) {
    const auto [from, to] = shownRange(start, start + length);
    if (to > from)
        SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), long(to - from));
}

void TextArea::clearIndicator() {
    SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
}

QMimeData* TextArea::toMimeData(const QByteArray& text, bool rectangular) const {
    // A rectangle's rows, and a text that is not the selection's (a line copied), are the
    // component's to give.
    if (breaks_.empty() || rectangular)
        return QsciScintilla::toMimeData(text, rectangular);
    const qsizetype start = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype end = SendScintilla(SCI_GETSELECTIONEND);
    const QByteArrayView shown = shownBytes().sliced(start, end - start);
    // The component's copy of the selection ends at a NUL byte.
    if (!shown.startsWith(text))
        return QsciScintilla::toMimeData(text, rectangular);
    return QsciScintilla::toMimeData(breaks_.strip(shownBytes(), start, start + text.size()),
                                     false);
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
    SendScintilla(SCI_SETWRAPMODE, wrapped ? SC_WRAP_WORD : SC_WRAP_NONE);
    // Unwrapped, the layouts of the lines shown are enough. The component keeps a place for
    // every line's layout otherwise, and looks over all of them at each paint after a change
    // (each key, each blink of the caret while a text has no lexer): 15 million lines in 1 GB.
    SendScintilla(SCI_SETLAYOUTCACHE, wrapped ? SC_CACHE_DOCUMENT : SC_CACHE_PAGE);
    setHorizontalScrollBarPolicy(wrapped ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Scintilla's wrap change hands the vertical bar back to "as needed": the windows always
    // show theirs.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    QsciScintilla::setFont(face);
    // With a lexer the styles keep the lexer's fonts: each takes the family and size.
    if (QsciLexer* styles = lexer())
        for (int style = 0; style < QsciScintillaBase::STYLE_DEFAULT; ++style)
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

void TextArea::contextMenuEvent(QContextMenuEvent* event) {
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
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const int notices = changeNotices_;
    // The notices before a change carry no count; those after it are the costly ones. The
    // container's own steps (a document's undo tokens) still go. An assistive tool is told by
    // the area's own interface, from the notices before.
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER));
    ++quietEdits_;
    edit();
    --quietEdits_;
    if (!loading_)
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<long>(SC_MODEVENTMASKALL));
    if (changeNotices_ != notices) {
        emit textChanged();
        if (SendScintilla(SCI_GETLINECOUNT) != lines)
            emit linesChanged();
    }
}

void TextArea::paste() {
    if (isReadOnly()) {
        QsciScintilla::paste();
        return;
    }
    const long first = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETSELECTIONSTART));
    SendScintilla(SCI_BEGINUNDOACTION);
    QsciScintilla::paste();
    splitLines(first, SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
    SendScintilla(SCI_ENDUNDOACTION);
}

void TextArea::splitLines(long first, long last) {
    for (long line = last; line >= first; --line) {
        const qsizetype start =
            SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const qsizetype end =
            SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        if (end - start <= ShownLineLimit)
            continue;
        breaks_.setLineSoFar(0);
        breaks_.split(shownBytes().sliced(start, end - start), start);
        // In the order split gave them: each position counts the breaks before it.
        const std::vector<qsizetype> at = breaks_.splitBreaks();
        for (qsizetype b : at) {
            const qsizetype length = SendScintilla(SCI_GETLENGTH);
            SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(b), long(b));
            SendScintilla(SCI_REPLACETARGET, 1UL, "\n");
            if (SendScintilla(SCI_GETLENGTH) != length + 1)
                return;
            breaks_.insertedBreak(b);
        }
    }
}

void TextArea::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        quietEdit([&] { paste(); });
        event->accept();
        return;
    }
    if (!breaks_.empty())
        stepOverBreak(event);
    quietEdit([&] { QsciScintilla::keyPressEvent(event); });
}

void TextArea::stepOverBreak(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier)
        return;
    const qsizetype caret = SendScintilla(SCI_GETCURRENTPOS);
    if (SendScintilla(SCI_GETSELECTIONEMPTY) == 0)
        return;
    if (event->key() == Qt::Key_Backspace && caret > 0 && breaks_.isBreak(caret - 1))
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret - 1));
    else if (event->key() == Qt::Key_Delete && breaks_.isBreak(caret))
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret + 1));
}

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
    quietEdit([&] { QsciScintilla::inputMethodEvent(event); });
}

void TextArea::resizeEvent(QResizeEvent* event) {
    QsciScintilla::resizeEvent(event);
    placePlaceholder();
}

void TextArea::placePlaceholder() {
    int left = 0;
    for (int m = 0; m < margins(); ++m)
        left += marginWidth(m);
    placeholder_->move(left + 4, 1);
}

void TextArea::setMarginTextTaken(bool taken) {
    marginTextTaken_ = taken;
    fitLineNumbers();
}

void TextArea::setLineNumbersShown(bool shown) {
    lineNumbers_ = shown;
    if (piecesNumbered_)
        SendScintilla(SCI_MARGINTEXTCLEARALL);
    piecesNumbered_ = false;
    setMarginType(0, NumberMargin);
    numberDigits_ = 0;
    if (!shown)
        setMarginWidth(0, 0);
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
    const long width = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER),
                                     widest.constData());
    setMarginWidth(0, int(width) + 8);
    placePlaceholder();
}

void TextArea::numberPieces() {
    // A line's text is every text margin's: while another margin shows texts, and past a count
    // of lines that would make each new line slow, the buffer's lines are numbered.
    constexpr long MostNumbered = 50000;
    const long shown = lines();
    if (breaks_.empty() || marginTextTaken_ || shown > MostNumbered) {
        if (piecesNumbered_) {
            piecesNumbered_ = false;
            SendScintilla(SCI_MARGINTEXTCLEARALL);
            setMarginType(0, NumberMargin);
        }
        return;
    }
    // The text's own numbers; a piece after a line's first has none.
    piecesNumbered_ = true;
    setMarginType(0, TextMarginRightJustified);
    const std::vector<qsizetype>& at = breaks_.positions();
    std::size_t k = 0;
    long number = 0;
    for (long line = 0; line < shown; ++line) {
        const qsizetype start =
            SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        while (k < at.size() && at[k] < start - 1)
            ++k;
        const bool piece = line > 0 && k < at.size() && at[k] == start - 1;
        const QByteArray text = piece ? QByteArray() : QByteArray::number(++number);
        SendScintilla(SCI_MARGINSETTEXT, static_cast<unsigned long>(line), text.constData());
        SendScintilla(SCI_MARGINSETSTYLE, static_cast<unsigned long>(line), long(STYLE_LINENUMBER));
    }
}

TextArea::Place TextArea::caretPlace() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // A line shown in pieces starts at its first piece.
    while (start > 0 && breaks_.isBreak(start - 1))
        start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(--line));
    // Counted over the bytes: the component's own count walks the line character by character.
    const auto* p = static_cast<const char*>(reinterpret_cast<const void*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), pos - start)));
    const long column = 1 + long(p ? characterCount(QByteArrayView(p, pos - start)) : 0);
    const qsizetype pieces = breaks_.before(pos) - breaks_.before(start);
    return {line - long(breaks_.before(start)) + 1, column - long(pieces)};
}

void TextArea::goTo(Place place) {
    const long line = shownLine(std::clamp(place.line - 1, 0L, lineCount() - 1));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long lastPiece = line;
    long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    while (breaks_.isBreak(end))
        end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(++lastPiece));
    long pos = start;
    for (long column = 1; column < place.column && pos < end; ++column) {
        pos = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
        if (breaks_.isBreak(pos))
            ++pos;
    }
    pos = std::min(pos, end);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos));
    SendScintilla(SCI_SCROLLCARET);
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
