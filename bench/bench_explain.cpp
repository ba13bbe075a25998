// ruvex --explain's engine over a 2 000-line sed script and a 2 000-line gawk program (bound:
// 50 ms each), beside the tool's own reading of the same script (sed -n -f over an empty
// input, gawk --pretty-print to /dev/null: a process, so its start is in it too).

#include "benchutil.h"
#include "run/explain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// Repeats the whole set of kinds until at least the asked number of lines is reached, so the last
// pass may overshoot. One set is 9 lines, and 2000 asked for gives 223 sets, 2007 lines.
QByteArray sedScript(int lines) {
    const QByteArray kinds[] = {
        "/^start/,/^end/ s/\\([a-z]\\+\\)-\\([0-9]\\{2,\\}\\)/\\U\\2\\E:\\1/gp\n",
        "3,+2{ y/abc/xyz/; s|[[:space:]]*$||; }\n",
        "\\%^#%d\n",
        "$!N;P;D # a comment\n",
        "0~4 a\\\n  appended text\n",
        ":top\ns/\\(^\\|[^0-9.]\\)\\([0-9]\\+\\)\\([0-9]\\{3\\}\\)/\\1\\2,\\3/;t top\n",
        "/x\\{1,3\\}y*[^[:alnum:]_]z\\?/I,~3!s/\\<\\w\\+\\>/[&]/2g\n",
    };
    QByteArray out;
    for (int n = 0; n < lines;)
        for (const QByteArray& k : kinds) {
            out += k;
            // Two of the kinds span two lines, so newlines are counted rather than entries.
            n += int(k.count('\n'));
        }
    return out;
}

// As sedScript(), but each kind is a single line, so n serves both as the line count and as the
// number in the function names: f4, f11, f18 and so on. 2000 asked for gives 286 sets of 7, 2002
// lines.
QByteArray gawkProgram(int lines) {
    const QByteArray kinds[] = {
        "BEGIN { FS = \":\"; OFS = \"\\t\" }\n",
        "/^root/, /^daemon/ { print $1, $NF > \"out.txt\" }\n",
        "NR % 2 == 0 && $0 ~ \"a\\\\.b[[:digit:]]{2}\" { n++; sub(/x+/, \"y\") }\n",
        "$3 !~ /^[0-9]+$/ { for (i = 1; i <= NF; i++) count[$i]++ }  # tally\n",
        "function f@(a, b) { return a > b ? a : b }\n",
        "{ if (match($0, /\\y(foo|bar)\\y/)) printf \"%d %d\\n\", RSTART, RLENGTH }\n",
        "END { for (k in count) print k, count[k] | \"sort\"; close(\"sort\") }\n",
    };
    QByteArray out;
    for (int n = 0; n < lines;)
        for (const QByteArray& k : kinds) {
            // A function is defined once: each gets a name of its own.
            out += QByteArray(k).replace('@', QByteArray::number(n));
            ++n;
        }
    return out;
}

// The median time in ms of explaining the whole script afresh each time. A script the engine
// refuses ends the program, so the time of a reading cut short never reaches the figures. parts
// must not be null; it receives the count from the last repetition.
double explainMs(const QByteArray& script, const QString& templ, int reps, qsizetype* parts) {
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer timer;
        timer.start();
        const ruvex::Explanation e = ruvex::scriptExplain(script, templ);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (e.error) {
            std::fprintf(stderr, "refused at %d:%d: %s\n", e.error->line, e.error->column,
                         e.error->explanation.toUtf8().constData());
            std::exit(1);
        }
        *parts = e.parts.size();
    }
    return bench::medianOf(times);
}

} // namespace

// Measures the engine and the tool on each script in turn. The exit status is 0 only when both
// scripts stay within the bound; the tool's time is shown for comparison and decides nothing.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reps = bench::repsArgument(argc, argv, 21);
    constexpr double BoundMs = 50;
    QTemporaryDir dir;
    // templ is the command line the engine is told the script belongs to; tool is the command
    // really started, which finds "script" by its bare name because it runs inside the temporary
    // folder.
    const struct {
        const char* name;
        QByteArray script;
        QString templ;
        std::vector<QByteArray> tool;
    } cases[] = {
        {"sed",
         sedScript(2000),
         QStringLiteral("sed -f scr obj > res"),
         {"/usr/bin/sed", "-n", "-f", "script", "/dev/null"}},
        {"gawk",
         gawkProgram(2000),
         QStringLiteral("gawk -f scr obj > res"),
         {"/usr/bin/gawk", "--pretty-print=/dev/null", "-f", "script"}},
    };
    std::printf("%-5s %6s %6s %11s %13s %7s  (median of %d)\n", "tool", "lines", "parts",
                "explain ms", "tool parse ms", "ratio", reps);
    bool met = true;
    for (const auto& c : cases) {
        // Both cases use the same file name; opening for writing empties it, so gawk's program
        // replaces sed's script.
        QFile file(dir.filePath(QStringLiteral("script")));
        if (!file.open(QIODevice::WriteOnly) || file.write(c.script) != c.script.size())
            return 1;
        // Closed before the tool starts, since buffered bytes would otherwise be missing from what
        // it reads.
        file.close();
        qsizetype parts = 0;
        const double ms = explainMs(c.script, c.templ, reps, &parts);
        std::vector<double> toolTimes;
        for (int r = 0; r < reps; ++r)
            toolTimes.push_back(bench::spawnSeconds(QFile::encodeName(dir.path()), c.tool) * 1000);
        const double toolMs = bench::medianOf(toolTimes);
        const bool ok = ms <= BoundMs;
        // One miss is kept to the end, whatever the next case gives.
        met = met && ok;
        std::printf("%-5s %6lld %6lld %11.2f %13.2f %6.2fx  %s (bound %.0f ms)\n", c.name,
                    static_cast<long long>(c.script.count('\n')), static_cast<long long>(parts), ms,
                    toolMs, ms / toolMs, ok ? "met" : "MISSED", BoundMs);
    }
    return met ? 0 : 1;
}
