#pragma once

#include "run/toolswitches.h"

#include <QByteArray>
#include <QStringList>
#include <QToolBar>
#include <vector>

class QCheckBox;
class QAction;
class QLineEdit;

namespace ruvex {

// Beside the language list: the selected language's common options as switches (by its tool:
// sed's and grep's as check boxes, gawk's -F field and -v entries), and the command line that
// will run. It holds the option words the switches set; their owner stores them. A tool bar, so
// that a narrow window puts the switches that do not fit behind its extension button.
class SwitchBar : public QToolBar {
    Q_OBJECT
public:
    explicit SwitchBar(QWidget* parent = nullptr);

    // The selected language's template and its stored option words; an empty template: no
    // language, no switches.
    void setLanguage(const QString& commandTemplate, const QStringList& options);
    QStringList options() const { return options_; }
    // The command line as the run's batch holds it.
    void setCommandLine(const QByteArray& line);
    QLineEdit* commandLineBox() const { return commandLine_; }

signals:
    // A switch was set: the language's option words now.
    void optionsChanged(const QStringList& options);

private:
    void rebuild();
    void addSwitch(QWidget* widget);
    void addAssignmentEntry(const QString& text);
    void assignmentsEdited();
    void setOptions(const QStringList& options);

    QString template_;
    SwitchTool tool_ = SwitchTool::None;
    QStringList options_;
    bool built_ = false;
    std::vector<QAction*> switches_; // each owns its widget
    QAction* lineLabel_ = nullptr;   // the switches go before it
    std::vector<QLineEdit*> assignments_;
    QLineEdit* commandLine_ = nullptr;
};

} // namespace ruvex
