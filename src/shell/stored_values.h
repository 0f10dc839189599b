// The game's yes/no values as they are kept inside the game, and the only
// place that knows how they are written where they leave it or come in
// (settings.json, levels.json, the driver's --setting tokens and state):
// - a player's switch (all sound, music, voice over banners) is a Switch,
//   stored as "on" or "off";
// - a stored flag (a level's "unlocked" in levels.json, the T/F settings)
//   is a bool, stored as "T" or "F".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game {

// One of the player's switches. A stored text that is neither "on" nor
// "off" (a hand-edited settings.json) is kept as it came: the switch is
// then neither on nor off, so each place reads it as it always has (the
// volumes as on, the level's music, the banners' voice and the menus'
// icons as off), it is written back unchanged, and the player's first tap
// turns it on.
class Switch {
public:
    enum class State : uint8_t { On, Off, Unknown };

    Switch() = default;  // on
    static Switch on() { return Switch(State::On); }
    static Switch off() { return Switch(State::Off); }
    // "on", "off", or any other text, kept as it is.
    static Switch fromText(std::string_view text);

    State state() const { return state_; }
    bool isOn() const { return state_ == State::On; }
    bool isOff() const { return state_ == State::Off; }
    // What the player's tap makes of it: on goes off, anything else on.
    Switch flipped() const { return isOn() ? off() : on(); }
    // As stored and shown: "on", "off", or the text it was read from.
    std::string text() const;

    friend bool operator==(const Switch&, const Switch&) = default;

private:
    explicit Switch(State state) : state_(state) {}
    State state_ = State::On;
    std::string unknown_;  // the stored text of an Unknown switch
};

// A stored flag: true is "T", false is "F".
const char* flagText(bool value);
// "T" is true and "F" false; any other text is no flag.
std::optional<bool> flagFromText(std::string_view text);
// A flag as a JSON table holds it: only the text "T" is true; "F", any
// other text, a number, a JSON true or nothing at all is false.
bool flagIsSet(const nlohmann::json& stored);

}  // namespace game
