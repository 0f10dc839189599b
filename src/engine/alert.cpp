// The alert layer: a blocker that swallows every touch, a faint dim over the
// screen, and a panel with the title, the message and the buttons. The layer
// stays on top of the stage, so groups added after it still go below. The
// front of the queue is always the alert on the layer; the rest wait.
#include "engine/alert.h"

#include <algorithm>

namespace eng {

namespace {

// In content units of the 320 by 480 area.
constexpr float kCentreX = 160, kCentreY = 240;
constexpr float kPanelWidth = 260, kPad = 16, kGap = 10;
constexpr float kButtonHeight = 36, kButtonGap = 12, kLoneButtonWidth = 140;
// The panel keeps this far inside the 480 units of the screen's height: a
// message too tall for the rest is shrunk, so that the buttons stay where a
// finger can reach them.
constexpr float kScreenHeight = 480, kScreenMargin = 8;
// A pressed button grows a little, as the game's own buttons do.
constexpr float kPressedScale = 1.1f;
// The pop-in: from slightly small and faded to full size. Its start keeps
// every button's centre inside the button, so a tap lands from the first
// frame.
constexpr float kPopScale = 0.85f, kPopAlpha = 0.5f;
constexpr double kPopMs = 120;

// A text's height as laid out, or a guess where nothing measures text (a
// runtime without a renderer).
float heightOf(const TextObject& t, float guess) {
    float h = t.size().y;
    return h > 0 ? h : guess;
}

// Shrinks a one-line text that would not fit `width`.
void fitWidth(TextObject& t, float width) {
    float w = t.size().x;
    if (w > width) t.xScale = t.yScale = width / w;
}

}  // namespace

Alerts::Alerts(Runtime& rt) : rt_(rt), layer_(std::make_shared<Group>()), tweens_(rt.tweens()), listeners_(rt) {
    // On top before it is inserted, so it lands above any layer already there.
    layer_->staysOnTop = true;
    rt.stage().insert(layer_);
    // The front tier is asked before the screens: nothing below an open
    // alert hears a key.
    listeners_.onKey([this](const KeyEvent&) { return isOpen(); }, KeyTier::Front);
}

Alerts::~Alerts() {
    clearLayer();
    layer_->removeSelf();
}

void Alerts::show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                  AlertAnswer onAnswer) {
    if (buttons.empty()) buttons.push_back("OK");
    if (buttons.size() > 2) buttons.resize(2);
    queue_.push_back(Pending{AlertView{title, message, std::move(buttons)}, std::move(onAnswer)});
    // Only a queue that was empty has nothing on the layer yet.
    if (queue_.size() == 1) build();
}

bool Alerts::isOpen() const { return !queue_.empty(); }

std::optional<AlertView> Alerts::current() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front().view;
}

size_t Alerts::queued() const { return queue_.size(); }

std::optional<Vec2> Alerts::buttonCentre(const std::string& label) const {
    for (const Button& b : buttons_) {
        if (b.label != label) continue;
        if (auto view = b.view.lock(); view && view->isAlive()) return view->localToContent(0, 0);
    }
    return std::nullopt;
}

void Alerts::build() {
    const AlertView& view = queue_.front().view;

    // Covers the whole screen, letterbox included, and takes every touch.
    auto blocker = layer_->newRect(kCentreX, kCentreY, 1000, 1420);
    blocker->alpha = 0;
    blocker->isHitTestable = true;
    blocker->setTouchListener([](const TouchEvent&) { return true; });
    auto dim = layer_->newRect(kCentreX, kCentreY, 1000, 1420);
    dim->fill = Paint::solid({0, 0, 0, 0.35f});
    dim->isBackdrop = true;

    auto panel = layer_->newGroup();
    panel->x = kCentreX;
    panel->y = kCentreY;
    auto back = panel->newRect(0, 0, kPanelWidth, kButtonHeight, 12);
    back->fill = Paint::solid(style_.panel);
    back->strokeColor = style_.outline;
    back->strokeWidth = 2;

    // The texts are made first so that their heights size the panel.
    const float inner = kPanelWidth - 2 * kPad;
    Ref<TextObject> title, message;
    float titleHeight = 0, messageHeight = 0;
    if (!view.title.empty()) {
        title = panel->newText(view.title, 0, 0, style_.titleFont, style_.titleSize);
        title->fill = Paint::solid(style_.title);
        fitWidth(*title, inner);
        titleHeight = heightOf(*title, style_.titleSize * 1.25f) * title->yScale;
    }
    if (!view.message.empty()) {
        message = panel->newBoxText(view.message, 0, 0, inner, 0, style_.messageFont, style_.messageSize);
        message->style.align = TextAlign::Center;
        message->fill = Paint::solid(style_.message);
        messageHeight = heightOf(*message, style_.messageSize * 1.4f);
    }
    float height = kPad + kButtonHeight + kPad;
    if (title) height += titleHeight + kGap;
    if (message) {
        float room = kScreenHeight - 2 * kScreenMargin - height - kGap * 1.5f;
        if (messageHeight > room && room > 0) {
            message->xScale = message->yScale = room / messageHeight;
            messageHeight = room;
        }
        height += messageHeight + kGap * 1.5f;
    }
    back->height = height;

    float y = -height / 2 + kPad;
    if (title) {
        title->y = y + titleHeight / 2;
        y += titleHeight + kGap;
    }
    if (message) {
        message->y = y + messageHeight / 2;
        y += messageHeight + kGap * 1.5f;
    }
    float buttonY = y + kButtonHeight / 2;
    int count = static_cast<int>(view.buttons.size());
    float width = count == 2 ? (inner - kButtonGap) / 2 : kLoneButtonWidth;
    for (int i = 0; i < count; ++i) {
        float x = count == 2 ? (i == 0 ? -1.0f : 1.0f) * (width + kButtonGap) / 2 : 0;
        buildButton(*panel, i, view.buttons[static_cast<size_t>(i)], x, buttonY, width, kButtonHeight);
    }

    panel->xScale = panel->yScale = kPopScale;
    panel->alpha = kPopAlpha;
    tweens_.add(rt_.tweens().to(panel, TweenTo{.xScale = 1, .yScale = 1, .alpha = 1}, kPopMs));

    // A finger that was on the screen below lets go of it (the touch that
    // answered the alert before, if it is the one being delivered, runs to
    // its end as it is).
    rt_.input().cancelTouches(rt_.now());
}

void Alerts::buildButton(Group& panel, int index, const std::string& label, float x, float y, float w,
                          float h) {
    auto button = panel.newGroup();
    button->x = x;
    button->y = y;
    auto face = button->newRect(0, 0, w, h, 8);
    face->fill = Paint::solid(style_.button);
    face->strokeColor = style_.outline;
    face->strokeWidth = 1.5f;
    auto text = button->newText(label, 0, 0, style_.buttonFont, style_.buttonSize);
    text->fill = Paint::solid(style_.buttonText);
    fitWidth(*text, w - 12);

    // A button answers only a finger that went down on it and is lifted on
    // it; one that began on the blocker and slid here does not.
    std::weak_ptr<Group> weak = button;
    Press press;
    press.look = [weak](bool pressed) {
        if (auto b = weak.lock()) b->xScale = b->yScale = pressed ? kPressedScale : 1;
    };
    // The answer empties the layer and may end the alerts' life.
    press.fire = [this, index] { answer(index); };
    rt_.input().makePressable(button, std::move(press));
    buttons_.push_back(Button{label, button});
}

void Alerts::clearLayer() {
    tweens_.cancelAll();
    buttons_.clear();
    while (layer_->numChildren() > 0) layer_->childRef(0)->removeSelf();
}

bool Alerts::dismiss() {
    if (queue_.empty()) return false;
    answer(static_cast<int>(queue_.front().view.buttons.size()) - 1);
    return true;
}

void Alerts::answer(int index) {
    if (queue_.empty()) return;
    Pending done = std::move(queue_.front());
    queue_.pop_front();
    ++answered_;
    clearLayer();
    // The next in line goes up before the answer runs, so that the answer
    // finds the alerts as they stand (and an alert it asks for queues
    // behind the ones already waiting).
    if (!queue_.empty()) build();
    if (done.onAnswer) done.onAnswer(index, done.view.buttons[static_cast<size_t>(index)]);
}

}  // namespace eng
