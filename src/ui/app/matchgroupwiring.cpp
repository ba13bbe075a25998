#include "ui/app/matchgroupwiring.h"

#include "core/common.h"
#include "run/toolswitches.h"
#include "ui/views/matchgrouppane.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/switchbar.h"

#include <QComboBox>
#include <QLineEdit>

namespace ruvex {

void matchGroupConnect(MatchGroupPane* pane, ScriptWindow* script, const Common& common) {
    // The template the runs take: the switches' options (-E, -F, -i) change what matches.
    pane->setScript(script->editor(), [script, &common] {
        const LangEntry* lang = common.langs.at(script->language());
        return lang ? switchedTemplate(lang->command, script->switchBar()->options()) : QString();
    });
    QComboBox* box = script->languageBox();
    // After the window's own handlers: the list position is the new one by then.
    for (const auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        QObject::connect(box, signal, pane, &MatchGroupPane::schedule);
    if (box->lineEdit())
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, pane, &MatchGroupPane::schedule);
    QObject::connect(script->switchBar(), &SwitchBar::optionsChanged, pane,
                     &MatchGroupPane::schedule);
}

} // namespace ruvex
