#include "run/stagecache.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

const QList<StageCommand> Three = {{"sed -f scr obj > res", "s/a/b/\n"},
                                   {"gawk -f scr obj > res", "{print}\n"},
                                   {"grep -f scr obj > res", "b\n"}};

// A run of all three steps over the input, each output noted.
StageCache filled(const QByteArray& input, qsizetype bound = StageCache::DefaultBound) {
    StageCache cache(bound);
    cache.begin(input, Three, 0);
    for (int step = 0; step < 3; ++step)
        cache.store(step, "out" + QByteArray::number(step));
    return cache;
}

TEST(StageCache, AChangeKeepsTheOutputsOfTheStepsBeforeIt) {
    const struct {
        const char* name;
        QByteArray input;
        int changed; // the step whose script changes; -1: none
        QByteArray language;
        int kept;
    } cases[] = {
        {"nothing changed", "in", -1, {}, 3},
        {"the last step", "in", 2, {}, 2},
        {"the middle step", "in", 1, {}, 1},
        {"the first step", "in", 0, {}, 0},
        {"the input", "in2", -1, {}, 0},
        {"the same bytes again", "in", -1, {}, 3},
        {"a step's language", "in", 1, "sed -n -f scr obj > res", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StageCache cache = filled("in");
        QList<StageCommand> steps = Three;
        if (c.changed >= 0) {
            if (c.language.isEmpty())
                steps[c.changed].script += "p\n";
            else
                steps[c.changed].commandTemplate = QString::fromLatin1(c.language);
        }
        EXPECT_EQ(cache.kept(c.input, steps), c.kept);
    }
}

TEST(StageCache, ARunFromAStepTakesTheKeptOutputAsItsInputAndDropsTheRest) {
    StageCache cache = filled("in");
    QList<StageCommand> steps = Three;
    steps[2].script = "c\n";
    cache.begin("in", steps, cache.kept("in", steps));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.inputOf(2), QByteArrayView("out1"));
    EXPECT_EQ(cache.inputOf(0), QByteArrayView("in"));
    EXPECT_TRUE(cache.store(2, "new"));
    EXPECT_EQ(cache.kept("in", steps), 3);
    EXPECT_EQ(cache.kept("in", Three), 2); // the old third script's output is gone
    // Fewer steps than were run: the leading ones still hold.
    EXPECT_EQ(cache.kept("in", steps.first(2)), 2);
    // A step out of order is never kept.
    EXPECT_FALSE(cache.store(5, "x"));
}

TEST(StageCache, TheBoundDropsAnOutputAndEveryOneAfterIt) {
    // "in" (2) + "out0" (4) + "out1" (4) fit in 10 bytes; "out2" does not.
    StageCache cache = filled("in", 10);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.droppedFrom(), 2);
    EXPECT_LE(cache.bytes(), 10);
    EXPECT_EQ(cache.kept("in", Three), 2);
    // An input over the bound keeps nothing.
    StageCache small(1);
    small.begin("in", Three, 0);
    EXPECT_EQ(small.droppedFrom(), 0);
    EXPECT_FALSE(small.store(0, "x"));
    EXPECT_EQ(small.kept("in", Three), 0);
    EXPECT_EQ(small.bytes(), 0);
}

} // namespace
} // namespace ruvex
