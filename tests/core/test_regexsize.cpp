#include "core/regexsize.h"
#include "core/textsearch.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

using namespace ruvex;

namespace {

// Ordinary patterns stay small; stacked and nested repeats, which glibc copies, are past the
// limit in either syntax, and a search refuses them at once rather than taking the memory.
TEST(RegexSize, StackedAndNestedRepeatsArePastTheLimit) {
    const QByteArray stacked = "a" + QByteArray(40, '+');
    const struct {
        QByteArray pattern;
        bool extended;
        bool past;
    } cases[] = {
        {"^[[:alpha:]]+ [0-9]{1,3}(, [0-9]{1,3})*$", true, false},
        {"\\(ab\\)\\{2,5\\}c*\\|x\\+", false, false},
        {"[]{+*]*x", true, false},
        {"a{1000}", true, false},
        {stacked, true, true},
        {"a+?b*?", true, false},
        {"a+++*+b", true, true},
        {"((a{200}){200}){200}", true, true},
        {QByteArray(20000, 'x'), false, false},
        {"\\(\\(a\\{200\\}\\)\\{200\\}\\)\\{200\\}", false, true},
        {"(((((((((((((((((((a+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(regexTreeEstimate(c.pattern, c.extended) > RegexSearchLimit, c.past)
            << regexTreeEstimate(c.pattern, c.extended);
        TextSearch search;
        QString error;
        SearchOptions options;
        options.syntax = c.extended ? SearchSyntax::Extended : SearchSyntax::Basic;
        EXPECT_EQ(search.setPattern(c.pattern, options, &error), !c.past) << error.toStdString();
        if (c.past) {
            EXPECT_EQ(error, "Regular expression too big");
        }
    }
}

} // namespace
