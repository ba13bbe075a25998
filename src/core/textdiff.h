#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <vector>

namespace ruvex {

// A run of bytes within one line, from the line's start.
struct ByteSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const ByteSpan&) const = default;
};

enum class LineChange { Added, Removed, Changed };

// One line that differs between the object (before) and the result (after). Lines are split
// at LF, CR LF and a lone CR, as the text areas split them, and compared with their line ends.
struct LineDiff {
    LineChange change = LineChange::Changed;
    qsizetype objectLine = -1; // -1 for an added line
    // For a removed line: the result line it would stand before (the result's line count at
    // its end).
    qsizetype resultLine = -1;
    // For a changed line: the bytes that differ, whole characters (an invalid byte is one).
    std::vector<ByteSpan> objectSpans;
    std::vector<ByteSpan> resultSpans;
};

struct TextDiff {
    std::vector<LineDiff> lines; // in the order of the texts
    qsizetype added = 0;
    qsizetype removed = 0;
    qsizetype changed = 0;
};

// Where each line starts, with one entry more: the text's end.
std::vector<qsizetype> lineStarts(QByteArrayView text);

// Whether textDiff finds the changed characters of every changed line, or leaves them to
// charDiff on the lines a view shows.
enum class DiffSpans { All, None };

// The object-to-result differences: the lines aligned by libgit2's patience diff, a removed and
// an added line of one run paired as a changed line where they are alike; the counts are GNU
// diff's.
TextDiff textDiff(QByteArrayView object, QByteArrayView result, DiffSpans spans = DiffSpans::All);

// The characters that differ between two lines: common start and end are set aside, the middle
// goes through dtl unless it is too long to be worth it, or dtl's work would overrun the budget
// (when given, it is lessened by the work done): then all of the middle differs.
void charDiff(QByteArrayView before, QByteArrayView after, std::vector<ByteSpan>& beforeSpans,
              std::vector<ByteSpan>& afterSpans, qint64* budget = nullptr);

} // namespace ruvex
