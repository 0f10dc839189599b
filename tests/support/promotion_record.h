// A promotion feed's record for this app with every field a good one has,
// for the tests of the promotions and of the screens that show them; a test
// changes the fields it is about.
#pragma once

#include <nlohmann/json.hpp>

namespace testsupport {

inline constexpr const char* kPromotionKey = "com.quillory.fizzlumquirk_google";

inline nlohmann::json promotionRecord() {
    return {{"appid", "https://store.example/app/balloonblast"},
            {"image", "promo1.png"},
            {"appversion", "7.0"},
            {"ribbon", "new"},
            {"store", "google"},
            {"fromid", "fizzlum"},
            {"toid", "balloonblast"},
            {"show_endlevel", "T"},
            {"show_endlevel_every", 3},
            {"show_mainscreen", "T"},
            {"title", "Balloon Blast"},
            {"pitch", "Pop your way through a hundred skies."},
            {"show_image", "F"},
            {"log_view", "T"},
            {"nag_version_update", "F"},
            {"update_txt", " Now with five new modes."}};
}

}  // namespace testsupport
