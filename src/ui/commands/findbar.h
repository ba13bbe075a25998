#pragma once

#include "core/textsearch.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ruvex {

class TextArea;

// Find and replace in one text area: the pattern read plain or as the tools read it, every match
// marked and counted, the next and the previous one selected, one or every match replaced (each
// Replace All one undo step, within the selection when asked).
class FindBar : public QWidget {
    Q_OBJECT
public:
    // The syntaxes in the box's order.
    static constexpr SearchSyntax Syntaxes[] = {SearchSyntax::Plain, SearchSyntax::Basic,
                                                SearchSyntax::Extended};
    // Texts up to this size have every match marked and counted; a bigger one has the matches
    // counted up to MaxCounted.
    static constexpr std::size_t MaxCounted = 100000;

    explicit FindBar(TextArea* area, QWidget* parent = nullptr);

    // Ctrl+F and Ctrl+H: the bar shown with the find field focused, taking the selection as the
    // pattern when it is on one line. Replace with a selection over lines searches within it.
    void showFind();
    void showReplace();
    // F3 and Shift+F3; with no pattern yet, the bar is shown instead. Past the end the search
    // goes on from the other end, and says so.
    void findNext();
    void findPrevious();
    // The selected match replaced and the next one selected; otherwise the next one selected.
    void replaceOne();
    void replaceAll();
    // Escape: the bar and its marks go; the text area has the focus again.
    void close();

    QString message() const;
    qsizetype matchCount() const { return count_; }

signals:
    // The bar wants to be shown or hidden by whoever holds it.
    void visibilityWanted(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBar(bool replace);
    // The pattern and options taken again; false (said in the bar) when it does not compile.
    bool compile();
    void markAll();
    void find(bool forward);
    // The text can change and the pattern finds something (told when the text cannot).
    bool replaceable();
    bool select(TextMatch match);
    void say(const QString& text);
    SearchOptions options() const;

    TextArea* area_;
    QLineEdit* findField_;
    QLineEdit* replaceField_;
    QComboBox* syntaxBox_;
    QCheckBox* caseBox_;
    QCheckBox* wordBox_;
    QCheckBox* selectionBox_;
    QWidget* replaceRow_;
    QLabel* messageLabel_;
    TextSearch search_;
    bool valid_ = false;
    qsizetype count_ = 0;
    bool capped_ = false;
    QTimer remark_;
};

} // namespace ruvex
