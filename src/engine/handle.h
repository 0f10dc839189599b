// Small value handles for what the engine keeps on behalf of a caller: a
// tween, a timer, a listener. Each kind has its own type, so a handle of one
// kind can never name an entry of another. A handle is only an id: using it
// twice, or after its entry has ended, does nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace eng {

template <class Tag>
struct Handle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(Handle a, Handle b) { return a.id == b.id; }
};

using TweenHandle = Handle<struct TweenTag>;
using TimerHandle = Handle<struct TimerTag>;
using FrameListenerHandle = Handle<struct FrameListenerTag>;
using TouchListenerHandle = Handle<struct TouchListenerTag>;
using KeyListenerHandle = Handle<struct KeyListenerTag>;

// Lets the lists that outlive a service (a tween list kept past the run's
// end, say) know that the service has gone: it hands out weak references to
// itself that expire when it is destroyed. It owns nothing.
template <class T>
class SelfToken {
public:
    explicit SelfToken(T* self) : self_(self, [](T*) {}) {}
    SelfToken(const SelfToken&) = delete;
    SelfToken& operator=(const SelfToken&) = delete;
    std::weak_ptr<T> weak() const { return self_; }

private:
    std::shared_ptr<T> self_;
};

}  // namespace eng
