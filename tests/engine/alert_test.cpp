// Alerts: modal over touches and keys, exactly one answer each, the queue,
// answers that ask for the next alert, and an alert that goes while open.
#include "engine/alert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Drives a Runtime by hand, frame by frame. A test queues input, runs a frame to have it
// delivered, and reads what happened from `log`, to which answers and game listeners append in the
// order they run. Comparing the whole log therefore proves both what arrived and that nothing else
// did. The listeners capture the fixture itself.
struct AlertFixture : ::testing::Test {
    Runtime rt;
    // Held by pointer so that a test can replace the alerts or drop them while the runtime goes
    // on. Declared after `rt`, which it is built on, so it is destroyed first.
    std::unique_ptr<Alerts> alerts = std::make_unique<Alerts>(rt);
    double t = 0;
    std::vector<std::string> log;

    void step() {
        t += Runtime::kFrameMs;
        rt.frame(t);
    }
    // Runs whole frames until the clock reaches the end, so it may pass it by part of a frame.
    void advance(double ms) {
        double end = t + ms;
        while (t < end) step();
    }
    // Each touch gets a frame of its own, so a press and its release never arrive in the same one.
    void touch(TouchPhase phase, Vec2 p, int finger = 0) {
        rt.input().queueTouch(phase, finger, p.x, p.y);
        step();
    }
    void tap(Vec2 p) {
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, p);
    }
    // A missing button fails the test without stopping it; the point returned then lies far off
    // the 320 by 480 stage, so that a press of it lands on no button.
    Vec2 centreOf(const std::string& label) {
        auto c = alerts->buttonCentre(label);
        EXPECT_TRUE(c) << "no button " << label;
        return c.value_or(Vec2{-1000, -1000});
    }
    void press(const std::string& label) { tap(centreOf(label)); }
    // Logs "who:index:label", so a press of the second button of alert "a" reads "a:1:No".
    AlertAnswer logAnswer(const std::string& who) {
        return [this, who](int index, const std::string& label) {
            log.push_back(who + ":" + std::to_string(index) + ":" + label);
        };
    }
    // The alerts' own layer: the stage's member that stays on top.
    const Group* layer() const {
        // The cast is there only to reach the stage from a const method; the children are just
        // read. Gives null if no group stays on top.
        for (const auto& c : const_cast<Runtime&>(rt).stage().children())
            if (c->staysOnTop && c->isGroup()) return static_cast<const Group*>(c.get());
        return nullptr;
    }
    // A game object under the alert that logs what reaches it; `captures`
    // takes the touch on "began" as the game's buttons do.
    Ref<RectObject> below(const std::string& name, Vec2 at, float size, bool captures) {
        auto r = rt.stage().newRect(at.x, at.y, size, size);
        // The listener is kept by the rectangle itself, so a strong reference in it would keep the
        // rectangle alive for good.
        std::weak_ptr<RectObject> weak = r;
        r->setTouchListener([this, name, captures, weak](const TouchEvent& e) {
            // Indexed by the number of the phase, so the order here must be that of TouchPhase.
            static const char* phases[] = {"began", "moved", "ended", "cancelled"};
            log.push_back(name + ":" + phases[static_cast<int>(e.phase)]);
            // Focus is taken for this finger's id alone. It is what makes the rectangle the holder
            // that an opening alert has to cancel.
            if (captures && e.phase == TouchPhase::Began) rt.input().setFocus(weak.lock(), e.id);
            return true;
        });
        return r;
    }
};

TEST_F(AlertFixture, TouchesBelowAnOpenAlertReachNothingEvenOnLayersAddedAfterIt) {
    // Made after the alerts, so without their own layer staying on top these
    // would lie above the alert.
    below("corner", {20, 20}, 30, false);
    below("middle", {160, 240}, 400, false);
    alerts->show("Title", "Message", {"Yes", "No"}, logAnswer("a"));
    rt.stage().newGroup()->newRect(160, 240, 40, 40);  // a layer added while it is open
    EXPECT_EQ(rt.stage().children().back().get(), layer()) << "the alert's layer is still the front";

    // In turn: on "corner", on "middle" and the late layer, beside both rectangles, and off the
    // stage altogether.
    for (Vec2 p : {Vec2{20, 20}, Vec2{160, 240}, Vec2{300, 460}, Vec2{-50, -40}}) tap(p);
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_TRUE(alerts->isOpen()) << "a tap beside the buttons answers nothing";

    press("No");
    // The same tap that was blocked above now reaches "corner", so the block ends with the answer.
    // "middle" starts at y 40 and stays out of it.
    tap({20, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"a:1:No", "corner:began", "corner:ended"}));
}

TEST_F(AlertFixture, KeysAreSwallowedOnlyWhileAnAlertIsOpen) {
    rt.input().addKeyListener([this](const KeyEvent& k) {
        log.push_back(k.keyName);
        return true;
    });
    auto key = [this](const std::string& name) {
        rt.input().queueKey(name, KeyPhase::Up);
        step();
    };
    // One key before the alert, two during it and one after. Only the first and last may be
    // logged, which is why "menu" comes before "back" although both names are also sent while the
    // alert is open.
    key("menu");
    alerts->show("Title", "Message", {"OK"});
    key("back");
    key("menu");
    EXPECT_FALSE(rt.input().backUnhandled()) << "the alert handled the back key";
    press("OK");
    key("back");
    EXPECT_EQ(log, (std::vector<std::string>{"menu", "back"}));
}

TEST_F(AlertFixture, AFingerHoldingAButtonBelowLetsGoWhenAnAlertOpens) {
    // The game's button lies exactly where the alert's button will be: the
    // finger lifting there must neither reach it nor answer the alert.
    alerts->show("Title", "Message", {"OK"});
    // This first alert only tells where the button comes to rest; the wait lets the pop-in finish
    // before its centre is read. The later alert has the same texts, and so the same layout.
    advance(500);
    Vec2 ok = centreOf("OK");
    press("OK");
    log.clear();
    below("button", ok, 60, true);

    touch(TouchPhase::Began, ok);
    alerts->show("Title", "Message", {"OK"}, logAnswer("a"));  // from a timer, say
    touch(TouchPhase::Moved, {ok.x + 5, ok.y});
    touch(TouchPhase::Ended, ok);
    // Opening the alert takes the finger from the button, which hears "cancelled" once and then
    // neither the move nor the release. The release does not answer the alert either, as its press
    // began before the alert was there.
    EXPECT_EQ(log, (std::vector<std::string>{"button:began", "button:cancelled"}));
    EXPECT_TRUE(alerts->isOpen());
}

TEST_F(AlertFixture, AnAlertAskedForByAButtonReleaseTakesTheNextTap) {
    auto button = below("button", {160, 400}, 60, true);
    // Replaces the logging listener that below() set, so the log holds the answer alone. The alert
    // opens while the release is being delivered, and that release must not count as a press of
    // it.
    button->setTouchListener([this](const TouchEvent& e) {
        if (e.phase == TouchPhase::Ended) alerts->show("Sure?", "", {"Yes", "No"}, logAnswer("a"));
        return true;
    });
    tap({160, 400});
    ASSERT_TRUE(alerts->isOpen());
    press("Yes");
    EXPECT_EQ(log, (std::vector<std::string>{"a:0:Yes"}));
}

TEST_F(AlertFixture, EachAlertIsAnsweredExactlyOnce) {
    struct Case {
        const char* name;
        std::function<void(AlertFixture&)> play;
        std::vector<std::string> answers;
    } cases[] = {
        {"tapped twice",
         [](AlertFixture& f) {
             // Read once, before the first tap: afterwards the alert is gone and looking the
             // button up would fail the test.
             Vec2 yes = f.centreOf("Yes");
             f.tap(yes);
             f.tap(yes);
         },
         {"a:0:Yes"}},
        {"both buttons held, then released",
         [](AlertFixture& f) {
             Vec2 yes = f.centreOf("Yes"), no = f.centreOf("No");
             f.touch(TouchPhase::Began, yes, 1);
             f.touch(TouchPhase::Began, no, 2);
             // The first release decides. "No" answers with index 1, and the later release of
             // "Yes" finds no alert to answer.
             f.touch(TouchPhase::Ended, no, 2);
             f.touch(TouchPhase::Ended, yes, 1);
         },
         {"a:1:No"}},
        {"a touch that began beside the button and slid onto it",
         [](AlertFixture& f) {
             Vec2 yes = f.centreOf("Yes");
             f.touch(TouchPhase::Began, {20, 20});
             f.touch(TouchPhase::Moved, yes);
             f.touch(TouchPhase::Ended, yes);
         },
         {}},
        {"a press that was cancelled",
         [](AlertFixture& f) {
             f.touch(TouchPhase::Began, f.centreOf("No"));
             f.rt.input().cancelTouches(f.t);
             f.touch(TouchPhase::Ended, f.centreOf("No"));
         },
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh set for each case, since the last two cases leave their alert open and
        // answered() counts from the start of the set.
        alerts = std::make_unique<Alerts>(rt);
        log.clear();
        alerts->show("Title", "Message", {"Yes", "No"}, logAnswer("a"));
        c.play(*this);
        EXPECT_EQ(log, c.answers);
        // Each case expects one answer or none, so the alert is closed exactly when there was an
        // answer.
        EXPECT_EQ(alerts->isOpen(), c.answers.empty());
        EXPECT_EQ(alerts->answered(), c.answers.size());
    }
}

TEST_F(AlertFixture, AlertsQueueAndEachGetsItsOwnAnswer) {
    alerts->show("First", "one", {"Yes", "No"}, logAnswer("first"));
    alerts->show("Second", "two", {"Again", "Stop"}, logAnswer("second"));
    // The alert on the screen counts as queued too.
    EXPECT_EQ(alerts->queued(), 2u);
    EXPECT_EQ(alerts->current()->title, "First");
    EXPECT_FALSE(alerts->buttonCentre("Again")) << "the second waits off the screen";

    press("No");
    EXPECT_EQ(log, (std::vector<std::string>{"first:1:No"}));
    ASSERT_TRUE(alerts->current());
    EXPECT_EQ(alerts->current()->title, "Second");
    EXPECT_EQ(alerts->current()->buttons, (std::vector<std::string>{"Again", "Stop"}));
    EXPECT_FALSE(alerts->buttonCentre("Yes")) << "the first has left the layer";

    press("Again");
    EXPECT_EQ(log, (std::vector<std::string>{"first:1:No", "second:0:Again"}));
    EXPECT_FALSE(alerts->isOpen());
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->numChildren(), 0) << "nothing of the alerts is left on the layer";
}

TEST_F(AlertFixture, AnAnswerMayAskForTheNextAlertBehindTheOnesWaiting) {
    alerts->show("First", "", {"OK"}, [this](int, const std::string&) {
        log.push_back("first");
        EXPECT_EQ(alerts->current()->title, "Waiting");
        EXPECT_TRUE(alerts->buttonCentre("OK")) << "the next in line is up when the answer runs";
        alerts->show("Asked", "", {"Fine"}, logAnswer("asked"));
    });
    alerts->show("Waiting", "", {"OK"}, [this](int, const std::string&) {
        log.push_back("waiting");
        alerts->show("Last", "", {"Bye"}, logAnswer("last"));
    });
    // The first press brings up "Waiting" and puts "Asked" behind it; the second brings up "Asked"
    // and puts "Last" behind that. Alerts asked for by an answer thus join the end of the queue,
    // and none jumps ahead.
    press("OK");
    press("OK");
    EXPECT_EQ(alerts->current()->title, "Asked");
    press("Fine");
    press("Bye");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "waiting", "asked:0:Fine", "last:0:Bye"}));
    EXPECT_FALSE(alerts->isOpen());
    EXPECT_EQ(alerts->answered(), 4u);
}

// A dismissal is the answer of the alert's last button, as a press of it:
// the lone one, or the second of two; a finger already on the first lets go
// of it without answering; with no alert open nothing happens.
TEST_F(AlertFixture, DismissingAnswersWithTheLastButtonAsItsPressWould) {
    EXPECT_FALSE(alerts->dismiss());
    alerts->show("Notice", "", {"Update now", "Update later"}, logAnswer("notice"));
    // No buttons are given, so the alert gets a lone "OK", which is its last button and has index
    // 0.
    alerts->show("Lone", "", {}, [this](int index, const std::string& label) {
        log.push_back("lone:" + std::to_string(index) + ":" + label);
        alerts->show("Asked", "", {"Yes", "No"}, logAnswer("asked"));
    });
    touch(TouchPhase::Began, centreOf("Update now"));
    EXPECT_TRUE(alerts->dismiss());
    // "Lone" is up by now and the finger lifts right on its button, yet it was pressed down on the
    // alert before, so it answers nothing.
    touch(TouchPhase::Ended, centreOf("OK"));
    EXPECT_EQ(log, (std::vector<std::string>{"notice:1:Update later"})) << "the finger's release answered nothing";
    EXPECT_EQ(alerts->current()->title, "Lone");
    EXPECT_TRUE(alerts->dismiss());
    // Dismisses "Asked", which the answer to "Lone" has just put up; no frame is needed between
    // the two. The next call finds the queue empty and returns false.
    EXPECT_TRUE(alerts->dismiss());
    EXPECT_FALSE(alerts->dismiss());
    EXPECT_EQ(log, (std::vector<std::string>{"notice:1:Update later", "lone:0:OK", "asked:1:No"}));
    EXPECT_EQ(alerts->answered(), 3u);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->numChildren(), 0);
}

TEST_F(AlertFixture, ButtonsAreOneOrTwo) {
    alerts->show("None", "", {}, logAnswer("none"));
    EXPECT_EQ(alerts->current()->buttons, (std::vector<std::string>{"OK"}));
    press("OK");
    alerts->show("Many", "", {"A", "B", "C"}, logAnswer("many"));
    // Buttons past the second are dropped, not the alert.
    EXPECT_EQ(alerts->current()->buttons, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(alerts->buttonCentre("C"));
    Vec2 a = centreOf("A"), b = centreOf("B");
    EXPECT_FLOAT_EQ(a.y, b.y) << "side by side";
    EXPECT_LT(a.x, 160);
    EXPECT_GT(b.x, 160);
    press("B");
    EXPECT_EQ(log, (std::vector<std::string>{"none:0:OK", "many:1:B"}));
}

TEST_F(AlertFixture, AButtonTakesATapAtItsRestingCentreFromTheFirstFrame) {
    alerts->show("Title", "A longer message that the panel grows to hold", {"Yes", "No"});
    // Long enough for the pop-in to end, so these are the resting centres. The loop then taps them
    // without a frame in between, when the buttons are still growing into place.
    advance(1000);
    const Vec2 resting[] = {centreOf("Yes"), centreOf("No")};
    press("Yes");
    for (const std::string answer : {"a:0:Yes", "a:1:No"}) {
        log.clear();
        alerts->show("Title", "A longer message that the panel grows to hold", {"Yes", "No"}, logAnswer("a"));
        tap(resting[answer == "a:0:Yes" ? 0 : 1]);  // the pop-in has just begun
        EXPECT_EQ(log, std::vector<std::string>{answer});
    }
}

// Lines of 30 characters, 18 units each, in a box; one line otherwise.
struct LinesMeasurer : TextMeasurer {
    Vec2 measure(const std::string& text, const TextStyle& style) override {
        // In a box, 40 characters take 2 lines or 36 units, and 540 take 18 lines or 324, which
        // still fits a screen of 480. 1500 take 50 lines or 900 units, and 20000 take 667 lines or
        // 12006, so those two must shrink.
        float lines = style.boxWidth > 0 ? std::ceil(static_cast<float>(text.size()) / 30) : 1;
        return {std::min(style.boxWidth > 0 ? style.boxWidth : 1e9f, 7.0f * static_cast<float>(text.size())),
                18 * lines};
    }
};

// A message too tall for the screen is shrunk to the room the panel has on
// it, so that the buttons stay within reach; one that fits keeps its size.
TEST_F(AlertFixture, AMessageTooTallForTheScreenShrinksAndTheButtonsStayOnIt) {
    LinesMeasurer lines;
    rt.stage().textMeasurer = &lines;
    for (size_t length : {40, 540, 1500, 20000}) {
        SCOPED_TRACE(length);
        alerts->show("Title", std::string(length, 'x'), {"Yes", "No"}, logAnswer("a"));
        advance(500);  // the pop-in is over
        const TextObject* message = nullptr;
        const Group* panel = nullptr;
        for (const auto& c : layer()->children())
            if (c->isGroup()) panel = static_cast<const Group*>(c.get());
        ASSERT_TRUE(panel);
        // The message is told from the title by its length, which no other text of the panel
        // shares.
        for (const auto& c : panel->children())
            if (c->kind() == Kind::Text && static_cast<const TextObject&>(*c).text().size() == length)
                message = static_cast<const TextObject*>(c.get());
        ASSERT_TRUE(message);
        Bounds drawn = panel->contentBounds();
        EXPECT_GE(drawn.yMin, 0);
        EXPECT_LE(drawn.yMax, 480);
        for (const char* b : {"Yes", "No"}) {
            EXPECT_GT(centreOf(b).y, 0);
            // Asks for 18 units of screen below the centre as well, so that the button is not just
            // barely on it.
            EXPECT_LT(centreOf(b).y + 18, 480);
        }
        if (length <= 540) EXPECT_FLOAT_EQ(message->yScale, 1) << "fits as it is";
        else EXPECT_LT(message->yScale, 1);
        press("Yes");
    }
    rt.stage().textMeasurer = nullptr;
}

TEST_F(AlertFixture, AlertsThatGoWhileOpenTakeTheirLayerAndNeverAnswer) {
    below("game", {160, 240}, 400, false);
    rt.input().addKeyListener([this](const KeyEvent& k) {
        log.push_back("key:" + k.keyName);
        return true;
    });
    alerts->show("Title", "Message", {"OK"}, logAnswer("a"));
    alerts->show("Queued", "", {"OK"}, logAnswer("b"));
    Vec2 ok = centreOf("OK");
    touch(TouchPhase::Began, ok);  // a finger holds the button as the alerts go
    // Counted with the alerts' layer still there; the queued alert adds no second layer, so
    // exactly one child may go.
    int before = rt.stage().numChildren();
    alerts.reset();
    EXPECT_EQ(rt.stage().numChildren(), before - 1) << "the layer has left the stage";
    touch(TouchPhase::Ended, ok);
    advance(500);
    rt.input().queueKey("menu", KeyPhase::Up);
    step();
    tap({160, 240});
    // The held finger's release leaves no trace: no answer from "a" or "b", and no "game:ended"
    // without its "began". The key and the tap after it reach the game again, so nothing of the
    // alerts still blocks input.
    EXPECT_EQ(log, (std::vector<std::string>{"key:menu", "game:began", "game:ended"}));
}

}  // namespace
