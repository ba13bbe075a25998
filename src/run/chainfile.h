#pragma once

#include "core/common.h"
#include "core/failure.h"
#include "run/chain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ruvex {

// Whether the path names a chain file (core/common's ChainFileExtension, case aside).
bool isChainFile(const QString& path);

// The chain file, plain text, a keyword a line (LF; a CR before it is allowed):
//
//     ruvex-chain 1
//     step SED
//     file scripts/clean.sed
//     step GAWK
//     inline 17
//     <17 bytes exactly>
//
// "step NAME" starts a step in the language of that name; its script is "file PATH" (relative
// to the chain file's folder, UTF-8, the rest of the line) or "inline N": the N bytes after that
// line's LF, as they are, then an LF. Blank lines and lines starting with "#" between the
// keywords are ignored.
struct ChainFileError {
    enum class Kind {
        None,
        NoHeader,          // the first line is not "ruvex-chain 1"
        UnknownKeyword,    // a line that is no keyword
        NoLanguage,        // "step" without a name
        ScriptOutsideStep, // "file" or "inline" before the first "step"
        SecondScript,      // a step with a second script
        NoScript,          // a step with neither
        NoPath,            // "file" without a path
        BadLength,         // "inline" without a byte count
        ShortInline,       // the file ends inside an inline script
        NoInlineEnd,       // no LF after an inline script
        NoSteps,           // no step at all
    };
    Kind kind = Kind::None;
    int line = 0; // from 1
    explicit operator bool() const { return kind != Kind::None; }
};

// The chain in the text; each step's scriptFile as written (relative), its script empty for a
// file. nullopt with the first error and its line.
std::optional<Chain> chainParse(QByteArrayView text, ChainFileError* error);
// The chain file's text: each step with a scriptFile as a "file" line (relativeTo: the chain
// file's folder), the others inline. A path with a line end cannot be written: nullopt.
std::optional<QByteArray> chainText(const Chain& chain, const QString& relativeTo);

// Reads the chain file and every script file it names (relative to its folder; each step's
// scriptFile then the absolute path). A file that cannot be read is failure (its path); a wrong
// chain file is error.
std::optional<Chain> chainFileLoad(const QString& path, ChainFileError* error, Failure* failure);

} // namespace ruvex
