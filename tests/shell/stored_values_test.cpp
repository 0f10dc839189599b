// The switches and flags as they enter and leave the game: each stored text
// to its value and back, and texts the game does not know.
#include "shell/stored_values.h"

#include <gtest/gtest.h>

using namespace game;
using nlohmann::json;

namespace {

TEST(StoredValues, SwitchTextsReadAndWriteBackAsTheyCame) {
    struct Case {
        const char* stored;
        Switch::State state;
        bool on, off;
        const char* afterTap;
    } cases[] = {
        {"on", Switch::State::On, true, false, "off"},
        {"off", Switch::State::Off, false, true, "on"},
        // Not the game's: neither on nor off, kept as it came, a tap turns it on.
        {"On", Switch::State::Unknown, false, false, "on"},
        {"OFF", Switch::State::Unknown, false, false, "on"},
        {"", Switch::State::Unknown, false, false, "on"},
        {"on ", Switch::State::Unknown, false, false, "on"},
        {"loud", Switch::State::Unknown, false, false, "on"},
    };
    for (const Case& c : cases) {
        Switch s = Switch::fromText(c.stored);
        EXPECT_EQ(s.state(), c.state) << c.stored;
        EXPECT_EQ(s.isOn(), c.on) << c.stored;
        EXPECT_EQ(s.isOff(), c.off) << c.stored;
        EXPECT_EQ(s.text(), c.stored) << "written back unchanged";
        EXPECT_EQ(s.flipped().text(), c.afterTap) << c.stored;
        EXPECT_EQ(s.flipped().flipped().flipped().text(), c.afterTap) << c.stored;
    }
    EXPECT_EQ(Switch().text(), "on") << "a switch starts on";
    EXPECT_EQ(Switch::fromText("on"), Switch::on());
    EXPECT_EQ(Switch::fromText("off"), Switch::off());
    EXPECT_EQ(Switch::fromText("loud"), Switch::fromText("loud"));
    EXPECT_NE(Switch::fromText("loud"), Switch::fromText("quiet")) << "unknown texts stay apart";
}

TEST(StoredValues, FlagTextsAndTheirJsonForms) {
    EXPECT_STREQ(flagText(true), "T");
    EXPECT_STREQ(flagText(false), "F");
    for (bool v : {true, false}) EXPECT_EQ(flagFromText(flagText(v)), v);
    for (const char* other : {"t", "f", "", "T ", "true", "1", "yes"})
        EXPECT_EQ(flagFromText(other), std::nullopt) << other;

    // In a stored table only the text "T" is set.
    struct Case {
        json stored;
        bool set;
    } cases[] = {
        {"T", true}, {"F", false}, {"t", false}, {"", false}, {"TRUE", false},
        {true, false}, {1, false}, {nullptr, false}, {json::array({"T"}), false}, {json::object(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(flagIsSet(c.stored), c.set) << c.stored.dump();
}

}  // namespace
