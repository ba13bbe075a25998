/*
 * Adds a path label and two buttons to the panel window, with the label's text and place taken
 * from the design, and supplies the file filter as a fixed string.
 */
#include "ui/windows/textwindow.h"

#include "ui/windows/filefilter.h"

#include <QLabel>
#include <QPushButton>

namespace ruvex {

TextWindow::TextWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                       const TextWindowDesign& design, QWidget* parent)
    : PanelWindow(common, std::move(dialog), design.panel, parent) {
    pathLabel_ = addLabel(QStringLiteral("pathLabel"), design.pathLabel, design.pathLabelPlace);
    browseButton_ = addButton(QStringLiteral("browseButton"), QStringLiteral("参照"),
                              QRectF(8160, 120, 855, 255));
    saveButton_ = addButton(QStringLiteral("saveButton"), QStringLiteral("保存"),
                            QRectF(9120, 120, 855, 255));
    // browse() is pure virtual here, so it is called only on a click, when the derived window is
    // complete, and not during construction.
    connect(browseButton_, &QPushButton::clicked, this, [this] { browse(); });
    connect(saveButton_, &QPushButton::clicked, this, &PanelWindow::saveOrSaveAs);
}

QString TextWindow::fileFilter() const {
    return QString::fromUtf8(TextFileFilter);
}

} // namespace ruvex
