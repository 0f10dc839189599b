// The game's logo: the letter tiles and balloons the splash builds, in a
// group the main screen holds for the whole run. Each member keeps the home
// it comes back to and the tilt it was thrown in at; the logo keeps whether
// the play button's way out has scattered it, so that the next visit of the
// main screen brings the members home.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/display.h"

namespace game {

class Logo {
public:
    struct Member {
        std::weak_ptr<eng::DisplayObject> view;
        float homeX = 0, homeY = 0;
        float thrownTurn = 0;  // the tilt it was thrown in at, whole degrees
        bool balloon = false;
    };

    explicit Logo(eng::Ref<eng::Group> group) : group_(std::move(group)) {}
    Logo(const Logo&) = delete;
    Logo& operator=(const Logo&) = delete;

    const eng::Ref<eng::Group>& group() const { return group_; }

    // A new member group at its home, on top of the others.
    eng::Ref<eng::Group> addMember(float x, float y) {
        auto m = group_->newGroup();
        m->x = x;
        m->y = y;
        members_.push_back(Member{m, x, y});
        return m;
    }
    // The record of a member of the logo, wherever it stands in the group
    // now; null for anything else.
    Member* find(const eng::DisplayObject& view) {
        for (auto& m : members_)
            if (m.view.lock().get() == &view) return &m;
        return nullptr;
    }
    const Member* find(const eng::DisplayObject& view) const { return const_cast<Logo*>(this)->find(view); }

    // The play button's way out has scattered the members.
    bool scattered = false;

private:
    eng::Ref<eng::Group> group_;
    std::vector<Member> members_;
};

}  // namespace game
