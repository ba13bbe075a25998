/*
 * Looks up a sentence's text or name by enum value; the arrays and the enum expand from one list,
 * so their indexes agree.
 */
#include "run/explaintext.h"

namespace ruvex::explain {

Sentence say(Say sentence) {
    static const char* const sentences[] = {
#define SAY(name, text) text,
#include "run/explainsentences.inc"
#undef SAY
    };
    return {sentence, QString::fromUtf8(sentences[int(sentence)])};
}

const char* sayName(Say sentence) {
    static const char* const names[] = {
#define SAY(name, text) #name,
#include "run/explainsentences.inc"
#undef SAY
    };
    // Count is one past the last name, so it must not be used as an index.
    return sentence == Say::Count ? "" : names[int(sentence)];
}

} // namespace ruvex::explain
