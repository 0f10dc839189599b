/*
 * Holds the spoken phrases as fixed tables, picks one for a turn and shows its words on a moving
 * banner. The selection rule checks the turn's outcome first and the cascade count last, and draws
 * from the matching table with the random source the caller passes in. The banner code knows
 * nothing of that choice: it takes a caption and a style, builds its parts in the caller's group
 * and then runs three tweens, each started by the end of the one before. Playing the clip is left
 * to the caller.
 */
#include "sound/voice.h"

#include <algorithm>

namespace game {

namespace {
// The band is 320 wide within its 3-unit outline; a caption leaves 10 at
// either end.
constexpr float kCaptionWidth = 300;
constexpr float kCaptionSize = 23, kCaptionY = -1;
}  // namespace

// Built on the first call and kept for the rest of the program, as are the other tables, so
// references into them stay valid. Reordering members changes which phrase a given draw yields.
const std::vector<Phrase>& introPhrases() {
    static const std::vector<Phrase> set = {{"balloonparty", "Balloon Party!"},
                                            {"cheermeup", "Cheer me up!."},
                                            {"darlin", "Lets get the balloons popin!"},
                                            {"letsblow", "Blow `em up!."},
                                            {"skyballoons", "Paint the sky with balloons!"}};
    return set;
}

const std::vector<Phrase>& completionPhrases() {
    static const std::vector<Phrase> set = {{"goodie", "Goodie ole goodie."},
                                            {"flyfly", "Fly fly to the sky."},
                                            {"hephep", "Hep hep hooray!."},
                                            {"lovelyballoons", "Love lovely balloons!"},
                                            {"skylimit", "Sky is the limit!"}};
    return set;
}

const std::vector<Phrase>& threeCascadePhrases() {
    static const std::vector<Phrase> set = {{"goodjob", "Good job"},     {"nice", "Nice one"},
                                            {"superb", "Superb!"},       {"dazzling", "Dazzling!"},
                                            {"magnifico", "Magnifico!"}, {"wonderful", "Wonderful!"}};
    return set;
}

const std::vector<Phrase>& fourCascadePhrases() {
    static const std::vector<Phrase> set = {{"delightful", "Delightful"},
                                            {"magnifico", "Magnifico"},
                                            {"splendid", "Splendid!"},
                                            {"pikpak", "Pik pak boom!"}};
    return set;
}

const std::vector<Phrase>& fiveCascadePhrases() {
    static const std::vector<Phrase> set = {{"bursting", "Fun bursting balloons!"},
                                            {"oohpop", "Ooh Balloons pop popin'!"},
                                            {"bygolly", "By golly,be jolly!"}};
    return set;
}

const Phrase& reshufflePhrase() {
    static const Phrase p{"reshuffle", "Reshuffling"};
    return p;
}

// A clip used by a phrase table belongs here too, or isClip denies it. "magnifico" serves two
// cascade sets under slightly different captions but is listed once.
const std::vector<std::string>& clipStems() {
    static const std::vector<std::string> stems = {
        "balloonparty", "cheermeup", "darlin",    "letsblow",   "skyballoons", "flyfly",   "hephep",   "lovelyballoons",
        "skylimit",     "goodjob",   "nice",      "superb",     "dazzling",    "delightful", "magnifico", "wonderful",
        "splendid",     "pikpak",    "bursting",  "oohpop",     "goodie",      "bygolly",  "reshuffle"};
    return stems;
}

bool isClip(const std::string& stem) {
    const auto& s = clipStems();
    return std::find(s.begin(), s.end(), stem) != s.end();
}

const Phrase& drawPhrase(const std::vector<Phrase>& set, eng::Random& random) {
    // The draw counts from 1, so in a set of six a draw of 1 takes index 0 and a draw of 6 index
    // 5. The set must not be empty, and the result refers into it.
    return set[static_cast<size_t>(random.random(static_cast<int>(set.size())) - 1)];
}

std::optional<Phrase> selectPraise(bool reshuffle, bool levelWon, int cascaders,
                                   const Switch& bannerstate, eng::Random& random) {
    // Reshuffle outranks a win, and both come before the switch is read, so they give a phrase
    // even with the banner off. This path makes no random draw.
    if (reshuffle) return reshufflePhrase();
    if (levelWon) return drawPhrase(completionPhrases(), random);
    if (!bannerstate.isOn()) return std::nullopt;
    if (cascaders == 3) return drawPhrase(threeCascadePhrases(), random);
    if (cascaders == 4) return drawPhrase(fourCascadePhrases(), random);
    // Open-ended: a turn with 7 cascades draws from the same set as one with 5.
    if (cascaders >= 5) return drawPhrase(fiveCascadePhrases(), random);
    return std::nullopt;
}

void runCaptionBanner(eng::Runtime& rt, GameConfig& gameconfig, const eng::Ref<eng::Group>& group,
                      const std::string& caption, const BannerStyle& style, eng::TweenList& tweens,
                      std::function<void()> done) {
    using namespace eng;
    Random& rnd = rt.random();
    const float width = 320, height = 30;

    auto band = group->newRect(0, 0, width, height, 5);
    // Only the colour's red, green and blue are taken from the style; the opacity is fixed here.
    band->fill = Paint::solid({style.fill.r, style.fill.g, style.fill.b, 0.8f});
    band->strokeWidth = 3;
    // Dividing by 100.0f keeps the fraction: a draw of 58 gives 0.58, where integer division would
    // give 0.
    float sr = rnd.random(100) / 100.0f, sg = rnd.random(100) / 100.0f, sb = rnd.random(100) / 100.0f;
    band->setStrokeColor(sr, sg, sb);
    group->newRect(0, -16, width, 13)->alpha = 0.7f;
    group->newImage("bar2.png", width, 10, 0, -15);
    group->newRect(0, height - 10, width, 13)->alpha = 0.7f;
    group->newImage("bar2.png", width, 10, 0, height - 9)->rotation = 180;
    // Between the strip along the band's top and the band's lower edge:
    // size 23 (or less, for a caption too long for the band), its line a
    // unit above the middle, so that tall letters and descenders both fit.
    auto text = group->newText(caption, 0, kCaptionY, gameconfig.getfont()[0], kCaptionSize);
    text->shrinkToWidth(kCaptionWidth);

    group->x = 160;
    group->rotation = static_cast<float>(rnd.jitter(10));
    group->y = -50;

    auto& tw = rt.tweens();
    // The callbacks hold the group weakly, so a running banner does not keep it alive. If the
    // owner has dropped it by the time a stage ends, the chain stops there and `done` is not
    // called.
    std::weak_ptr<Group> weak = group;
    auto list = tweens.weak();
    Runtime* runtime = &rt;
    // Copied because `style` is a reference that may be gone when the first callback runs. The
    // runtime is held by plain pointer and must outlive the tweens.
    double hold = style.holdMs;
    tweens.add(tw.to(group, TweenTo{.y = 240.0f}, 300, [weak, list, runtime, hold, done] {
        auto g = weak.lock();
        if (!g) return;
        Random& r = runtime->random();
        float tilt = static_cast<float>(r.jitter(10));
        // The hold is itself a slow tween, rising 10 units while turning to a fresh tilt. Praise
        // thus takes 300 + 500 + 200 = 1000 ms in all. Adding each later tween to the list lets
        // the owner cancel whichever stage is running.
        list.add(runtime->tweens().to(g, TweenTo{.y = 230.0f, .rotation = tilt}, hold, [weak, list, runtime, done] {
            auto g2 = weak.lock();
            if (!g2) return;
            list.add(runtime->tweens().to(g2, TweenTo{.y = -50.0f, .rotation = 0.0f}, 200, [done] {
                // Calling an empty std::function throws, so a caller may pass none.
                if (done) done();
            }));
        }));
    }));
}

}  // namespace game
