// AppConfig: the one record of application settings and run-time switches,
// shared by reference through gameconfig. Every field starts from its default
// at each launch; only the three sound switches are stored between runs
// (settings.json). Fields marked "setting" are rows of the settings table
// (shell/settings_table.cpp), which gives each its name, its default (the
// build's value for most), and how it is read and written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/stored_values.h"

namespace game {

struct StoreOptions {
    std::string iosAppId;  // setting
    std::string nookEan;   // setting
    std::vector<std::string> androidStores{"nook"};
};

// The three addresses (and the probe's host, in gameconfig) are the game's
// network: empty, nothing is asked of it.
struct PromotionSettings {
    std::string url;  // setting: the promotion server's base address, ending in "promote/"
    std::string key;  // setting: this app's entry in the feed ("<package>_google")
    bool gotpromotion = false;  // a feed entry is at hand
    bool initiating = false;    // a fetch is under way
    std::string promotefile = "prfizzlumquirk_google";
    bool promotionerror = false;  // the last fetch failed
    bool logerror = false;  // setting: failures are logged to log_error
    std::string log_pr;     // setting: ".../asp/logpr.asp?"
    std::string log_error;  // setting: ".../asp/logerr.asp?"
};

struct AdKeys {
    std::string appid;      // setting; empty keeps ads off
    bool testmode = false;  // setting
    std::string state = "not-active";
    std::string banner_id;        // setting
    std::string interstitial_id;  // setting
    std::string rewardedVideo_id;         // setting
    std::string rewardedInterstitial_id;  // setting
    std::string appOpen_id;               // setting
    std::string banner_state = "closed";
    std::string interstitial_state = "closed";
    std::string rewardedVideo_state = "closed";
    std::string rewardedInterstitial_state = "closed";
    std::string appOpen_state = "closed";
    std::string adtoshow;  // setting: "interstitial", "banner" or "all"
};

// The desktop's stand-in for an ad network: how long it takes to get ready
// and to load an ad, and the kinds whose loads fail (comma-separated).
struct AdSimulation {
    int initms = 0;     // setting
    int loadms = 0;     // setting
    std::string fail;   // setting
};

// The connectivity probe: with no host the game is offline.
struct ProbeSettings {
    std::string host;  // setting
    int port = 0;      // setting
};

struct AppConfig {
    AppConfig();  // every setting at its launch default

    std::string appversion = "7.0";
    std::string title = "Fizzlum Quirk";
    std::string company;      // setting
    std::string url;          // setting
    std::string email;        // setting
    std::string fbpage;       // setting
    std::string tpage;        // setting
    std::string rateurl;      // setting: "market://details?id=<package>"
    std::string otherappurl;  // setting: "market://search?q=pub:<publisher>"
    bool showratelink = true;
    bool showotherapp = true;

    // Levels won since the app started; the completion dialog offers the
    // rating row on every nagevery-th.
    int nagevery = 3;
    int levelstarts = 0;

    // The player's switches (settings).
    Switch soundstate;
    Switch musicstate;
    Switch bannerstate;

    // A modal panel (about, how to play, quit) lies over the main screen.
    bool modaled = false;
    std::string modaledwindow;
    bool runningasNook = false;

    // Sound effects playing now, and the bound they may reach (the counter
    // admits a play while it is at most maxchannels, so it peaks at 21).
    // Reset only through the sound manager, which knows which plays count.
    int maxchannels = 20;
    int numchannels = 0;

    // Every HTTP request ends: ms to connect, and ms for the whole exchange.
    int httpconnecttimeout = 0;  // setting
    int httptimeout = 0;         // setting
    ProbeSettings probe;

    StoreOptions options;
    int hintdelay = 5000;  // ms of idleness before a move is hinted
    PromotionSettings promotions;
    std::string adprovider;  // setting
    AdKeys adkeys;
    AdSimulation adsim;
};

// The per-platform nudges of the main screen's top row.
struct LayoutAdjust {
    int menu_x = 0;
    int dot_x = 0;
    int menu_y = 0;
};

}  // namespace game
