#include "ui/commands/webcommands.h"

#include "ui/commands/launchwatch.h"
#include "ui/messages.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

const char* const HomePageUrl = "https://github.com/ruvex/ruvex";

namespace {

void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

// A title is shown as it stands: "&" would mark an access key and a tab would start a
// shortcut column.
QString menuCaption(QString title) {
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return title;
}

// The web reference file comes from outside: only web pages and local files go to the
// desktop, never a scheme that would run something ("javascript:", a program's own scheme).
std::optional<QUrl> browsableUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::TolerantMode);
    if (url.scheme().isEmpty())
        url = QUrl::fromUserInput(text);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    if (scheme == QLatin1String("file"))
        return url.toLocalFile().isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    return std::nullopt;
}

// Hands the address to the desktop: through xdg-open, whose end is watched (it ends non-zero
// when no browser or viewer takes the address), where it is on the PATH; else through Qt's
// desktop services, which say only whether they started something.
bool desktopOpen(const QUrl& url,
                 const std::function<void(const QString& program, const LaunchEnd& end)>& failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // A local file as its path, unless an anchor on it goes along.
    const QString target = url.isLocalFile() && !url.hasFragment()
                               ? url.toLocalFile()
                               : url.toString(QUrl::FullyEncoded);
    return programLaunch(opener, {target}, QString(), [opener, failed](const LaunchEnd& end) {
        if (end.failed() && failed)
            failed(opener, end);
    });
}

bool openLocalFile(
    const QString& path,
    const std::function<void(const QString& program, const LaunchEnd& end)>& failed) {
    return desktopOpen(QUrl::fromLocalFile(path), failed);
}

// An anchor the help's pages name their entries by; anything else is not put in a page.
bool plainAnchor(const QString& anchor) {
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return name.match(anchor).hasMatch();
}

// The place's address with every byte but the unreserved ones and '/' percent-encoded: nothing
// in it means anything to HTML, to the refresh's "url=" or to the address itself.
QByteArray placeAddress(const QString& file, const QString& anchor) {
    return "file://" +
           QFile::encodeName(QFileInfo(file).absoluteFilePath()).toPercentEncoding("/") + '#' +
           anchor.toUtf8().toPercentEncoding();
}

QByteArray redirectPageText(const QByteArray& address) {
    const QByteArray to = QString::fromLatin1(address).toHtmlEscaped().toLatin1();
    return "<!DOCTYPE html>\n"
           "<html lang=\"ja\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url=" +
           to +
           "\">\n"
           "<title>" +
           helpRedirectTitle().toHtmlEscaped().toUtf8() +
           "</title>\n"
           "</head>\n"
           "<body>\n"
           "<p><a href=\"" +
           to + "\">" + helpRedirectLinkText().toHtmlEscaped().toUtf8() +
           "</a></p>\n"
           "</body>\n"
           "</html>\n";
}

// The folder made for the user alone, or one already there that is the user's own folder and
// open to no one else (not a link to one).
bool ownFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

QString redirectFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/ruvex-help");
}

QString redirectPageWrite(const QString& folder, const QString& file, const QString& anchor) {
    if (folder.isEmpty() || !plainAnchor(anchor) || !ownFolder(folder))
        return QString();
    const QByteArray address = placeAddress(file, anchor);
    const QByteArray text = redirectPageText(address);
    // A name of the place's own: the same entry finds its page again, another help folder's
    // entry has another.
    const QString path =
        folder + QStringLiteral("/entry-") +
        QString::fromLatin1(
            QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex().left(24)) +
        QStringLiteral(".html");
    QFile existing(path);
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() &&
        existing.open(QIODevice::ReadOnly) && existing.readAll() == text)
        return path;
    // Whole or not at all: a browser reading it as it is replaced sees one page or the other.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QString();
    return path;
}

void webMenuSet(QMenu* menu, const WebTable& webs, const std::function<void(int)>& onClick) {
    if (!menu)
        return;
    QAction* placeholder = nullptr;
    for (QAction* action : menu->actions()) {
        if (!placeholder && !action->isSeparator() && !action->menu()) {
            placeholder = action;
            continue;
        }
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
    if (placeholder)
        QObject::disconnect(placeholder, &QAction::triggered, menu, nullptr);

    const int last = std::min<int>(webs.webLast, WebTable::Size - 1);
    if (last < 0) {
        // No entry: a placeholder would open nothing, so it goes too.
        if (placeholder) {
            menu->removeAction(placeholder);
            if (placeholder->parent() == menu)
                delete placeholder;
        }
        return;
    }
    for (int p = 0; p <= last; ++p) {
        QAction* item = (p == 0 && placeholder) ? placeholder : menu->addAction(QString());
        item->setText(menuCaption(webs(p).title));
        item->setData(p);
        item->setEnabled(true);
        item->setCheckable(false);
        QObject::connect(item, &QAction::triggered, menu, [onClick, p] {
            if (onClick)
                onClick(p);
        });
    }
}

bool webPageOpen(const QString& url, QString* error, LaterFailure failedLater) {
    const std::optional<QUrl> target = browsableUrl(url);
    if (!target) {
        setError(error, addressRefusedMessage(url));
        return false;
    }
    const auto failed = [url, failedLater](const QString& program, const LaunchEnd& end) {
        if (failedLater)
            failedLater(browserEndedMessage(url, program, end.signalled, end.status));
    };
    if (!desktopOpen(*target, failed)) {
        setError(error, browserFailedMessage(url));
        return false;
    }
    return true;
}

HelpPage helpPageOf(const QString& appDir, const QString& entry) {
    if (entry.isEmpty())
        return {};
    // Only a page's own name, beside the index: an entry never leads out of the help's folder.
    const QString name = entry.section(u'#', 0, 0);
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    const QString file =
        QFileInfo(appDir + QString::fromUtf8(HtmlHelpFileName)).path() + u'/' + name;
    if (!QFileInfo(file).isFile())
        return {};
    return {file, entry.section(u'#', 1)};
}

bool helpOpen(const QString& appDir, QString* error, LaterFailure failedLater,
              const QString& entry) {
    const QString chm = appDir + QString::fromUtf8(HelpFileName);
    const QString html = appDir + QString::fromUtf8(HtmlHelpFileName);
    const auto failedOn = [failedLater](const QString& file) {
        return [file, failedLater](const QString& program, const LaunchEnd& end) {
            if (failedLater)
                failedLater(helpEndedMessage(file, program, end.signalled, end.status));
        };
    };
    // An entry of the quick references goes to its page, past the compiled help: at its anchor
    // through a page that sends the browser on, else at its top.
    if (const HelpPage page = helpPageOf(appDir, entry); !page.file.isEmpty()) {
        const QString redirect = page.anchor.isEmpty()
                                     ? QString()
                                     : redirectPageWrite(redirectFolder(), page.file, page.anchor);
        const QUrl url = QUrl::fromLocalFile(redirect.isEmpty() ? page.file : redirect);
        if (desktopOpen(url, failedOn(page.file)))
            return true;
        setError(error, helpFailedMessage(page.file));
        return false;
    }
    // A compiled help file that the desktop cannot show still leaves the HTML help.
    const bool hasChm = QFileInfo(chm).isFile();
    const auto chmFailed = [html, failedOn, chm](const QString& program, const LaunchEnd& end) {
        if (!QFileInfo(html).isFile() || !openLocalFile(html, failedOn(html)))
            failedOn(chm)(program, end);
    };
    if (hasChm && openLocalFile(chm, chmFailed))
        return true;
    if (QFileInfo(html).isFile()) {
        if (openLocalFile(html, failedOn(html)))
            return true;
        setError(error, helpFailedMessage(html));
        return false;
    }
    if (hasChm)
        setError(error, helpFailedMessage(chm));
    else
        setError(error, helpMissingMessage(html));
    return false;
}

std::optional<TerminalLaunch> terminalFind(const QString& folder) {
    const QString dir = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    // The working folder is set for every terminal; those that take a folder option get it
    // too, since some open their windows from a running server with its own folder.
    // x-terminal-emulator may be any of them, so it gets no option.
    struct Known {
        const char* name;
        QStringList args;
    };
    const Known known[] = {
        {"x-terminal-emulator", {}},
        {"gnome-terminal", {QStringLiteral("--working-directory=") + dir}},
        {"konsole", {QStringLiteral("--workdir"), dir}},
        {"xfce4-terminal", {QStringLiteral("--working-directory=") + dir}},
        {"mate-terminal", {QStringLiteral("--working-directory=") + dir}},
        {"lxterminal", {QStringLiteral("--working-directory=") + dir}},
        {"qterminal", {QStringLiteral("--workdir"), dir}},
        {"terminator", {QStringLiteral("--working-directory=") + dir}},
        {"tilix", {QStringLiteral("--working-directory=") + dir}},
        {"alacritty", {QStringLiteral("--working-directory"), dir}},
        {"kitty", {QStringLiteral("--directory"), dir}},
        {"foot", {QStringLiteral("--working-directory=") + dir}},
        {"xterm", {}},
        {"urxvt", {QStringLiteral("-cd"), dir}},
    };
    for (const Known& k : known) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(k.name));
        if (!program.isEmpty())
            return TerminalLaunch{program, k.args};
    }
    return std::nullopt;
}

bool promptOpen(const QString& folder, QString* error, LaterFailure failedLater) {
    if (!QFileInfo(folder).isDir()) {
        setError(error, terminalNoFolderMessage(folder));
        return false;
    }
    const std::optional<TerminalLaunch> terminal = terminalFind(folder);
    if (!terminal) {
        setError(error, terminalNotFoundMessage());
        return false;
    }
    const QString program = terminal->program;
    const bool started = programLaunch(
        program, terminal->arguments, folder, [program, failedLater](const LaunchEnd& end) {
            if (end.failed() && failedLater)
                failedLater(terminalEndedMessage(program, end.signalled, end.status));
        });
    if (!started) {
        setError(error, terminalFailedMessage(terminal->program));
        return false;
    }
    return true;
}

} // namespace ruvex
