/*
 * Checks how objectHead cuts an object to at most a given number of bytes: after the last line end
 * that fits, or, with no line end there, before a character the limit would split.
 */
#include "run/objecthead.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

// With limit 7, "ab\ncd\nef" keeps 6 bytes.
TEST(ObjectHead, CutAfterTheLastLineEndWithinTheLimitOrBeforeASplitCharacter) {
    const struct {
        const char* name;
        QByteArray object;
        qsizetype limit;
        QByteArray head;
    } cases[] = {
        {"shorter", "ab\ncd", 10, "ab\ncd"},
        {"exactly the limit", "ab\ncd", 5, "ab\ncd"},
        {"after the last line end", "ab\ncd\nef", 7, "ab\ncd\n"},
        {"a CR LF stays whole", "ab\r\ncd\r\nef", 9, "ab\r\ncd\r\n"},
        {"line end at the limit", "ab\ncd\nef", 6, "ab\ncd\n"},
        {"one long line", "abcdefgh", 5, "abcde"},
        // "日" is three bytes: the limit falls within it.
        {"a character not split",
         "ab\xE6\x97\xA5"
         "cd",
         4, "ab"},
        {"a character up to the limit",
         "ab\xE6\x97\xA5"
         "cd",
         5, "ab\xE6\x97\xA5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is converted to a QByteArray to compare bytes.
        EXPECT_EQ(objectHead(c.object, c.limit).toByteArray(), c.head);
    }
}

} // namespace
} // namespace ruvex
