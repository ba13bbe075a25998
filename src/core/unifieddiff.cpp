/*
 * Compares two byte buffers with libgit2 and returns their differences as readable text.
 * unifiedDiff passes both buffers to git_diff_buffers, whose hunk and line callbacks append to one
 * shared list in the order libgit2 calls them. Content lines go through bytesEscaped on the way,
 * which asks printableUtf8Length about bytes from 0x80 up. The line limit is applied only when the
 * list is complete, so the number left out is exact.
 */
#include "core/unifieddiff.h"

#include <git2.h>
#include <vector>

namespace ruvex {

namespace {

// The length of the well-formed UTF-8 character at p (at most n bytes), 0 when there is none;
// *code gets its code point.
int utf8Length(const unsigned char* p, qsizetype n, char32_t* code) {
    const unsigned char c = p[0];
    int len = 0;
    char32_t min = 0;
    // Leads 0xc0 and 0xc1 could only start overlong forms and those above 0xf4 only code points
    // past 0x10ffff, so they end in the final else with ASCII and stray continuation bytes.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
        min = 0x80;
        *code = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        min = 0x800;
        *code = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        min = 0x10000;
        *code = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the n bytes of a truncated
    // character.
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        *code = (*code << 6) | (p[i] & 0x3f);
    }
    // e0 80 80 decodes to 0, below min 0x800, and is overlong; ed a0 80 gives 0xd800, a surrogate;
    // f4 90 80 80 gives 0x110000.
    if (*code < min || *code > 0x10ffff || (*code >= 0xd800 && *code <= 0xdfff))
        return 0;
    return len;
}

void hexByte(QByteArray* out, unsigned char c) {
    static constexpr char Digits[] = "0123456789abcdef";
    out->append("\\x");
    out->append(Digits[c >> 4]);
    out->append(Digits[c & 15]);
}

// The payload of both callbacks; an entry is one output line without its line feed.
struct Collected {
    std::vector<QByteArray> lines;
};

// GNU's hunk header: a count of one is left out, an empty side names the line before it.
QByteArray hunkHeader(const git_diff_hunk& h) {
    const auto side = [](char sign, int start, int lines) {
        QByteArray s = sign + QByteArray::number(start);
        // Start 5 with one line gives "-5", with three "-5,3"; an empty side at the top gives
        // "-0,0".
        if (lines != 1)
            s += ',' + QByteArray::number(lines);
        return s;
    };
    return "@@ " + side('-', h.old_start, h.old_lines) + ' ' + side('+', h.new_start, h.new_lines) +
           " @@";
}

int collectHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
    static_cast<Collected*>(payload)->lines.push_back(hunkHeader(*hunk));
    return 0;
}

int collectLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line,
                void* payload) {
    auto* c = static_cast<Collected*>(payload);
    switch (line->origin) {
    case GIT_DIFF_LINE_CONTEXT:
    case GIT_DIFF_LINE_ADDITION:
    case GIT_DIFF_LINE_DELETION: {
        QByteArrayView text(line->content, qsizetype(line->content_len));
        // unifiedDiff ends each entry with its own line feed; one left here would be escaped to
        // \x0a.
        if (text.endsWith('\n'))
            text.chop(1);
        // The origin is itself the character ' ', '+' or '-', so it serves as the line's prefix.
        c->lines.push_back(line->origin + bytesEscaped(text));
        break;
    }
    case GIT_DIFF_LINE_CONTEXT_EOFNL:
    case GIT_DIFF_LINE_ADD_EOFNL:
    case GIT_DIFF_LINE_DEL_EOFNL:
        c->lines.push_back("\\ No newline at end of file");
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

int printableUtf8Length(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return 0;
    char32_t code = 0;
    const int len =
        utf8Length(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &code);
    // c2 85 is U+0085, a C1 control, and gives 0; c3 a9 is U+00E9 and gives 2.
    return len > 0 && code >= 0xa0 ? len : 0;
}

QByteArray bytesEscaped(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        // Tested before the printable range, which includes the backslash: undoubled, a backslash
        // and a t in the text would look like an escaped tab.
        if (c == '\\') {
            out.append("\\\\");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c >= 0x20 && c < 0x7f) {
            out.append(char(c));
        } else if (c >= 0x80) {
            const int len = printableUtf8Length(bytes.sliced(i));
            if (len > 0) {
                out.append(reinterpret_cast<const char*>(p + i), len);
                i += len;
                // i already stands past the whole character, so the ++i below must be skipped.
                continue;
            }
            hexByte(&out, c);
        } else {
            hexByte(&out, c);
        }
        ++i;
    }
    return out;
}

QByteArray unifiedDiff(QByteArrayView from, QByteArrayView to, QByteArrayView fromLabel,
                       QByteArrayView toLabel, int maxLines) {
    if (from == to)
        return {};
    // Initialises libgit2 once, ahead of the first call that needs it.
    static const int ready = git_libgit2_init();
    (void)ready;
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // Bytes are bytes: a NUL makes no text binary here.
    options.flags = GIT_DIFF_FORCE_TEXT;
    options.context_lines = 3;
    options.interhunk_lines = 0;
    Collected c;
    c.lines.push_back("--- " + fromLabel.toByteArray());
    c.lines.push_back("+++ " + toLabel.toByteArray());
    git_diff_buffers(from.data(), size_t(from.size()), nullptr, to.data(), size_t(to.size()),
                     nullptr, &options, nullptr, nullptr, collectHunk, collectLine, &c);
    QByteArray out;
    const auto total = qsizetype(c.lines.size());
    // The two label lines count too: with 120 lines and maxLines 100, 99 are kept and the note
    // says 21 more.
    const qsizetype shown = total <= maxLines ? total : std::max(0, maxLines - 1);
    for (qsizetype i = 0; i < shown; ++i)
        out += c.lines[std::size_t(i)] + '\n';
    if (shown < total)
        out += "[" + QByteArray::number(total - shown) + " more lines]\n";
    return out;
}

} // namespace ruvex
