#include "ui/app/casewiring.h"

#include "ui/app/runcontroller.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textdocument.h"
#include "ui/messages.h"
#include "ui/views/casepane.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/steptabs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace ruvex {

void casePaneConnect(CasePane* pane, ScriptWindow* script, ObjectWindow* object,
                     ResultWindow* result, RunController* runs) {
    CaseSource source;
    source.scriptPath = [script] { return script->path(); };
    source.script = [script] { return script->editor()->bytes().toByteArray(); };
    source.commandTemplate = [runs] { return runs->selectedTemplate(); };
    source.autoTemplate = [runs] { return runs->autoRunTemplate(); };
    // The whole chain, as F5 and --test run it, not the step shown.
    source.steps = [script, runs](bool autoRun) {
        CaseSteps steps;
        if (script->steps()->count() < 2)
            return steps;
        steps.chain = script->chain();
        RunRefused refusal;
        if (std::optional<QStringList> templates =
                runs->chainTemplates(steps.chain, autoRun, &refusal))
            steps.templates = *std::move(templates);
        else if (refusal.why == RunRefusal::NoLanguage)
            steps.refusal = stepNoLanguageMessage(refusal.step + 1);
        return steps;
    };
    // What the shown result was made from: a selection run's selection, else the object.
    source.object = [runs] { return runs->resultSource().toByteArray(); };
    source.result = [result] { return result->editor()->bytes().toByteArray(); };
    source.resultStatus = [result]() -> std::optional<int> {
        // Only a result the current script made from the current object, loaded whole.
        if (!result->showsRunResult() || result->resultStale() || result->document()->isPartial())
            return std::nullopt;
        return result->runExitStatus();
    };
    source.openInObject = [object](const QString& path) {
        object->openPath(path);
        object->toFront();
    };
    source.report = [script](const QString& message) { script->report(message); };
    source.programFolder = script->common().appDir;
    pane->setSource(std::move(source));
    pane->reload();

    const auto changed = [pane, script] {
        pane->scriptChanged(script->autoRunAction()->isChecked());
    };
    QObject::connect(script->editor(), &TextArea::textChanged, pane, changed);
    QObject::connect(script->languageBox(), &QComboBox::currentIndexChanged, pane, changed);
    QObject::connect(script->languageBox()->lineEdit(), &QLineEdit::textEdited, pane, changed);
    // A step added, removed or moved is another chain: its cases' states were the old one's.
    QObject::connect(script->steps(), &StepTabs::stepsChanged, pane, changed);
    // A Save As gives the script another file, and so other cases.
    QObject::connect(script, &PanelWindow::textStateChanged, pane, [pane, script] {
        if (pane->listedPath() != script->path())
            pane->reload();
    });
}

} // namespace ruvex
