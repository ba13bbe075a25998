/*
 * Adds to the panel window a label, a browse button and a save button, leaving to the derived
 * class what browsing means.
 */
#include "ui/textwindow.h"

#include "ui/filefilter.h"

#include <QLabel>
#include <QPushButton>

namespace ruvex {

TextWindow::TextWindow(Common& common, QString Common::*path, std::unique_ptr<DialogObject> dialog,
                       const TextWindowDesign& design, QWidget* parent)
    : PanelWindow(common, path, std::move(dialog), design.panel, parent) {
    label1_ = addLabel(QStringLiteral("Label1"), design.label1, design.label1Place);
    command1_ =
        addButton(QStringLiteral("Command1"), QStringLiteral("参照"), QRectF(8160, 120, 855, 255));
    command2_ =
        addButton(QStringLiteral("Command2"), QStringLiteral("保存"), QRectF(9120, 120, 855, 255));
    // browse() is pure virtual, so it must not be called during construction; the lambda calls it
    // only on a click, when the derived object exists.
    connect(command1_, &QPushButton::clicked, this, [this] { browse(); });
    connect(command2_, &QPushButton::clicked, this, &PanelWindow::SaveButton);
    // A window without a file starts with nothing to save to.
    if (this->path().isEmpty())
        setSaveEnabled(false);
}

QString TextWindow::fileFilter() const {
    return QString::fromUtf8(TextFileFilter);
}

} // namespace ruvex
