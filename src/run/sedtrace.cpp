/*
 * Runs sed with --debug over the object's first lines and turns the text it writes into steps that
 * pair a command with the spaces and output after it. sedTraceRun takes the batch line from
 * sedTraceCommand and the cut object from firstLines, then gives the trace file's text to
 * sedTraceParse. sedProgramMap and sedSpaceText serve the parsed result: one ties sed's listing to
 * the script's lines, the other makes a space readable.
 */
#include "run/sedtrace.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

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

// The value after a "KEY:" and the spaces that align it.
QByteArray valueAfter(QByteArrayView line, qsizetype keyLength) {
    QByteArrayView v = line.sliced(keyLength);
    while (!v.isEmpty() && v.front() == ' ')
        v = v.sliced(1);
    return v.toByteArray();
}

} // namespace

SedTrace sedTraceParse(QByteArrayView output) {
    SedTrace out;
    enum class Part { Start, Program, Run } part = Part::Start;
    qsizetype cycle = 0, inputLine = 0;
    // The values last seen. A new step starts from them, so it has its spaces and output even when
    // no PATTERN or HOLD line follows it.
    QByteArray pattern, hold, printed;
    bool afterCommand = false;
    bool readsNext = false; // the last command was N or n, which may read the next line
    qsizetype at = 0;
    while (at < output.size()) {
        qsizetype end = output.indexOf('\n', at);
        if (end < 0)
            end = output.size();
        const QByteArrayView line = output.sliced(at, end - at);
        at = end + 1;
        if (part == Part::Start) {
            if (line == "SED PROGRAM:")
                part = Part::Program;
            continue;
        }
        if (part == Part::Program) {
            // Listing entries are indented by two spaces. The first line without that indent ends
            // the listing and is itself read below as part of the run.
            if (line.startsWith("  ")) {
                out.program.push_back(line.sliced(2).trimmed().toByteArray());
                continue;
            }
            part = Part::Run;
        }
        if (line.startsWith("INPUT:")) {
            const qsizetype word = line.lastIndexOf(" line ");
            if (word >= 0)
                inputLine = line.sliced(word + 6).toLongLong();
            afterCommand = false;
        } else if (line.startsWith("PATTERN:")) {
            pattern = valueAfter(line, 8);
            // A PATTERN line before the cycle's first command shows the space it starts with and
            // belongs to no step. afterCommand is set only once a step was pushed, so back() has
            // an element.
            if (afterCommand) {
                out.steps.back().pattern = pattern;
                // N and n read the next line (sed says no INPUT for it): the step is on it.
                if (readsNext)
                    out.steps.back().inputLine = ++inputLine;
            }
            readsNext = false;
        } else if (line.startsWith("HOLD:")) {
            hold = valueAfter(line, 5);
            if (afterCommand)
                out.steps.back().hold = hold;
        } else if (line.startsWith("COMMAND:")) {
            SedStep step;
            step.cycle = cycle;
            step.inputLine = inputLine;
            step.command = line.sliced(8).trimmed().toByteArray();
            step.pattern = pattern;
            step.hold = hold;
            step.output = printed;
            readsNext = step.command.endsWith('N') || step.command.endsWith('n');
            // Equal commands all get the index of the first one in the listing; a command that is
            // not listed keeps -1.
            for (std::size_t k = 0; k < out.program.size(); ++k)
                if (out.program[k] == step.command) {
                    step.programIndex = static_cast<qsizetype>(k);
                    break;
                }
            out.steps.push_back(std::move(step));
            afterCommand = true;
        } else if (line.startsWith("END-OF-CYCLE:")) {
            ++cycle;
            afterCommand = false;
            readsNext = false;
        } else if (!line.startsWith("MATCHED REGEX REGISTERS") && !line.startsWith("  regex[")) {
            // What the script printed (or the cycle's end printed): the last step's output.
            printed += line.toByteArray() + '\n';
            // printed only grows, so each step holds the whole output up to its own. Text that
            // comes before the first command waits in printed until a step copies it.
            if (!out.steps.empty())
                out.steps.back().output = printed;
        }
    }
    return out;
}

// Searches forward from the end of the last hit, so repeated commands land on successive places:
// the listing p, p, d over the script lines "p;p" and "d" gives 0, 0, 1. An entry that is not
// found leaves the position alone, and later entries are still looked for from there.
std::vector<int> sedProgramMap(const std::vector<QByteArray>& program, QByteArrayView script) {
    std::vector<QByteArray> lines;
    for (qsizetype at = 0; at <= script.size();) {
        qsizetype end = at;
        while (end < script.size() && script[end] != '\n' && script[end] != '\r')
            ++end;
        lines.push_back(withoutSpaces(script.sliced(at, end - at)));
        // CR LF is one line end; counting it as two would shift the index of every later line.
        if (end < script.size() && script[end] == '\r' && end + 1 < script.size() &&
            script[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
    std::vector<int> out;
    std::size_t line = 0;
    qsizetype column = 0; // several commands may share a line
    for (const QByteArray& entry : program) {
        const QByteArray want = withoutSpaces(entry);
        int found = -1;
        for (std::size_t l = line; l < lines.size() && found < 0; ++l) {
            // The column holds only for the line of the last hit; lines after it are searched from
            // their start.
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

// Neighbouring octal escapes are gathered in bytes before decoding, because sed escapes each byte
// of a character by itself; whatever else follows flushes them first, which keeps the order.
QString sedSpaceText(QByteArrayView shown) {
    QString out;
    QByteArray bytes; // the escaped bytes of the run so far
    const auto flush = [&] {
        for (qsizetype at = 0; at < bytes.size();) {
            // The longest valid UTF-8 from here, else one byte shown as its value.
            qsizetype len = 1;
            const auto lead = static_cast<unsigned char>(bytes[at]);
            // Only 0xC2 to 0xF4 can start a character of several bytes: 0xE3 asks for three. Any
            // other byte keeps length 1 and is shown as its value.
            if (lead >= 0xC2 && lead < 0xF5)
                len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // A character cut off at the end of the run gives a shorter slice than len, and its
            // lead byte is then shown as a value.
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
        if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == 'o') {
            qsizetype j = i + 2;
            quint64 value = 0;
            // Eleven digits are enough for a sign-extended 32-bit value; the mask below keeps its
            // low byte, so 343 and 37777777743 both give 0xE3.
            while (j < shown.size() && j < i + 2 + 11 && shown[j] >= '0' && shown[j] <= '7')
                value = value * 8 + quint64(shown[j++] - '0');
            if (j > i + 2) {
                bytes += char(value & 0xFF);
                i = j - 1;
                continue;
            }
        }
        flush();
        // Both characters of an escape are taken at once. Otherwise the second backslash of
        // "\\o343" would be read as the start of an octal escape.
        if (shown[i] == '\\' && i + 1 < shown.size()) {
            out += QLatin1Char('\\');
            out += QLatin1Char(shown[++i]);
            continue;
        }
        out += QString::fromUtf8(shown.sliced(i, 1));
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
    QByteArray line = commandLineMake(
        templateWithOptions(commandTemplate, QLatin1StringView("sed"), QStringLiteral("--debug")),
        script);
    // The trace gets object and result files of its own, so that it does not overwrite those of an
    // ordinary run.
    line =
        strReplace(line, workFileArgument(ObjectWorkName), workFileArgument(TraceObjectWorkName));
    return strReplace(line, workFileArgument(ResultWorkName), workFileArgument(TraceWorkName)) +
           '\n';
}

SedTraceRun sedTraceRun(const QString& appDir, const QString& commandTemplate,
                        QByteArrayView script, QByteArrayView object, BatchWaiter& waiter,
                        Failure* failure) {
    SedTraceRun out;
    // Stays so on both early returns: a template that does not start with sed, and a run that did
    // not finish.
    out.fault = TraceFault::NotRun;
    ToolRun run;
    run.appDir = appDir;
    run.batchLine = sedTraceCommand(commandTemplate, script);
    if (run.batchLine.isEmpty())
        return out;
    // Building this list also sets out.cut, through firstLines.
    run.inputs = {
        {QString::fromLatin1(ScriptWorkName), script},
        {QString::fromLatin1(TraceObjectWorkName), firstLines(object, TraceLineLimit, &out.cut)}};
    run.batchName = QString::fromLatin1(TraceBatchName);
    run.emptied = {QString::fromLatin1(TraceWorkName)};
    run.read = {QString::fromLatin1(TraceWorkName)};
    out.run = toolRun(run, waiter);
    out.console = out.run.batch.console;
    // The caller's failure is left untouched when the run reports none.
    if (failure && out.run.failure)
        *failure = out.run.failure;
    if (!out.run.finished())
        return out;
    const QByteArray& text = out.run.output[0];
    out.trace = sedTraceParse(text);
    // Without the listing's heading sed did not get as far as a trace. A console text that
    // mentions "debug" is taken as a refusal of the option, any other as a refusal of the script.
    if (!text.startsWith("SED PROGRAM:"))
        out.fault = out.console.contains("debug") ? TraceFault::NoDebug : TraceFault::Rejected;
    else
        out.fault = TraceFault::None;
    return out;
}

} // namespace ruvex
