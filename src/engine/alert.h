// The engine's alert: a title, a message and one or two buttons, drawn above
// everything in the style the game gives it. While an alert is open nothing
// under it takes a touch or a key. Each alert is answered exactly once, with
// the button pressed; alerts asked for while one is open wait their turn.
// An alert's last button is the one that dismisses it: the lone "OK", or the
// second of two, which is given the answer that leaves things as they are
// ("Update later" beside "Update now").
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/listeners.h"
#include "engine/runtime.h"

namespace eng {

// How alerts look; the game sets it once (its fonts and colours).
struct AlertStyle {
    std::string titleFont = "sans", messageFont = "sans", buttonFont = "sans";
    float titleSize = 20, messageSize = 15, buttonSize = 16;
    Color panel{0.1f, 0.12f, 0.25f, 0.95f}, outline{1, 1, 1, 1};
    Color title{1, 0.85f, 0.2f, 1}, message{1, 1, 1, 1};
    Color button{0.2f, 0.6f, 0.3f, 1}, buttonText{1, 1, 1, 1};
};

// The answer: the button's position among the alert's buttons (0 first)
// and its label.
using AlertAnswer = std::function<void(int index, const std::string& label)>;

struct AlertView {
    std::string title, message;
    std::vector<std::string> buttons;
};

class Alerts {
public:
    explicit Alerts(Runtime& rt);
    // An alert still open goes with its layer; its answer never comes.
    ~Alerts();
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    void setStyle(const AlertStyle& style) { style_ = style; }

    // Shows the alert now, or once the alerts before it are answered.
    // Without buttons it gets one "OK"; past two, the first two are kept.
    void show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
              AlertAnswer onAnswer = nullptr);

    bool isOpen() const;
    // The alert shown (the first of the queue), if any.
    std::optional<AlertView> current() const;
    size_t queued() const;  // shown and waiting, together
    // Where the shown alert's button with this label is, in content
    // coordinates (for the scenario driver, which taps it).
    std::optional<Vec2> buttonCentre(const std::string& label) const;
    // How many alerts have been answered so far (the driver checks that its
    // press was taken).
    size_t answered() const { return answered_; }
    // Answers the shown alert with its dismissing button (its last), exactly
    // as a press of that button: the answer gets the button's index and
    // label, and the next in line comes up. False when none is open.
    bool dismiss();

private:
    struct Pending {
        AlertView view;
        AlertAnswer onAnswer;
    };
    struct Button {
        std::string label;
        std::weak_ptr<Group> view;
    };

    // Puts the front of the queue on the layer.
    void build();
    void buildButton(Group& panel, int index, const std::string& label, float x, float y, float w,
                     float h);
    void clearLayer();
    // Exactly once per alert: the answering button leaves with the layer,
    // and a button only answers a touch it took when the touch began.
    void answer(int index);

    Runtime& rt_;
    AlertStyle style_;
    // The front is the alert on the layer; the rest wait behind it.
    std::deque<Pending> queue_;
    Ref<Group> layer_;
    std::vector<Button> buttons_;
    size_t answered_ = 0;
    TweenList tweens_;
    Listeners listeners_;
};

}  // namespace eng
