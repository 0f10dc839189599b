/*
 * Turns switches and flags into their stored words and back. The exact, case-sensitive words sit
 * in one set of constants, so reading and writing cannot drift apart.
 */
#include "shell/stored_values.h"

namespace game {

namespace {
constexpr std::string_view kOn = "on";
constexpr std::string_view kOff = "off";
constexpr const char* kTrue = "T";
constexpr const char* kFalse = "F";
}  // namespace

Switch Switch::fromText(std::string_view text) {
    if (text == kOn) return on();
    if (text == kOff) return off();
    // "On" with a capital lands here too; its text also counts in ==, so two unknown switches with
    // different texts differ.
    Switch kept(State::Unknown);
    kept.unknown_ = std::string(text);
    return kept;
}

std::string Switch::text() const {
    switch (state_) {
    case State::On:
        return std::string(kOn);
    case State::Off:
        return std::string(kOff);
    case State::Unknown:
        break;
    }
    return unknown_;
}

const char* flagText(bool value) { return value ? kTrue : kFalse; }

std::optional<bool> flagFromText(std::string_view text) {
    if (text == kTrue) return true;
    if (text == kFalse) return false;
    return std::nullopt;
}

// The type is checked first because get_ref throws when the value is not a string.
bool flagIsSet(const nlohmann::json& stored) { return stored.is_string() && stored.get_ref<const std::string&>() == kTrue; }

}  // namespace game
