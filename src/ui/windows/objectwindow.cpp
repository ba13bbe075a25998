/*
 * Builds a text window from a fixed design of captions, colours and places in twips, then adds a
 * match label to the status bar and a match pane docked at the bottom. The base constructor must
 * come first, since both additions work on its editor and the pane's toggle goes into its Edit
 * menu.
 */
#include "ui/windows/objectwindow.h"

#include "ui/messages.h"
#include "ui/views/matchgrouppane.h"
#include "ui/views/matchview.h"

#include <QAction>
#include <QMenu>

#include <QLabel>
#include <QStatusBar>

namespace ruvex {

namespace {

TextWindowDesign objectDesign() {
    TextWindowDesign d;
    d.panel.caption = QStringLiteral("Ruvex オブジェクトファイル");
    d.panel.textName = QStringLiteral("オブジェクト");
    d.panel.place = QRectF(165, 2445, 15240, 7335);
    d.panel.back = QColor(192, 255, 192);
    d.panel.ink = QColor(0, 64, 0);
    d.panel.pathBoxPlace = QRectF(2000, 112, 6000, 270);
    d.panel.editorPlace = QRectF(120, 480, 10215, 5775);
    d.panel.textTop = 30;
    d.pathLabel = QStringLiteral("オブジェクトファイル名");
    d.pathLabelPlace = QRectF(120, 120, 1935, 255);
    return d;
}

} // namespace

ObjectWindow::ObjectWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                           QWidget* parent)
    : TextWindow(common, std::move(dialog), objectDesign(), parent) {
    setObjectName(QStringLiteral("objectWindow"));
    matchView_ = new MatchView(editor());
    statusBar()->addPermanentWidget(matchView_->label());
    matchGroupPane_ = new MatchGroupPane(editor(), this);
    addDockWidget(Qt::BottomDockWidgetArea, matchGroupPane_);
    matchGroupPane_->hide();
    QAction* toggle = matchGroupPane_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("matchGroupPaneAction"));
    toggle->setText(matchGroupToggleText());
    menu(PanelItem::EditMenu)->addSeparator();
    menu(PanelItem::EditMenu)->addAction(toggle);
    // Done last, because the status bar now holds the match label and its height counts in the
    // window's size.
    fitClientToDesign();
}

} // namespace ruvex
