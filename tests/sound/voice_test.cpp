// Spoken praise: which phrase a settled turn earns, the captions, and the
// banner's timeline in both of its variants.
#include "sound/voice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_audio.h"
#include "sound/keysound.h"

using namespace game;

namespace {

// Compares the caption as well as the clip, because "Magnifico!" and "Magnifico" belong to
// different sets and a clip alone might not tell which set a phrase came from.
bool inSet(const std::vector<Phrase>& set, const Phrase& p) {
    return std::any_of(set.begin(), set.end(),
                       [&](const Phrase& q) { return q.clip == p.clip && q.caption == p.caption; });
}

// The rows fix the order of precedence: a reshuffle comes first, then a won level, then the
// cascades. A win with 4 cascaders thus earns a completion phrase. The banner switch silences
// cascade praise alone, which starts at 3, and 5 or more share one set, as the row with 7 shows.
TEST(Praise, SelectionByMarkerWinCascadesAndSwitch) {
    struct Case {
        bool reshuffle;
        bool levelWon;
        int cascaders;
        const char* banner;
        const std::vector<Phrase>* set;  // null: no praise
    } cases[] = {
        {true, false, 0, "off", nullptr},  // checked below: always "Reshuffling"
        {false, true, 0, "off", &completionPhrases()},
        {false, true, 4, "on", &completionPhrases()},
        {false, false, 2, "on", nullptr},
        {false, false, 3, "on", &threeCascadePhrases()},
        {false, false, 4, "on", &fourCascadePhrases()},
        {false, false, 5, "on", &fiveCascadePhrases()},
        {false, false, 7, "on", &fiveCascadePhrases()},
        {false, false, 4, "off", nullptr},
        {false, false, 1, "on", nullptr},
    };
    eng::Random rnd(3);
    for (const auto& c : cases) {
        // The phrase is drawn at random, so one draw could land in the right set by luck; thirty
        // make a wrong set likely to show.
        for (int draw = 0; draw < 30; ++draw) {
            auto p = selectPraise(c.reshuffle, c.levelWon, c.cascaders, Switch::fromText(c.banner), rnd);
            // Tested before the null set, because the reshuffle row has no set either and would
            // otherwise be taken for no praise.
            if (c.reshuffle) {
                ASSERT_TRUE(p);
                EXPECT_EQ(p->caption, "Reshuffling");
                EXPECT_EQ(p->clip, "reshuffle");
            } else if (!c.set) {
                EXPECT_FALSE(p) << c.levelWon << " " << c.cascaders << " " << c.banner;
            } else {
                ASSERT_TRUE(p);
                EXPECT_TRUE(inSet(*c.set, *p)) << p->clip;
            }
        }
    }
}

TEST(Praise, DrawsWithOneToNInSetOrder) {
    // Two generators with the same seed run in step as long as selectPraise() takes exactly one
    // random(4) per pick. A draw of 4 means index 3; an extra draw or another range would make the
    // two drift apart.
    eng::Random a(9), b(9);
    for (int i = 0; i < 20; ++i) {
        auto p = selectPraise(false, false, 4, Switch::on(), a);
        int k = b.random(4);
        EXPECT_EQ(p->clip, fourCascadePhrases()[static_cast<size_t>(k - 1)].clip);
    }
}

TEST(Praise, CaptionsAreTheGamesOwnWords) {
    EXPECT_EQ(threeCascadePhrases()[4].caption, "Magnifico!");
    EXPECT_EQ(fourCascadePhrases()[1].caption, "Magnifico");
    EXPECT_EQ(introPhrases()[3].caption, "Blow `em up!.");
    EXPECT_EQ(introPhrases()[3].caption[5], '`');
    EXPECT_EQ(fiveCascadePhrases()[2].caption, "By golly,be jolly!");
    EXPECT_EQ(clipStems().size(), 23u);
    // Each phrase must name a known clip, since clip() plays nothing for other names.
    for (const auto* set : {&introPhrases(), &completionPhrases(), &threeCascadePhrases(), &fourCascadePhrases(),
                            &fiveCascadePhrases()})
        for (const auto& p : *set) EXPECT_TRUE(isClip(p.clip)) << p.clip;
}

struct BannerFixture : ::testing::Test {
    eng::Runtime rt{5};
    GameConfig gameconfig;
    long frame = 0;
    // Steps the runtime at 60 frames a second up to `ms`, counted from the start of the test and
    // not from the last call. The time is computed from the frame number, so no rounding error
    // builds up: frame 18 falls on 300 ms. The small margin keeps a frame that lands right on
    // `ms`.
    void runTo(double ms) {
        while ((frame + 1) * 1000.0 / 60 <= ms + 1e-9) {
            ++frame;
            rt.frame(frame * 1000.0 / 60);
        }
    }
};

TEST_F(BannerFixture, PraiseBannerDropsInHoldsAndFliesOutInOneSecond) {
    auto layer = rt.stage().newGroup();
    eng::TweenList list(rt.tweens());
    bool done = false;
    runCaptionBanner(rt, gameconfig, layer, "Nice one", kPraiseBanner, list, [&] { done = true; });
    // The casts below are unchecked and rely on this order of children: the band at 0, an image at
    // 4 and the text at 5.
    ASSERT_EQ(layer->numChildren(), 6);
    auto* text = static_cast<eng::TextObject*>(layer->child(5));
    EXPECT_EQ(text->text(), "Nice one");
    EXPECT_EQ(text->style.font, "Rockwell");
    // Size 23, a unit above the middle: between the strip along the band's
    // top and its lower edge (no measurer here, so nothing is shrunk).
    EXPECT_FLOAT_EQ(text->style.size, 23);
    EXPECT_FLOAT_EQ(text->y, -1);
    auto* band = static_cast<eng::RectObject*>(layer->child(0));
    EXPECT_FLOAT_EQ(band->fill.color.b, 1);
    EXPECT_FLOAT_EQ(band->fill.color.g, 0.58f);
    EXPECT_FLOAT_EQ(band->fill.color.a, 0.8f);
    EXPECT_FLOAT_EQ(static_cast<eng::ImageObject*>(layer->child(4))->rotation, 180);
    EXPECT_FLOAT_EQ(layer->x, 160);
    EXPECT_FLOAT_EQ(layer->y, -50);
    // The starting tilt is random, so only its range can be checked; by the end it has turned back
    // to 0.
    EXPECT_GE(layer->rotation, -9);
    EXPECT_LE(layer->rotation, 9);
    runTo(300);
    EXPECT_FLOAT_EQ(layer->y, 240);
    // From 300 to 800 ms the banner drifts up by just 10 units, then leaves in the last 200 ms.
    // The callback must wait for that exit.
    runTo(800);
    EXPECT_FLOAT_EQ(layer->y, 230);
    EXPECT_FALSE(done);
    runTo(1000);
    EXPECT_FLOAT_EQ(layer->y, -50);
    EXPECT_FLOAT_EQ(layer->rotation, 0);
    EXPECT_TRUE(done);
}

TEST_F(BannerFixture, IntroGreetingSpeaksAndLeavesNothingBehind) {
    FakeAudio audio;
    KeySound keysound(rt, audio, gameconfig, "/res");
    keysound.preloadDefaults();
    int before = rt.stage().numChildren();
    keysound.dovoiceintro();
    keysound.dovoiceintro();
    ASSERT_EQ(rt.stage().numChildren(), before + 2) << "each greeting in a group of its own";
    // A plain pointer that keeps nothing alive, so the group is read only while the greeting is
    // still on the stage.
    auto* g1 = static_cast<eng::Group*>(rt.stage().child(before));
    auto* caption = static_cast<eng::TextObject*>(g1->child(5));
    bool known = false;
    for (const auto& p : introPhrases()) known |= p.caption == caption->text();
    EXPECT_TRUE(known) << caption->text();
    EXPECT_FLOAT_EQ(static_cast<eng::RectObject*>(g1->child(0))->fill.color.g, 1);
    // The second clip cut off the first; the one still speaking is on channel 2.
    EXPECT_EQ(audio.last()->options.channel, 2);
    EXPECT_TRUE(audio.plays[audio.plays.size() - 2].ended);
    // The greeting is held 500 ms longer than praise: it is still at 230 at 1300 ms, where praise
    // gets to at 800, and is gone by 1500.
    runTo(1300);
    EXPECT_FLOAT_EQ(g1->y, 230);
    runTo(1500);
    EXPECT_EQ(rt.stage().numChildren(), before);
    // A tween left running would go on working for a group that has already left the stage.
    EXPECT_EQ(rt.tweens().running(), 0u);
}

}  // namespace
