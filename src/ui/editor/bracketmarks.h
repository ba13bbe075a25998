#pragma once

#include "ui/editor/indicators.h"

#include "ui/editor/scriptstyle.h"

#include <QObject>
#include <QTimer>
#include <vector>

namespace ruvex {

class TextArea;

// The positions of the brackets ( [ { ) ] } in the Bracket style that pair with none, in order.
std::vector<qsizetype> unmatchedBrackets(QByteArrayView text,
                                         const std::vector<ScriptStyle>& styles);

// Marks every unmatched bracket of the text area's script with an indicator, shortly after
// the text stops changing (the caret's bracket pairs up through the text area's own matching).
class BracketMarks : public QObject {
    Q_OBJECT
public:
    static constexpr int Indicator = Indicators::UnmatchedBracket;

    explicit BracketMarks(TextArea* area);

    // The scanner the script is read by; null: nothing is marked.
    void setScanner(LineScanner scan);
    // Marks now.
    void update();
    // The marked positions, as last marked.
    const std::vector<qsizetype>& marked() const { return marked_; }

private:
    TextArea* area_;
    LineScanner scan_ = nullptr;
    QTimer pending_;
    std::vector<qsizetype> marked_;
};

} // namespace ruvex
