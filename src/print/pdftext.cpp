#include "print/pdftext.h"

#include <QFile>

namespace ruvex {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A "<XXXX>" token at i (four hex digits: one UTF-16 code unit); -1 otherwise.
int codeUnitAt(const QByteArray& pdf, qsizetype i) {
    if (i + 5 >= pdf.size() || pdf[i] != '<' || pdf[i + 5] != '>')
        return -1;
    int value = 0;
    for (qsizetype k = 1; k <= 4; ++k) {
        const int digit = hexValue(pdf[i + k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The ideograph a radical stands for, or 0.
char16_t ideographOf(char16_t radical) {
    const QString folded = QString(QChar(radical)).normalized(QString::NormalizationForm_KC);
    return folded.size() == 1 && folded[0] != QChar(radical) ? folded[0].unicode() : 0;
}

void mendName(QByteArray& pdf, qsizetype at, const QSet<char16_t>& kept) {
    const int unit = codeUnitAt(pdf, at);
    if (unit < 0 || !isRadicalForm(char16_t(unit)) || kept.contains(char16_t(unit)))
        return;
    const char16_t ideograph = ideographOf(char16_t(unit));
    if (!ideograph)
        return;
    const QByteArray hex = QByteArray::number(ideograph, 16).toUpper().rightJustified(4, '0');
    pdf.replace(at + 1, 4, hex);
}

// The tokens of one map section: "<...>", "[" and "]", with their places.
struct Token {
    qsizetype at;
    char kind; // '<', '[' or ']'
};

QList<Token> tokensOf(const QByteArray& pdf, qsizetype from, qsizetype to) {
    QList<Token> tokens;
    for (qsizetype i = from; i < to; ++i) {
        const char c = pdf[i];
        if (c == '[' || c == ']') {
            tokens.push_back({i, c});
        } else if (c == '<') {
            tokens.push_back({i, c});
            const qsizetype end = pdf.indexOf('>', i);
            if (end < 0 || end >= to)
                break;
            i = end;
        }
    }
    return tokens;
}

// "<glyph> <name>" pairs.
void mendChars(QByteArray& pdf, qsizetype from, qsizetype to, const QSet<char16_t>& kept) {
    const QList<Token> tokens = tokensOf(pdf, from, to);
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2)
        mendName(pdf, tokens[i + 1].at, kept);
}

// "<first> <last> [<name> ...]" or "<first> <last> <name>", the name counting up.
void mendRanges(QByteArray& pdf, qsizetype from, qsizetype to, const QSet<char16_t>& kept) {
    const QList<Token> tokens = tokensOf(pdf, from, to);
    qsizetype i = 0;
    while (i + 2 < tokens.size()) {
        const int first = codeUnitAt(pdf, tokens[i].at);
        const int last = codeUnitAt(pdf, tokens[i + 1].at);
        if (tokens[i + 2].kind == '[') {
            i += 3;
            for (; i < tokens.size() && tokens[i].kind != ']'; ++i)
                mendName(pdf, tokens[i].at, kept);
            ++i;
        } else {
            // Counting up from a radical gives radicals: only a range of one can be named anew.
            if (first >= 0 && first == last)
                mendName(pdf, tokens[i + 2].at, kept);
            i += 3;
        }
    }
}

void mendSections(QByteArray& pdf, const QByteArray& begin, const QByteArray& end,
                  void (*mend)(QByteArray&, qsizetype, qsizetype, const QSet<char16_t>&),
                  const QSet<char16_t>& kept) {
    qsizetype at = 0;
    while ((at = pdf.indexOf(begin, at)) >= 0) {
        const qsizetype from = at + begin.size();
        const qsizetype to = pdf.indexOf(end, from);
        if (to < 0)
            return;
        mend(pdf, from, to, kept);
        at = to + end.size();
    }
}

} // namespace

bool isRadicalForm(char16_t c) {
    // CJK Radicals Supplement and Kangxi Radicals.
    return c >= 0x2E80 && c <= 0x2FDF;
}

void pdfTextNamesMend(QByteArray& pdf, const QSet<char16_t>& kept) {
    mendSections(pdf, "beginbfchar", "endbfchar", mendChars, kept);
    mendSections(pdf, "beginbfrange", "endbfrange", mendRanges, kept);
}

bool pdfFileTextNamesMend(const QString& path, const QSet<char16_t>& kept) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray pdf = file.readAll();
    const QByteArray before = pdf;
    pdfTextNamesMend(pdf, kept);
    if (pdf == before)
        return true;
    // Each name keeps its length: the file is written back over itself.
    if (!file.seek(0) || file.write(pdf) != pdf.size())
        return false;
    return file.flush();
}

} // namespace ruvex
