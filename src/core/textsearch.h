#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <limits>
#include <memory>
#include <vector>

namespace ruvex {

// How a find pattern is read: as it is, or as the tools read their regular expressions (sed and
// grep's basic syntax, or the extended one of sed -E, grep -E and gawk).
enum class SearchSyntax { Plain, Basic, Extended };

struct SearchOptions {
    SearchSyntax syntax = SearchSyntax::Plain;
    bool matchCase = false;
    // Only a match with no letter, digit, '_' or non-ASCII character on either side.
    bool wholeWord = false;
    bool operator==(const SearchOptions&) const = default;
};

struct TextMatch {
    qsizetype start = -1;
    qsizetype end = -1;
    bool found() const { return start >= 0; }
    bool operator==(const TextMatch&) const = default;
};

// Finds a pattern in bytes as the text areas hold them (UTF-8, any line ends). A regular
// expression matches within a line, as the tools match a line: never across a line end, and
// with $ before a CR LF's CR. Character classes and case follow UTF-8 whatever the locale.
class TextSearch {
public:
    TextSearch();
    ~TextSearch();
    TextSearch(TextSearch&&) noexcept;
    TextSearch& operator=(TextSearch&&) noexcept;

    // False, with the regular expression's own complaint, when the pattern does not compile; an
    // empty pattern is valid and finds nothing.
    bool setPattern(QByteArrayView pattern, SearchOptions options, QString* error = nullptr);
    bool isEmpty() const;

    // The first match that starts at `from` or later.
    TextMatch next(QByteArrayView text, qsizetype from) const;
    // The last match that starts before `before`.
    TextMatch previous(QByteArrayView text, qsizetype before) const;
    // The matches within [from, to) one after another, as Replace All takes them: an empty match
    // right where the one before ended is none (sed's s///g). At most `limit` of them.
    std::vector<TextMatch> all(QByteArrayView text, qsizetype from, qsizetype to,
                               std::size_t limit = std::numeric_limits<std::size_t>::max()) const;

    // What a match is replaced with. For a regular expression, as sed's replacement: & is the
    // match, \1 to \9 its groups, \n a line feed, \t a tab, \ before any other character that
    // character; a plain pattern's replacement is taken as it is.
    QByteArray replacement(QByteArrayView text, TextMatch match, QByteArrayView replace) const;

    struct Replaced {
        qsizetype start = 0; // the bytes [start, end) of the text are to become `bytes`
        qsizetype end = 0;
        QByteArray bytes;
        qsizetype count = 0;
    };
    // Every match within [from, to) replaced, as one span of the text.
    Replaced replaceAll(QByteArrayView text, qsizetype from, qsizetype to,
                        QByteArrayView replace) const;

private:
    struct Regex;
    // The leftmost match in the line [lineStart, lineEnd) at `from` or later, its groups too.
    bool lineMatch(QByteArrayView text, qsizetype lineStart, qsizetype lineEnd, qsizetype from,
                   TextMatch* match, TextMatch* groups = nullptr) const;
    TextMatch rawNext(QByteArrayView text, qsizetype from) const;
    bool acceptable(QByteArrayView text, TextMatch match) const;

    QByteArray plain_;
    SearchOptions options_;
    std::unique_ptr<Regex> regex_;
};

// The byte after the character that starts at `at` (UTF-8; a stray byte is one character).
qsizetype nextCharacter(QByteArrayView text, qsizetype at);

} // namespace ruvex
