#include "run/sedtrace.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

#include <algorithm>
#include <optional>

namespace ruvex {

namespace {

// sedProgramMap passes both sides of its search through this, so that a command still matches when
// sed lists it with other spacing than the user's.
QByteArray withoutSpaces(QByteArrayView s) {
    QByteArray out;
    for (const char c : s)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One command of sed's listing.
struct Entry {
    QByteArray text; // without its indent; a text of its own may hold line ends
    char command = 0;
    qsizetype argument = 0; // where the command's letter stands in text
    int level = 0;          // the blocks it is in
    int blockEnd = -1;      // a block's "}", for "{"
    bool complete = false;  // no more lines of its own follow
};

// An address as debug_print_addr prints it, from at; false when there is none.
bool addressSkip(QByteArrayView line, qsizetype& at) {
    const qsizetype n = line.size();
    if (at >= n)
        return false;
    const char c = line[at];
    if (c == '/') {
        qsizetype i = at + 1;
        while (i < n && line[i] != '/')
            i += line[i] == '\\' ? 2 : 1;
        if (i >= n)
            return false;
        ++i;
        while (i < n && (line[i] == 'I' || line[i] == 'M'))
            ++i;
        at = i;
        return true;
    }
    if (c == '$') {
        ++at;
        return true;
    }
    qsizetype i = at;
    if (c == '+' || c == '~')
        ++i;
    const qsizetype digits = i;
    while (i < n && isDigit(line[i]))
        ++i;
    if (i == digits)
        return false;
    if (c != '+' && c != '~' && i < n && line[i] == '~') {
        const qsizetype step = ++i;
        while (i < n && isDigit(line[i]))
            ++i;
        if (i == step)
            return false;
    }
    at = i;
    return true;
}

bool digitsOnly(QByteArrayView s) {
    for (const char c : s)
        if (!isDigit(c))
            return false;
    return !s.isEmpty();
}

// Whether the line starts a command of the listing at this depth, as debug_print_command
// writes one: its indent, its address, its letter and what may follow the letter on its line.
bool entryStart(QByteArrayView line, int depth, Entry* entry) {
    qsizetype at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    const qsizetype indent = at;
    const bool addressed = addressSkip(line, at);
    if (addressed && at < line.size() && line[at] == ',' && !addressSkip(line, ++at))
        return false;
    if (at < line.size() && line[at] == '!')
        ++at;
    if (addressed) {
        if (at >= line.size() || line[at] != ' ')
            return false;
        ++at;
    }
    if (at >= line.size())
        return false;
    const char c = line[at];
    if (indent != 2 * (c == '}' ? depth : depth + 1))
        return false;
    const QByteArrayView rest = line.sliced(at + 1);
    bool fits = false;
    switch (c) {
    case '=':
    case '{':
    case '}':
    case 'D':
    case 'd':
    case 'F':
    case 'g':
    case 'G':
    case 'h':
    case 'H':
    case 'n':
    case 'N':
    case 'p':
    case 'P':
    case 'x':
    case 'z':
        fits = rest.isEmpty();
        break;
    case ':':
    case 'w':
    case 'W':
        fits = !rest.isEmpty();
        break;
    case 'b':
    case 't':
    case 'T':
        fits = rest.isEmpty() || (rest.size() > 1 && rest[0] == ' ');
        break;
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
        fits = rest.isEmpty() || (rest[0] == ' ' && digitsOnly(rest.sliced(1)));
        break;
    case 'r':
    case 'R':
    case 'e':
        fits = rest.startsWith(' ');
        break;
    case 'a':
    case 'i':
    case 'c':
        fits = rest.startsWith('\\');
        break;
    case 's':
    case 'y':
        fits = rest.startsWith('/');
        break;
    default:
        break;
    }
    if (!fits || (c == '}' && depth == 0))
        return false;
    entry->text = line.sliced(indent).toByteArray();
    entry->command = c;
    entry->argument = at - indent;
    entry->level = depth;
    return true;
}

// Whether the flags of s, as debug_print_subst writes them, are all of this.
bool isSubstFlags(QByteArrayView s) {
    qsizetype i = 0;
    while (i < s.size() && QByteArrayView("sximgep").contains(s[i]))
        ++i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i == s.size() || s[i] == 'w';
}

// Whether the entry's text is whole: a, i, c and e end their text in a line end and then
// their own (an empty line), s and y end in their last delimiter and flags; the rest is a line.
bool entryComplete(const Entry& e) {
    const QByteArrayView text(e.text);
    const QByteArrayView own = text.sliced(e.argument + 1);
    const qsizetype lineStart = text.lastIndexOf('\n') + 1;
    switch (e.command) {
    case 'a':
    case 'i':
    case 'c':
    case 'e':
        return (e.command == 'e' && own == " ") || (lineStart > 0 && lineStart == text.size());
    case 's': {
        qsizetype i = 1; // the pattern is escaped, a line of its own
        while (i < own.size() && own[i] != '/')
            i += own[i] == '\\' ? 2 : 1;
        for (qsizetype k = std::max(i + 1, lineStart - e.argument - 1); k < own.size(); ++k)
            if (own[k] == '/' && isSubstFlags(own.sliced(k + 1)))
                return true;
        return false;
    }
    case 'y':
        return own.count('/') >= 3;
    default:
        return true;
    }
}

enum class Kind { Input, Pattern, Hold, Command, Registers, EndOfCycle, Output };

// One piece of the trace: a record of sed's, or what the script printed.
struct Item {
    Kind kind = Kind::Output;
    qsizetype begin = 0, end = 0; // in the stream it was read from
    QByteArray value;             // a space, as shown; the output's bytes
    qsizetype number = -1;        // the input line, or the command's entry
};

struct Listing {
    std::vector<Entry> entries;
    qsizetype end = -1; // where the cycles start; -1 when the stream is no trace
};

Listing listingRead(QByteArrayView s) {
    Listing out;
    constexpr QByteArrayView Header("SED PROGRAM:\n");
    if (!s.startsWith(Header))
        return out;
    std::vector<int> open; // the "{" entries not yet closed
    qsizetype at = Header.size();
    while (at < s.size()) {
        qsizetype nl = s.indexOf('\n', at);
        if (nl < 0)
            nl = s.size();
        const QByteArrayView line = s.sliced(at, nl - at);
        const bool whole = out.entries.empty() || out.entries.back().complete;
        Entry entry;
        if (whole && line.startsWith("INPUT:   '"))
            break;
        if (whole && entryStart(line, int(open.size()), &entry)) {
            if (entry.command == '}') {
                out.entries[std::size_t(open.back())].blockEnd = int(out.entries.size());
                open.pop_back();
            } else if (entry.command == '{') {
                open.push_back(int(out.entries.size()));
            }
            entry.complete = entryComplete(entry);
            out.entries.push_back(std::move(entry));
        } else if (!out.entries.empty()) {
            // A line of a command's own text.
            Entry& last = out.entries.back();
            last.text += '\n' + line.toByteArray();
            last.complete = entryComplete(last);
        } else {
            break;
        }
        at = nl + 1;
    }
    out.end = std::min(at, s.size());
    return out;
}

// The label a b, t or T jumps to, or the label a ":" defines; empty when none.
QByteArrayView labelOf(const Entry& e) {
    const QByteArrayView own = QByteArrayView(e.text).sliced(e.argument + 1);
    if (e.command == ':')
        return own;
    if ((e.command == 'b' || e.command == 't' || e.command == 'T') && own.startsWith(' '))
        return own.sliced(1);
    return {};
}

// The entries the command after `last` is most likely to be: where a block, a branch or D
// leads, the next one, the first (-1: the cycle's start).
std::vector<int> nextCandidates(const std::vector<Entry>& entries, int last) {
    std::vector<int> out;
    const auto add = [&](int k) {
        if (k >= 0 && k < int(entries.size()))
            out.push_back(k);
    };
    if (last >= 0) {
        const Entry& e = entries[std::size_t(last)];
        if (e.command == 'D')
            add(0);
        if (e.command == '{')
            add(e.blockEnd);
        const QByteArrayView label = labelOf(e);
        if (e.command != ':' && !label.isEmpty())
            for (std::size_t k = 0; k < entries.size(); ++k)
                if (entries[k].command == ':' && labelOf(entries[k]) == label)
                    add(int(k));
    }
    add(last + 1);
    add(0);
    return out;
}

bool isShownSpace(QByteArrayView v) {
    for (const char c : v)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// The record of sed's at `at`, or none. `last` is the entry of the last command read.
std::optional<Item> recordRead(QByteArrayView s, qsizetype at, const std::vector<Entry>& entries,
                               int last) {
    qsizetype nl = s.indexOf('\n', at);
    if (nl < 0)
        nl = s.size();
    const QByteArrayView line = s.sliced(at, nl - at);
    const qsizetype next = std::min(nl + 1, s.size());
    Item item;
    item.begin = at;
    item.end = next;
    if (line.startsWith("INPUT:   '")) {
        const qsizetype word = line.lastIndexOf("' line ");
        if (word < 0 || !digitsOnly(line.sliced(word + 7)))
            return std::nullopt;
        item.kind = Kind::Input;
        item.number = line.sliced(word + 7).toLongLong();
        return item;
    }
    if (line.startsWith("PATTERN: ") || line.startsWith("HOLD:    ")) {
        // Every byte of a space is printable ASCII or escaped.
        if (!isShownSpace(line.sliced(9)))
            return std::nullopt;
        item.kind = line.startsWith('P') ? Kind::Pattern : Kind::Hold;
        item.value = line.sliced(9).toByteArray();
        return item;
    }
    if (line == "END-OF-CYCLE:") {
        item.kind = Kind::EndOfCycle;
        return item;
    }
    if (line == "MATCHED REGEX REGISTERS") {
        // "  regex[i] = start-end '" and the matched bytes as they are: a line end among them
        // is the match's, so they are read by their count.
        item.kind = Kind::Registers;
        for (int i = 0;; ++i) {
            const QByteArray head = "  regex[" + QByteArray::number(i) + "] = ";
            if (!s.sliced(item.end).startsWith(head))
                break;
            qsizetype p = item.end + head.size();
            const qsizetype dash = s.indexOf('-', p);
            const qsizetype quote = s.indexOf(" '", p);
            if (dash < 0 || quote < 0 || dash > quote)
                break;
            bool ok1 = false, ok2 = false;
            const qlonglong from = s.sliced(p, dash - p).toLongLong(&ok1);
            const qlonglong to = s.sliced(dash + 1, quote - dash - 1).toLongLong(&ok2);
            if (!ok1 || !ok2 || from < 0 || to < from || to - from > s.size() - quote - 4)
                break;
            p = quote + 2 + qsizetype(to - from);
            if (s.sliced(p, 2) != "'\n")
                break;
            item.end = p + 2;
        }
        return item;
    }
    if (line.startsWith("COMMAND: ")) {
        qsizetype p = at + 9;
        while (p < s.size() && s[p] == ' ')
            ++p;
        const auto fits = [&](int k) {
            const QByteArray& text = entries[std::size_t(k)].text;
            const qsizetype after = p + text.size();
            if (!s.sliced(p).startsWith(text) || (after < s.size() && s[after] != '\n'))
                return false;
            item.kind = Kind::Command;
            item.number = k;
            item.end = std::min(after + 1, s.size());
            return true;
        };
        for (const int k : nextCandidates(entries, last))
            if (fits(k))
                return item;
        for (int k = 0; k < int(entries.size()); ++k)
            if (fits(k))
                return item;
    }
    return std::nullopt;
}

// The records and outputs of the cycles, from the listing's end.
std::vector<Item> itemsRead(QByteArrayView s, const Listing& listing) {
    std::vector<Item> out;
    int last = -1;
    for (qsizetype at = listing.end; at < s.size();) {
        std::optional<Item> record = recordRead(s, at, listing.entries, last);
        if (!record) {
            // A line the script printed.
            qsizetype nl = s.indexOf('\n', at);
            nl = nl < 0 ? s.size() : nl + 1;
            if (!out.empty() && out.back().kind == Kind::Output) {
                out.back().value += s.sliced(at, nl - at);
                out.back().end = nl;
            } else {
                Item item;
                item.begin = at;
                item.end = nl;
                item.value = s.sliced(at, nl - at).toByteArray();
                out.push_back(std::move(item));
            }
            at = nl;
            continue;
        }
        if (record->kind == Kind::Command)
            last = int(record->number);
        else if (record->kind == Kind::Input)
            last = -1;
        at = record->end;
        out.push_back(std::move(*record));
    }
    return out;
}

// A space's bytes again from sed's escapes of them.
QByteArray spaceBytes(QByteArrayView shown) {
    QByteArray out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\' || i + 1 == shown.size()) {
            out += shown[i];
            continue;
        }
        const char c = shown[++i];
        if (c == 'o') {
            quint64 value = 0;
            qsizetype j = i + 1;
            while (j < shown.size() && j < i + 12 && shown[j] >= '0' && shown[j] <= '7')
                value = value * 8 + quint64(shown[j++] - '0');
            out += char(value & 0xFF);
            i = j - 1;
            continue;
        }
        const qsizetype known = QByteArrayView("afrtvn").indexOf(c);
        out += known >= 0 ? "\a\f\r\t\v\n"[known] : c;
    }
    return out;
}

// Where the record stands in the run's own output from `from`: at a line's start if it can
// be (a script's line before it ends in a line end, but for an input's last line without one).
qsizetype recordFind(QByteArrayView mixed, qsizetype from, QByteArrayView debug, const Item& r) {
    const QByteArrayView bytes = debug.sliced(r.begin, r.end - r.begin);
    qsizetype anywhere = -1;
    // The copy's name is not the object's: an input record is known by its line.
    const QByteArrayView key = r.kind == Kind::Input ? QByteArrayView("INPUT:   '") : bytes;
    const QByteArray tail = "' line " + QByteArray::number(r.number) + '\n';
    for (qsizetype hit = mixed.indexOf(key, from); hit >= 0; hit = mixed.indexOf(key, hit + 1)) {
        if (r.kind == Kind::Input) {
            const qsizetype nl = mixed.indexOf('\n', hit);
            if (nl < 0 || !mixed.sliced(hit, nl + 1 - hit).endsWith(tail))
                continue;
        }
        if (hit == from || mixed[hit - 1] == '\n')
            return hit;
        if (anywhere < 0)
            anywhere = hit;
    }
    return anywhere;
}

qsizetype itemLength(QByteArrayView mixed, qsizetype at, const Item& r) {
    if (r.kind != Kind::Input)
        return r.end - r.begin;
    return mixed.indexOf('\n', at) + 1 - at;
}

// The debug trace's records with what stands between them in the run's own output; empty when
// the two do not agree.
std::optional<std::vector<Item>> itemsMerged(QByteArrayView debug, const Listing& dl,
                                             QByteArrayView mixed) {
    if (!mixed.startsWith(debug.first(dl.end)))
        return std::nullopt;
    std::vector<Item> out;
    qsizetype at = dl.end;
    const auto printed = [&](qsizetype to) {
        if (to > at) {
            Item item;
            item.begin = at;
            item.end = to;
            item.value = mixed.sliced(at, to - at).toByteArray();
            out.push_back(std::move(item));
        }
    };
    QByteArray pattern;  // the pattern space's bytes as the trace last showed them
    QByteArray expected; // what the last record's step prints when it prints its pattern space
    for (const Item& r : itemsRead(debug, dl)) {
        if (r.kind == Kind::Output)
            continue; // written to the real output (w /dev/stdout): it is in the run's too
        // Where the script's output holds the very bytes of the next record, a step that
        // prints its pattern space has them first.
        qsizetype hit = -1;
        if (!expected.isEmpty() && mixed.sliced(at).startsWith(expected) &&
            recordFind(mixed, at + expected.size(), debug, r) == at + expected.size())
            hit = at + expected.size();
        if (hit < 0)
            hit = recordFind(mixed, at, debug, r);
        if (hit < 0)
            return std::nullopt;
        if (r.kind == Kind::Pattern)
            pattern = spaceBytes(r.value);
        expected.clear();
        const char command =
            r.kind == Kind::Command ? dl.entries[std::size_t(r.number)].command : 0;
        if (command == 'p' || r.kind == Kind::EndOfCycle)
            expected = pattern + '\n';
        else if (command == 'P')
            expected =
                pattern.first(pattern.contains('\n') ? pattern.indexOf('\n') : pattern.size()) +
                '\n';
        printed(hit);
        Item record = r;
        record.begin = hit;
        record.end = hit + itemLength(mixed, hit, r);
        at = record.end;
        out.push_back(std::move(record));
    }
    printed(mixed.size());
    return out;
}

char commandOf(const Listing& listing, const SedStep& step) {
    return listing.entries[std::size_t(step.programIndex)].command;
}

SedTrace traceMake(const Listing& listing, const std::vector<Item>& items) {
    SedTrace out;
    for (const Entry& e : listing.entries)
        out.program.push_back(e.text);
    qsizetype cycle = -1, inputLine = 0;
    QByteArray pattern, hold, printed;
    bool afterCommand = false; // a space after a command is that command's
    for (const Item& item : items) {
        SedStep* step = out.steps.empty() ? nullptr : &out.steps.back();
        switch (item.kind) {
        case Kind::Input:
            inputLine = item.number;
            ++cycle;
            afterCommand = false;
            break;
        case Kind::Pattern:
            pattern = item.value;
            if (afterCommand && step) {
                step->pattern = pattern;
                // N and n read the next line (sed says no INPUT for it): the step is on it.
                const char c = step->command.isEmpty() ? 0 : commandOf(listing, *step);
                if (c == 'N' || c == 'n')
                    step->inputLine = ++inputLine;
            }
            break;
        case Kind::Hold:
            hold = item.value;
            if (afterCommand && step) {
                step->hold = hold;
                // After g sed shows the hold space alone: the pattern space is its copy.
                if (!step->command.isEmpty() && commandOf(listing, *step) == 'g')
                    step->pattern = pattern = hold;
            }
            break;
        case Kind::Command:
        case Kind::EndOfCycle: {
            SedStep s;
            s.cycle = std::max<qsizetype>(cycle, 0);
            s.inputLine = inputLine;
            s.pattern = pattern;
            s.hold = hold;
            s.output = printed;
            s.cycleEnd = item.kind == Kind::EndOfCycle;
            if (!s.cycleEnd) {
                s.programIndex = item.number;
                s.command = listing.entries[std::size_t(item.number)].text;
            }
            afterCommand = !s.cycleEnd;
            out.steps.push_back(std::move(s));
            break;
        }
        case Kind::Registers:
            break;
        case Kind::Output:
            printed += item.value;
            if (step)
                step->output = printed;
            break;
        }
    }
    return out;
}

// The part of a listing's entry that stands on its first script line as the user wrote it:
// sed's octal escapes as the bytes they are, a text of a, i or c left out (the user may have
// written it after "a\\" on the lines below), and of a command with a line end in its text its
// first line.
QByteArray scriptForm(QByteArrayView entry) {
    qsizetype at = 0;
    if (addressSkip(entry, at) && at < entry.size() && entry[at] == ',')
        addressSkip(entry, ++at);
    while (at < entry.size() && (entry[at] == '!' || entry[at] == ' '))
        ++at;
    if (at < entry.size() && QByteArrayView("aic").contains(entry[at]))
        entry = entry.first(at + 1);
    const qsizetype nl = entry.indexOf('\n');
    if (nl >= 0)
        entry = entry.first(nl);
    QByteArray out;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        if (entry[i] == '\\' && i + 1 < entry.size() && entry[i + 1] == 'o') {
            qsizetype j = i + 2;
            quint64 value = 0;
            while (j < entry.size() && j < i + 2 + 11 && isDigit(entry[j]) && entry[j] <= '7')
                value = value * 8 + quint64(entry[j++] - '0');
            if (j > i + 2) {
                out += char(value & 0xFF);
                i = j - 1;
                continue;
            }
        }
        out += entry[i];
    }
    return out;
}

} // namespace

SedTrace sedTraceParse(QByteArrayView output) {
    const Listing listing = listingRead(output);
    if (listing.end < 0)
        return {};
    return traceMake(listing, itemsRead(output, listing));
}

SedTrace sedTraceParse(QByteArrayView debug, QByteArrayView mixed) {
    const Listing listing = listingRead(debug);
    if (listing.end < 0)
        return sedTraceParse(mixed);
    const std::optional<std::vector<Item>> items = itemsMerged(debug, listing, mixed);
    if (!items)
        return sedTraceParse(mixed);
    SedTrace out = traceMake(listing, *items);
    // A listing with no cycles after it: sed -i read nothing.
    if (out.steps.empty())
        return sedTraceParse(mixed);
    return out;
}

std::vector<int> sedProgramMap(const std::vector<QByteArray>& program, QByteArrayView script) {
    std::vector<QByteArray> lines;
    for (qsizetype at = 0; at <= script.size();) {
        qsizetype end = at;
        while (end < script.size() && script[end] != '\n' && script[end] != '\r')
            ++end;
        lines.push_back(withoutSpaces(script.sliced(at, end - at)));
        if (end < script.size() && script[end] == '\r' && end + 1 < script.size() &&
            script[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
    std::vector<int> out;
    std::size_t line = 0;
    qsizetype column = 0; // several commands may share a line
    for (const QByteArray& entry : program) {
        const QByteArray want = withoutSpaces(scriptForm(entry));
        int found = -1;
        for (std::size_t l = line; l < lines.size() && found < 0; ++l) {
            const qsizetype hit = lines[l].indexOf(want, l == line ? column : 0);
            if (hit >= 0) {
                found = static_cast<int>(l);
                line = l;
                column = hit + want.size();
            }
        }
        out.push_back(found);
    }
    return out;
}

QByteArrayView firstLines(QByteArrayView text, qsizetype lines, bool* cut) {
    qsizetype at = 0;
    for (qsizetype n = 0; n < lines; ++n) {
        const qsizetype end = text.indexOf('\n', at);
        if (end < 0) {
            *cut = false;
            return text;
        }
        at = end + 1;
    }
    *cut = at < text.size();
    return text.first(at);
}

QString sedSpaceText(QByteArrayView shown) {
    QString out;
    QByteArray bytes; // the escaped bytes of the run so far
    const auto flush = [&] {
        for (qsizetype at = 0; at < bytes.size();) {
            // The longest valid UTF-8 from here, else one byte shown as its value.
            qsizetype len = 1;
            const auto lead = static_cast<unsigned char>(bytes[at]);
            if (lead >= 0xC2 && lead < 0xF5)
                len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const QByteArrayView one =
                QByteArrayView(bytes).sliced(at, std::min(len, bytes.size() - at));
            if (one.size() == len && len > 1 && one.isValidUtf8()) {
                out += QString::fromUtf8(one);
                at += len;
            } else {
                out += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
                ++at;
            }
        }
        bytes.clear();
    };
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c == '\\' && i + 1 < shown.size() && shown[i + 1] == 'o') {
            qsizetype j = i + 2;
            quint64 value = 0;
            while (j < shown.size() && j < i + 2 + 11 && shown[j] >= '0' && shown[j] <= '7')
                value = value * 8 + quint64(shown[j++] - '0');
            if (j > i + 2) {
                bytes += char(value & 0xFF);
                i = j - 1;
                continue;
            }
        }
        // A command's own text, as it is: its characters go with the escaped ones.
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t')) {
            bytes += char(c);
            continue;
        }
        flush();
        if (c == '\n') {
            out += QStringLiteral("\\n");
        } else if (c == '\t') {
            out += QStringLiteral("\\t");
        } else if (c == '\\' && i + 1 < shown.size() && uchar(shown[i + 1]) >= 0x20 &&
                   uchar(shown[i + 1]) < 0x80) {
            out += QLatin1Char('\\');
            out += QLatin1Char(shown[++i]);
        } else {
            out += QLatin1Char(char(c));
        }
    }
    flush();
    return out;
}

bool isSedTemplate(const QString& commandTemplate) {
    return templateRuns(commandTemplate, QLatin1StringView("sed"));
}

QByteArray sedTraceCommand(const QString& commandTemplate, QByteArrayView script) {
    if (!isSedTemplate(commandTemplate))
        return {};
    const auto line = [&](const char* options, const char* object, const char* result) {
        const QByteArray made =
            commandLineMake(templateWithOptions(commandTemplate, QLatin1StringView("sed"),
                                                QString::fromLatin1(options)),
                            script);
        return strReplace(
            strReplace(made, workFileArgument(ObjectWorkName), workFileArgument(object)),
            workFileArgument(ResultWorkName), workFileArgument(result));
    };
    // The second run only once the first has shown that sed took the script: its messages are
    // the first's again. One that ends otherwise than the first (sed -i with no file to edit,
    // as when the template gives sed the object on its standard input) gives no trace. sed -i
    // writes its temporary file beside the copy: a folder of the trace's own, made afresh, so that
    // one a stopped run left behind goes too. The second run is sandboxed: a script with e, r or
    // w (a command run, a file written) is run once only, and traced from the first run alone.
    const QByteArray folder = workFileArgument(TraceCopyFolderName);
    const QByteArray copy = QByteArray(TraceCopyFolderName) + '/' + TraceObjectWorkName;
    return line("--debug", TraceObjectWorkName, TraceWorkName) +
           "\nstatus=$?\nif [ \"$(head -c 13 " + workFileArgument(TraceWorkName) +
           ")\" = 'SED PROGRAM:' ] && rm -rf " + folder + " && mkdir " + folder + " && cp " +
           workFileArgument(TraceObjectWorkName) + ' ' + workFileArgument(copy.constData()) +
           "; then\n" + line("--debug -i --sandbox", copy.constData(), TraceDebugWorkName) +
           " 2>/dev/null\n[ $? -eq $status ] || : > " + workFileArgument(TraceDebugWorkName) +
           "\nfi\nexit $status\n";
}

ToolRun sedTraceTool(const RunInput& input) {
    ToolRun run;
    run.appDir = input.appDir;
    run.batchLine = sedTraceCommand(input.commandTemplate, input.script);
    if (run.batchLine.isEmpty())
        return run;
    bool cut = false;
    run.inputs = {
        {QString::fromLatin1(ScriptWorkName), input.script},
        {QString::fromLatin1(TraceObjectWorkName), firstLines(input.object, TraceLineLimit, &cut)}};
    run.batchName = QString::fromLatin1(TraceBatchName);
    run.emptied = {QString::fromLatin1(TraceWorkName), QString::fromLatin1(TraceDebugWorkName)};
    run.read = run.emptied;
    return run;
}

SedTraceRun sedTraceRead(const ToolOutcome& run, bool cut) {
    SedTraceRun out;
    out.fault = TraceFault::NotRun;
    out.run = run;
    out.console = run.batch.console;
    out.cut = cut;
    if (!run.finished() || run.output.size() < 2)
        return out;
    const QByteArray& text = run.output[0];
    out.trace = sedTraceParse(run.output[1], text);
    if (!text.startsWith("SED PROGRAM:"))
        out.fault = out.console.contains("debug") ? TraceFault::NoDebug : TraceFault::Rejected;
    else
        out.fault = TraceFault::None;
    return out;
}

} // namespace ruvex
