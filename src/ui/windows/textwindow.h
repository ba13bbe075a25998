#pragma once

#include "ui/windows/panelwindow.h"

class QLabel;
class QPushButton;

namespace ruvex {

// What the object and result windows differ in besides colours and places.
struct TextWindowDesign {
    PanelDesign panel;
    QString pathLabel;
    QRectF pathLabelPlace;
};

// The twin pattern of the object and result windows: the path label and box, the "参照"
// (browse) and "保存" (save) buttons, and the fixed text-file filter.
class TextWindow : public PanelWindow {
    Q_OBJECT
public:
    TextWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
               const TextWindowDesign& design, QWidget* parent = nullptr);

    QPushButton* browseButton() const { return browseButton_; }
    QPushButton* saveButton() const { return saveButton_; }

protected:
    QString fileFilter() const override;
    // "参照": Open in the object window, Save As in the result window.
    virtual void browse() = 0;

private:
    QLabel* pathLabel_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace ruvex
