// Spoken praise: the 23 voice clips and their captions, the sets a phrase is
// drawn from, the rule that picks the praise for a settled turn, and the
// caption banner that drops in, tilts and flies back out with each phrase.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "shell/gameconfig.h"

namespace game {

struct Phrase {
    std::string clip;     // the clip's stem, also the operation that speaks it
    std::string caption;  // the banner's words
};

// The draw sets, members in draw order.
const std::vector<Phrase>& introPhrases();
const std::vector<Phrase>& completionPhrases();
const std::vector<Phrase>& threeCascadePhrases();
const std::vector<Phrase>& fourCascadePhrases();
const std::vector<Phrase>& fiveCascadePhrases();
const Phrase& reshufflePhrase();
// Every clip stem, in load order.
const std::vector<std::string>& clipStems();
bool isClip(const std::string& stem);

// A member of a set, drawn with random(n).
const Phrase& drawPhrase(const std::vector<Phrase>& set, eng::Random& random);

// The praise for a settled turn: with the reshuffle marker always
// "Reshuffling"; for a level just won a completion phrase;
// otherwise, only while the banner switch is on, by the turn's cascades
// (3, 4, 5 or more). Nothing for fewer than three.
std::optional<Phrase> selectPraise(bool reshuffle, bool levelWon, int cascaders,
                                   const Switch& bannerstate, eng::Random& random);

struct BannerStyle {
    eng::Color fill;
    double holdMs;
};
// Green, held 1000 ms: the level intro's greeting.
constexpr BannerStyle kIntroBanner{{0, 1, 0, 1}, 1000};
// Sky blue, held 500 ms: praise during play.
constexpr BannerStyle kPraiseBanner{{0, 0.58f, 1, 1}, 500};

// Builds the caption banner in `group` (its origin becomes the banner's
// centre) and runs its timeline: in from above the top edge over 300 ms,
// held tilting, out again over 200 ms; every tween goes to `tweens`. At the
// end `done` runs: the owner empties the group and cancels its banner tweens.
void runCaptionBanner(eng::Runtime& rt, GameConfig& gameconfig, const eng::Ref<eng::Group>& group,
                      const std::string& caption, const BannerStyle& style, eng::TweenList& tweens,
                      std::function<void()> done);

}  // namespace game
