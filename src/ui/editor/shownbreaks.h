#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace ruvex {

// A line longer than this is shown in pieces of this many bytes (and the rest of a character):
// the editing component
// lays out a whole line at each paint and after each edit of it, seconds for a line of some
// megabytes.
inline constexpr qsizetype ShownLineLimit = 16 * 1024;

// Where an edit comes from, as the editing component tells it.
enum class EditOrigin { User, Undo, Redo };

// The line breaks a text area adds to its buffer to show long lines in pieces: in the view only,
// never part of the text. They follow every edit, and an Undo or Redo that brings back text
// they stood in brings them back with it, so that the text is always the buffer without them.
class ShownBreaks {
public:
    bool empty() const { return at_.empty(); }
    qsizetype count() const { return qsizetype(at_.size()); }
    // Buffer positions of the breaks, ascending; each holds a '\n' of the buffer.
    const std::vector<qsizetype>& positions() const { return at_; }

    // The bytes of a piece appended at buffer position `at`, with breaks put where its lines
    // (continuing the line the buffer ends with) grow over the limit. Empty when the piece needs
    // none: it goes as it is.
    QByteArray split(QByteArrayView piece, qsizetype at, qsizetype limit = ShownLineLimit);
    // For a split of bytes to be inserted within a line: the line's bytes before them.
    void setLineSoFar(qsizetype bytes) { lineSoFar_ = bytes; }
    // The split bytes inserted by an edit of the user's, just announced by inserting().
    void insertedSplit();
    // A break put in by an edit of the user's of one '\n', just announced by inserting().
    void insertedBreak(qsizetype at);
    // The breaks the last split put in, in the positions of its bytes.
    const std::vector<qsizetype>& splitBreaks() const { return pending_; }
    // The piece appended, as split gave it; undoable when the component keeps undo history.
    void appended(qsizetype at, qsizetype length, bool undoable);
    // The whole buffer emptied.
    void cleared(qsizetype length, bool undoable);
    // The component's undo history emptied.
    void historyCleared();
    // Before each insertion and deletion the component makes.
    void inserting(qsizetype at, qsizetype length, EditOrigin origin);
    void deleting(qsizetype at, qsizetype length, EditOrigin origin);

    // Breaks before a buffer position.
    qsizetype before(qsizetype shown) const;
    bool isBreak(qsizetype shown) const;
    qsizetype realPosition(qsizetype shown) const { return shown - before(shown); }
    // A text position in the buffer: after the break when one stands there.
    qsizetype shownPosition(qsizetype real) const;
    // The buffer's bytes without the breaks.
    QByteArray strip(QByteArrayView shown) const;
    // The same for a range of the buffer.
    QByteArray strip(QByteArrayView shown, qsizetype from, qsizetype to) const;

private:
    // An edit of the undo history, as far as the breaks care: the relative positions of the
    // breaks in the text it inserted or removed.
    struct Edit {
        qsizetype at = 0;
        qsizetype length = 0;
        bool insert = false;
        std::vector<qsizetype> breaks;
    };
    void insertBreaks(qsizetype at, qsizetype length, const std::vector<qsizetype>& relative);
    std::vector<qsizetype> removeBreaks(qsizetype at, qsizetype length);
    Edit take(std::vector<Edit>& from, qsizetype at, qsizetype length, bool insert);

    std::vector<qsizetype> at_;
    std::vector<qsizetype> pending_; // the breaks split put into the piece being appended
    qsizetype lineSoFar_ = 0;        // bytes of the buffer's last line, as far as split saw
    std::vector<Edit> done_;         // in the order the history holds them
    std::vector<Edit> undone_;       // what Redo gives again, the next last
};

} // namespace ruvex
