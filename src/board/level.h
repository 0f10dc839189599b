// level: the one level being played. The grid of cells and the balloon
// pieces on it, the fifteen display layers, the working copy of the level's
// definition and its live status; the level start and tear-down, the touch
// handler and the swap, the scan that finds runs and makes specials, and the
// cascade that refills the board wave after wave until the turn settles.
//
// A turn is driven by completions, not by a loop: each wave counts the
// completions it waits for (cascadecount) against those that arrived
// (cascadedone), and the flags swapping and cascading with the phase Playing
// decide whether a touch may start a swap.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/level_control.h"
#include "board/levels.h"
#include "board/model/level_goals.h"
#include "board/model/level_phase.h"
#include "engine/runtime.h"
#include "engine/screen.h"
#include "ads/xad.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "sound/keysound.h"

namespace game {

class Particles;

// A balloon (or blocker) on the board: a display group on the pieces layer
// and the fields the rules read.
struct Piece {
    eng::Ref<eng::Group> view;
    eng::Ref<eng::ImageObject> image;
    eng::Ref<eng::ImageObject> net;
    std::vector<eng::Ref<eng::CircleObject>> dots;  // a colour bomb's twinkle
    std::vector<float> dotSteps;

    std::string ctypeid, special, eng, istwirl, isicing, islock, ismystery;
    int index = 0;
    std::string wastypeid;
    std::string wasspecial;
    std::string outtype;
    std::string direction;  // "horizontal" or "vertical" on a striped piece
    float addrotation = 0;
    std::string theitem;    // what a mystery balloon hides
    float origx = 0, origy = 0;
    eng::TimerHandle lightuptimer;
};
using PieceRef = std::shared_ptr<Piece>;

struct BoardCell {
    int index = 0;
    float x = 0, y = 0;  // the cell's centre in board units
    PieceRef candy;
    std::string ctypeid, special, eng, istwirl, isicing, islock, ismystery;
    bool isBlackhole = false;
    bool currentmove = false;
    bool canlookdown = false, canlookleft = false;
    bool has_left = false, has_right = false, has_down = false, has_up = false;
    bool canswipe_left = false, canswipe_right = false, canswipe_down = false, canswipe_up = false;

    // The tile under the cell: the pulp image with its strength, and the
    // highlight that flashes when the cell is hit.
    eng::Ref<eng::Group> tile;
    eng::Ref<eng::ImageObject> pulp;
    eng::Ref<eng::RectObject> highlight;
    int set = 0;  // pulp strength, 0 for none
};

struct BoardGeometry {
    float cwidth = 32, cheight = 32;
    float width = 34, height = 34;
    float xindent = 35, yindent = 35;
    float ytopindent = 45;
    float xscore = 152, yscore = 15;
    std::vector<int> bottom;
    std::vector<std::string> mysteryitems;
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
    bool nocurrentmove = true;
    std::string lastdirection;
    int cascaders = 0;
    int swapcount = 0;
};

// Fixed content for a cell of a level built from a drawn grid (the scenario
// driver's board): the colour and special, or a blocker, exactly as drawn.
struct PresetCell {
    std::string ctypeid;    // "a".."f", "z", "*", "~", "-" or "" (a waiting cell)
    std::string special;    // "", "1", "2", "3", "z"
    std::string direction;  // on a striped piece
    bool twirl = false, icing = false, net = false, mystery = false;
    std::string item;       // a mystery balloon's item; empty draws one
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
class Level : public eng::Screen, public LevelControl {
public:
    enum Layer {
        Pieces, Tiles, BoardContainer, ScoreBox, TimeBox, MovesBox, PopcornBox, TargetBox, PulpBox, NetBox,
        OptionsButton, EndDialog, BannerLayer, HudContainer, ObjectivesPanel, LayerCount
    };

    Level(eng::Runtime& rt, GameConfig& gameconfig, KeySound& keysound, const Levels& levels);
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
    void free() override;
    // The key handler, while a level is built (Part of the touch rules).
    bool onKey(const eng::KeyEvent& k) override;

    LevelStatus& getlevelstatus() { return status_; }
    // Back to play from the options menu: on a settled board in play the
    // idle delay before the hint starts again (a turn that settled while the
    // menu was open started none).
    void resumeplay();

    // ---- the board, for the flow, the screens and the scenario driver ----
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    BoardCell& cell(int index) { return cells_[static_cast<size_t>(index - 1)]; }
    const BoardCell& cell(int index) const { return cells_[static_cast<size_t>(index - 1)]; }
    bool hasCell(int index) const { return index >= 1 && index <= columns_ * rows_; }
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
    const std::map<int, std::string>& marks() const { return marks_; }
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
    PieceRef newpiece(int index, float x, float y, float drop, const std::string& special, bool anycolour,
                      const std::string& ingredient, const std::string& twirl, const std::string& icing);
    void makeingredient(int index, bool replace);
    void maketwirl(int index, bool replace);
    void makeicing(int index, bool replace);
    void addnet(int index);
    void placeholes();
    void placemystery();

    bool touchpiece(const PieceRef& piece, const eng::TouchEvent& e);
    void startswap(const PieceRef& piece, const std::string& direction);
    void swapit(const PieceRef& a, const PieceRef& b, bool check);
    void setswipes();

    // Whether a blast can hit the cell: not a colour bomb, an ingredient, a
    // wrapped balloon between its bursts, or a hole.
    bool canblast(int index) const;
    void blastrow(int index);
    void blastcolumn(int index);
    void blowwrapped(int index);
    void chainit();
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

    bool scanboard(bool resolveonly);
    // The marked text of one line: runs replaced by "x", and "1" or "w" where
    // a run of four or five leaves its special.
    std::string scanline(std::string text, int flagged, int specialPos);
    void mergemarks();

    void docascade();
    void cascadestep();

    // Points: every award goes to the score buffer; the shown score ticks on.
    void addScore(int64_t points) { goals_.addPoints(points); }

private:
    struct Neighbour {
        int index;
        bool exists;
    };

    // Board building.
    void buildCells(const std::vector<PresetCell>* preset);
    void applyPreset(const std::vector<PresetCell>& preset);
    void makeBlock(int index, bool replace, bool twirl);
    void attachTouch(const PieceRef& piece);
    void detachTouch(const PieceRef& piece);
    void destroyPiece(const PieceRef& piece);
    void setPieceImage(const PieceRef& piece, const std::string& file, float size);
    std::string pieceImage(const BoardCell& c, const std::string& special) const;
    void addBombDots(const PieceRef& piece);
    void copyFromPiece(BoardCell& c, const Piece& p);
    int column(int index) const { return (index - 1) / rows_ + 1; }
    int row(int index) const { return (index - 1) % rows_ + 1; }
    int indexOf(int col, int r) const { return (col - 1) * rows_ + r; }
    int neighbourIndex(int index, const std::string& direction) const;

    // The scan and its resolve.
    std::string lineText(const std::vector<int>& cells) const;
    void resolveCell(int index, bool& marked);
    void createSpecial(int index, const std::string& mark);
    void collectIngredients(bool& marked);
    void settleTurn(bool resolveonly);

    // Bursts and blockers.
    void popout(int index, const std::string& mark);
    void exitPiece(const PieceRef& piece);
    void releaseNet(const PieceRef& piece);
    void hitjelly(int index);
    void hittwirl(int index);
    void shadejelly(int index);
    void flashtile(int index);
    // A short glint over a piece: "snow", "snowjelly" (a grey flake) or a star.
    void sparkle(const PieceRef& piece, const std::string& kind, float size);
    void spawnAt(const PieceRef& piece, const std::string& family);
    void growSpecial(const PieceRef& piece, float turn);

    // Specials and combinations.
    void blastLine(const std::vector<int>& line, const char* outtype);
    void scheduleResolve(double delay);
    void spendBomb(int bombCell);
    void spinBomb(const PieceRef& bomb, float grow, double firstMs);
    void attract(const PieceRef& piece, const PieceRef& bomb);
    // The combinations, one function each, of the pair swapped from the
    // origin onto the destination; false when the pair does not combine
    // after all. comboFor picks the one for a pair of kinds, if any.
    using Combo = bool (Level::*)(int origin, int destination);
    static Combo comboFor(const std::string& first, const std::string& second);
    bool comboStripes(int origin, int destination);
    bool comboStripedWrapped(int origin, int destination);
    bool comboWrappers(int origin, int destination);
    bool comboBombs(int origin, int destination);
    bool comboBombStriped(int origin, int destination);
    bool comboBombWrapped(int origin, int destination);
    bool comboBombColour(int origin, int destination);
    int bombOf(int origin, int destination);
    void startBombCombo();
    void endBombCombo(int bombCell);
    void paintColour(const std::string& colour, const std::string& kind, const std::string& direction,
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
    bool checkMove(int destination, const std::string& pattern, const std::string& colour, const std::string& special);
    bool patternAt(int destination, const std::string& pattern, const std::string& colour);
    void reshuffleboard();
    void finishShuffle();
    void updateMovesBox();
    void installHandlers();
    void removeHandlers();
    // The countdown stands still for the options menu and under an ad.
    void pausetime();
    void resumetime();

    GameConfig& gameconfig_;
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

    std::map<int, std::string> marks_;
    std::map<int, std::string> columnMarks_, rowMarks_;
    struct ColourEntry {
        std::string id;
        std::string mark = "1";
        std::vector<std::string> patterns;  // 5, 4, 3 repeats
    };
    std::vector<ColourEntry> colours_;
    int columns_ = 8, rows_ = 9;
    std::vector<BoardCell> cells_;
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
    std::map<int, std::string> pendingItems_;  // mystery items a drawn board fixes
};

}  // namespace game
