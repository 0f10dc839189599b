// The frame, touch and key listeners one owner added, removed together when
// the list is cleared or destroyed, so that a listener never outlives what it
// calls into. Lists move, they do not copy.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/runtime.h"

namespace eng {

// Holds the runtime and its input weakly, so the owner may outlive either: adding then gives an
// empty handle, and removing only forgets the handles.
class Listeners {
public:
    explicit Listeners(Runtime& rt) : rt_(rt.weak()), input_(rt.input().weak()) {}
    ~Listeners() { removeAll(); }
    // The moved-from vectors are left empty, so the source's destructor unregisters nothing that
    // now belongs here. The weak pointers are copied, which leaves the source able to add
    // listeners again.
    Listeners(Listeners&& o) noexcept
        : rt_(o.rt_), input_(o.input_), frames_(std::move(o.frames_)), touches_(std::move(o.touches_)),
          keys_(std::move(o.keys_)) {}
    // A plain memberwise assignment would overwrite handles still held here, and their listeners
    // would stay registered with nobody to remove them.
    Listeners& operator=(Listeners&&) = delete;
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    FrameListenerHandle onFrame(std::function<void(double now)> fn) {
        auto rt = rt_.lock();
        if (!rt) return {};
        return frames_.emplace_back(rt->addFrameListener(std::move(fn)));
    }
    TouchListenerHandle onTouch(TouchListener fn) {
        auto in = input_.lock();
        if (!in) return {};
        return touches_.emplace_back(in->addTouchListener(std::move(fn)));
    }
    KeyListenerHandle onKey(KeyListener fn, KeyTier tier = KeyTier::Screens) {
        auto in = input_.lock();
        if (!in) return {};
        return keys_.emplace_back(in->addKeyListener(std::move(fn), tier));
    }
    // The handle is unregistered whether or not this list holds it; erasing it here keeps
    // removeAll() from removing it a second time.
    void remove(FrameListenerHandle h) {
        if (auto rt = rt_.lock()) rt->removeFrameListener(h);
        std::erase(frames_, h);
    }
    void remove(KeyListenerHandle h) {
        if (auto in = input_.lock()) in->removeListener(h);
        std::erase(keys_, h);
    }
    void removeAll() {
        if (auto rt = rt_.lock())
            for (auto h : frames_) rt->removeFrameListener(h);
        // The input is checked apart from the runtime, as either pointer may have expired. Input
        // only marks a listener dead, so this may run from inside a touch or key listener.
        if (auto in = input_.lock()) {
            for (auto h : touches_) in->removeListener(h);
            for (auto h : keys_) in->removeListener(h);
        }
        frames_.clear();
        touches_.clear();
        keys_.clear();
    }
    size_t size() const { return frames_.size() + touches_.size() + keys_.size(); }

private:
    std::weak_ptr<Runtime> rt_;
    std::weak_ptr<Input> input_;
    std::vector<FrameListenerHandle> frames_;
    std::vector<TouchListenerHandle> touches_;
    std::vector<KeyListenerHandle> keys_;
};

}  // namespace eng
