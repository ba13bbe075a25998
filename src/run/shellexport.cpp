/*
 * Builds the text of a POSIX sh script that makes a temporary work folder, recreates each step's
 * script and the batch line in it, and calls a run function for each input. A single script is
 * passed on as a chain of one, so both exports share one path. Script and batch bytes go through
 * one writer, which picks a here-document or printf by what the bytes hold.
 */
#include "run/shellexport.h"

#include "run/chain.h"
#include "run/commandline.h"

#include <QList>

namespace ruvex {

namespace {

// A here-document's end line that no line of the text is.
QByteArray delimiterFor(QByteArrayView text) {
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    QByteArray delimiter = "RUVEX_SCRIPT_END";
    // A text with the line RUVEX_SCRIPT_END gets RUVEX_SCRIPT_END_1, or _2 if that is a line of it
    // too; otherwise the shell would end the document early and run the rest as commands.
    for (int n = 1; lines.contains(delimiter); ++n)
        delimiter = "RUVEX_SCRIPT_END_" + QByteArray::number(n);
    return delimiter;
}

// printf commands that write the bytes exactly into `file` (a shell word), a line each: for
// bytes a here-document cannot hold (a NUL, no line end at the end).
QByteArray printfLines(QByteArrayView bytes, const QByteArray& file) {
    QByteArray out;
    QByteArray format;
    const auto flush = [&] {
        if (format.isEmpty())
            return;
        out += "printf '" + format + "' >>" + file + '\n';
        format.clear();
    };
    // Each printf appends, so the file is emptied first; for empty bytes this line alone creates
    // it.
    out += ": >" + file + '\n';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // The chunk is printf's format inside single quotes, so % and backslash are doubled and a
        // quote becomes \047. Octal is padded to three digits so that a digit after it stays text:
        // NUL then 1 gives \0001.
        if (u == '%')
            format += "%%";
        else if (u == '\\')
            format += "\\\\";
        else if (u >= 0x20 && u < 0x7f && u != '\'')
            format += c;
        else
            format += '\\' + QByteArray::number(u, 8).rightJustified(3, '0');
        // The check comes after a whole escape, so none is split between two commands.
        if (u == '\n' || format.size() > 96)
            flush();
    }
    flush();
    return out;
}

} // namespace

QByteArray shellWriteExactly(QByteArrayView bytes, const QByteArray& file) {
    const bool hereDocument = !bytes.isEmpty() && bytes.endsWith('\n') && !bytes.contains('\0');
    if (!hereDocument)
        return printfLines(bytes, file);
    const QByteArray delimiter = delimiterFor(bytes);
    // The quoted delimiter keeps the shell from expanding $, backquotes and backslashes in the
    // text.
    return "cat >" + file + " <<'" + delimiter + "'\n" + bytes.toByteArray() + delimiter + '\n';
}

QByteArray shellScriptMake(const QString& language, const QString& commandTemplate,
                           QByteArrayView script) {
    return shellChainMake(Chain{{{language, script.toByteArray(), QString()}}}, {commandTemplate});
}

QByteArray shellChainMake(const Chain& chain, const QStringList& templates) {
    // The languages' names go into a comment only: one line of printable text.
    QStringList languages;
    for (const ChainStep& step : chain.steps)
        languages << step.language;
    QByteArray name = languages.join(QStringLiteral(" | ")).toUtf8();
    // A line end here would close the shell comment and leave the rest of the name to run as a
    // command.
    name.replace('\n', ' ').replace('\r', ' ');
    const QByteArray batch = chainBatchLine(chain, templates);
    QByteArray out;
    out += "#!/bin/sh\n"
           "# " +
           name + (chain.steps.size() > 1 ? " chain" : " script") +
           " written by Ruvex. It runs over each FILE in turn, or over\n"
           "# standard input, as the panel runs its object, and writes each result to standard\n"
           "# output.   Usage: sh THIS-FILE [FILE...]\n"
           "work=$(mktemp -d \"${TMPDIR:-/tmp}/ruvex.XXXXXX\") || exit 2\n"
           "trap 'rm -rf \"$work\"' EXIT\n"
           "trap 'exit 129' HUP\n"
           "trap 'exit 130' INT\n"
           "trap 'exit 143' TERM\n";
    for (qsizetype k = 0; k < chain.steps.size(); ++k) {
        out += chain.steps.size() > 1
                   ? "\n# The script of step " + QByteArray::number(k + 1) + ", byte for byte.\n"
                   : QByteArray("\n# The script, byte for byte.\n");
        // The name stands in double quotes, where an unescaped $$ would turn into the shell's
        // process ID.
        out +=
            shellWriteExactly(chain.steps[k].script,
                              "\"$work/" + chainScriptName(k).toLatin1().replace("$", "\\$") + '"');
    }
    out += chain.steps.size() > 1 ? "\n# The steps as one pipeline, as the panel's temp.bat.\n"
                                  : "\n# The command, as the panel's temp.bat.\n";
    out += shellWriteExactly(batch, "\"$work/temp.bat\"");
    // Result is emptied before each run so that an earlier file's result is not printed again. The
    // cd stays in a subshell, so relative FILE names still resolve. A later success does not clear
    // failed: statuses 0, 2, 0 exit with 2.
    out += "\n"
           "run() {\n"
           "    : >\"$work/Result.\\$\\$\\$\"\n"
           "    (cd \"$work\" && sh temp.bat)\n"
           "    status=$?\n"
           "    cat \"$work/Result.\\$\\$\\$\" || status=1\n"
           "    return \"$status\"\n"
           "}\n"
           "\n"
           "failed=0\n"
           "if [ \"$#\" -eq 0 ]; then\n"
           "    cat >\"$work/Object.\\$\\$\\$\" || exit 1\n"
           "    run || failed=$?\n"
           "else\n"
           "    for file in \"$@\"; do\n"
           "        if cat -- \"$file\" >\"$work/Object.\\$\\$\\$\"; then\n"
           "            run || failed=$?\n"
           "        else\n"
           "            failed=1\n"
           "        fi\n"
           "    done\n"
           "fi\n"
           "exit \"$failed\"\n";
    return out;
}

} // namespace ruvex
