/*
 * Gives literal text to the parsers of the hosts' file and the job log, to the word match for host
 * names and to HostNoise, and compares what comes back. The parsed logins are the input of
 * HostNoise, which uses them to tell which host a warning or an error is about. Its text may come
 * in pieces through add(); finish() ends it, and the results are read after that.
 */
#include "run/applyhosts.h"

#include <gtest/gtest.h>

namespace ruvex {
namespace {

// A sshlogin file's lines as parallel names them: jobs at a time, blanks and comments off.
TEST(ApplyHosts, SshLoginsOfTheFile) {
    const QList<SshLogin> logins =
        sshLoginsParse("# the build hosts\n"
                       "1/ssh -p 2222 -i key -o BatchMode=yes ruvex@127.0.0.3\n"
                       "\n"
                       "  12/ builder.example  \n"
                       "user@10.0.0.5\n"
                       ":\n");
    // Six lines give four logins, as the comment and the blank line make no entry. The sizes are
    // asserted because the indexes below rely on them.
    ASSERT_EQ(logins.size(), 4);
    EXPECT_EQ(logins[0].login,
              QStringLiteral("ssh -p 2222 -i key -o BatchMode=yes ruvex@127.0.0.3"));
    // The login keeps the whole ssh command with its options; the host is only what follows the @
    // in it.
    EXPECT_EQ(logins[0].host, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(logins[1].login, QStringLiteral("builder.example"));
    EXPECT_EQ(logins[1].host, QStringLiteral("builder.example"));
    EXPECT_EQ(logins[2].host, QStringLiteral("10.0.0.5"));
    // A lone colon is parallel's name for the local machine, so it has to stay a host of its own.
    EXPECT_EQ(logins[3].host, QStringLiteral(":"));
}

// Each job's last try: its number, where and how it ended; the header and broken lines skipped.
TEST(ApplyHosts, JobLogLines) {
    const std::vector<JobLogEntry> entries = jobLogParse(
        "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
        "2\tssh -p 22 u@127.0.0.2\t1798924250.603\t     0.798\t0\t5\t0\t0\tsh -c x sh 2 in/2\n"
        "7\tssh -p 22 u@127.0.0.3\t1798924250.593\t     1.024\t0\t0\t255\t0\tsh -c x sh 7 in/7\n"
        "9\tcut short\n"
        "3\t:\t1798924250.1\t0.1\t0\t0\t-1\t15\tsh\n");
    // Five lines give three entries, in the log's order (2, 7, 3) and not by number. The line of
    // job 9 has two fields, so it has no exit value to read.
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].seq, 2);
    EXPECT_EQ(entries[0].login, QStringLiteral("ssh -p 22 u@127.0.0.2"));
    EXPECT_EQ(entries[0].exit, 0);
    EXPECT_EQ(entries[1].seq, 7);
    // ssh itself exits with 255 when the connection fails, so this value must come through
    // unchanged.
    EXPECT_EQ(entries[1].exit, 255);
    EXPECT_EQ(entries[2].exit, -1);
    EXPECT_EQ(entries[2].signal, 15);
}

TEST(ApplyHosts, ALineNamesTheHostAsAWord) {
    struct Case {
        const char* line;
        const char* host;
        bool names;
    };
    const Case cases[] = {
        {"ssh: connect to host 127.0.0.3 port 2222: Connection refused", "127.0.0.3", true},
        {"ruvex@127.0.0.3: Permission denied (publickey).", "127.0.0.3", true},
        {"Connection to 127.0.0.3 closed by remote host.", "127.0.0.3", true},
        {"ssh: connect to host 127.0.0.30 port 22: Connection refused", "127.0.0.3", false},
        {"ssh: connect to host 10.127.0.0.3 port 22", "127.0.0.3", false},
        {"Could not resolve hostname build.example.org", "build.example", false},
        {"Could not resolve hostname build-2: Name or service not known", "build", false},
        {"rsync: connection unexpectedly closed (0 bytes received so far)", "127.0.0.3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineNamesHost(c.line, c.host), c.names) << c.line << " / " << c.host;
}

// What parallel's standard error says, however it comes in pieces: the hosts removed at the
// start (one login the start of another's is not taken for it), each host's first line once,
// parallel's errors apart, its other warnings and the lines naming no host kept only a few.
TEST(ApplyHosts, NoiseSortedOutPerHost) {
    const QList<SshLogin> logins =
        sshLoginsParse("1/ssh -p 5 u@127.0.0.2\n1/ssh -p 5 u@127.0.0.3\n1/ssh -p 5 u@127.0.0.30\n");
    const QByteArray text =
        "parallel: Warning: Removed ssh -p 5 u@127.0.0.30 ssh -p 5 u@127.0.0.3.\n"
        "parallel: Warning: Could not figure out number of cpus on ssh -p 5 u@127.0.0.2\n"
        "ssh: connect to host 127.0.0.2 port 5: Connection refused\n"
        "ssh: connect to host 127.0.0.2 port 5: Connection refused again\n"
        "u@127.0.0.3: Permission denied (publickey).\n"
        "parallel: Error: Cannot run any jobs.\n" +
        QByteArray("rsync: connection unexpectedly closed\n").repeated(50) + "the last line";
    HostNoise noise(logins);
    // Seven bytes at a time cut lines and host names in the middle, so a line must be put together
    // before it is judged.
    for (qsizetype at = 0; at < text.size(); at += 7)
        noise.add(QByteArrayView(text).sliced(at, std::min<qsizetype>(7, text.size() - at)));
    // The text ends without a line end, so only this call can tell that its last line is whole.
    noise.finish();
    // The warning names .30 before .3; the list has them in the order of the logins.
    EXPECT_EQ(noise.removed(), (QStringList{"127.0.0.3", "127.0.0.30"}));
    // The earlier warning about cpus also names this host but does not count as its first line,
    // and the second refusal does not replace the first.
    EXPECT_EQ(noise.firstLine(QStringLiteral("127.0.0.2")),
              QStringLiteral("ssh: connect to host 127.0.0.2 port 5: Connection refused"));
    EXPECT_EQ(noise.firstLine(QStringLiteral("127.0.0.3")),
              QStringLiteral("u@127.0.0.3: Permission denied (publickey)."));
    EXPECT_EQ(noise.firstLine(QStringLiteral("127.0.0.30")), QString());
    EXPECT_EQ(noise.errors(), QStringList{"parallel: Error: Cannot run any jobs."});
    // Fifty equal lines and the last one come in, yet five stay, so a flood of messages cannot
    // grow the list.
    EXPECT_EQ(noise.unnamed().size(), 5);
    EXPECT_EQ(noise.unnamed().front(), QStringLiteral("rsync: connection unexpectedly closed"));

    // A line that has its end is taken in add() already, with no finish() needed.
    HostNoise one(logins);
    one.add("parallel: Warning: Removed ssh -p 5 u@127.0.0.30.\n");
    EXPECT_EQ(one.removed(), QStringList{"127.0.0.30"});
}

} // namespace
} // namespace ruvex
