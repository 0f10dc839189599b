// Touch and hardware-key dispatch. Raw input is queued by the backend (or the
// scenario driver) and delivered at the start of the next frame: a touch goes
// to the topmost visible object under the finger that listens, on down the
// stack until one reports it handled, then to the runtime's own listeners. An
// object can capture a touch; its later phases then go to that object alone.
// Controls that act on a tap are made with makePressable, which gives them
// the behaviour of a phone's buttons.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/handle.h"

namespace eng {

enum class KeyPhase { Down, Up };

struct KeyEvent {
    std::string keyName;  // "back" or "menu"
    KeyPhase phase = KeyPhase::Down;
};

// Returns true when the key was handled.
using KeyListener = std::function<bool(const KeyEvent&)>;

// What a control that acts on a tap does (see Input::makePressable).
struct Press {
    // Shows the control pressed (true) or at rest (false).
    std::function<void(bool pressed)> look;
    // Runs when a finger that went down on the control is lifted on it.
    std::function<void()> fire;
    // Asked when a touch begins and again before firing; while it says no,
    // touches are swallowed and nothing fires. None: always yes.
    std::function<bool()> accepts;
};

// Key listeners are asked tier by tier: the front tier (an alert, which
// takes every key while it is open) before the screens' own.
enum class KeyTier { Screens, Front };

class Input {
public:
    explicit Input(Stage& stage) : stage_(stage), self_(this) {}
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    std::weak_ptr<Input> weak() const { return self_.weak(); }

    // Queueing, from the backend; delivered by deliver(). A touch that
    // begins on the strip below the content (Stage::stripHeight; the window
    // or page says so, from where the finger lies on the screen) is the
    // strip's: it and its later phases reach only what shows there, the
    // inStrip objects and the backdrops beneath them. Any other touch never
    // reaches an inStrip object, wherever its point lies.
    void queueTouch(TouchPhase phase, int id, float x, float y, bool onStrip = false);
    void queueKey(const std::string& keyName, KeyPhase phase);

    void deliver(double now);

    // Later phases of touch `id` go to obj alone (null releases the capture).
    void setFocus(const Ref<DisplayObject>& obj, int id = 0);
    DisplayObject* focus(int id = 0) const;

    // Ends every touch under way as cancelled: a captured touch gets its
    // "cancelled" phase, and nothing sees the rest of those touches. Used
    // when something modal opens over what the finger is on.
    void cancelTouches(double now);

    // Makes obj a control that acts when a finger is lifted on it, as a
    // phone's buttons do. A touch that begins on it is captured and the
    // control looks pressed; a finger that slides off takes the pressed look
    // away, and one that slides back on brings it back. Lifted on the
    // control, the look goes and `fire` runs; lifted anywhere else, or
    // cancelled, the look goes and nothing fires. A touch that began
    // elsewhere and ends on the control fires nothing either, and while one
    // finger holds the control a second is swallowed. Every touch stops at
    // the control. Replaces any touch listener obj had.
    void makePressable(const Ref<DisplayObject>& obj, Press press);
    // How far, in content units, outside what a control covers as drawn a
    // finger still counts as on it: a finger wobbles as it lifts.
    static constexpr float kPressSlop = 8;
    // Whether a finger at content point p is on obj for a press: obj takes
    // touches and p lies within kPressSlop of the box it covers.
    static bool fingerOn(const DisplayObject& obj, Vec2 p);

    // Listeners of touches that no object handled.
    TouchListenerHandle addTouchListener(TouchListener fn);
    // Within a tier the listener added last is asked first.
    KeyListenerHandle addKeyListener(KeyListener fn, KeyTier tier = KeyTier::Screens);
    void removeListener(TouchListenerHandle h);
    void removeListener(KeyListenerHandle h);

    // Set when a release of "back" was left unhandled: the platform would end the app.
    bool backUnhandled() const { return backUnhandled_; }
    void clearBackUnhandled() { backUnhandled_ = false; }

    // Objects that would receive a touch at (x, y), front first: one on the
    // strip, or one anywhere else.
    std::vector<Ref<DisplayObject>> hitObjects(float x, float y, bool onStrip = false) const;

private:
    struct Raw {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        int id = 0;
        float x = 0, y = 0;
        bool onStrip = false;
        KeyEvent key;
    };
    struct Active {
        float xStart = 0, yStart = 0;
        std::weak_ptr<DisplayObject> focus;
        bool focused = false;  // captured, even if the object has gone since
        bool onStrip = false;  // began on the strip
    };
    template <class F>
    struct Listener {
        uint64_t id = 0;
        F fn;
        bool dead = false;
        KeyTier tier = KeyTier::Screens;
    };

    void deliverTouch(const Raw& r, double now);
    void deliverKey(const KeyEvent& k);

    Stage& stage_;
    std::deque<Raw> queue_;
    std::map<int, Active> touches_;
    uint64_t nextId_ = 1;
    std::vector<Listener<TouchListener>> touchListeners_;
    std::vector<Listener<KeyListener>> keyListeners_;
    bool backUnhandled_ = false;
    int delivering_ = -1;  // the touch whose phase is being delivered
    SelfToken<Input> self_;
};

}  // namespace eng
