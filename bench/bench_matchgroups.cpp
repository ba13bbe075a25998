// 一致と組's engine over the pane's 10 MB of object (every match counted, 1 000 kept) beside the
// tool's own pass over the same file: grep -ob, sed's s/RE/[&]/g, gawk's gsub (each a process,
// so its start is in it too), all in C.UTF-8.

#include "benchutil.h"
#include "run/regexmatches.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

// Runs each pattern through the engine in memory and through the tool on a file of the same bytes,
// turn about, and prints the medians. There is no target: the status is 1 only when the object
// cannot be written or a tool leaves no output.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reps = bench::repsArgument(argc, argv, 7);
    // Replaces a locale set by the caller, so that the spawned tools inherit this one and read the
    // bytes the same way on every machine.
    setenv("LC_ALL", "C.UTF-8", 1);
    QTemporaryDir dir;
    const QByteArray text = bench::sampleText(qsizetype(10) << 20);
    const QString path = dir.filePath(QStringLiteral("object"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    // The tools read this file while the engine reads text, so everything must be on file before
    // the first turn.
    file.close();
    using Tool = ruvex::ExplainDialect::Tool;
    using Syntax = ruvex::MatchDialect::Syntax;
    const QByteArray object = QFile::encodeName(path);
    // Not /dev/null: grep stops at its first match when its output goes nowhere.
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    // Each row states one search twice, as the engine's pattern and dialect and as the tool's
    // arguments. Change both together, or the ratio compares different work; in the second row the
    // last true goes with grep's -w.
    const struct {
        const char* name;
        QByteArray pattern;
        ruvex::MatchDialect dialect;
        std::vector<QByteArray> tool;
    } cases[] = {
        {"grep cat", "cat", {Tool::Grep, Syntax::Basic}, {"/usr/bin/grep", "-ob", "cat", object}},
        {"grep -w",
         "[a-z]*at",
         {Tool::Grep, Syntax::Basic, false, false, false, true},
         {"/usr/bin/grep", "-obw", "[a-z]*at", object}},
        {"sed groups",
         "\\(c\\)a\\(t\\)",
         {Tool::Sed, Syntax::Basic},
         {"/usr/bin/sed", "s/\\(c\\)a\\(t\\)/[&]/g", object}},
        {"gawk",
         "[0-9]+",
         {Tool::Gawk, Syntax::Awk},
         {"/usr/bin/gawk", "{ gsub(/[0-9]+/, \"[&]\") } 1", object}},
    };
    std::printf("%-11s %9s %10s %8s %7s  (10 MB, median of %d)\n", "case", "matches", "engine ms",
                "tool ms", "ratio", reps);
    for (const auto& c : cases) {
        std::vector<double> mine, theirs;
        qsizetype count = 0;
        for (int r = 0; r < reps; ++r) {
            // Taking turns spreads a drift in the machine's load over both sides instead of
            // charging it to one.
            bench::alternate(
                r,
                [&] {
                    QElapsedTimer timer;
                    timer.start();
                    const ruvex::RegexMatches found =
                        ruvex::regexMatches(text, c.pattern, c.dialect, {}, "");
                    // The clock is read before the found matches are released, so freeing them is
                    // not in the figure.
                    mine.push_back(timer.nsecsElapsed() / 1e6);
                    count = found.count;
                },
                [&] {
                    theirs.push_back(
                        bench::spawnSeconds(QFile::encodeName(dir.path()), c.tool, out) * 1000);
                });
        }
        // An empty output means the tool failed or matched nothing, and its time would then be no
        // measure of the same work.
        if (QFileInfo(QFile::decodeName(out)).size() == 0) {
            std::fprintf(stderr, "%s wrote nothing\n", c.name);
            return 1;
        }
        // Below 1x the engine is the quicker: 25 ms beside the tool's 50 ms prints 0.50x.
        const double ms = bench::medianOf(mine), toolMs = bench::medianOf(theirs);
        std::printf("%-11s %9lld %10.1f %8.1f %6.2fx\n", c.name, static_cast<long long>(count), ms,
                    toolMs, ms / toolMs);
    }
    return 0;
}
