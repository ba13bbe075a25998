#pragma once

// The explanations' sentences: one table (explainsentences.inc), one name a sentence.

#include <QString>

namespace ruvex::explain {

enum class Say {
#define SAY(name, text) name,
#include "run/explainsentences.inc"
#undef SAY
};

// The sentence, with %1, %2 for QString::arg.
QString say(Say sentence);

} // namespace ruvex::explain
