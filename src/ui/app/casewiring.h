#pragma once

namespace ruvex {

class CasePane;
class ObjectWindow;
class ResultWindow;
class RunController;
class ScriptWindow;

// The テスト pane reads the windows through its source: the script's file and text, the
// language's templates (F5's and auto-run's), the object, the result and its exit status; it
// opens a case in the object window and speaks in the script window's status bar. A change of
// the script or its language ends the cases' run and, with 自動実行 on, runs them again.
void casePaneConnect(CasePane* pane, ScriptWindow* script, ObjectWindow* object,
                     ResultWindow* result, RunController* runs);

} // namespace ruvex
