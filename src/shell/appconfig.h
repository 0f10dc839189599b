// AppConfig: the one record of application switches and run-time counters,
// shared by reference through gameconfig. Every field starts from its default
// at each launch; only the three sound switches are stored between runs
// (settings.json).
#pragma once

#include <string>

namespace game {

struct AppConfig {
    std::string appversion = "7.0";
    std::string title = "Fizzlum Quirk";

    // Levels won since the app started; the completion dialog offers the
    // rating row on every nagevery-th.
    int nagevery = 3;
    int levelstarts = 0;

    // The player's switches: "on" or "off".
    std::string soundstate = "on";
    std::string musicstate = "on";
    std::string bannerstate = "on";

    // A modal panel (about, how to play, quit) lies over the main screen.
    bool modaled = false;
    std::string modaledwindow;

    // Sound effects playing now, and the bound they may reach (the counter
    // admits a play while it is at most maxchannels, so it peaks at 21).
    // Reset only through the sound manager, which knows which plays count.
    int maxchannels = 20;
    int numchannels = 0;

    int hintdelay = 5000;  // ms of idleness before a move is hinted
};

}  // namespace game
