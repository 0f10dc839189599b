// The board model: the cells of a level's board and the rules that read and
// change them, with nothing of the screen. A cell holds its colour, special,
// blockers and pulp, and the piece standing on it; the model knows the
// board's size, how cells are numbered and who their neighbours are, the
// colours and the runs they make, and the marks a scan leaves.
//
// The rules here decide: which swaps a cell allows, which runs a scan finds
// and what it makes of them, which cells a blast or a combination hits, which
// piece falls where and what colour a new one has, where the hint points and
// which pieces a reshuffle replaces. Whoever shows the board hears of what
// happened through BoardEvents, at the moment it happens, and plays it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/model/board_left.h"
#include "board/model/codes.h"
#include "engine/random.h"

namespace game {

// The rules' part of a piece. A piece keeps what it was after it left its
// cell (its colour, special and how it bursts) for as long as it is shown.
struct BoardPiece {
    Colour ctypeid = Colour::None;
    Special special = Special::None;
    Blockers blockers;
    int index = 0;                       // the cell it stands on
    Colour wastypeid = Colour::None;     // its colour when it was made
    SpentAs wasspecial = SpentAs::None;  // what it went off as
    Exit outtype = Exit::Pop;
    Direction direction = Direction::None;    // on a striped piece
    MysteryItem theitem = MysteryItem::None;  // what a mystery balloon hides

    virtual ~BoardPiece() = default;
};
using BoardPieceRef = std::shared_ptr<BoardPiece>;

struct BoardCell {
    int index = 0;
    BoardPieceRef candy;  // the piece on the cell, if any
    // What the cell holds for the rules; a blast clears the colour of a cell
    // before its piece has gone.
    Colour ctypeid = Colour::None;
    Special special = Special::None;
    Blockers blockers;
    bool isBlackhole = false;  // a hole: never filled, never hit
    bool currentmove = false;  // one of the two cells of the swap being scanned
    bool canlookdown = false, canlookleft = false;
    bool has_left = false, has_right = false, has_down = false, has_up = false;
    bool canswipe_left = false, canswipe_right = false, canswipe_down = false, canswipe_up = false;
    int set = 0;  // pulp strength, 0 for none
};

// The combinations of two swapped specials.
enum class Combo : std::uint8_t {
    None,
    Stripes,         // two striped: a cross through the destination
    StripedWrapped,  // three rows and three columns
    Wrappers,        // two wrapped: a seven by seven square implodes
    Bombs,           // two colour bombs: the whole board
    BombStriped,     // every piece of the striped one's colour turns striped and goes off
    BombWrapped,     // every piece of the wrapped one's colour turns wrapped
    BombColour,      // every piece of the other's colour goes
};

// What happens on the board, told to whoever shows it at the moment it
// happens (before the rules go on), so that it can start the animation and
// the sound right there. A model on its own, in a test or a bot, can use the
// plain pieces and ignore the rest.
class BoardEvents {
public:
    virtual ~BoardEvents() = default;
    // A new piece for the refill of the cell, which already holds its colour.
    virtual BoardPieceRef refillPiece(int cell);
    // The piece of `from` fell into `to` (the refill).
    virtual void pieceFell(int from, int to) {}
    // A new piece entered the board at the cell (the refill).
    virtual void pieceEntered(int cell) {}
    // A striped or wrapped balloon caught in a blast went off.
    virtual void specialFired(int cell) {}
    // A wrapped balloon burst: its first burst (it stays for a second one),
    // or its second.
    virtual void wrappedBurst(int cell, bool first) {}
    // A burst took a layer of the pulp under the cell; `strengthLeft` is
    // what it still needs (0: the pulp is gone).
    virtual void pulpHit(int cell, int strengthLeft) {}
    // A twirl or icing beside a cleared cell was hit.
    virtual void blockHit(int cell) {}
    // A piece is pulled into the square of two wrapped balloons.
    virtual void pieceImploding(int cell) {}

    // The resolve, cell by cell. A marked cell's burst begins (whoever shows
    // it awaits its end).
    virtual void cellResolving(int cell) {}
    // The net of the piece on the cell broke; the piece stays.
    virtual void netBroke(int cell) {}
    // A mystery balloon opened, showing its item.
    virtual void mysteryOpened(int cell, MysteryItem item) {}
    // A mystery balloon's blocker takes the cell: the piece now on it, or
    // null to have the model turn the piece there into the blocker.
    virtual BoardPieceRef mysteryBlocker(int cell, MysteryItem item) { return nullptr; }
    // The piece on the cell bursts, as the mark says (a clear, a mark that
    // makes a special there, or a mystery turned blocker).
    virtual void pieceBurst(int cell, Mark mark) {}
    // A cell was cleared by the resolve.
    virtual void cellCleared(int cell) {}
    // A new piece for the special made on the cell; then the special was made.
    virtual BoardPieceRef newSpecial(int cell, Special kind);
    virtual void specialMade(int cell) {}
    // An ingredient in the bottom row was collected.
    virtual void ingredientCollected(int cell) {}

    // A colour bomb paints a piece of its partner's kind on the cell; then
    // the painted piece stands there.
    virtual BoardPieceRef paintedPiece(int cell, Special kind);
    virtual void piecePainted(int cell) {}
    // A new piece for the cell of a reshuffle, which already holds its colour.
    virtual BoardPieceRef shuffledPiece(int cell);

    // The turn, wave by wave. A scan resolved something: its bursts are
    // under way and the refill comes next (the turn's waves count from 1).
    virtual void waveEnded(int wave) {}
    // A scan found nothing to resolve: the turn is over. `judged` is false
    // when the scan only resolved what a combination or the sweep had
    // marked (no runs were looked for), so the board is not judged yet.
    virtual void cascadeEnded(bool judged) {}
};

// What the hint found: the cells whose pieces pulse, the moved piece last;
// empty when the board has no move.
struct HintMove {
    std::vector<int> cells;
    bool found() const { return !cells.empty(); }
};

// What earns points on the board.
enum class BoardAward : std::uint8_t {
    Clear,           // a cell cleared by the resolve
    SpecialMade,     // a run left a special
    SpecialSpent,    // a special went off and left the board
    Ingredient,      // an ingredient collected from the bottom row
    PulpHit,         // a burst took a layer of pulp
    NetFreed,        // a net fell and freed its balloon
    MysterySpecial,  // a mystery balloon turned out to hide a special
};

// Makes the piece that will show a cell, from the cell's content.
using PieceMaker = std::function<BoardPieceRef()>;

class BoardModel {
public:
    // Any cell of a line may take the special of its run (a cascade scan).
    static constexpr int kAnyCell = -1;

    BoardModel();

    // A fresh board of empty cells, numbered and with their neighbours known.
    void reset(int columns, int rows);
    // No cells at all (the level has gone).
    void clear();
    // Every colour's runs of five, four and three, looked for in that order.
    void resetRuns();

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int size() const { return columns_ * rows_; }
    bool hasCell(int index) const { return index >= 1 && index <= size(); }
    BoardCell& cell(int index) { return cells_[static_cast<size_t>(index - 1)]; }
    const BoardCell& cell(int index) const { return cells_[static_cast<size_t>(index - 1)]; }
    std::vector<BoardCell>& cells() { return cells_; }
    const std::vector<BoardCell>& cells() const { return cells_; }
    int column(int index) const { return (index - 1) / rows_ + 1; }
    int row(int index) const { return (index - 1) % rows_ + 1; }
    int indexOf(int col, int r) const { return (col - 1) * rows_ + r; }
    // The cell beside, by number (it may lie off the board).
    int neighbourIndex(int index, Side side) const;
    // The cells of the bottom row, left to right.
    std::vector<int> bottom() const;

    // ---- building a board ----
    // A balloon for a cell of a new board: of the colour given, or (None)
    // of one drawn that makes no run with the cells filled before it.
    BoardPieceRef fillCell(int index, Colour colour, eng::Random& rnd, const PieceMaker& make);
    // A balloon of the cell's colour takes the cell.
    BoardPieceRef placeBalloon(int index, const PieceMaker& make);
    // Pulp of the strength (hits needed) under the cell.
    void placePulp(int index, int strength) { cell(index).set = strength; }
    // An ingredient, or a block of twirl or icing, takes the cell, with the
    // piece `make` gives (made once the cell holds its kind).
    BoardPieceRef placeIngredient(int index, const PieceMaker& make);
    BoardPieceRef placeBlock(int index, bool twirl, const PieceMaker& make);
    // The piece on the cell is held by a net; false when there is none.
    bool placeNet(int index);
    // The cell is a hole for the whole level.
    void placeHole(int index);
    // A mystery balloon hiding the item.
    BoardPieceRef placeMystery(int index, MysteryItem item, const PieceMaker& make);
    // A special exactly as drawn (a colour bomb has no colour).
    BoardPieceRef placeSpecial(int index, Special special, Direction direction, const PieceMaker& make);
    // A cell waiting for its refill.
    void emptyCell(int index);

    // ---- swaps ----
    // The way the last swap went: a special made by its scan lies that way.
    void setSwapDirection(Direction d) { swapDirection_ = d; }
    Direction swapDirection() const { return swapDirection_; }
    // Which way each cell's piece may be swapped: onto a neighbour that is
    // no hole, block or net, and never from a netted piece.
    void setSwipes();
    bool canSwipe(int index, Side side) const;
    // The two pieces of a swap change cells: each cell takes the piece and
    // its content, and both cells belong to the swap (the next scan is the
    // swap's own).
    void swapPieces(int origin, const BoardPieceRef& toOrigin, int destination, const BoardPieceRef& toDestination);

    // A new piece's state: the cell's colour, nothing else.
    static void initPiece(BoardPiece& piece, const BoardCell& c);
    // The cell takes the content of the piece that now stands on it.
    static void copyFromPiece(BoardCell& c, const BoardPiece& p);

    // ---- the scan ----
    // A line's pieces as text: a colour's code each, '.' for an empty cell.
    std::string lineText(const std::vector<int>& cells) const;
    // The marked text of one line: runs replaced by "x", and "1" or "w" where
    // a run of four or five leaves its special: on the cell `flagged` (1 on),
    // or the first of the run when kAnyCell, never on `specialPos`.
    std::string scanline(std::string text, int flagged, int specialPos) const;
    // Reads every column and then every row, marking their runs, and merges
    // the two (a cell on runs both ways becomes a wrapped balloon). A cascade
    // scan lets any cell of a run take its special. Returns the lines that
    // held a run.
    int markRuns(bool cascadeScan);
    void mergemarks();
    std::map<int, Mark>& marks() { return marks_; }
    const std::map<int, Mark>& marks() const { return marks_; }
    bool marked(int index, Mark m) const;

    // ---- the resolve ----
    // Bursts, clears or converts every marked cell (not holes); true when
    // any was marked.
    bool resolveMarks(BoardEvents& events);
    // The ingredients in the bottom row are collected; true when any was.
    bool collectIngredients(BoardEvents& events);
    // The items a level's mystery balloons may hide, each as often as it
    // is drawn: specials and icings always, twirls on a level with pulp or
    // twirls, nets on a level with nets.
    static std::vector<MysteryItem> mysteryItemsFor(bool pulpOrTwirls, bool nets);
    void setMysteryItems(std::vector<MysteryItem> items) { mysteryItems_ = std::move(items); }
    // One item drawn from the level's items.
    MysteryItem drawMysteryItem(eng::Random& rnd) const;

    // ---- blasts ----
    // Whether a blast can hit the cell: not a colour bomb, an ingredient, a
    // wrapped balloon between its bursts, or a hole.
    bool canblast(int index) const;
    // A striped balloon's blast along its row or column: every cell it can
    // hit is cleared (a netted one keeps its piece and colour), at most one
    // twirl or icing is hit on the way.
    void blastrow(int index);
    void blastcolumn(int index);
    // A burst on the cell weakens the pulp under it by one and tells
    // pulpHit; false (and nothing told) when the cell has none.
    bool hitPulp(int index, BoardEvents& events);
    // The eight neighbours a wrapped balloon's burst clears.
    void wrappedNeighbours(int index);
    // A wrapped balloon bursts: the first time it stays on its cell for a
    // second burst; the second time it goes. Either way its neighbours are hit.
    void wrappedBurst(int index, BoardEvents& events);
    // Every wrapped balloon waiting for its second burst has it now.
    void burstSpentWrapped(BoardEvents& events);
    // Striped and wrapped balloons on cleared cells go off, and those their
    // blasts clear, until none is left.
    void chain(BoardEvents& events);
    // Twirls and icings next to a cleared ordinary cell are hit.
    void hitBlocksBesideClears(BoardEvents& events);

    // ---- combinations ----
    // The combination two swapped kinds make, if any.
    static Combo comboFor(Special first, Special second);
    // Two striped: a cross through the destination.
    void crossStripes(int origin, int destination);
    // Striped and wrapped: three rows through the origin and three columns
    // through the destination.
    void stripesAndWrapped(int origin, int destination);
    // Two wrapped: the seven by seven square around the origin implodes.
    void implodeSquare(int origin, int destination, BoardEvents& events);
    // Two colour bombs: the pieces drawn to the origin's bomb, then the whole
    // board cleared.
    std::vector<int> drawnToBomb(int origin) const;
    void clearBoard(int origin, int destination);
    // A colour bomb and another piece: which of the two cells is the bomb.
    int bombOf(int origin, int destination) const;
    // Whether a cell holds a piece of the colour a bomb takes.
    static bool ofColour(const BoardCell& c, Colour colour);
    // The free pieces of the colour, which a bomb turns into the other's kind.
    std::vector<int> paintable(Colour colour) const;
    // Every free piece of the colour becomes a new piece of the other's
    // kind, a striped one lying the way of the other's stripe.
    void paintColour(Colour colour, Special kind, Direction direction, BoardEvents& events);
    // Bomb and striped: every piece of the colour, striped now, goes off;
    // returns the cells whose stripes fired.
    std::vector<int> fireColourStripes(Colour colour);
    // Bomb and wrapped: every free piece of the colour turns wrapped.
    void wrapColour(Colour colour);
    // Bomb and a plain piece: an ingredient or a mystery piece without a kind
    // is left to the scan.
    static bool bombTakes(const BoardCell& other);
    // The free plain pieces of the colour that are drawn to the bomb.
    std::vector<int> takenByBomb(Colour colour) const;
    void takeColour(Colour colour);
    // The bomb's own burst when a combination ends: it goes with the rest.
    void spendBomb(int bombCell);

    // ---- refill ----
    // The cell whose piece falls into the empty cell `index`: the nearest
    // filled cell above it in its column that is no hole; 0 for none.
    int fallSource(int index) const;
    // A colour for a new piece on `index`: any of the six, or (unless
    // `anycolour`) none that would line up three with its neighbours.
    Colour drawColour(int index, bool anycolour, eng::Random& rnd) const;
    // Every empty cell that is no hole or ingredient takes the piece above
    // it, or a new piece of any colour when none is left, cell by cell.
    void refill(BoardEvents& events, eng::Random& rnd);

    // ---- the turn ----
    // A swap starts a turn: nothing counted yet, no wave yet.
    void startTurn() {
        cascaders_ = 0;
        wave_ = 0;
    }
    // What the turn has set off so far, for its praise: every line that held
    // a run, every special caught in a blast, every combination.
    int cascaders() const { return cascaders_; }
    // A combination went off.
    void countCombo() { cascaders_ += 1; }
    // The waves the turn has had: each scan that resolved something.
    int wave() const { return wave_; }
    // Whether the next scan follows a refill (any cell of a run may take its
    // special) rather than a swap (the swapped cell takes it).
    bool cascadeScan() const { return cascadeScan_; }
    // One scan of the turn: the runs are marked (unless `resolveOnly`, when
    // the marks a combination or the sweep left are resolved as they are),
    // the wrapped balloons waiting for their second burst have it, caught
    // specials go off, blocks beside clears are hit, every marked cell is
    // resolved, and once the turn has made something the ingredients in the
    // bottom row are collected. Then it tells waveEnded when anything was
    // resolved (the refill is next) or cascadeEnded when nothing was, and
    // returns which.
    bool scanWave(bool resolveOnly, BoardEvents& events);
    // A whole cascade with nobody to show it: scan, refill, scan again, until
    // a scan finds nothing. Returns the waves it had.
    int cascade(BoardEvents& events, eng::Random& rnd);
    // What the board still holds of the objectives: an ingredient, pulp
    // (four for a twirl), balloons in nets.
    BoardLeft left() const;
    // A won board's sweep: every special left is marked to go, a colour
    // bomb bursting like a wrapped balloon; false when none was left.
    bool sweepSpecials(BoardEvents& events);

    // ---- points ----
    // What the award is worth.
    static int64_t worth(BoardAward award);
    // What a mystery balloon's item earns when it opens: only a special does.
    static int64_t mysteryWorth(MysteryItem item);
    // The award is earned: it counts in the board's points, and its worth is
    // returned for whoever keeps the score.
    int64_t award(BoardAward a) {
        const int64_t w = worth(a);
        points_ += w;
        return w;
    }
    // Every point the board has awarded since it was built.
    int64_t points() const { return points_; }

    // ---- hint and reshuffle ----
    HintMove findMove() const;
    // The cells whose pieces a reshuffle replaces: every free ordinary balloon.
    std::vector<int> reshuffleCells() const;
    // A reshuffled cell takes a new piece, of a colour that makes no run
    // with its neighbours; returns the piece.
    BoardPieceRef reshuffleCell(int index, BoardEvents& events, eng::Random& rnd);

private:
    void blastLine(const std::vector<int>& line, Exit outtype);
    void resolveCell(int index, BoardEvents& events);
    void burstPiece(int index, Mark mark, BoardEvents& events);
    void makeSpecial(int index, Mark mark, BoardEvents& events);
    BoardPieceRef leaveBlocker(int index, MysteryItem item);
    bool patternAt(int destination, LinePattern pattern, Colour colour, std::vector<int>& hint) const;
    bool checkMove(int destination, LinePattern pattern, Colour colour, Special special, std::vector<int>& hint) const;

    struct ColourRuns {
        Colour id;
        std::vector<std::string> patterns;  // 5, 4, 3 repeats of its code
    };
    std::vector<ColourRuns> colours_;
    int columns_ = 8, rows_ = 9;
    std::vector<BoardCell> cells_;
    std::map<int, Mark> marks_;
    std::map<int, Mark> columnMarks_, rowMarks_;
    Direction swapDirection_ = Direction::None;
    std::vector<MysteryItem> mysteryItems_;
    bool cascadeScan_ = true;
    int cascaders_ = 0, wave_ = 0;
    int64_t points_ = 0;
};

}  // namespace game
