#pragma once

#include "run/chain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ruvex {

// ファイル > シェルスクリプトとして書き出す: a POSIX sh script that runs the script over each file
// named on its command line in turn, or over standard input, as the panel runs its object: the
// script's bytes exactly as Script.$$$, each input as Object.$$$, the language's command line as
// the panel's temp.bat, in a work folder of its own; each result goes to standard output. Its
// exit status is the last failing run's, 0 when every run succeeded.
QByteArray shellScriptMake(const QString& language, const QString& commandTemplate,
                           QByteArrayView script);

// The same for a chain (each step's template in step order): every step's script exactly, and the
// steps as one pipeline, the chain's temp.bat; a chain of one step is that step's script.
QByteArray shellChainMake(const Chain& chain, const QStringList& templates);

// sh commands that write the bytes exactly into file (a shell word): a quoted here-document, or
// printf escapes where one cannot hold them (a NUL, no line end at the end).
QByteArray shellWriteExactly(QByteArrayView bytes, const QByteArray& file);

} // namespace ruvex
