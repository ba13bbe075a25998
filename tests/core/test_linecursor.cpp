/*
 * Walks byte text with LineCursor and joins each line's start and bytes into one string, so a
 * single compare checks both.
 */
#include "core/linecursor.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>

using namespace ruvex;

namespace {

// Each line in brackets with where it starts.
std::string lines(QByteArrayView text, qsizetype from = 0, char separator = '\n') {
    std::string s;
    for (LineCursor c(text, from, separator); c.next();)
        s += std::to_string(c.start()) + "[" + c.line().toByteArray().toStdString() + "]";
    return s;
}

TEST(LineCursor, LinesTheirStartsAndTheLastWithoutAnEnd) {
    EXPECT_EQ(lines(""), "");
    EXPECT_EQ(lines("\n"), "0[]");
    EXPECT_EQ(lines("a\nb"), "0[a]2[b]");
    EXPECT_EQ(lines("a\r\n\nb\n"), "0[a\r]3[]4[b]");
    EXPECT_EQ(lines("xx\na\n", 3), "3[a]");
    // The length is given because a view made from the literal alone would end at its NUL.
    EXPECT_EQ(lines(QByteArrayView("a\nb\0c", 5), 0, '\0'), "0[a\nb]4[c]");
}

} // namespace
