#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace ruvex {

// Qt's PDF writer names each glyph of the text layer (the fonts' ToUnicode maps) by the lowest
// code point the font maps to that glyph. A CJK font that gives the Kangxi radicals the glyphs
// of the ideographs (Noto Sans CJK, Noto Serif CJK) has 行 copied and found as ⾏ (U+2F8F).
// This names such glyphs by the ideograph again (the radical's compatibility form), unless the
// text printed holds the radical itself (`kept`). Each name keeps its length, so the file's
// offsets stand; nothing else of the file changes.
void pdfTextNamesMend(QByteArray& pdf, const QSet<char16_t>& kept);
// The same on a PDF file, in place; false when it could not be read or written back.
bool pdfFileTextNamesMend(const QString& path, const QSet<char16_t>& kept);
// A radical that a glyph shared with an ideograph may be named by.
bool isRadicalForm(char16_t c);

} // namespace ruvex
