// groupClean: empties nested groups in place, logs groups found three levels
// down, and leaves non-groups alone.
#include "shell/gameconfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

// Builds small display trees on a stage of the test's own, runs groupClean on them and checks
// which objects stay alive, how many children remain and what was logged. SetUp points the console
// callback at the lines vector, so log checks compare against that vector.
struct GroupCleanFixture : ::testing::Test {
    Ref<Stage> stage = std::make_shared<Stage>();
    game::GameConfig gameconfig;
    std::vector<std::string> lines;
    void SetUp() override {
        gameconfig.console = [this](const std::string& l) { lines.push_back(l); };
    }
};

TEST_F(GroupCleanFixture, EmptiesNestedGroupsAndKeepsTheGroupItself) {
    auto top = stage->newGroup();
    auto a = top->newGroup();        // level 1
    auto b = a->newGroup();          // level 2
    auto leaf = b->newRect(0, 0, 1, 1);  // level 3, not a group
    auto plain = top->newRect(0, 0, 1, 1);
    gameconfig.groupClean(top);
    EXPECT_TRUE(top->isAlive());
    EXPECT_EQ(top->numChildren(), 0);
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_EQ(b->numChildren(), 0);
    // The local handles still hold the removed objects, so their state can be asked here. The
    // casts give the braced list one element type, which its deduction needs.
    for (auto* o : {static_cast<DisplayObject*>(a.get()), static_cast<DisplayObject*>(b.get()),
                    static_cast<DisplayObject*>(leaf.get()), static_cast<DisplayObject*>(plain.get())})
        EXPECT_FALSE(o->isAlive());
    EXPECT_TRUE(lines.empty());
}

TEST_F(GroupCleanFixture, AGroupThreeLevelsDownIsRemovedWholeAfterItsLogLine) {
    auto top = stage->newGroup();
    auto l1 = top->newGroup();
    auto l2 = l1->newGroup();
    auto l3 = l2->newGroup();
    l3->newRect(0, 0, 1, 1);
    auto deeper = l3->newGroup();
    deeper->newRect(0, 0, 1, 1);
    auto empty3 = l2->newGroup();
    gameconfig.groupClean(top);
    // The numbers are child counts in creation order: l3 holds a rect and deeper, giving 2, and
    // empty3 gives 0. The group deeper, one level further down, gets no line.
    EXPECT_EQ(lines, (std::vector<std::string>{"grand3x to clean : 2", "grand3x to clean : 0"}));
    EXPECT_FALSE(l3->isAlive());
    EXPECT_FALSE(deeper->isAlive());
    EXPECT_EQ(top->numChildren(), 0);
}

TEST_F(GroupCleanFixture, IgnoresMissingObjectsAndNonGroups) {
    gameconfig.groupClean(static_cast<DisplayObject*>(nullptr));
    auto r = stage->newRect(0, 0, 1, 1);
    gameconfig.groupClean(r);
    EXPECT_TRUE(r->isAlive());
    EXPECT_TRUE(lines.empty());
}

TEST_F(GroupCleanFixture, ConsoleLineGoesToStandardErrorByDefault) {
    // The fixture's own config has its console replaced, so the default one needs a fresh config.
    game::GameConfig plain;
    auto top = stage->newGroup();
    top->newGroup()->newGroup()->newGroup()->newRect(0, 0, 1, 1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    plain.groupClean(top);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The default console ends the line itself; the text handed to a callback has no newline.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "grand3x to clean : 1\n");
}

}  // namespace
