#pragma once

#include "core/common.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMenu;

namespace ruvex {

// The maker's page for the program, opened by Help > home page.
extern const char* const HomePageUrl;

// Fills the web reference submenu: item p shows webs(p).title and calls onClick(p).
// The menu's first item, made with the window, becomes item 0; any other item already in the
// menu is replaced. Titles are shown as plain text ("&" is no access key).
void webMenuSet(QMenu* menu, const WebTable& webs, const std::function<void(int)>& onClick);

// Told later, from the event loop, when a program that started (the desktop's opener, a terminal)
// ends within its first seconds with a non-zero status or by a signal: the message for it.
using LaterFailure = std::function<void(const QString& message)>;

// Opens the address in the user's default browser, which decides on the window (usually a new
// tab); false and a message when it cannot. Only http, https and file addresses are handed on.
// The opener is xdg-open where it is on the PATH (watched), else Qt's desktop services.
bool webPageOpen(const QString& url, QString* error = nullptr, LaterFailure failedLater = {});

// Opens the help: "Ruvex.chm" in the program folder when it exists, else the shipped HTML help
// (also when the opener fails on the compiled help later). entry: a page of the HTML help and an
// anchor on it ("sed.html#cmd-s"), opened there when the page is shipped.
bool helpOpen(const QString& appDir, QString* error = nullptr, LaterFailure failedLater = {},
              const QString& entry = QString());

// The file of an entry of the HTML help ("sed.html#cmd-s") under appDir, and its anchor; empty
// when the entry is empty or its page is not there.
struct HelpPage {
    QString file;
    QString anchor;
};
HelpPage helpPageOf(const QString& appDir, const QString& entry);

// The page that sends a browser on to a place in a local page (file's anchor, a plain name of
// letters, digits, '-' and '_'): the opener hands a local file on as its path and browsers drop
// a file address's anchor, so the anchor goes in a page of its own. It is written once into the
// folder (made for the user alone; one already there must be the user's own, a link never) under
// a name of the place's own, and found there again; its path, empty when it cannot be written.
QString redirectPageWrite(const QString& folder, const QString& file, const QString& anchor);
// The folder of those pages: the session's runtime folder's "ruvex-help".
QString redirectFolder();

// The terminal program that promptOpen starts for the folder, with its arguments;
// none when no known terminal is on the PATH.
struct TerminalLaunch {
    QString program;
    QStringList arguments;
};
std::optional<TerminalLaunch> terminalFind(const QString& folder);

// Opens a terminal in the folder; never waits for it, and it outlives the panel.
bool promptOpen(const QString& folder, QString* error = nullptr, LaterFailure failedLater = {});

} // namespace ruvex
