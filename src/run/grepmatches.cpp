#include "run/grepmatches.h"

#include "core/linecursor.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

namespace ruvex {

bool isGrepTemplate(const QString& commandTemplate) {
    return templateRuns(commandTemplate, QLatin1StringView("grep"));
}

namespace {

// A shell function that stands for grep in the template: the shell has split the user's words
// (quotes, variables), and it passes on only the options that choose what matches, so that the
// shape of the output is its own ("m": offset and bytes of each match, or of each selected line
// under -v, after a "z" line when records end in NUL; "c": the count). An option it does not
// know goes on as it is, so that grep refuses it as the run's own grep did.
constexpr char GrepFilter[] = R"sh(ruvex_grep() {
  ruvex_shape=$1; shift
  ruvex_z= ruvex_v= ruvex_end= ruvex_n=$#
  ruvex_long='after-context:D before-context:D context:D binary-files:K basic-regexp:k
    byte-offset:d binary:k color:o colour:o count:d dereference-recursive:d devices:K
    directories:K exclude:K exclude-dir:K exclude-from:K extended-regexp:k file:K
    files-with-matches:d files-without-match:d fixed-strings:k group-separator:D help:d
    ignore-case:k include:K initial-tab:d invert-match:v label:D line-buffered:d line-number:d
    line-regexp:k max-count:K no-filename:d no-group-separator:d no-ignore-case:k no-messages:d
    null:d null-data:z only-matching:d perl-regexp:k quiet:d recursive:d regexp:K silent:d
    text:k version:d with-filename:d word-regexp:k'
  while [ "$ruvex_n" -gt 0 ]; do
    ruvex_a=$1; shift; ruvex_n=$((ruvex_n - 1))
    if [ -n "$ruvex_end" ] || [ "$ruvex_a" = - ]; then
      set -- "$@" "$ruvex_a"; continue
    fi
    case $ruvex_a in
    --) ruvex_end=1; set -- "$@" --;;
    --*)
      ruvex_name=${ruvex_a#--}; ruvex_name=${ruvex_name%%=*}
      ruvex_class= ruvex_count=0
      for ruvex_o in $ruvex_long; do
        case ${ruvex_o%:*} in
        "$ruvex_name") ruvex_class=${ruvex_o#*:}; ruvex_count=1; break;;
        "$ruvex_name"*)
          # --colo: colour is color
          [ "$ruvex_class" = o ] && [ "${ruvex_o#*:}" = o ] && continue
          ruvex_class=${ruvex_o#*:}; ruvex_count=$((ruvex_count + 1));;
        esac
      done
      case $ruvex_a in *=*) ruvex_eq=1;; *) ruvex_eq=;; esac
      if [ "$ruvex_count" -ne 1 ]; then ruvex_class=u; fi
      case $ruvex_class$ruvex_eq in
      k|z|v) set -- "$@" "$ruvex_a"
        [ "$ruvex_class" = z ] && ruvex_z=1
        [ "$ruvex_class" = v ] && ruvex_v=1;;
      K1) set -- "$@" "$ruvex_a";;
      K) set -- "$@" "$ruvex_a"
        if [ "$ruvex_n" -gt 0 ]; then set -- "$@" "$1"; shift; ruvex_n=$((ruvex_n - 1)); fi;;
      d|D1|o|o1) ;;
      D) if [ "$ruvex_n" -gt 0 ]; then shift; ruvex_n=$((ruvex_n - 1)); fi;;
      *) set -- "$@" "$ruvex_a";;
      esac;;
    -?*)
      ruvex_rest=${ruvex_a#-}
      while [ -n "$ruvex_rest" ]; do
        ruvex_c=${ruvex_rest%"${ruvex_rest#?}"}; ruvex_rest=${ruvex_rest#?}
        case $ruvex_c in
        v) ruvex_v=1; set -- "$@" -v;;
        z) ruvex_z=1; set -- "$@" -z;;
        [EFGPiywxaIU]) set -- "$@" "-$ruvex_c";;
        [efmdD])
          if [ -n "$ruvex_rest" ]; then set -- "$@" "-$ruvex_c" "$ruvex_rest"
          elif [ "$ruvex_n" -gt 0 ]; then
            set -- "$@" "-$ruvex_c" "$1"; shift; ruvex_n=$((ruvex_n - 1))
          else set -- "$@" "-$ruvex_c"
          fi
          ruvex_rest=;;
        [ABC])
          if [ -z "$ruvex_rest" ] && [ "$ruvex_n" -gt 0 ]; then
            shift; ruvex_n=$((ruvex_n - 1))
          fi
          ruvex_rest=;;
        [nbHhclLoqsTZrRuV0123456789]) ;;
        *) set -- "$@" "-$ruvex_c";;
        esac
      done;;
    *) [ -n "${POSIXLY_CORRECT+x}" ] && ruvex_end=1
      set -- "$@" "$ruvex_a";;
    esac
  done
  if [ "$ruvex_shape" = c ]; then grep --color=never -h -c "$@"; return; fi
  [ -n "$ruvex_z" ] && printf 'z\n'
  if [ -n "$ruvex_v" ]; then grep --color=never -h -b "$@"; else grep --color=never -h -o -b "$@"; fi
}
)sh";

} // namespace

QByteArray grepMatchCommand(const QString& commandTemplate, QByteArrayView script) {
    if (!isGrepTemplate(commandTemplate))
        return {};
    const QByteArray result = workFileArgument(ResultWorkName);
    const QString rest = commandTemplate.trimmed().mid(4); // after "grep"
    const auto grep = [&](const char* shape) {
        return commandLineMake(QLatin1StringView("ruvex_grep ") + QLatin1StringView(shape) + rest,
                               script);
    };
    const QByteArray matches = strReplace(grep("m"), result, workFileArgument(MatchWorkName));
    const QByteArray count = strReplace(grep("c"), result, workFileArgument(MatchCountWorkName));
    // grep's own status tells whether it took the pattern; the count's is that of the first.
    return GrepFilter + matches + "\nstatus=$?\n" + count + "\nexit $status\n";
}

std::vector<GrepMatch> grepMatchesParse(QByteArrayView output, qsizetype textSize) {
    std::vector<GrepMatch> out;
    // Under -z grep ends each record in a NUL, and a match may hold a line end.
    const bool nul = output.startsWith("z\n");
    for (LineCursor lines(output, nul ? 2 : 0, nul ? '\0' : '\n'); lines.next();) {
        const QByteArrayView line = lines.line();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        bool ok = false;
        const qlonglong offset = line.first(colon).toLongLong(&ok);
        if (!ok || offset < 0 || offset >= textSize)
            continue;
        const qsizetype length = std::min<qsizetype>(line.size() - colon - 1, textSize - offset);
        if (length > 0)
            out.push_back({static_cast<qsizetype>(offset), length});
    }
    return out;
}

ToolRun grepMatchTool(const QString& appDir, const QString& commandTemplate,
                      QByteArrayView script) {
    ToolRun run;
    run.appDir = appDir;
    // No inputs are set, so the script and object must already be in appDir.
    run.batchLine = grepMatchCommand(commandTemplate, script);
    // The object work file is the one the run has just written.
    run.batchName = QString::fromLatin1(MatchBatchName);
    // grepMatchesRead() relies on this order: matches first, count second.
    run.emptied = {QString::fromLatin1(MatchWorkName), QString::fromLatin1(MatchCountWorkName)};
    run.read = run.emptied;
    return run;
}

GrepMatches grepMatchesRead(const ToolOutcome& run, qsizetype objectSize) {
    GrepMatches out;
    out.run = run;
    out.console = run.batch.console;
    const int status = run.batch.exitStatus;
    // grep exits with 1 when nothing matched, which is a valid result with no matches; 2 and above
    // are errors.
    out.ok = run.finished() && (status == 0 || status == 1);
    if (!out.ok)
        return out;
    out.matches = grepMatchesParse(run.output[0], objectSize);
    out.lines = run.output[1].trimmed().toLongLong();
    return out;
}

} // namespace ruvex
