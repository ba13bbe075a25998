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

// Fills the web reference submenu: item p shows Webs(p).Title and calls onClick(p).
// The menu's first existing item (the design placeholder) becomes item 0; any other item
// already in the menu is replaced. Titles are shown as plain text ("&" is no access key).
void WebMenuSet(QMenu* menu, const WebTable& webs, const std::function<void(int)>& onClick);

// Holds the role of the browser object `ie`: empty until the first page is opened.
// The desktop browser sends no quit notice, so on Linux nothing calls ie_OnQuit and every
// page goes to the desktop, which decides on the window (usually a new tab).
class Browser : public QObject {
    Q_OBJECT
public:
    explicit Browser(QObject* parent = nullptr);
    // Opens the address in the user's default browser; false and a message when it cannot.
    // Only http, https and file addresses are handed on.
    bool Navigate(const QString& url, QString* error = nullptr);
    bool holdsBrowser() const;
    void ie_OnQuit();

private:
    bool holds_ = false;
};

// Opens the help: "Ruvex.chm" in the program folder when it exists, else the shipped HTML help.
bool HelpOpen(const QString& appDir, QString* error = nullptr);

// The terminal program that PromptOpen starts for the folder, with its arguments;
// none when no known terminal is on the PATH.
struct TerminalLaunch {
    QString Program;
    QStringList Arguments;
};
std::optional<TerminalLaunch> TerminalFind(const QString& folder);

// Opens a terminal in the folder, detached; never waits for it.
bool PromptOpen(const QString& folder, QString* error = nullptr);

} // namespace ruvex
