/*
 * Keeps test cases as plain files beside a script, compares a run with them and writes the verdict
 * as TAP text. casesList finds the cases by their input files, caseRead loads one, casePasses
 * judges it and tapCaseText reports it, while caseWrite and caseExpectedWrite store new
 * expectations. Paths stay raw bytes throughout and are decoded for messages and for Qt's file
 * functions. Errors travel in a Failure, whose reason text caseRead also uses to tell a missing
 * optional file from an unreadable one.
 */
#include "run/cases.h"

#include "core/safewrite.h"
#include "core/unifieddiff.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

namespace {

// err is handed in rather than read from errno here, because a close in between may change errno.
// The text has to come from qt_error_string, since caseRead compares the reason with that
// function's text for ENOENT.
void errnoFailure(Failure* failure, Failure::Kind kind, const QByteArray& path, int err) {
    failureSet(failure, kind, QFile::decodeName(path), qt_error_string(err));
}

bool removed(const QByteArray& path, Failure* failure) {
    // A file that is already absent counts as removed: the caller needs it gone, not deleted by
    // this call.
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return true;
    errnoFailure(failure, Failure::Kind::Write, path, errno);
    return false;
}

} // namespace

QByteArray casesFolderOf(const QByteArray& script) {
    return script + ".cases";
}

CaseFiles caseFilesOf(const QByteArray& folder, const QByteArray& name) {
    const QByteArray stem = folder + '/' + name;
    return {name, stem + ".in", stem + ".ok", stem + ".status"};
}

std::optional<std::vector<CaseFiles>> casesList(const QByteArray& folder, Failure* failure) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        errnoFailure(failure, Failure::Kind::Read, folder, errno);
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The length test leaves out a file named just ".in", which would give an empty case name.
        // The entry's type is not looked at, so a folder named "x.in" is listed too and fails
        // later in caseRead.
        if (name.size() > 3 && name.endsWith(".in"))
            names.push_back(name.chopped(3));
    }
    ::closedir(dir);
    // readdir promises no order. Sorting by bytes makes the order repeatable, but not numeric:
    // "10" comes before "9".
    std::sort(names.begin(), names.end());
    std::vector<CaseFiles> out;
    out.reserve(names.size());
    for (const QByteArray& name : names)
        out.push_back(caseFilesOf(folder, name));
    return out;
}

bool bytesFileRead(const QByteArray& path, QByteArray* out, Failure* failure) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errnoFailure(failure, Failure::Kind::Read, path, errno);
        return false;
    }
    struct stat st;
    // Opening a folder for reading succeeds, so it is told apart here and reported as EISDIR.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errnoFailure(failure, Failure::Kind::Read, path, EISDIR);
        return false;
    }
    out->clear();
    if (S_ISREG(st.st_mode))
        out->reserve(qsizetype(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal has failed without losing data and is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close, which may overwrite errno. On this path *out holds the bytes read
            // so far, so callers must go by the return value.
            const int err = errno;
            ::close(fd);
            errnoFailure(failure, Failure::Kind::Read, path, err);
            return false;
        }
        if (n == 0)
            break;
        out->append(buf, n);
    }
    ::close(fd);
    return true;
}

bool bytesFileWriteSafe(const QByteArray& path, QByteArrayView bytes, const QByteArray& linkFolder,
                        Failure* failure) {
    const QString name = QFile::decodeName(path);
    // Decoding and encoding again shows whether Qt can name the file. A name with the byte 0xFF
    // does not come back the same and would lead to another file, so it takes the way through the
    // link.
    if (QFile::encodeName(name) == path)
        return fileWriteSafe(name, bytes, failure);
    // fileWriteSafe follows a link to its target by the link's bytes, a dangling one too.
    static std::atomic<int> links{0};
    // The process id and the counter keep the link names of concurrent processes and of concurrent
    // calls apart.
    const QByteArray link = linkFolder + "/write-link-" + QByteArray::number(::getpid()) + '-' +
                            QByteArray::number(links.fetch_add(1));
    // A relative link target is resolved from the link's own folder, not from the current one.
    // With the current folder /w, "a.ok" therefore becomes "/w/a.ok".
    const QByteArray target = path.startsWith('/') ? path : [&] {
        char cwd[4096];
        return QByteArray(::getcwd(cwd, sizeof cwd) ? cwd : ".") + '/' + path;
    }();
    ::unlink(link.constData());
    if (::symlink(target.constData(), link.constData()) != 0) {
        errnoFailure(failure, Failure::Kind::Write, path, errno);
        return false;
    }
    const bool ok = fileWriteSafe(QFile::decodeName(link), bytes, failure);
    ::unlink(link.constData());
    if (!ok && failure)
        failure->path = name;
    return ok;
}

bool caseExpectedWrite(const CaseFiles& files, QByteArrayView result, int status,
                       const QByteArray& linkFolder, Failure* failure) {
    if (!bytesFileWriteSafe(files.ok, result, linkFolder, failure))
        return false;
    // Status 0 is stored as the absence of the file. Leaving an old one behind would keep the case
    // expecting the former status, while status 2 writes "2" and a line end.
    if (status == 0)
        return removed(files.status, failure);
    return bytesFileWriteSafe(files.status, QByteArray::number(status) + '\n', linkFolder, failure);
}

bool caseWrite(const QByteArray& folder, const QByteArray& name, QByteArrayView input,
               QByteArrayView result, int status, const QByteArray& linkFolder, Failure* failure) {
    // Only the last folder of the path is made; its parent has to exist. A folder that is already
    // there is the usual case when a further case is added.
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) {
        errnoFailure(failure, Failure::Kind::Write, folder, errno);
        return false;
    }
    const CaseFiles files = caseFilesOf(folder, name);
    return bytesFileWriteSafe(files.in, input, linkFolder, failure) &&
           caseExpectedWrite(files, result, status, linkFolder, failure);
}

std::optional<int> caseStatusParse(QByteArrayView text) {
    const QByteArrayView t = text.trimmed();
    // At most three characters keep the sum at 999 or less, so it cannot overflow. "130" builds up
    // as 1, 13, 130; "007" gives 7; "256" fails the range test below, and "-1" fails at its sign.
    if (t.isEmpty() || t.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return std::nullopt;
    return value;
}

CaseData caseRead(const CaseFiles& files) {
    CaseData out;
    if (!bytesFileRead(files.in, &out.input, &out.failure)) {
        out.failedPath = files.in;
        return out;
    }
    Failure absent;
    out.hasExpected = bytesFileRead(files.ok, &out.expected, &absent);
    // A missing .ok is no failure: the case can still run, and hasExpected stays false. Another
    // reason, such as denied permission, is reported, as it would otherwise look like a case
    // without an expectation.
    if (!out.hasExpected && absent.reason != qt_error_string(ENOENT)) {
        out.failure = absent;
        out.failedPath = files.ok;
        return out;
    }
    QByteArray status;
    Failure noStatus;
    if (!bytesFileRead(files.status, &status, &noStatus)) {
        if (noStatus.reason != qt_error_string(ENOENT)) {
            out.failure = noStatus;
            out.failedPath = files.status;
        }
        // Reached both without a status file, where status keeps its default 0, and after a real
        // read error, where failure is set.
        return out;
    }
    if (const std::optional<int> value = caseStatusParse(status)) {
        out.status = *value;
    } else {
        failureSet(&out.failure, Failure::Kind::Read, QFile::decodeName(files.status),
                   QStringLiteral("not an exit status from 0 to 255"));
        out.failedPath = files.status;
    }
    return out;
}

bool casePasses(const CaseData& data, QByteArrayView result, int status) {
    // A case without .ok never passes, even if its result is empty like the expected bytes left
    // unset.
    return !data.failure && data.hasExpected && status == data.status && result == data.expected;
}

// Walks the bytes and takes the first form that fits: a named escape, plain ASCII, a whole
// printable UTF-8 character, else three octal digits. The backslash is escaped as well, so the
// name "a\n" typed with a real backslash differs from one with a line end.
QByteArray nameEscaped(QByteArrayView name, bool spaces) {
    QByteArray out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (qsizetype i = 0; i < name.size();) {
        const unsigned char c = p[i];
        const char* named = nullptr;
        switch (c) {
        case '\\':
            named = "\\\\";
            break;
        case '\a':
            named = "\\a";
            break;
        case '\b':
            named = "\\b";
            break;
        case '\f':
            named = "\\f";
            break;
        case '\n':
            named = "\\n";
            break;
        case '\r':
            named = "\\r";
            break;
        case '\t':
            named = "\\t";
            break;
        case '\v':
            named = "\\v";
            break;
        case ' ':
            // The plain space needs an entry here too, because the ASCII test below starts above
            // 0x20 and would let it fall through to octal.
            named = spaces ? "\\ " : " ";
            break;
        default:
            break;
        }
        if (named) {
            out.append(named);
            ++i;
        } else if (c > 0x20 && c < 0x7f) {
            out.append(char(c));
            ++i;
        } else if (const int len = c >= 0x80 ? printableUtf8Length(name.sliced(i)) : 0) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            // Room for the backslash, three digits and the closing null: 0x1b becomes \033 and
            // 0xff becomes \377. c is unsigned, so high bytes are not sign-extended into longer
            // numbers.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out.append(octal);
            ++i;
        }
    }
    return out;
}

QByteArray tapHeader(qsizetype count) {
    return "TAP version 14\n1.." + QByteArray::number(count) + '\n';
}

namespace {

// A YAML literal block, each line indented under its key.
QByteArray yamlBlock(QByteArrayView key, QByteArrayView text) {
    // A first line that starts with a blank needs the indentation said.
    QByteArray out = "  " + key.toByteArray() + (text.startsWith(' ') ? ": |2\n" : ": |\n");
    // A final line end adds no empty line, and a missing one is supplied: "a\nb" and "a\nb\n" both
    // give two lines.
    for (QByteArrayView rest = text; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        out += "    " + line.toByteArray() + '\n';
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    return out;
}

// The last lines of the tool's message, escaped.
QByteArray consoleShown(QByteArrayView console) {
    constexpr int Lines = 10;
    QList<QByteArray> lines = console.toByteArray().split('\n');
    // The empty piece after a final line end would otherwise take one of the ten places. Of twelve
    // lines, the third to the twelfth are kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > Lines)
        lines = lines.mid(lines.size() - Lines);
    QByteArray out;
    for (const QByteArray& line : std::as_const(lines))
        out += bytesEscaped(line) + '\n';
    return out;
}

// A YAML scalar in double quotes.
QByteArray yamlQuoted(QByteArrayView text) {
    QByteArray out = bytesEscaped(text);
    // Quotes are replaced after bytesEscaped has run, so that the backslashes added here do not
    // pass through it.
    out.replace('"', "\\\"");
    return '"' + out + '"';
}

} // namespace

QByteArray tapCaseText(qsizetype number, QByteArrayView description, const CaseVerdict& verdict) {
    QByteArray shown = description.toByteArray();
    shown.replace('#', "\\#");
    shown.replace('\n', "\\n");
    QByteArray out =
        (verdict.passed ? "ok " : "not ok ") + QByteArray::number(number) + " - " + shown + '\n';
    if (verdict.passed)
        return out;
    out += "  ---\n";
    QByteArray message = verdict.problem;
    // A problem given by the caller goes first, because then nothing was compared. Otherwise a
    // missing expectation outranks a difference, and the last branch is reached with equal bytes,
    // which leaves the exit status as the cause.
    if (message.isEmpty()) {
        if (!verdict.hasExpected)
            message = "no expected result (.ok)";
        else if (verdict.expected != verdict.actual)
            message = verdict.expectedStatus != verdict.actualStatus
                          ? "result and exit status differ"
                          : "result differs";
        else
            message = "exit status differs";
    }
    out += "  message: " + yamlQuoted(message) + '\n';
    // Statuses and diff are left out when the case could not be run, since their values would
    // describe no run.
    if (verdict.problem.isEmpty()) {
        out += "  expected_status: " + QByteArray::number(verdict.expectedStatus) + '\n';
        out += "  actual_status: " + QByteArray::number(verdict.actualStatus) + '\n';
        const QByteArray diff =
            unifiedDiff(verdict.expected, verdict.actual, "expected", "actual", CaseDiffLines);
        if (!diff.isEmpty())
            out += yamlBlock("diff", diff);
    }
    if (!verdict.console.isEmpty())
        out += yamlBlock("console", consoleShown(verdict.console));
    out += "  ...\n";
    return out;
}

} // namespace ruvex
