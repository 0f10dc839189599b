/*
 * Builds the quit question afresh on each show() and turns the player's answer into a callback.
 * Both answers pass through act() by a string id: "OK" only runs onQuit and leaves the dialog as
 * it stands, while "CANCEL" shares out() with the back and menu keys. show() frees first, and
 * onFree() supplies the empty group that is then filled.
 */
#include "screens/exitdialog.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kMessages[] = {"Oh! Come on quit already ?", "Are you sure ?"};

}  // namespace

ExitDialog::ExitDialog(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound)
    : Screen(rt, "exitdialog"), gameconfig_(gameconfig), kit_(kit), keysound_(keysound) {
    box_ = root()->newGroup();
}

void ExitDialog::onFree() { box_ = root()->newGroup(); }

// The two answers act when a finger is lifted on them; they do not grow.
void ExitDialog::listen(const Ref<DisplayObject>& control, const char* id) {
    Press press;
    press.fire = [this, id = std::string(id)] { act(id); };
    rt_.input().makePressable(control, std::move(press));
}

void ExitDialog::show() {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    free();
    const auto fonts = gameconfig_.getfont();

    auto panel = box_->newRect(160, 240, 280, 150);
    panel->fill = Paint::linear({0.58f, 0.58f, 0.58f, 1}, {0, 0, 0, 1}, GradientDirection::Down);
    panel->alpha = 1;
    panel->strokeWidth = 1;
    panel->setStrokeColor(0.47f, 0.41f, 0.27f);

    auto white = [&](const std::string& text, float x, float y, float size) {
        auto t = box_->newText(text, x, y, fonts[1], size);
        t->fill = Paint::solid({1, 1, 1, 1});
        return t;
    };
    // random(2) is taken as 1 or 2, so subtracting one gives index 0 or 1; a longer kMessages
    // needs a larger argument here.
    white(kMessages[rt_.random().random(2) - 1], 160, 210, 14);
    white("Quit " + cfg.title + " ?", 160, 235, 12);
    auto line = box_->newLine(30, 260, 290, 260);
    line->strokeColor = {0.39f, 0.39f, 0.39f, 1};
    listen(white("[ Quit Please ]", 100, 285, 14), "OK");
    listen(white("[ No ]", 250, 285, 14), "CANCEL");

    kit_.popGroupTemp(box_, 0);
}

void ExitDialog::out() {
    free();
    // Freed first, so a callback that calls show() again does not have its new dialog freed behind
    // it.
    if (onClosed) onClosed();
}

void ExitDialog::act(const std::string& id) {
    keysound_.select();
    if (id == "OK") {
        if (onQuit) onQuit();
    } else if (id == "CANCEL") {
        out();
    }
}

bool ExitDialog::onKey(const KeyEvent& k) {
    if (k.phase != KeyPhase::Up || (k.keyName != "back" && k.keyName != "menu")) return false;
    out();
    return true;
}

}  // namespace game
