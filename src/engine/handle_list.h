// The handles one owner started with a manager (tweens, timers), cancelled
// together when the list is cleared or destroyed, so that an owner that keeps
// its handles in a list cannot be called back once it has gone. Lists move,
// they do not copy; a list that outlives its manager simply forgets.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

template <class Manager, class H>
class HandleList {
public:
    explicit HandleList(Manager& manager) : state_(fresh(manager.weak())) {}
    ~HandleList() { cancelAll(); }
    // The moved-from list stays usable, empty, on the same manager.
    HandleList(HandleList&& other) noexcept : state_(std::exchange(other.state_, fresh(other.state_->manager))) {}
    HandleList& operator=(HandleList&& other) noexcept {
        if (this != &other) {
            cancelAll();
            state_ = std::exchange(other.state_, fresh(other.state_->manager));
        }
        return *this;
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;

    H add(H h) {
        track(*state_, h);
        return h;
    }
    void cancelAll() {
        auto list = std::exchange(state_->handles, {});
        if (auto m = state_->manager.lock())
            for (auto h : list) m->cancel(h);
    }
    size_t size() const { return state_->handles.size(); }
    bool anyLive() const {
        auto m = state_->manager.lock();
        return m && std::any_of(state_->handles.begin(), state_->handles.end(),
                                [&m](H h) { return m->isLive(h); });
    }

protected:
    struct State {
        std::weak_ptr<Manager> manager;
        std::vector<H> handles;
    };
    static std::shared_ptr<State> fresh(std::weak_ptr<Manager> m) {
        return std::make_shared<State>(State{std::move(m), {}});
    }
    // Ended entries are swept now and then, so a long-lived list stays short.
    static void track(State& s, H h) {
        if (s.handles.size() >= 256) {
            auto m = s.manager.lock();
            std::erase_if(s.handles, [&m](H x) { return !m || !m->isLive(x); });
        }
        if (h) s.handles.push_back(h);
    }

    std::shared_ptr<State> state_;
};

}  // namespace eng
