// The board's codes: what a cell or a piece is (its colour or kind), the
// special a balloon carries, the blockers on a cell, the marks of a scan and
// the way a burst piece leaves. The rules work on these types only; the
// one-letter codes of the board tokens, of picture file names and of the
// level's state are made from them (and read into them) at those edges.
#pragma once

#include <cstdint>
#include <string>

namespace game {

// What fills a cell: one of the six balloon colours, or a piece that has no
// colour (a colour bomb, an ingredient, a block of twirl or icing), or a hole.
// None is a cell waiting for its refill (or a piece taken by a blast).
enum class Colour : std::uint8_t { None, A, B, C, D, E, F, Bomb, Ingredient, Block, Hole };

inline constexpr int kBalloonColours = 6;

// The code of the colour: 'a' to 'f', 'z' a colour bomb, '*' an ingredient,
// '~' a block, '-' a hole, '.' for None.
char colourCode(Colour c);
// The colour's code as a name part: "" for None ("pop" + id names a burst's
// particles, "candy" + id a balloon's picture).
std::string colourId(Colour c);
// The colour of a code as colourCode writes it; None for any other.
Colour colourFromCode(char code);
// Balloon colour n, 1 to 6 ("a" to "f").
Colour balloonColour(int n);
// One of the six balloon colours.
inline bool isBalloon(Colour c) { return c >= Colour::A && c <= Colour::F; }

// The special a balloon carries. A wrapped balloon that burst once stays on
// the board as WrappedSpent and bursts again at the next scan.
enum class Special : std::uint8_t { None, Striped, Wrapped, WrappedSpent, Bomb };

// The special's code in picture names and stored states: "", "1", "2", "3", "z".
const char* specialCode(Special s);

// The way a striped balloon lies: a horizontal one clears its row, a vertical
// one its column. None on a piece that never had a stripe.
enum class Direction : std::uint8_t { None, Horizontal, Vertical };

// What a piece was when it went off: its own special, or the combination
// of two swapped specials it took part in. Its burst grows by it.
enum class SpentAs : std::uint8_t {
    None,
    Striped,
    Wrapped,
    WrappedSpent,
    Bomb,
    StripedWrapped,  // a striped and a wrapped balloon swapped together
    TwoWrapped,
    TwoBombs,
};
SpentAs spentAs(Special s);

// How a piece leaves the board when it bursts: thrown along a line blast
// (east along a row, south down a column), pushed off by a wrapped blast in
// one of eight directions, imploding into a wrapped pair's square, simply
// fading (drawn into two bombs), or breaking a blocker: a net that falls while
// its balloon stays, or a twirl or icing.
enum class Exit : std::uint8_t {
    Pop,  // an ordinary burst
    Net,
    Block,
    RowBlast,
    ColumnBlast,
    North,
    South,
    West,
    East,
    NorthWest,
    NorthEast,
    SouthWest,
    SouthEast,
    Implode,
    Simple,
};

// The blockers a cell or a piece carries. A cell holds the flags of the
// piece on it; the hole is the cell's alone (see BoardCell).
struct Blockers {
    bool ingredient = false;  // a popcorn ingredient, collected at the bottom row
    bool twirl = false;       // a twirl block over pulp
    bool icing = false;       // an icing block
    bool net = false;         // the piece is held by a net
    bool mystery = false;     // a mystery balloon, hiding an item
    bool block() const { return twirl || icing; }
    bool operator==(const Blockers&) const = default;
};

// What a mystery balloon hides: a special to make, or a blocker to leave.
enum class MysteryItem : std::uint8_t { None, Striped, Wrapped, Bomb, Icing, Twirl, Net };

// The item's code in the board tokens: "1", "L", "w", "PIE", "CRATE", "LOCK".
const char* mysteryItemCode(MysteryItem item);
// The item of a code; false for an unknown code.
bool mysteryItemFromCode(const std::string& code, MysteryItem& item);

// A side of a cell, the way a swap moves a piece (up is towards the top).
enum class Side : std::uint8_t { Left, Right, Down, Up };

// Two cells the hint looks at beside a swap's destination, for a run of
// three with the moved colour: both to one side, or one on each side.
enum class LinePattern : std::uint8_t { RightTwo, LeftTwo, HorizontalMiddle, DownTwo, UpTwo, VerticalMiddle };

// What the scan left on a cell: cleared, or the special a run makes there
// (a striped balloon for four, a wrapped one where a column run meets a row
// run, a colour bomb for five), or a mystery balloon that turned into its
// blocker.
enum class Mark : std::uint8_t { None, Clear, Striped, Wrapped, Bomb, WasMystery };

// A mark that makes a special.
inline bool makesSpecial(Mark m) { return m == Mark::Striped || m == Mark::Wrapped || m == Mark::Bomb; }

}  // namespace game
