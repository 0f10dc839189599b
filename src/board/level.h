// level: the one level being played, as shown. The board model
// (board/model/) holds the cells and their rules; the level holds the balloon
// pieces that show them, the fifteen display layers, the working copy of the
// level's definition and its live status; the level start and tear-down, the
// touch handler and the swap, the resolve that bursts what the scan marked,
// and the cascade that refills the board wave after wave until the turn
// settles. The model tells the level what happens on the board
// (BoardEvents) as it happens, and the level plays it.
//
// A turn is driven by completions, not by a loop: each wave counts the
// completions it waits for (cascadecount) against those that arrived
// (cascadedone) before it asks the model for the next scan, and the flags
// swapping and cascading with the phase Playing decide whether a touch may
// start a swap. Whether a scan leads to another wave or ends the turn, and
// what the turn has set off, are the model's.
#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/level_control.h"
#include "board/levels.h"
#include "board/model/board_model.h"
#include "board/model/level_goals.h"
#include "board/model/level_phase.h"
#include "engine/runtime.h"
#include "engine/screen.h"
#include "ads/xad.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class Particles;

// A balloon (or blocker) on the board as shown: a display group on the
// pieces layer over the rules' part of the piece.
struct Piece : BoardPiece {
    eng::Ref<eng::Group> view;
    eng::Ref<eng::ImageObject> image;
    eng::Ref<eng::ImageObject> net;
    std::vector<eng::Ref<eng::CircleObject>> dots;  // a colour bomb's twinkle
    std::vector<float> dotSteps;

    float addrotation = 0;
    float origx = 0, origy = 0;
    eng::TimerHandle lightuptimer;
};
using PieceRef = std::shared_ptr<Piece>;

// The shown piece of a board piece: every piece on a level's board is made by
// the level, so each is one of its Pieces.
inline PieceRef shown(const BoardPieceRef& piece) {
    assert(!piece || dynamic_cast<Piece*>(piece.get()));
    return std::static_pointer_cast<Piece>(piece);
}

// A cell as shown: its centre, and the tile under it, with the pulp image
// of its strength and the highlight that flashes when the cell is hit.
struct CellView {
    float x = 0, y = 0;  // the cell's centre in board units
    eng::Ref<eng::Group> tile;
    eng::Ref<eng::ImageObject> pulp;
    eng::Ref<eng::RectObject> highlight;
};

struct BoardGeometry {
    float cwidth = 32, cheight = 32;
    float width = 34, height = 34;
    float xindent = 35, yindent = 35;
    float ytopindent = 45;
    float xscore = 152, yscore = 15;
};

struct ActiveLevel {
    LevelDefinition def;  // the entry's lists, read only
    std::string id;
};

struct LevelStatus {
    std::string levelmode = "1";
    std::string levelmodelabel = "Easy";
    int levelid = 0;
    std::string levelcaption;
    LevelPhase phase = LevelPhase::None;
    bool swapping = false;
    bool cascading = false;
    int cascadecount = 0;
    int cascadedone = 0;
    int swapcount = 0;
};

// Fixed content for a cell of a level built from a drawn grid (the scenario
// driver's board): the colour and special, or a blocker, exactly as drawn.
struct PresetCell {
    Colour ctypeid = Colour::None;  // None: a waiting cell
    Special special = Special::None;
    Direction direction = Direction::None;  // on a striped piece
    bool twirl = false, icing = false, net = false, mystery = false;
    MysteryItem item = MysteryItem::None;  // a mystery balloon's item; None draws one
};

// What the level shows, read out for the scenario driver and the app: no
// reader has to guess from display objects.
struct LevelReadout {
    bool playing = false;           // a level is built (any status)
    bool objectivesOpen = false;    // the objectives panel is up
    // The centre of the panel's resume button once the panel has come to
    // rest and waits for the player; empty otherwise.
    std::optional<eng::Vec2> closeObjectivesAt;
    std::map<std::string, std::string> hud;  // value text by box name
};

// The level is one screen among others. It tells the app how it ends and
// when the player asks for the options menu; the dialogs are the app's, and
// they reach the level through its LevelControl side.
class Level : public eng::Screen, public LevelControl, private BoardEvents {
public:
    enum Layer {
        Pieces, Tiles, BoardContainer, ScoreBox, TimeBox, MovesBox, PopcornBox, TargetBox, PulpBox, NetBox,
        OptionsButton, EndDialog, BannerLayer, HudContainer, ObjectivesPanel, LayerCount
    };

    Level(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, const Levels& levels);
    ~Level();

    // Set by the app. A level reports each of these once per level start.
    std::function<void()> onWon;   // completed, every special fired
    std::function<void()> onLost;  // out of swaps or time; outcome() says which
    // The options button or the back or menu key during play, with the
    // options button (the menu dims it while it is open).
    std::function<void(const eng::Ref<eng::Group>& optionsButton)> onOptions;

    // Builds and starts level `levelNumber` of mode `mode` ("1" to "5").
    void jumpstart(const std::string& mode, int levelNumber);
    // The same for a definition not in the table, optionally with every
    // cell's content fixed (cells in cell-number order).
    void jumpstart(const std::string& mode, const LevelDefinition& def,
                   const std::vector<PresetCell>* preset = nullptr, int levelNumber = 0);
    // The key handler, while a level is built: back and menu open the options.
    bool onKey(const eng::KeyEvent& k) override;

    LevelStatus& getlevelstatus() { return status_; }
    // Back to play from the options menu: on a settled board in play the
    // idle delay before the hint starts again (a turn that settled while the
    // menu was open started none).
    void resumeplay();

    // ---- the board, for the flow, the screens and the scenario driver ----
    int columns() const { return board_.columns(); }
    int rows() const { return board_.rows(); }
    BoardCell& cell(int index) { return board_.cell(index); }
    const BoardCell& cell(int index) const { return board_.cell(index); }
    bool hasCell(int index) const { return board_.hasCell(index); }
    const CellView& cellView(int index) const { return views_[static_cast<size_t>(index - 1)]; }
    // The piece shown on the cell, if any.
    PieceRef pieceAt(int index) const { return shown(board_.cell(index).candy); }
    const ActiveLevel& activeLevel() const { return active_; }
    // The limits, objectives and score as they stand.
    const LevelGoals& goals() const override { return goals_; }

    // ---- what the options menu and the end dialogs do with the level ----
    LevelIdentity identity() const override;
    void pause() override;
    void resume() override;
    void leave() override { free(); }
    LevelOutcome outcome() const override;
    void addBonus(int64_t points) override { addScore(points); }
    void closeAwards() override { goals_.closeAwards(); }
    bool tickScore() override { return goals_.tickScore(); }
    LevelViews views() const override;
    const std::map<int, Mark>& marks() const { return board_.marks(); }
    // The cells whose pieces pulse as a hint (the moved piece last).
    const std::vector<int>& hintList() const { return hintList_; }
    eng::Ref<eng::Group> layer(Layer l) const { return layers_[l]; }
    // Play has begun (the objectives panel closed) and the board has landed.
    bool boardLanded() const { return boardLanded_; }
    // No swap, resolve, refill or combination is under way or scheduled.
    bool settled() const;
    LevelReadout readout() const;
    // The board in the driver's tokens, top row first.
    std::vector<std::string> boardRows() const;

    // ---- operations of the turn ----
    // Creates a piece for a cell (nine arguments as the rules name them).
    PieceRef newpiece(int index, float x, float y, float drop, Special special, bool anycolour, bool ingredient,
                      bool twirl, bool icing);
    void makeingredient(int index, bool replace);
    void maketwirl(int index, bool replace);
    void makeicing(int index, bool replace);
    void addnet(int index);
    void placeholes();
    void placemystery();

    bool touchpiece(const PieceRef& piece, const eng::TouchEvent& e);
    void startswap(const PieceRef& piece, Side side);
    void swapit(const PieceRef& a, const PieceRef& b, bool check);

    // A wrapped balloon's burst (the board's rule, the level's glow).
    void blowwrapped(int index);
    // Whether the swapped pair forms a combination; if so its effect starts.
    bool docombo(int origin, int destination);

    // The particle effects the board uses: fragments of bursts, and the
    // snowfall that stops when a level begins and starts when it is won.
    void setParticles(Particles* particles) { particles_ = particles; }
    // The promotions the intro panel shows and the start of play fetches.
    void setPromotions(Promotions* promotions) { promotions_ = promotions; }
    // The ad front, told at every start of a level.
    void setAds(Xad* ads) { ads_ = ads; }
    // A full-screen ad covers the level: its countdown waits until the ad
    // is closed, so a player never loses time to an ad.
    void setCovered(bool covered);
    bool covered() const { return covered_; }

    // One scan of the turn (BoardModel::scanWave): true when it resolved
    // something, and the refill is scheduled; else the turn settles.
    bool scanboard(bool resolveonly);
    // What the turn has set off so far (the praise reads it), and the way
    // the last swap went.
    int cascaders() const { return board_.cascaders(); }
    Direction swapDirection() const { return board_.swapDirection(); }

    void docascade();
    void cascadestep();

    // Points: every award goes to the score buffer; the shown score ticks on.
    void addScore(int64_t points) { goals_.addPoints(points); }

private:
    // The level's part of free(): its clocks, pieces and lists, fresh layers.
    void onFree() override;
    struct Neighbour {
        int index;
        bool exists;
    };

    // Board building.
    void buildCells(const std::vector<PresetCell>* preset);
    void applyPreset(const std::vector<PresetCell>& preset);
    void makeBlock(int index, bool replace, bool twirl);
    void attachTouch(const PieceRef& piece);
    void detachTouch(const BoardPieceRef& piece);
    void destroyPiece(const BoardPieceRef& piece);
    void setPieceImage(const PieceRef& piece, const std::string& file, float size);
    std::string pieceImage(const BoardCell& c, Special special) const;
    void addBombDots(const PieceRef& piece);
    CellView& view(int index) { return views_[static_cast<size_t>(index - 1)]; }
    int indexOf(int col, int r) const { return board_.indexOf(col, r); }

    // What the board tells as it happens (BoardEvents).
    BoardPieceRef refillPiece(int cell) override;
    void pieceFell(int from, int to) override;
    void pieceEntered(int cell) override;
    void wrappedBurst(int cell, bool first) override;
    void pulpHit(int cell, int strengthLeft) override;
    void blockHit(int cell) override;
    void pieceImploding(int cell) override;
    void cellResolving(int cell) override;
    void netBroke(int cell) override;
    void mysteryOpened(int cell, MysteryItem item) override;
    BoardPieceRef mysteryBlocker(int cell, MysteryItem item) override;
    void pieceBurst(int cell, Mark mark) override;
    void cellCleared(int cell) override;
    BoardPieceRef newSpecial(int cell, Special kind) override;
    void specialMade(int cell) override;
    void ingredientCollected(int cell) override;
    BoardPieceRef paintedPiece(int cell, Special kind) override;
    void piecePainted(int cell) override;
    BoardPieceRef shuffledPiece(int cell) override;
    void waveEnded(int wave) override;
    void cascadeEnded(bool judged) override;

    // The scan and its resolve.

    // The turn is over: a judged one is evaluated and the swipes are read
    // again; the hint waits for the next idle spell.
    void settleTurn(bool judged);

    // Bursts and blockers.
    void popout(int index, Mark mark);
    void exitPiece(const PieceRef& piece);
    void releaseNet(const PieceRef& piece);
    void hitjelly(int index);
    void shadejelly(int index);
    void flashtile(int index);
    // A short glint over a piece: "snow", "snowjelly" (a grey flake) or a star.
    void sparkle(const PieceRef& piece, const std::string& kind, float size);
    void spawnAt(const PieceRef& piece, const std::string& family);
    void growSpecial(const PieceRef& piece, float turn);

    // Specials and combinations.
    void scheduleResolve(double delay);
    void spinBomb(const PieceRef& bomb, float grow, double firstMs);
    void attract(const PieceRef& piece, const PieceRef& bomb);
    // The combinations, one function each, of the pair swapped from the
    // origin onto the destination; false when the pair does not combine
    // after all. BoardModel::comboFor names the one for a pair of kinds.
    using ComboPlay = bool (Level::*)(int origin, int destination);
    static ComboPlay comboPlay(Combo combo);
    bool comboStripes(int origin, int destination);
    bool comboStripedWrapped(int origin, int destination);
    bool comboWrappers(int origin, int destination);
    bool comboBombs(int origin, int destination);
    bool comboBombStriped(int origin, int destination);
    bool comboBombWrapped(int origin, int destination);
    bool comboBombColour(int origin, int destination);
    void bombPaints(int origin, int destination, Special kind, const std::function<void(Colour)>& then);
    void startBombCombo();
    void endBombCombo(int bombCell);
    void paintColour(Colour colour, Special kind, Direction direction,
                     const PieceRef& bomb);

    // HUD, objectives panel and the evaluation of a settled turn.
    void buildhud();
    eng::Ref<eng::Group> makeBox(Layer layer, float x, float y, float width, const std::string& caption,
                                 const std::string& value);
    void setBoxValue(Layer layer, const std::string& value);
    void showobjectives();
    void startplay();
    void tickscore();
    void ticktimer();
    void stopclocks();
    void evaluateturn();
    void sweep();
    void showgameover(const std::string& message);
    void showcompleted();
    void praise(bool reshuffle);
    void showbanner(const std::string& caption);
    void lookformove();
    void stophint();
    void searchMove();
    void reshuffleboard();
    void finishShuffle();
    void updateMovesBox();
    void installHandlers();
    void removeHandlers();
    // The countdown stands still for the options menu and under an ad.
    void pausetime();
    void resumetime();

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    const Levels& levels_;

    eng::Ref<eng::Group> layers_[LayerCount];  // in the screen's root
    // Glints and pulp chips, above every layer; their tweens run to their
    // end whatever a swap cancels, and the layer goes with the level.
    eng::Ref<eng::Group> effects_;
    Particles* particles_ = nullptr;
    Promotions* promotions_ = nullptr;
    Xad* ads_ = nullptr;
    bool covered_ = false;
    eng::TweenList boardAnims_, panelAnims_, bannerAnims_;
    // Glints, chips and collected ingredients: they run to their end
    // whatever a swap cancels, and stop only when the level goes.
    eng::TweenList effectAnims_;
    eng::TimerList oneShots_;
    eng::TimerList clocks_;  // the ticker, the countdown, the hint's delay and pulse
    eng::TimerHandle countdown_, ticker_;
    eng::TimerHandle hintDelay_, hintPulse_;
    std::vector<int> hintList_;
    float pulse_ = 1;
    bool pulseGrowing_ = true;
    int pendingShuffle_ = 0;

    BoardModel board_;
    std::vector<CellView> views_;  // in cell-number order
    float fallBase_ = 200, popBase_ = 100;
    ActiveLevel active_;
    LevelStatus status_;
    LevelGoals goals_;
    BoardGeometry geometry_;
    PieceRef swapOrigin_, swapDestination_;
    eng::Vec2 touchStart_, touchEnd_;

    bool keysOn_ = false;  // the key handler is installed
    // The value text of each box, by layer, and the objectives panel's
    // resume button.
    std::map<int, eng::Ref<eng::TextObject>> boxValues_;
    eng::Ref<eng::ImageObject> resumeButton_;
    bool boardLanded_ = false;
    float boardRestX_ = 0, boardRestY_ = 0;
    std::string endMessage_;
    bool pendingResolveOnly_ = false;
    bool droppedThisPass_ = false;
    std::map<int, MysteryItem> pendingItems_;  // mystery items a drawn board fixes
};

}  // namespace game
