#include "run/explaintext.h"

namespace ruvex::explain {

QString say(Say sentence) {
    static const char* const sentences[] = {
#define SAY(name, text) text,
#include "run/explainsentences.inc"
#undef SAY
    };
    return QString::fromUtf8(sentences[int(sentence)]);
}

} // namespace ruvex::explain
