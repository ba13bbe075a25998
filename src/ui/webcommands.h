#pragma once

#include "core/common.h"

#include <QObject>
#include <QString>
#include <functional>

class QMenu;

namespace ruvex {

// The maker's page for the program, opened by Help > home page.
extern const char* const HomePageUrl;

// Fills the web reference submenu: item p shows Webs(p).Title and calls onClick(p).
void WebMenuSet(QMenu* menu, const WebTable& webs, const std::function<void(int)>& onClick);

// Holds the role of the browser object `ie`: empty until the first page is opened.
class Browser : public QObject {
    Q_OBJECT
public:
    explicit Browser(QObject* parent = nullptr);
    // Opens the address in the user's default browser; false and a message when it cannot.
    bool Navigate(const QString& url, QString* error = nullptr);
    bool holdsBrowser() const;
    void ie_OnQuit();

private:
    bool holds_ = false;
};

// Opens the help: "Ruvex.chm" in the program folder when it exists, else the shipped HTML help.
bool HelpOpen(const QString& appDir, QString* error = nullptr);

// Opens a terminal in the folder, detached; never waits for it.
bool PromptOpen(const QString& folder, QString* error = nullptr);

} // namespace ruvex
