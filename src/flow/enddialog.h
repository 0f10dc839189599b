// enddialog: the dialogs that end a level. A lost level gets the game-over
// dialog at once; a won level first celebrates on its board, then the
// level-completed dialog adds the completion awards row by row while the
// score counts up, records the result in the player's progress, may invite
// the player to rate the game, and offers the ways on.
//
// One object per kind, so that the navigator sees the window's name:
// "gameover" or "completed". The app opens it as a modal window from the
// level's onLost / onWon and wires the four ways on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/level_control.h"
#include "engine/screen.h"
#include "ads/xad.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class EndDialog : public eng::Screen {
public:
    enum class Kind { GameOver, Completed };
    // The ad front, which gets an ad ready when this opens.
    void setAds(Xad* ads) { ads_ = ads; }

    EndDialog(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions, Kind kind);

    Kind kind() const { return kind_; }

    // The game-over dialog for a lost level (the level has already played its
    // sound and stopped its clocks). The score shown is the one on display.
    void showGameOver(LevelControl& level);
    // The celebration and then the level-completed dialog for a won level.
    // Counts the win in levelstarts.
    void showCompleted(LevelControl& level);
    // Either of the two, by the kind of this dialog.
    void show(LevelControl& level) { kind_ == Kind::GameOver ? showGameOver(level) : showCompleted(level); }
    // Back and menu do nothing while a level's end is shown; only the
    // dialog's buttons act.
    bool onKey(const eng::KeyEvent& k) override;

    // Set by the app; each runs after the dialog and the level have slid away.
    std::function<void()> onHome;   // the main screen
    std::function<void()> onModes;  // the mode selection
    std::function<void(const std::string& mode, int level)> onRestart;  // the same level again
    std::function<void(const std::string& mode, int level)> onNext;     // the level after it

    // What the dialog shows, for the scenario driver and the tests.
    struct Row {
        std::string label, worth;  // "Reached 10,000 points", "+ 1,000"
    };
    struct Readout {
        bool open = false;             // the dialog itself is up (not just the celebration)
        std::string message;           // why a lost level was lost
        std::string title;             // the level's name line
        std::string score;             // the score line as it reads now
        std::vector<Row> rows;         // the tally rows so far
        bool ratingRow = false;        // the "review" row is shown
        // id -> centre in content units, the rating row's as "review"
        std::map<std::string, eng::Vec2> buttons;
    };
    Readout readout() const;

private:
    void onFree() override;
    void openPanel(float height, float opacity);
    void buildGameOver();
    void celebrate();
    void dance();
    void openCompleted();
    void tally(int firing);
    void addRow(const std::string& label, int64_t worth);
    void addRatingRow();
    void closing();
    void tickscore();
    eng::Ref<eng::ImageObject> addButton(const std::string& id, const std::string& image, float x, float y);
    void press(const std::string& id);
    void leavelevel(std::function<void()> action);

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    Promotions& promotions_;
    Kind kind_;
    LevelControl* level_ = nullptr;
    bool built_ = false;    // shown for this level's end; free clears it
    bool leaving_ = false;  // a way on was chosen; no second press acts
    eng::Ref<eng::Group> panel_;  // the dialog, centred on the screen
    eng::Ref<eng::TextObject> message_, title_, score_;
    std::vector<Row> rows_;
    eng::Ref<eng::Group> ratingRow_;
    std::map<std::string, eng::Ref<eng::ImageObject>> buttons_;
    float rowY_ = -140;
    eng::TimerHandle ticker_;
    Xad* ads_ = nullptr;
};

}  // namespace game
