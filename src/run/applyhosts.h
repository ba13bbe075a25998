#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace ruvex {

// ruvex --apply --hosts: what GNU parallel tells of its hosts, read back. The sshlogins of the
// hosts file, the joblog (each job's last try: where it ran and how it ended) and parallel's
// standard error, where ssh and rsync say why a host failed, once a job and try.

// One line of a sshlogin file: the sshlogin as parallel names it in its joblog and warnings (the
// "N/" of the jobs at a time taken off), and the host alone (no user, no command before it).
struct SshLogin {
    QString login;
    QString host;
};
QList<SshLogin> sshLoginsParse(const QByteArray& text);

// A joblog line: the job's number, the sshlogin of its last try, its exit status and signal.
struct JobLogEntry {
    qsizetype seq = 0;
    QString login;
    int exit = 0;
    int signal = 0;
};
std::vector<JobLogEntry> jobLogParse(const QByteArray& text);

// Whether a line of ssh's or rsync's names the host, as a word ("127.0.0.3" is not named by
// "127.0.0.30").
bool lineNamesHost(QByteArrayView line, QByteArrayView host);

// parallel's standard error sorted out as it comes: the hosts --filter-hosts removed, the first
// line naming each host (the rest is the same told again), and a few lines naming none.
class HostNoise {
public:
    explicit HostNoise(QList<SshLogin> logins);
    void add(QByteArrayView bytes);
    // The end: a last line without its line end.
    void finish();
    const QList<SshLogin>& logins() const { return logins_; }
    // The hosts of the file that were removed at the start, as they answered nothing.
    QStringList removed() const;
    QString firstLine(const QString& host) const;
    const QStringList& unnamed() const { return unnamed_; }
    // Lines of parallel's own error: what it could not do at all.
    const QStringList& errors() const { return errors_; }

private:
    void line(QByteArrayView text);

    QList<SshLogin> logins_;
    std::vector<bool> removed_;
    QStringList first_;
    QStringList unnamed_;
    QStringList errors_;
    QByteArray pending_;
};

} // namespace ruvex
