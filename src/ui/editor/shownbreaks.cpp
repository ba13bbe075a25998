/*
 * Keeps a sorted list of the buffer positions where added '\n' bytes stand, and converts between
 * buffer and text with it. split() chooses breaks and leaves them in pending_; appended() or
 * insertedSplit() then moves them into the list. inserting() and deleting() shift, add or drop
 * positions for a change and mirror the component's undo history in the stacks done_ and undone_.
 * Edits must be told in the history's own order, as take() matches an Undo or Redo against the
 * last entry.
 */
#include "ui/editor/shownbreaks.h"

#include <algorithm>
#include <cstring>

namespace ruvex {

namespace {

// The first line end in [p, end), or end.
const char* lineEndIn(const char* p, const char* end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    const char* stop = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(stop - p)));
    return cr ? cr : stop;
}

bool continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

QByteArray ShownBreaks::split(QByteArrayView piece, qsizetype at, qsizetype limit) {
    pending_.clear();
    QByteArray out;
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    const char* p = begin;
    const char* copied = begin;
    while (p < end) {
        // A line end at the limit itself ends the line in time.
        const qsizetype room = std::max<qsizetype>(limit - lineSoFar_, 0);
        // With a limit of 4 and nothing so far, "abcd\n" has five bytes: the window takes in the
        // fifth, finds the line end, and no break is put.
        const bool passes = end - p > room; // the piece holds the byte that would pass it
        const char* window = passes ? p + room + 1 : end;
        const char* lineEnd = lineEndIn(p, window);
        if (lineEnd < window) {
            lineSoFar_ = 0;
            p = lineEnd + 1;
            continue;
        }
        if (!passes) {
            lineSoFar_ += end - p;
            break;
        }
        // Over the limit: the break goes after the character that passes it, never inside one
        // (a run of stray continuation bytes is cut all the same).
        const char* cut = p + room;
        // A UTF-8 character has at most three continuation bytes, and those an earlier piece
        // already took over the limit count against them. With a limit of 4, "aaa" and a
        // three-byte character are cut at 6.
        const qsizetype extra = 3 - std::max<qsizetype>(lineSoFar_ - limit, 0);
        for (qsizetype k = 0; k < extra && cut < end && continues(*cut); ++k)
            ++cut;
        // A character that is whole at the piece's end waits too: the next piece may begin with a
        // line end, and then no break is needed.
        if (cut == end) {
            lineSoFar_ += end - p; // the character goes on in the next piece
            break;
        }
        if (out.isEmpty())
            out.reserve(piece.size() + piece.size() / limit + 1);
        out.append(copied, cut - copied);
        // Since out already holds the earlier breaks, positions count them: "abcdefghij" at 0 with
        // a limit of 4 becomes "abcd\nefgh\nij", with breaks at 4 and 9.
        pending_.push_back(at + out.size());
        out.append('\n');
        copied = cut;
        lineSoFar_ = 0;
        p = cut;
    }
    if (pending_.empty())
        return {};
    out.append(copied, end - copied);
    return out;
}

void ShownBreaks::appended(qsizetype at, qsizetype length, bool undoable) {
    // The piece must stand at the buffer's end, or the list would lose its order here.
    at_.insert(at_.end(), pending_.begin(), pending_.end());
    if (undoable && length > 0) {
        Edit edit{at, length, true, {}};
        for (qsizetype b : pending_)
            edit.breaks.push_back(b - at);
        done_.push_back(std::move(edit));
        undone_.clear();
    }
    pending_.clear();
}

void ShownBreaks::insertedSplit() {
    if (pending_.empty() || done_.empty() || !done_.back().insert)
        return;
    Edit& edit = done_.back();
    // inserting() has already moved the later breaks past the new bytes, so the pending ones fit
    // as a block in front of them.
    auto first = std::lower_bound(at_.begin(), at_.end(), edit.at);
    at_.insert(first, pending_.begin(), pending_.end());
    for (qsizetype b : pending_)
        edit.breaks.push_back(b - edit.at);
    pending_.clear();
}

void ShownBreaks::insertedBreak(qsizetype at) {
    // This overwrites what split() left, so a caller going through splitBreaks() needs its own
    // copy.
    pending_.assign(1, at);
    insertedSplit();
}

void ShownBreaks::cleared(qsizetype length, bool undoable) {
    if (undoable && length > 0) {
        done_.push_back(Edit{0, length, false, at_});
        undone_.clear();
    }
    at_.clear();
    lineSoFar_ = 0;
}

void ShownBreaks::historyCleared() {
    done_.clear();
    undone_.clear();
}

ShownBreaks::Edit ShownBreaks::take(std::vector<Edit>& from, qsizetype at, qsizetype length,
                                    bool insert) {
    if (from.empty())
        return {};
    Edit edit = std::move(from.back());
    from.pop_back();
    // The history and this account of it go step by step; an edit that is not the one expected
    // brings back no break, and the account starts afresh.
    if (edit.at != at || edit.length != length || edit.insert != insert) {
        done_.clear();
        undone_.clear();
        return {};
    }
    return edit;
}

void ShownBreaks::inserting(qsizetype at, qsizetype length, EditOrigin origin) {
    if (length <= 0)
        return;
    switch (origin) {
    case EditOrigin::User:
        insertBreaks(at, length, {});
        done_.push_back(Edit{at, length, true, {}});
        undone_.clear();
        break;
    case EditOrigin::Undo: {
        // Undoing a deletion: the text comes back with the breaks it had.
        Edit edit = take(done_, at, length, false);
        // Runs even when take() gave back an empty edit, since the breaks behind the text must
        // shift anyway.
        insertBreaks(at, length, edit.breaks);
        undone_.push_back(std::move(edit));
        break;
    }
    case EditOrigin::Redo: {
        Edit edit = take(undone_, at, length, true);
        insertBreaks(at, length, edit.breaks);
        done_.push_back(std::move(edit));
        break;
    }
    }
}

void ShownBreaks::deleting(qsizetype at, qsizetype length, EditOrigin origin) {
    if (length <= 0)
        return;
    std::vector<qsizetype> removed = removeBreaks(at, length);
    switch (origin) {
    case EditOrigin::User:
        done_.push_back(Edit{at, length, false, std::move(removed)});
        undone_.clear();
        break;
    case EditOrigin::Undo: {
        Edit edit = take(done_, at, length, true);
        // The breaks that stood in the text just now replace the entry's old list, so the reverse
        // step restores those.
        edit.breaks = std::move(removed);
        undone_.push_back(std::move(edit));
        break;
    }
    case EditOrigin::Redo: {
        Edit edit = take(undone_, at, length, false);
        edit.breaks = std::move(removed);
        done_.push_back(std::move(edit));
        break;
    }
    }
}

void ShownBreaks::insertBreaks(qsizetype at, qsizetype length,
                               const std::vector<qsizetype>& relative) {
    // A break at `at` itself moves behind the new text: from breaks 10 and 20, five bytes put in
    // at 10 with a relative break 2 give 12, 15 and 25.
    auto first = std::lower_bound(at_.begin(), at_.end(), at);
    for (auto it = first; it != at_.end(); ++it)
        *it += length;
    std::vector<qsizetype> added;
    added.reserve(relative.size());
    for (qsizetype r : relative)
        if (r >= 0 && r < length)
            added.push_back(at + r);
    at_.insert(first, added.begin(), added.end());
}

std::vector<qsizetype> ShownBreaks::removeBreaks(qsizetype at, qsizetype length) {
    auto first = std::lower_bound(at_.begin(), at_.end(), at);
    // The range is half open, which makes this the reverse of insertBreaks(): taking five bytes at
    // 10 from 12, 15 and 25 returns 2 and leaves 10 and 20.
    auto last = std::lower_bound(first, at_.end(), at + length);
    std::vector<qsizetype> removed;
    removed.reserve(std::size_t(last - first));
    for (auto it = first; it != last; ++it)
        removed.push_back(*it - at);
    first = at_.erase(first, last);
    for (auto it = first; it != at_.end(); ++it)
        *it -= length;
    return removed;
}

qsizetype ShownBreaks::before(qsizetype shown) const {
    // A break at `shown` itself is not counted, so realPosition() gives the same text position for
    // a break and for the byte after it.
    return std::lower_bound(at_.begin(), at_.end(), shown) - at_.begin();
}

bool ShownBreaks::isBreak(qsizetype shown) const {
    return std::binary_search(at_.begin(), at_.end(), shown);
}

qsizetype ShownBreaks::shownPosition(qsizetype real) const {
    // Break i stands before the text's byte at_[i] - i: those up to `real` come before it.
    qsizetype lo = 0, hi = count();
    // Positions ascend strictly, so at_[i] - i never falls and the search can halve the range.
    // With breaks 4 and 9, real 4 gives 5 and real 8 gives 10.
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (at_[std::size_t(mid)] - mid <= real)
            lo = mid + 1;
        else
            hi = mid;
    }
    return real + lo;
}

QByteArray ShownBreaks::strip(QByteArrayView shown) const {
    return strip(shown, 0, shown.size());
}

QByteArray ShownBreaks::strip(QByteArrayView shown, qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, shown.size());
    to = std::clamp<qsizetype>(to, from, shown.size());
    QByteArray out;
    out.reserve(to - from);
    qsizetype copied = from;
    // Both bounds are buffer positions: a break at `from` is dropped, one at `to` is outside the
    // range.
    for (auto it = std::lower_bound(at_.begin(), at_.end(), from); it != at_.end() && *it < to;
         ++it) {
        out.append(shown.data() + copied, *it - copied);
        copied = *it + 1;
    }
    out.append(shown.data() + copied, to - copied);
    return out;
}

} // namespace ruvex
