#pragma once

// The explanations' sentences: one table (explainsentences.inc), one name a sentence.

#include <QString>
#include <utility>

namespace ruvex::explain {

enum class Say {
#define SAY(name, text) name,
#include "run/explainsentences.inc"
#undef SAY
    Count // no sentence
};

// A sentence with the name it was said by: a part keeps the name of its own sentence through
// the notes put after it, so that the help can be opened at that construct's entry.
class Sentence {
public:
    Sentence() = default;
    Sentence(Say name, QString text) : name_(name), text_(std::move(text)) {}
    Say name() const { return name_; }
    const QString& text() const { return text_; }
    operator QString() const { return text_; } // NOLINT: a sentence is a text to every reader
    template <typename... Args> Sentence arg(Args&&... args) const {
        return {name_, text_.arg(std::forward<Args>(args)...)};
    }
    Sentence& operator+=(const QString& note) {
        text_ += note;
        return *this;
    }
    friend Sentence operator+(Sentence sentence, const QString& note) {
        sentence.text_ += note;
        return sentence;
    }
    // The note before the sentence, which stays the part's own.
    Sentence after(const QString& note) const { return {name_, note + text_}; }

private:
    Say name_ = Say::Count;
    QString text_;
};

// The sentence, with %1, %2 for arg.
Sentence say(Say sentence);
// The sentence's name in the table ("SedSubstitute").
const char* sayName(Say sentence);

} // namespace ruvex::explain
