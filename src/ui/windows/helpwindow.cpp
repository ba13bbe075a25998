/*
 * Shows local HTML help pages in a text browser and decides where each clicked link leads.
 * showPage loads a page; clicks then reach follow, which loads local files in place and hands
 * other addresses to webPageOpen. Links that fail are told in the status bar.
 */
#include "ui/windows/helpwindow.h"

#include "ui/commands/webcommands.h"
#include "ui/messages.h"
#include "ui/windows/icon.h"

#include <QFileInfo>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>

namespace ruvex {

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowIcon(programIcon());
    setWindowTitle(QStringLiteral("Ruvex のヘルプ"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Every link comes here: the pages' own open in place, others go to the browser.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Ruvex のヘルプ") : title);
    });
    setCentralWidget(browser_);
    resize(760, 640);
}

bool HelpWindow::showPage(const QString& file, const QString& anchor) {
    if (!QFileInfo(file).isFile())
        return false;
    // An absolute path gives follow a full base for resolving the page's relative links.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    browser_->setSource(url);
    show();
    raise();
    activateWindow();
    return true;
}

void HelpWindow::follow(const QUrl& link) {
    // On /help/a.html the link b.html#x resolves to /help/b.html#x; toLocalFile leaves out the
    // fragment, so the check looks for b.html.
    const QUrl url = browser_->source().resolved(link);
    // An earlier link's failure must not stay beside this one's result.
    statusBar()->clearMessage();
    if (url.isLocalFile()) {
        if (QFileInfo(url.toLocalFile()).isFile())
            browser_->setSource(url);
        else
            statusBar()->showMessage(notFoundMessage(url.toLocalFile()));
        return;
    }
    QString error;
    if (!webPageOpen(url.toString(), &error))
        statusBar()->showMessage(error.isEmpty() ? pageFailedMessage(url.toString()) : error);
}

} // namespace ruvex
