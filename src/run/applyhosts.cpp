/*
 * Reads back what a parallel run leaves behind: the sshlogin list, the joblog, and standard error
 * as it arrives in pieces. HostNoise is built on the parsed logins, and its per-login results
 * share their index. Bytes given to add are cut into lines, and each line is sorted into removed
 * hosts, errors, a host's first line, or lines naming no host. Call finish after the last add, or
 * a last line without a line end stays out of the results.
 */
#include "run/applyhosts.h"

namespace ruvex {

namespace {

// The host of a sshlogin: its last word ("ssh -p 22 user@host" or "user@host"), without the user.
QString loginHost(const QString& login) {
    const QString last = login.section(u' ', -1, -1, QString::SectionSkipEmpty);
    return last.section(u'@', -1);
}

bool isHostCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_';
}

// Bounds errors_ and unnamed_ separately; once one is full, later lines of its kind are dropped.
constexpr qsizetype KeptLines = 5;

} // namespace

QList<SshLogin> sshLoginsParse(const QByteArray& text) {
    QList<SshLogin> logins;
    for (const QByteArray& raw : text.split('\n')) {
        QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // "4/host": four jobs at a time there; parallel names the host without it.
        qsizetype digits = 0;
        while (digits < line.size() && line[digits].isDigit())
            ++digits;
        if (digits > 0 && digits < line.size() && line[digits] == u'/')
            line = line.mid(digits + 1).trimmed();
        if (!line.isEmpty())
            logins.append({line, loginHost(line)});
    }
    return logins;
}

std::vector<JobLogEntry> jobLogParse(const QByteArray& text) {
    std::vector<JobLogEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        // Seq Host Starttime JobRuntime Send Receive Exitval Signal Command
        const QList<QByteArray> fields = line.split('\t');
        // Fewer than, not unequal: a command holding tabs splits into more than nine fields and
        // must still count.
        if (fields.size() < 9)
            continue;
        bool seqOk = false, exitOk = false, signalOk = false;
        JobLogEntry entry;
        entry.seq = fields[0].toLongLong(&seqOk);
        entry.login = QString::fromLocal8Bit(fields[1]);
        entry.exit = fields[6].trimmed().toInt(&exitOk);
        entry.signal = fields[7].trimmed().toInt(&signalOk);
        // The heading line has enough fields too, but its "Seq" is no number, so it drops out
        // here.
        if (seqOk && exitOk && signalOk)
            entries.push_back(entry);
    }
    return entries;
}

bool lineNamesHost(QByteArrayView line, QByteArrayView host) {
    if (host.isEmpty())
        return false;
    for (qsizetype at = line.indexOf(host); at >= 0; at = line.indexOf(host, at + 1)) {
        const qsizetype end = at + host.size();
        const bool before = at == 0 || (!isHostCharacter(line[at - 1]) && line[at - 1] != '.');
        // A dot after it ends a sentence, unless a name goes on after it.
        const bool after =
            end == line.size() ||
            (!isHostCharacter(line[end]) &&
             !(line[end] == '.' && end + 1 < line.size() && isHostCharacter(line[end + 1])));
        if (before && after)
            return true;
    }
    return false;
}

HostNoise::HostNoise(QList<SshLogin> logins)
    : logins_(std::move(logins)), removed_(std::size_t(logins_.size()), false) {
    // An empty entry means that no line has named this login's host yet.
    first_.resize(logins_.size());
}

void HostNoise::add(QByteArrayView bytes) {
    pending_ += bytes;
    qsizetype at = 0;
    for (qsizetype end; (end = pending_.indexOf('\n', at)) >= 0; at = end + 1)
        line(QByteArrayView(pending_).sliced(at, end - at));
    // Only now may the buffer change, as line() was given views into it. What stays is the
    // unfinished line, which the next add continues.
    pending_.remove(0, at);
    // A line without an end that goes on and on is not kept whole.
    if (pending_.size() > 4096) {
        line(pending_);
        pending_.clear();
    }
}

void HostNoise::finish() {
    if (!pending_.isEmpty())
        line(pending_);
    pending_.clear();
}

void HostNoise::line(QByteArrayView raw) {
    const QByteArrayView text = raw.trimmed();
    if (text.isEmpty())
        return;
    static constexpr QByteArrayView Removed = "parallel: Warning: Removed ";
    if (text.startsWith(Removed)) {
        // The slice keeps the blank that ends the prefix, so a login without leading blanks is
        // never found at 0 and names[at - 1] below stays in range.
        const QString names = QString::fromLocal8Bit(text.sliced(Removed.size() - 1));
        for (qsizetype i = 0; i < logins_.size(); ++i) {
            const QString& login = logins_[i].login;
            for (qsizetype at = names.indexOf(login); at >= 0; at = names.indexOf(login, at + 1)) {
                const qsizetype end = at + login.size();
                if (names[at - 1] == u' ' &&
                    (end == names.size() || names[end] == u' ' || names[end] == u'.')) {
                    removed_[std::size_t(i)] = true;
                    break;
                }
            }
        }
        return;
    }
    if (text.startsWith("parallel: Error:")) {
        if (errors_.size() < KeptLines)
            errors_.append(QString::fromLocal8Bit(text));
        return;
    }
    // Has to follow the two tests above, whose lines begin the same way and would be lost here.
    if (text.startsWith("parallel: "))
        return; // its warnings tell again what the hosts said
    bool named = false;
    // No break after a match: one line may name several hosts, and logins sharing a host each get
    // it.
    for (qsizetype i = 0; i < logins_.size(); ++i) {
        if (!lineNamesHost(text, logins_[i].host.toLocal8Bit()))
            continue;
        named = true;
        if (first_[i].isEmpty())
            first_[i] = QString::fromLocal8Bit(text);
    }
    if (!named && unnamed_.size() < KeptLines)
        unnamed_.append(QString::fromLocal8Bit(text));
}

QStringList HostNoise::removed() const {
    QStringList hosts;
    // Several logins may share a host, such as two users on it; it is listed once, even if only
    // one of them was removed.
    for (qsizetype i = 0; i < logins_.size(); ++i)
        if (removed_[std::size_t(i)] && !hosts.contains(logins_[i].host))
            hosts.append(logins_[i].host);
    return hosts;
}

QString HostNoise::firstLine(const QString& host) const {
    for (qsizetype i = 0; i < logins_.size(); ++i)
        if (logins_[i].host == host && !first_[i].isEmpty())
            return first_[i];
    return {};
}

} // namespace ruvex
