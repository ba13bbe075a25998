#include "ui/windows/switchbar.h"

#include "ui/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace ruvex {

namespace {

// A command line longer than this is shown cut: the box would lay out the whole first line of a
// script that has none.
constexpr qsizetype ShownLineLimit = 64 * 1024;

} // namespace

SwitchBar::SwitchBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("switchBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    switches_ = new QWidget(this);
    switchLayout_ = new QHBoxLayout(switches_);
    switchLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(switches_);
    auto* label = new QLabel(commandLineText(), this);
    layout->addWidget(label);
    commandLine_ = new QLineEdit(this);
    commandLine_->setObjectName(QStringLiteral("commandLineBox"));
    commandLine_->setReadOnly(true);
    commandLine_->setAccessibleName(commandLineText());
    label->setBuddy(commandLine_);
    layout->addWidget(commandLine_, 1);
}

void SwitchBar::setLanguage(const QString& commandTemplate, const QStringList& options) {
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
    if (line.size() > ShownLineLimit)
        shown += commandLineCutText();
    if (commandLine_->text() != shown) {
        commandLine_->setText(shown);
        commandLine_->setCursorPosition(0);
    }
}

void SwitchBar::setOptions(const QStringList& options) {
    if (options == options_)
        return;
    options_ = options;
    emit optionsChanged(options_);
}

void SwitchBar::rebuild() {
    while (QLayoutItem* item = switchLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    assignments_.clear();
    for (const QString& flag : toolFlags(tool_)) {
        auto* box = new QCheckBox(flag, switches_);
        box->setObjectName(QStringLiteral("switch") + flag);
        const bool given = templateGives(template_, flag);
        box->setChecked(given || optionsGive(tool_, options_, flag));
        box->setEnabled(!given);
        box->setToolTip(given ? switchGivenTooltip()
                              : switchTooltip((tool_ == SwitchTool::Sed ? QStringLiteral("sed ")
                                                                        : QStringLiteral("grep ")) +
                                              flag));
        connect(box, &QCheckBox::toggled, this,
                [this, flag](bool on) { setOptions(optionsWithFlag(tool_, options_, flag, on)); });
        switchLayout_->addWidget(box);
    }
    if (takesValues(tool_)) {
        const QString fs = QString::fromLatin1(FieldSeparatorOption);
        auto* label = new QLabel(fieldSeparatorText(), switches_);
        auto* field = new QLineEdit(optionValue(tool_, options_, fs), switches_);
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
        switchLayout_->addWidget(label);
        switchLayout_->addWidget(field);
        auto* vars = new QLabel(assignmentsText(), switches_);
        switchLayout_->addWidget(vars);
        for (const QString& value :
             optionValues(tool_, options_, QString::fromLatin1(AssignOption)))
            addAssignmentEntry(value);
        addAssignmentEntry({}); // always one more to type a new one into
        vars->setBuddy(assignments_.front());
    }
    switches_->setVisible(switchLayout_->count() > 0);
}

void SwitchBar::addAssignmentEntry(const QString& text) {
    auto* entry = new QLineEdit(text, switches_);
    entry->setObjectName(QStringLiteral("assignBox"));
    entry->setAccessibleName(assignmentsText());
    entry->setPlaceholderText(assignmentHint());
    entry->setMaximumWidth(entry->fontMetrics().horizontalAdvance(u'M') * 8);
    connect(entry, &QLineEdit::textEdited, this, &SwitchBar::assignmentsEdited);
    // An entry emptied goes once it is left, unless it is the last.
    connect(entry, &QLineEdit::editingFinished, this, [this, entry] {
        if (entry->text().isEmpty() && entry != assignments_.back()) {
            std::erase(assignments_, entry);
            entry->deleteLater();
        }
    });
    switchLayout_->addWidget(entry);
    assignments_.push_back(entry);
}

void SwitchBar::assignmentsEdited() {
    QStringList values;
    for (const QLineEdit* entry : assignments_)
        values << entry->text();
    if (!assignments_.back()->text().isEmpty())
        addAssignmentEntry({});
    setOptions(optionsWithValues(tool_, options_, QString::fromLatin1(AssignOption), values));
}

} // namespace ruvex
