#pragma once

#include "ui/panelwindow.h"

class QLabel;
class QPushButton;

namespace ruvex {

// What the object and result windows differ in besides colours and places.
struct TextWindowDesign {
    PanelDesign panel;
    QString label1;
    QRectF label1Place;
};

// The twin pattern of the object and result windows: Label1, Text2, "参照" (Command1) and
// "保存" (Command2), and the fixed text-file filter.
class TextWindow : public PanelWindow {
    Q_OBJECT
public:
    TextWindow(Common& common, QString Common::*path, std::unique_ptr<DialogObject> dialog,
               const TextWindowDesign& design, QWidget* parent = nullptr);

    QPushButton* command1() const { return command1_; }
    QPushButton* command2() const { return command2_; }

protected:
    QString fileFilter() const override;
    // "参照": Open in the object window, Save As in the result window.
    virtual void browse() = 0;

private:
    QLabel* label1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
};

} // namespace ruvex
