// gameconfig: the module every other module goes to for shared state and
// shared display helpers. For now it holds the group emptier; the
// configuration record, the stores and the display kit join it.
#pragma once

#include <functional>
#include <string>

#include "engine/display.h"

namespace game {

class GameConfig {
public:
    // Where the module's console lines go (standard error by default, so
    // they never mix with the driver's output).
    std::function<void(const std::string&)> console;

    GameConfig();

    // Empties a display group in place: members are removed from the front
    // until none is left, each member group emptied the same way, down to
    // the third level below the group, where a group still found is removed
    // whole after a console line with its member count. A missing object or
    // one that is not a group is left alone; the group itself stays.
    void groupClean(eng::DisplayObject* group);
    void groupClean(const eng::Ref<eng::DisplayObject>& group) { groupClean(group.get()); }
    template <class T>
    void groupClean(const eng::Ref<T>& group) {
        groupClean(static_cast<eng::DisplayObject*>(group.get()));
    }

private:
    void emptyLevel(eng::Group& g, int depth);
};

}  // namespace game
