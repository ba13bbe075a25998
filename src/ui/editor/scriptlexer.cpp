/*
 * Connects a line scanner to Scintilla and gives the styles their names, colors and fonts. A
 * scanner gets one line and the state the line before ended in, and hands back a new state.
 * textStyles runs it over a whole text in memory, while styleText stores each line's state in the
 * editor, so that restyling after an edit can stop early. Names, letters, colors and fonts come
 * from one table indexed by style number.
 */
#include "ui/editor/scriptlexer.h"

#include <Qsci/qsciscintilla.h>

namespace ruvex {

namespace {

struct StyleLook {
    char letter;
    const char* name;
    QRgb color;
    bool bold;
    bool italic;
};

// Dark enough to read on the script window's light background.
constexpr StyleLook Looks[] = {
    {'.', "Default", 0x000000, false, false},
    {'#', "Comment", 0x607060, false, true},
    {'k', "Command", 0x00007f, true, false},
    {'n', "Number", 0x8a4b00, false, false},
    {'s', "String", 0x7f007f, false, false},
    {'r', "Regular expression", 0x005f5f, false, false},
    {'o', "Regular expression operator", 0x0060c0, true, false},
    {'e', "Escape", 0xa02000, true, false},
    {'b', "Bracket", 0x000000, true, false},
    {'/', "Delimiter", 0x606000, true, false},
    {'p', "Replacement", 0x6a2e8a, false, false},
    {'f', "Flag", 0x8a4b00, true, false},
    {'l', "Label", 0x006000, true, false},
    {'t', "Text", 0x3a3a9a, false, true},
    {'v', "Field or variable", 0x7f3f00, false, false},
    {'u', "Built-in", 0x00607f, true, false},
    {'d', "Directive", 0x7f0000, true, false},
    {'x', "Option", 0x6a2e8a, true, false},
};
// The table is read by style number, so its rows must keep the order of ScriptStyle; this checks
// how many there are, not their order.
static_assert(std::size(Looks) == std::size_t(ScriptStyle::Count));

// QScintilla may also ask about style numbers outside the table; those give null, and the callers
// fall back to an empty name or the base class's look.
const StyleLook* lookOf(int style) {
    return style >= 0 && style < int(ScriptStyle::Count) ? &Looks[style] : nullptr;
}

} // namespace

char styleLetter(ScriptStyle style) {
    const StyleLook* look = lookOf(int(style));
    return look ? look->letter : '?';
}

std::vector<ScriptStyle> textStyles(LineScanner scan, QByteArrayView text) {
    std::vector<ScriptStyle> styles(std::size_t(text.size()), ScriptStyle::Default);
    int state = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // With <= a text that ends in a line break still has its empty last line scanned, and an empty
    // text gets one call.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r')
            ++end;
        state = scan(text.sliced(start, end - start), state, styles.data() + start);
        if (end == n)
            break;
        // A \r\n pair is one break: in a\r\nb the first line ends at 1 and the next starts at 3.
        start = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }
    return styles;
}

QByteArray styleLetters(LineScanner scan, QByteArrayView text) {
    QByteArray out;
    for (ScriptStyle s : textStyles(scan, text))
        out += styleLetter(s);
    return out;
}

ScriptLexer::ScriptLexer(LineScanner scan, const char* language, QObject* parent)
    : QsciLexerCustom(parent), scan_(scan), language_(language) {}

QString ScriptLexer::description(int style) const {
    const StyleLook* look = lookOf(style);
    return look ? QString::fromLatin1(look->name) : QString();
}

QColor ScriptLexer::defaultColor(int style) const {
    const StyleLook* look = lookOf(style);
    return look ? QColor(look->color) : QsciLexerCustom::defaultColor(style);
}

QFont ScriptLexer::defaultFont(int style) const {
    QFont font = QsciLexerCustom::defaultFont(style);
    if (const StyleLook* look = lookOf(style)) {
        font.setBold(look->bold);
        font.setItalic(look->italic);
    }
    return font;
}

void ScriptLexer::styleText(int start, int end) {
    QsciScintilla* area = editor();
    if (!area)
        return;
    const long lines = area->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    long line = area->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start);
    const long lastAsked = area->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end);
    // Styling begins at a whole line, from the state stored for the line before, even when start
    // lies in the middle of a line.
    int state = line > 0 ? int(area->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line - 1)) : 0;
    QByteArray bytes;
    for (; line < lines; ++line) {
        const long from = area->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long to = area->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        const long next = line + 1 < lines
                              ? area->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                              : to;
        // One byte more than the line, for the null that SCI_GETTEXTRANGE writes at the end.
        bytes.resize(to - from + 1);
        area->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, bytes.data());
        line_.assign(std::size_t(to - from), ScriptStyle::Default);
        state = scan_(QByteArrayView(bytes.constData(), to - from), state, line_.data());
        startStyling(from);
        // Equal neighbors go out as one run. setStyling goes on from where the last call stopped,
        // so the runs must cover the line without gaps.
        for (std::size_t i = 0, run = 1; i < line_.size(); i += run) {
            run = 1;
            while (i + run < line_.size() && line_[i + run] == line_[i])
                ++run;
            setStyling(int(run), int(line_[i]));
        }
        if (next > to)
            setStyling(int(next - to), int(ScriptStyle::Default));
        ++linesStyled_;
        // The old state has to be read before it is overwritten, as the loop's end compares the
        // two. In a new grep script the first line goes from 0 to 1, so the second is styled too;
        // a later edit of the first line keeps 1 and can stop there.
        const int before = int(area->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line));
        area->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, long(state));
        // Past the asked range only while the change runs on into the next lines.
        if (line >= lastAsked && before == state)
            break;
    }
}

} // namespace ruvex
