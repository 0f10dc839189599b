// The board's codes and the letters they are written as.
#include "board/model/codes.h"

namespace game {

namespace {
// Indexed by the numeric value of Colour, so the order must follow the enum: A is 1 and gives 'a',
// Hole is 10 and gives '-'.
constexpr char kColourCodes[] = {'.', 'a', 'b', 'c', 'd', 'e', 'f', 'z', '*', '~', '-'};

struct ItemCode {
    MysteryItem item;
    const char* code;
};
// These codes are separate from specialCode's: a wrapped balloon is "L" here but "2" there, a bomb
// "w" here but "z" there.
constexpr ItemCode kItemCodes[] = {
    {MysteryItem::Striped, "1"}, {MysteryItem::Wrapped, "L"}, {MysteryItem::Bomb, "w"},
    {MysteryItem::Icing, "PIE"}, {MysteryItem::Twirl, "CRATE"}, {MysteryItem::Net, "LOCK"},
};
}  // namespace

char colourCode(Colour c) { return kColourCodes[static_cast<int>(c)]; }

std::string colourId(Colour c) { return c == Colour::None ? std::string() : std::string(1, colourCode(c)); }

Colour colourFromCode(char code) {
    // Starts at 1, so '.' falls through to None just as an unknown letter does.
    for (int i = 1; i < static_cast<int>(sizeof kColourCodes); ++i)
        if (kColourCodes[i] == code) return static_cast<Colour>(i);
    return Colour::None;
}

// Expects n from 1 to 6, unchecked: 1 gives A and 6 gives F, while 7 would land on Bomb.
Colour balloonColour(int n) { return static_cast<Colour>(static_cast<int>(Colour::A) + n - 1); }

const char* specialCode(Special s) {
    switch (s) {
        case Special::Striped: return "1";
        case Special::Wrapped: return "2";
        case Special::WrappedSpent: return "3";
        case Special::Bomb: return "z";
        case Special::None: break;
    }
    return "";
}

// Only single specials map here, so the values for swapped pairs are never returned.
SpentAs spentAs(Special s) {
    switch (s) {
        case Special::Striped: return SpentAs::Striped;
        case Special::Wrapped: return SpentAs::Wrapped;
        case Special::WrappedSpent: return SpentAs::WrappedSpent;
        case Special::Bomb: return SpentAs::Bomb;
        case Special::None: break;
    }
    return SpentAs::None;
}

const char* mysteryItemCode(MysteryItem item) {
    for (const auto& c : kItemCodes)
        if (c.item == item) return c.code;
    return "";
}

// The match is exact, case included, and `item` keeps its old value when false is returned.
bool mysteryItemFromCode(const std::string& code, MysteryItem& item) {
    for (const auto& c : kItemCodes) {
        if (code == c.code) {
            item = c.item;
            return true;
        }
    }
    return false;
}

}  // namespace game
