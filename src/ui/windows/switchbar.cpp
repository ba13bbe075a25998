/*
 * Builds a tool bar of option controls from a command template and a list of option words, and
 * turns edits of those controls back into words. setLanguage stores both and has rebuild make the
 * controls; a toggled box or typed text then works out a new list, which setOptions keeps and
 * announces. If the owner answers by passing the same words to setLanguage, nothing is rebuilt, so
 * the control in use keeps its focus and cursor.
 */
#include "ui/windows/switchbar.h"

#include "ui/messages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace ruvex {

namespace {

// A command line longer than this is shown cut: the box would lay out the whole first line of a
// script that has none.
constexpr qsizetype ShownLineLimit = 64 * 1024;

} // namespace

SwitchBar::SwitchBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("switchBar"));
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setVisible(false);
    auto* label = new QLabel(commandLineText(), this);
    label->setContentsMargins(6, 0, 2, 0);
    lineLabel_ = addWidget(label);
    commandLine_ = new QLineEdit(this);
    commandLine_->setObjectName(QStringLiteral("commandLineBox"));
    commandLine_->setReadOnly(true);
    commandLine_->setAccessibleName(commandLineText());
    commandLine_->setMinimumWidth(commandLine_->fontMetrics().horizontalAdvance(u'M') * 16);
    commandLine_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(commandLine_);
    addWidget(commandLine_);
}

void SwitchBar::setLanguage(const QString& commandTemplate, const QStringList& options) {
    // built_ lets the first call through: an empty template with no options equals the initial
    // members and would otherwise return before anything was built.
    if (built_ && commandTemplate == template_ && options == options_)
        return; // the bar's own change come back: the entry being typed in stays
    template_ = commandTemplate;
    tool_ = switchToolOf(commandTemplate);
    options_ = options;
    built_ = true;
    rebuild();
}

void SwitchBar::setCommandLine(const QByteArray& line) {
    QString shown = QString::fromUtf8(line.left(ShownLineLimit));
    // The limit counts bytes: a line of 65,536 shows whole, while one of 65,537 loses its last
    // byte and gains the cut text.
    if (line.size() > ShownLineLimit)
        shown += commandLineCutText();
    // Unchanged text is not set again, since setText would drop the reader's selection and scroll
    // position.
    if (commandLine_->text() != shown) {
        commandLine_->setText(shown);
        commandLine_->setCursorPosition(0);
    }
}

void SwitchBar::setOptions(const QStringList& options) {
    if (options == options_)
        return;
    // Stored before the signal goes out, so that a slot calling setLanguage with these words finds
    // them equal and spares the control whose signal is still being handled.
    options_ = options;
    emit optionsChanged(options_);
}

void SwitchBar::rebuild() {
    // These pointers go first because the widgets behind them die with their actions below.
    assignments_.clear();
    for (QAction* a : switches_) {
        if (QWidget* w = widgetForAction(a))
            w->disconnect(this); // an entry left as it goes tells nothing
        delete a;                // and its widget with it
    }
    switches_.clear();
    for (const QString& flag : toolFlags(tool_)) {
        auto* box = new QCheckBox(flag, this);
        box->setObjectName(QStringLiteral("switch") + flag);
        // A flag written in the template shows ticked and greyed whatever the stored words say.
        const bool given = templateGives(template_, flag);
        box->setChecked(given || optionsGive(tool_, options_, flag));
        box->setEnabled(!given);
        box->setToolTip(given ? switchGivenTooltip()
                              : switchTooltip((tool_ == SwitchTool::Sed ? QStringLiteral("sed ")
                                                                        : QStringLiteral("grep ")) +
                                              flag));
        box->setAccessibleDescription(box->toolTip());
        // Connected after setChecked, so that filling in the state does not count as a change by
        // the user. options_ is read at toggle time, so each toggle builds on the ones before.
        connect(box, &QCheckBox::toggled, this,
                [this, flag](bool on) { setOptions(optionsWithFlag(tool_, options_, flag, on)); });
        addSwitch(box);
    }
    if (takesValues(tool_)) {
        const QString fs = QString::fromLatin1(FieldSeparatorOption);
        auto* label = new QLabel(fieldSeparatorText(), this);
        auto* field = new QLineEdit(optionValue(tool_, options_, fs), this);
        field->setObjectName(QStringLiteral("fieldSeparatorBox"));
        field->setAccessibleName(fieldSeparatorText());
        field->setMaximumWidth(field->fontMetrics().horizontalAdvance(u'M') * 6);
        if (templateGives(template_, fs)) {
            field->setEnabled(false);
            field->setToolTip(switchGivenTooltip());
        }
        label->setBuddy(field);
        connect(field, &QLineEdit::textEdited, this, [this, fs](const QString& text) {
            setOptions(optionsWithValue(tool_, options_, fs, text));
        });
        addSwitch(label);
        addSwitch(field);
        auto* vars = new QLabel(assignmentsText(), this);
        addSwitch(vars);
        for (const QString& value :
             optionValues(tool_, options_, QString::fromLatin1(AssignOption)))
            addAssignmentEntry(value);
        addAssignmentEntry({}); // always one more to type a new one into
        // front() is there even with no stored assignments, thanks to the blank entry just added.
        vars->setBuddy(assignments_.front());
    }
}

void SwitchBar::addSwitch(QWidget* widget) {
    // Inserting before the same label each time keeps the controls in the order of the calls.
    switches_.push_back(insertWidget(lineLabel_, widget));
}

void SwitchBar::addAssignmentEntry(const QString& text) {
    auto* entry = new QLineEdit(text, this);
    entry->setObjectName(QStringLiteral("assignBox"));
    entry->setAccessibleName(assignmentsText());
    entry->setPlaceholderText(assignmentHint());
    entry->setMaximumWidth(entry->fontMetrics().horizontalAdvance(u'M') * 8);
    connect(entry, &QLineEdit::textEdited, this, &SwitchBar::assignmentsEdited);
    // An entry emptied goes once it is left, unless it is the last.
    connect(entry, &QLineEdit::editingFinished, this, [this, entry] {
        // With A=1, B=2 and a blank, emptying and leaving A=1 leaves B=2 and the blank; the
        // trailing blank itself stays.
        if (entry->text().isEmpty() && !assignments_.empty() && entry != assignments_.back()) {
            std::erase(assignments_, entry);
            for (QAction* a : switches_) {
                if (widgetForAction(a) == entry) {
                    std::erase(switches_, a);
                    // Deleted later because the entry is still emitting the signal handled here.
                    // The loop must end at once, as the erase has invalidated its iterators.
                    a->deleteLater();
                    break;
                }
            }
        }
    });
    addSwitch(entry);
    assignments_.push_back(entry);
}

void SwitchBar::assignmentsEdited() {
    QStringList values;
    for (const QLineEdit* entry : assignments_)
        values << entry->text();
    // Added after the loop above, which a push_back would upset. Typing into the only blank entry
    // thus puts a fresh blank after it.
    if (!assignments_.back()->text().isEmpty())
        addAssignmentEntry({});
    setOptions(optionsWithValues(tool_, options_, QString::fromLatin1(AssignOption), values));
}

} // namespace ruvex
