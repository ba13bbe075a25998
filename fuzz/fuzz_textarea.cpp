// Any bytes through a window's text area: the area gives back exactly the bytes it was given,
// at once or in pieces cut anywhere (inside a CR LF, inside a UTF-8 sequence), so that Open then
// Save, and a run's result saved, keep every byte of the file. Now and then the input is repeated
// past the wrap limit, to sizes at which the windows load in pieces.
#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include "fuzzfile.h"

#include <QApplication>
#include <QLabel>

using namespace ruvex;

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Piece sizes, positions and switches drawn from the input itself, so that a run is repeatable.
class Dice {
public:
    explicit Dice(QByteArrayView input) {
        for (char c : input)
            state_ = (state_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    quint64 next() {
        state_ ^= state_ >> 33;
        state_ *= 0xff51afd7ed558ccdULL;
        state_ ^= state_ >> 29;
        return state_;
    }
    qsizetype below(qsizetype n) { return n > 0 ? static_cast<qsizetype>(next() % quint64(n)) : 0; }

private:
    quint64 state_ = 0xcbf29ce484222325ULL;
};

// The input, or now and then the input repeated past the wrap limit (up to 1 MB more): each such
// run costs about a thousand small ones.
QByteArray textOf(QByteArrayView input, Dice& dice) {
    if (input.isEmpty() || dice.below(512) != 0)
        return input.toByteArray();
    const qsizetype target = WrapLimit + dice.below(1024 * 1024);
    QByteArray text;
    text.reserve(target + input.size());
    while (text.size() < target)
        text += input;
    return text;
}

// The component's line end for typed breaks, as the area sets it.
QsciScintilla::EolMode componentEolOf(QByteArrayView text) {
    switch (eolModeOf(text)) {
    case EolMode::Windows:
        return QsciScintilla::EolWindows;
    case EolMode::Mac:
        return QsciScintilla::EolMac;
    case EolMode::Unix:
        break;
    }
    return QsciScintilla::EolUnix;
}

void checkHolds(const TextArea& area, const QByteArray& text) {
    FUZZ_CHECK(area.byteLength() == text.size());
    FUZZ_CHECK(area.bytes() == QByteArrayView(text));
    FUZZ_CHECK(!area.isUndoAvailable()); // a load is not an edit to undo
    FUZZ_CHECK(area.isWrapped() == wrapsByDefault(text));
    FUZZ_CHECK(componentOf(area)->eolMode() == componentEolOf(text));
    const auto* placeholder = area.viewport()->findChild<QLabel*>();
    // Over the text as loaded, while it is empty or one line end.
    const bool blank = text.isEmpty() || text == "\n" || text == "\r" || text == "\r\n";
    FUZZ_CHECK(placeholder && placeholder->isHidden() == !blank);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextArea* const area = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_textarea";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
        auto* a = new TextArea;
        a->setPlaceholder(QStringLiteral("(no data)"));
        return a;
    }();
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    Dice dice(input);
    const QByteArray text = textOf(input, dice);

    // The result window is read-only; its loads must get through all the same.
    const bool readOnly = dice.below(4) == 0;
    area->setReadOnly(readOnly);

    area->setBytes(text);
    checkHolds(*area, text);
    FUZZ_CHECK(area->isReadOnly() == readOnly);

    // In pieces, the expected size right, short or missing, as a file that changes under the
    // reader gives it.
    const qsizetype expected = dice.below(3) == 0 ? 0 : text.size() - dice.below(text.size() + 1);
    const qsizetype maxPiece = text.size() > 1024 * 1024
                                   ? 1024 * 1024
                                   : 1 + dice.below(std::max<qsizetype>(text.size(), 1));
    area->beginLoad(expected);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = std::min(1 + dice.below(maxPiece), text.size() - at);
        area->appendPiece(QByteArrayView(text).sliced(at, n));
        at += n;
    }
    area->endLoad();
    checkHolds(*area, text);
    FUZZ_CHECK(area->isReadOnly() == readOnly);

    const qsizetype counted = countedLength(text);
    FUZZ_CHECK(counted >= 0 && counted <= 2 * text.size());
    FUZZ_CHECK(3 * counted >= text.size()); // no character takes more than three bytes per count

    // A line break typed anywhere takes the text's line end and nothing else changes; undo
    // brings back the loaded bytes.
    if (!readOnly && text.size() <= 64 * 1024) {
        TextAreaComponent* component = componentOf(*area);
        component->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                 static_cast<unsigned long>(dice.below(text.size() + 1)));
        const qsizetype at =
            area->textPosition(component->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        FUZZ_CHECK(at >= 0 && at <= text.size());
        component->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
        const QByteArray eol = component->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                               : component->eolMode() == QsciScintilla::EolMac   ? "\r"
                                                                                 : "\n";
        FUZZ_CHECK(area->bytes() == QByteArrayView(text.left(at) + eol + text.mid(at)));
        component->SendScintilla(QsciScintillaBase::SCI_UNDO);
        FUZZ_CHECK(area->bytes() == QByteArrayView(text));
    }

    // Edits anywhere, over the breaks of a long line's pieces too; Undo of all of them gives
    // back the loaded bytes and Redo the edited ones, never a break of the view as a line end.
    if (!readOnly && dice.below(8) == 0) {
        bool edited = false; // else Redo still holds the line break undone above
        for (int i = 0, n = 1 + int(dice.below(12)); i < n; ++i) {
            const qsizetype length = area->byteLength();
            const qsizetype at = dice.below(length + 1);
            const qsizetype end = std::min(length, at + dice.below(64 * 1024));
            if (dice.below(2)) {
                const qsizetype from = dice.below(input.size() + 1);
                const QByteArrayView with = input.sliced(from, dice.below(input.size() - from + 1));
                area->replaceRange(at, end, with);
                edited = edited || end > at || !with.isEmpty();
            } else {
                const qsizetype shown = area->shownPosition(at);
                componentOf(*area)->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                                  static_cast<unsigned long>(shown),
                                                  long(area->shownPosition(end) - shown));
                edited = edited || end > at;
            }
        }
        const QByteArray after = area->bytes().toByteArray();
        while (area->isUndoAvailable())
            area->undo();
        FUZZ_CHECK(area->bytes() == QByteArrayView(text));
        if (edited) {
            while (area->isRedoAvailable())
                area->redo();
            FUZZ_CHECK(area->bytes() == QByteArrayView(after));
        }
    }
    return 0;
}
