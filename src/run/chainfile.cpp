/*
 * Turns the text of a chain file into a chain and back. chainParse walks the bytes with one
 * position, reading keyword lines up to their LF and inline scripts by their byte count, so that a
 * script may hold any bytes, even lines that look like keywords. chainText writes what chainParse
 * accepts and refuses names and paths that would not read back the same. chainFileLoad parses
 * first, then fills in the scripts that the steps name by path.
 */
#include "run/chainfile.h"

#include "core/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace ruvex {

namespace {

constexpr QByteArrayView Header = "ruvex-chain 1";

// A keyword line's words: the keyword, and the rest after one space.
struct KeyLine {
    QByteArrayView keyword;
    QByteArrayView rest;
};

// Splits at the first space only, so further blanks stay in rest: a path keeps them, while "inline
// 5" with two spaces leaves " 5", which lengthOf refuses.
KeyLine keyLine(QByteArrayView line) {
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return {line, {}};
    return {line.first(space), line.sliced(space + 1)};
}

// A byte count as written: digits only, no sign, no leading blank, at most what a text can hold.
std::optional<qsizetype> lengthOf(QByteArrayView digits) {
    // Fifteen digits stay far below the limit of a 64-bit qsizetype, so the sum below cannot
    // overflow.
    if (digits.isEmpty() || digits.size() > 15)
        return std::nullopt;
    qsizetype n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<Chain> failed(ChainFileError* error, ChainFileError::Kind kind, int line) {
    if (error)
        *error = {kind, line};
    return std::nullopt;
}

} // namespace

bool isChainFile(const QString& path) {
    return path.endsWith(QLatin1StringView(ChainFileExtension), Qt::CaseInsensitive);
}

std::optional<Chain> chainParse(QByteArrayView text, ChainFileError* error) {
    using Kind = ChainFileError::Kind;
    if (error)
        *error = {};
    Chain chain;
    bool scripted = false; // the last step has its script
    qsizetype at = 0;
    int line = 0;
    // True before the first step too, so that the first "step" line is accepted and a file without
    // steps gets as far as the NoSteps check.
    const auto stepDone = [&]() { return chain.steps.isEmpty() || scripted; };
    while (at < text.size()) {
        ++line;
        const qsizetype end = text.indexOf('\n', at);
        QByteArrayView l = text.sliced(at, (end < 0 ? text.size() : end) - at);
        at = end < 0 ? text.size() : end + 1;
        if (l.endsWith('\r'))
            l.chop(1);
        if (line == 1) {
            if (l != Header)
                return failed(error, Kind::NoHeader, line);
            continue;
        }
        if (l.isEmpty() || l.startsWith('#'))
            continue;
        const KeyLine k = keyLine(l);
        if (k.keyword == "step") {
            if (!stepDone())
                return failed(error, Kind::NoScript, line);
            if (k.rest.trimmed().isEmpty())
                return failed(error, Kind::NoLanguage, line);
            chain.steps.push_back({QString::fromUtf8(k.rest.trimmed()), {}, {}});
            scripted = false;
        } else if (k.keyword == "file" || k.keyword == "inline") {
            if (chain.steps.isEmpty())
                return failed(error, Kind::ScriptOutsideStep, line);
            if (scripted)
                return failed(error, Kind::SecondScript, line);
            ChainStep& step = chain.steps.last();
            if (k.keyword == "file") {
                if (k.rest.isEmpty())
                    return failed(error, Kind::NoPath, line);
                step.scriptFile = QString::fromUtf8(k.rest);
            } else {
                const std::optional<qsizetype> n = lengthOf(k.rest);
                if (!n)
                    return failed(error, Kind::BadLength, line);
                // Without an LF after the count no script can follow, not even an empty one. The
                // bytes left are compared with the count before slicing, since sliced must stay
                // inside the text.
                if (end < 0 || text.size() - at < *n)
                    return failed(error, Kind::ShortInline, line);
                step.script = text.sliced(at, *n).toByteArray();
                // The script starts on the next line; its closing LF ends the line it ends on.
                line += 1 + int(step.script.count('\n'));
                at += *n;
                // The closing LF is needed even at the end of the file and is not part of the
                // script. A CR before it is refused here, unlike on keyword lines, unless the
                // count includes it.
                if (at >= text.size() || text[at] != '\n')
                    return failed(error, Kind::NoInlineEnd, line);
                ++at;
            }
            scripted = true;
        } else {
            return failed(error, Kind::UnknownKeyword, line);
        }
    }
    if (line == 0)
        return failed(error, Kind::NoHeader, 1);
    if (!stepDone())
        return failed(error, Kind::NoScript, line);
    if (chain.steps.isEmpty())
        return failed(error, Kind::NoSteps, line);
    return chain;
}

std::optional<QByteArray> chainText(const Chain& chain, const QString& relativeTo) {
    QByteArray out = Header.toByteArray() + '\n';
    const QDir base(relativeTo);
    for (const ChainStep& step : chain.steps) {
        const QByteArray name = step.language.toUtf8();
        // chainParse trims the name and ends it at the line end, so a name with blanks around it
        // would come back changed.
        if (name.contains('\n') || name.contains('\r') || name.trimmed() != name || name.isEmpty())
            return std::nullopt;
        out += "step " + name + '\n';
        if (!step.scriptFile.isEmpty()) {
            const QString path = relativeTo.isEmpty() || QDir::isRelativePath(step.scriptFile)
                                     ? step.scriptFile
                                     : base.relativeFilePath(step.scriptFile);
            const QByteArray bytes = path.toUtf8();
            // A CR inside a path survives, but one at its end would be dropped by chainParse as
            // part of the line end.
            if (bytes.contains('\n') || bytes.endsWith('\r'))
                return std::nullopt;
            out += "file " + bytes + '\n';
        } else {
            out += "inline " + QByteArray::number(step.script.size()) + '\n' + step.script + '\n';
        }
    }
    return out;
}

std::optional<Chain> chainFileLoad(const QString& path, ChainFileError* error, Failure* failure) {
    FileState state = FileState::NoPath;
    const QByteArray text = textFileRead(path, &state, failure);
    if (state != FileState::Opened) {
        // A failure already set by textFileRead is kept; the general one is set only when there is
        // none.
        if (failure && !*failure)
            failureSet(failure, Failure::Kind::Read, path);
        return std::nullopt;
    }
    std::optional<Chain> chain = chainParse(text, error);
    if (!chain)
        return std::nullopt;
    const QDir folder = QFileInfo(path).dir();
    for (ChainStep& step : chain->steps) {
        if (step.scriptFile.isEmpty())
            continue;
        // Resolved against the chain file's folder, not the current one: "../b.sed" named in a
        // chain file in /w/chains becomes "/w/b.sed". An absolute path keeps its place.
        step.scriptFile = QDir::cleanPath(folder.absoluteFilePath(step.scriptFile));
        FileState s = FileState::NoPath;
        step.script = textFileRead(step.scriptFile, &s, failure);
        if (s != FileState::Opened) {
            if (failure && !*failure)
                failureSet(failure, Failure::Kind::Read, step.scriptFile);
            return std::nullopt;
        }
    }
    return chain;
}

} // namespace ruvex
