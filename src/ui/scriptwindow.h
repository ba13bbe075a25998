#pragma once

#include "ui/panelwindow.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ruvex {

class Browser;
class FontMenus;

// The script window "main": the script text, the language combo Combo1 and the Run button,
// and the full menu bar (File, Edit, Run, Options, Help).
class ScriptWindow : public PanelWindow {
    Q_OBJECT
public:
    ScriptWindow(Common& common, std::unique_ptr<DialogObject> dialog, QWidget* parent = nullptr);
    ~ScriptWindow() override;

    QComboBox* combo1() const { return combo1_; }
    QPushButton* command1() const { return command1_; }
    QPushButton* command2() const { return command2_; }
    QPushButton* command3() const { return command3_; }
    FontMenus& fontMenus() const { return *fontMenus_; }
    QMenu* webMenu() const { return webMenu_; }
    Browser& ie() const { return *ie_; }

    // Lists the languages 1..LangCount in table order and selects the first.
    void setLanguages(const LangTable& langs);
    // The selected position of Combo1; -1 from the moment the user types into its field
    // until a list item is chosen again.
    int listIndex() const { return listIndex_; }
    void setListIndex(int index);

    // The web reference items and the home page, in the one browser object of this window.
    void Webs_click(int index);
    void HomePageOpen();
    void PromptOpen();

signals:
    void runRequested();

protected:
    QString fileFilter() const override;
    void fileChosen() override;

private:
    void buildMenus();
    void navigate(const QString& url);

    QComboBox* combo1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QMenu* webMenu_ = nullptr;
    FontMenus* fontMenus_ = nullptr;
    Browser* ie_ = nullptr;
    int listIndex_ = -1;
};

} // namespace ruvex
