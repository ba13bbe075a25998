#include "ui/commands/webcommands.h"

#include "ui/messages.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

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

bool openLocalFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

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

bool webPageOpen(const QString& url, QString* error) {
    const std::optional<QUrl> target = browsableUrl(url);
    if (!target) {
        setError(error, addressRefusedMessage(url));
        return false;
    }
    if (!QDesktopServices::openUrl(*target)) {
        setError(error, browserFailedMessage(url));
        return false;
    }
    return true;
}

bool helpOpen(const QString& appDir, QString* error) {
    const QString chm = appDir + QString::fromUtf8(HelpFileName);
    const QString html = appDir + QString::fromUtf8(HtmlHelpFileName);
    // A compiled help file that the desktop cannot show still leaves the HTML help.
    const bool hasChm = QFileInfo(chm).isFile();
    if (hasChm && openLocalFile(chm))
        return true;
    if (QFileInfo(html).isFile()) {
        if (openLocalFile(html))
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

bool promptOpen(const QString& folder, QString* error) {
    if (!QFileInfo(folder).isDir()) {
        setError(error, terminalNoFolderMessage(folder));
        return false;
    }
    const std::optional<TerminalLaunch> terminal = terminalFind(folder);
    if (!terminal) {
        setError(error, terminalNotFoundMessage());
        return false;
    }
    QProcess process;
    process.setProgram(terminal->program);
    process.setArguments(terminal->arguments);
    process.setWorkingDirectory(folder);
    // The terminal brings its own window; it must not hold on to the panel's streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        setError(error, terminalFailedMessage(terminal->program));
        return false;
    }
    return true;
}

} // namespace ruvex
