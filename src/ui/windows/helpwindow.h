#pragma once

#include <QMainWindow>

class QTextBrowser;
class QUrl;

namespace ruvex {

// The help pages in a window of the panel, for a desktop that starts no browser: the installed
// HTML pages with their links and pictures. A link out of the pages goes to the browser, as a
// web reference does.
class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page (a local HTML file) at the anchor, if any, and brings the window to the
    // front; false when there is no such file.
    bool showPage(const QString& file, const QString& anchor = QString());
    QTextBrowser* browser() const { return browser_; }

private:
    void follow(const QUrl& url);

    QTextBrowser* browser_ = nullptr;
};

} // namespace ruvex
