/*
 * Builds the game's settings as a table of rows, each holding small functions that reset, parse
 * and print one field of AppConfig, and runs the operations that walk that table. Callers work
 * through these functions and need not know a field's type. A read returns an empty string when it
 * has stored the value, else the reason, with the field left as it was. For a configuration,
 * resetting comes first, then the build's addresses, then the overrides, since each step
 * overwrites what the one before it set. The rows marked SettingsFile form a separate group,
 * exchanged with a JSON record instead.
 */
#include "shell/settings_table.h"

#include <cstdlib>

#include "shell/build_settings.h"
#include "shell/utilities.h"

namespace game {

namespace {

using nlohmann::ordered_json;

// A whole number as strtol reads it, with nothing after it.
bool wholeNumber(const std::string& text, long& out) {
    // Without this test an empty text would pass as 0: strtol reads nothing and leaves end on the
    // terminator, which the last line takes for success.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol skips leading spaces and takes a sign, so " 42" and "+42" both give 42. A number too
    // big for a long comes back as the largest or smallest long, which is left to the caller's
    // range check.
    out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// The field of a configuration read only.
template <class T>
const T& valueOf(const FieldOf<T>& field, const AppConfig& c) {
    // One accessor serves both reading and writing, so it wants a mutable configuration. The cast
    // holds only while the accessor does nothing but pick a field; the const result keeps callers
    // from writing through it.
    return field(const_cast<AppConfig&>(c));
}

// Joins the choices for a message: three of them give "interstitial, banner or all", a single one
// stands alone, and an empty list gives an empty text.
std::string listed(const std::vector<std::string>& choices) {
    std::string out;
    for (size_t i = 0; i < choices.size(); ++i)
        out += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return out;
}

}  // namespace

// Takes any text, the empty one included, so its read never refuses. The functions capture their
// own copies of the accessor and the fallback, because the row outlives this call.
Setting textSetting(std::string name, FieldOf<std::string> field, std::string fallback) {
    Setting s;
    s.name = std::move(name);
    s.reset = [field, fallback](AppConfig& c) { field(c) = fallback; };
    s.read = [field](AppConfig& c, const std::string& v) {
        field(c) = v;
        return std::string();
    };
    s.text = [field](const AppConfig& c) { return valueOf(field, c); };
    return s;
}

// A text setting whose reset leaves it empty; the build's value arrives only when
// useBuildAddresses runs. Until then an empty address is the normal state.
Setting addressSetting(std::string name, FieldOf<std::string> field, std::string build) {
    Setting s = textSetting(std::move(name), field, "");
    s.source = SettingSource::BuildAddress;
    s.useBuild = [field, build](AppConfig& c) { field(c) = build; };
    return s;
}

// Starts as a text setting and replaces only the read, so the fallback is stored as given, without
// being compared with the choices.
Setting choiceSetting(std::string name, FieldOf<std::string> field, std::string fallback,
                      std::vector<std::string> choices) {
    Setting s = textSetting(std::move(name), field, std::move(fallback));
    s.read = [field, choices](AppConfig& c, const std::string& v) {
        for (const std::string& choice : choices)
            if (v == choice) {
                field(c) = v;
                return std::string();
            }
        // Reached when no choice matched exactly, case included: "Banner" is refused with "not
        // interstitial, banner or all".
        return "not " + listed(choices);
    };
    return s;
}

Setting trueFalseSetting(std::string name, FieldOf<bool> field, bool fallback) {
    Setting s;
    s.name = std::move(name);
    s.reset = [field, fallback](AppConfig& c) { field(c) = fallback; };
    s.read = [field](AppConfig& c, const std::string& v) {
        if (v != "true" && v != "false") return std::string("not true or false");
        field(c) = v == "true";
        return std::string();
    };
    s.text = [field](const AppConfig& c) { return std::string(valueOf(field, c) ? "true" : "false"); };
    return s;
}

Setting flagSetting(std::string name, FieldOf<bool> field, bool fallback) {
    Setting s;
    s.name = std::move(name);
    s.reset = [field, fallback](AppConfig& c) { field(c) = fallback; };
    s.read = [field](AppConfig& c, const std::string& v) {
        std::optional<bool> flag = flagFromText(v);
        if (!flag) return std::string("not T or F");
        field(c) = *flag;
        return std::string();
    };
    s.text = [field](const AppConfig& c) { return std::string(flagText(valueOf(field, c))); };
    return s;
}

// Both ends of the range are allowed. With 1 to 600000, "600000" is stored and "0" is refused as
// "not a time of 1 to 600000 ms", so `what` has to read well after "not".
Setting numberSetting(std::string name, FieldOf<int> field, int fallback, int low, int high, std::string what) {
    Setting s;
    s.name = std::move(name);
    s.reset = [field, fallback](AppConfig& c) { field(c) = fallback; };
    s.read = [field, low, high, what](AppConfig& c, const std::string& v) {
        long n = 0;
        if (!wholeNumber(v, n) || n < low || n > high) return "not " + what;
        // The range test has already run on the long, and both bounds are ints, so the narrowing
        // loses nothing.
        field(c) = static_cast<int>(n);
        return std::string();
    };
    s.text = [field](const AppConfig& c) { return std::to_string(valueOf(field, c)); };
    return s;
}

// Its source keeps the row out of reach of overrides and puts it in the settings record.
// `required` matters only to storedProblem, which then reports an absent key.
Setting storedSwitch(std::string name, FieldOf<Switch> field, Switch fallback, bool required) {
    Setting s;
    s.name = std::move(name);
    s.source = SettingSource::SettingsFile;
    s.required = required;
    s.reset = [field, fallback](AppConfig& c) { field(c) = fallback; };
    s.read = [field](AppConfig& c, const std::string& v) {
        field(c) = Switch::fromText(v);
        return std::string();
    };
    s.text = [field](const AppConfig& c) { return valueOf(field, c).text(); };
    return s;
}

// The settings. Names are the --setting names (and the settings.json keys);
// a build's own values come from its CMake cache (build_settings.h).
const SettingsTable& gameSettings() {
    using C = AppConfig;
    // Built once, on the first call, and shared afterwards. Each accessor spells out its reference
    // return type, since a deduced one would return a copy of the field and writes would miss the
    // configuration.
    static const SettingsTable table = {
        // The player's switches, all three in every settings.json.
        storedSwitch("soundstate", [](C& c) -> Switch& { return c.soundstate; }, Switch::on(), true),
        storedSwitch("musicstate", [](C& c) -> Switch& { return c.musicstate; }, Switch::on(), true),
        storedSwitch("bannerstate", [](C& c) -> Switch& { return c.bannerstate; }, Switch::on(), true),

        // The publisher's pages and store entries.
        textSetting("company", [](C& c) -> std::string& { return c.company; }, build::kCompany),
        textSetting("url", [](C& c) -> std::string& { return c.url; }, build::kUrl),
        textSetting("email", [](C& c) -> std::string& { return c.email; }, build::kEmail),
        textSetting("fbpage", [](C& c) -> std::string& { return c.fbpage; }, build::kFbPage),
        textSetting("tpage", [](C& c) -> std::string& { return c.tpage; }, build::kTPage),
        textSetting("rateurl", [](C& c) -> std::string& { return c.rateurl; },
                    std::string("market://details?id=") + queryEscaped(build::kStorePackage)),
        textSetting("otherappurl", [](C& c) -> std::string& { return c.otherappurl; },
                    std::string("market://search?q=pub:") + queryEscaped(build::kPublisher)),
        textSetting("options.iosappid", [](C& c) -> std::string& { return c.options.iosAppId; }, build::kIosAppId),
        textSetting("options.nookean", [](C& c) -> std::string& { return c.options.nookEan; }, build::kNookEan),

        // The promotion feed and the logs.
        addressSetting("promotions.url", [](C& c) -> std::string& { return c.promotions.url; }, build::kPromotionUrl),
        textSetting("promotions.key", [](C& c) -> std::string& { return c.promotions.key; },
                    std::string(build::kStorePackage) + "_google"),
        addressSetting("promotions.log_pr", [](C& c) -> std::string& { return c.promotions.log_pr; }, build::kLogPrUrl),
        addressSetting("promotions.log_error", [](C& c) -> std::string& { return c.promotions.log_error; },
                       build::kLogErrorUrl),
        flagSetting("promotions.logerror", [](C& c) -> bool& { return c.promotions.logerror; }, false),

        // Ads.
        textSetting("adkeys.appid", [](C& c) -> std::string& { return c.adkeys.appid; }, build::kAdAppId),
        trueFalseSetting("adkeys.testmode", [](C& c) -> bool& { return c.adkeys.testmode; },
                         std::string(build::kAdTestMode) == "true"),
        textSetting("adkeys.banner_id", [](C& c) -> std::string& { return c.adkeys.banner_id; }, build::kAdBannerId),
        textSetting("adkeys.interstitial_id", [](C& c) -> std::string& { return c.adkeys.interstitial_id; },
                    build::kAdInterstitialId),
        textSetting("adkeys.rewardedVideo_id", [](C& c) -> std::string& { return c.adkeys.rewardedVideo_id; }, ""),
        textSetting("adkeys.rewardedInterstitial_id",
                    [](C& c) -> std::string& { return c.adkeys.rewardedInterstitial_id; }, ""),
        textSetting("adkeys.appOpen_id", [](C& c) -> std::string& { return c.adkeys.appOpen_id; }, ""),
        choiceSetting("adkeys.adtoshow", [](C& c) -> std::string& { return c.adkeys.adtoshow; }, build::kAdToShow,
                      {"interstitial", "banner", "all"}),
        textSetting("adprovider", [](C& c) -> std::string& { return c.adprovider; }, build::kAdProvider),
        // The desktop's stand-in for an ad network.
        numberSetting("ads.sim.initms", [](C& c) -> int& { return c.adsim.initms; }, 1000, 0, 600000,
                      "a time of 0 to 600000 ms"),
        numberSetting("ads.sim.loadms", [](C& c) -> int& { return c.adsim.loadms; }, 1500, 0, 600000,
                      "a time of 0 to 600000 ms"),
        textSetting("ads.sim.fail", [](C& c) -> std::string& { return c.adsim.fail; }, ""),

        // The network: every HTTP request's time-outs, and the probe.
        numberSetting("http.connect_timeout_ms", [](C& c) -> int& { return c.httpconnecttimeout; }, 3000, 1, 600000,
                      "a time of 1 to 600000 ms"),
        numberSetting("http.timeout_ms", [](C& c) -> int& { return c.httptimeout; }, 10000, 1, 600000,
                      "a time of 1 to 600000 ms"),
        addressSetting("probe.host", [](C& c) -> std::string& { return c.probe.host; }, build::kProbeHost),
        numberSetting("probe.port", [](C& c) -> int& { return c.probe.port; }, std::atoi(build::kProbePort), 1, 65535,
                      "a port number"),
    };
    return table;
}

// Touches every row, so running it later would wipe addresses, overrides and loaded switches
// alike.
void resetSettings(const SettingsTable& table, AppConfig& config) {
    for (const Setting& s : table) s.reset(config);
}

// Only rows made by addressSetting carry this function; the others are passed over. It writes
// without looking at the present value, so an override applied earlier would be lost.
void useBuildAddresses(const SettingsTable& table, AppConfig& config) {
    for (const Setting& s : table)
        if (s.useBuild) s.useBuild(config);
}

std::vector<std::string> applyOverrides(const SettingsTable& table, AppConfig& config,
                                        const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> refused;
    for (const auto& [name, value] : overrides) {
        const Setting* found = nullptr;
        // A stored switch counts as unknown here. The search does not stop at a match, so of two
        // rows with one name the later would be used.
        for (const Setting& s : table)
            if (s.name == name && s.source != SettingSource::SettingsFile) found = &s;
        if (!found) {
            refused.push_back(name);
            continue;
        }
        std::string why = found->read(config, value);
        if (!why.empty()) refused.push_back(name + " (" + why + ")");
    }
    return refused;
}

// Reports the first problem in row order. Only the presence and type of a switch are checked, not
// what its text says, and keys without a row are ignored.
std::string storedProblem(const SettingsTable& table, const ordered_json& record) {
    if (!record.is_object()) return "it is not a JSON object";
    for (const Setting& s : table) {
        if (s.source != SettingSource::SettingsFile) continue;
        auto it = record.find(s.name);
        // An absent key is a problem only for a required switch, but a present one must be a
        // string either way: {"soundstate": true} is refused.
        if (it == record.end() ? s.required : !it->is_string()) return "it has no switch \"" + s.name + "\"";
    }
    return "";
}

// Resets a switch that is absent or not a string, so no value from an earlier load survives in the
// configuration.
void readStored(const SettingsTable& table, const ordered_json& record, AppConfig& config) {
    for (const Setting& s : table) {
        if (s.source != SettingSource::SettingsFile) continue;
        auto it = record.find(s.name);
        if (it != record.end() && it->is_string())
            s.read(config, it->get<std::string>());
        else
            s.reset(config);
    }
}

// Sets only the switches' own keys, so other keys in the record are kept. The record must be an
// object or null, because indexing another JSON type by name throws.
void writeStored(const SettingsTable& table, const AppConfig& config, ordered_json& record) {
    for (const Setting& s : table)
        if (s.source == SettingSource::SettingsFile) record[s.name] = s.text(config);
}

// Resets a scratch configuration and prints its switches, so the defaults come from the rows'
// fallbacks and are not listed a second time.
ordered_json storedDefaults(const SettingsTable& table) {
    AppConfig defaults;
    resetSettings(table, defaults);
    // Starting from an object makes a table without stored rows yield {} and not null, which
    // storedProblem would refuse.
    ordered_json record = ordered_json::object();
    writeStored(table, defaults, record);
    return record;
}

}  // namespace game
