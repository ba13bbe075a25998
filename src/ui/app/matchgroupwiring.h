#pragma once

namespace ruvex {

struct Common;
class MatchGroupPane;
class ScriptWindow;

// 一致と組 in the object window reads the script window's text, caret and selected language;
// a change of the language matches again.
void matchGroupConnect(MatchGroupPane* pane, ScriptWindow* script, const Common& common);

} // namespace ruvex
