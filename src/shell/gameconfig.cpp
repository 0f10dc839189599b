#include "shell/gameconfig.h"

#include <cstdio>

namespace game {

GameConfig::GameConfig(eng::Files* files) : files_(files) {
    console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void GameConfig::groupClean(eng::DisplayObject* obj) {
    if (!obj || !obj->isGroup()) return;
    emptyLevel(static_cast<eng::Group&>(*obj), 1);
}

// depth counts the level of g's members below the cleaned group: 1 for its
// own members. Groups met at level 3 are not emptied member by member.
void GameConfig::emptyLevel(eng::Group& g, int depth) {
    while (g.numChildren() > 0) {
        eng::Ref<eng::DisplayObject> member = g.childRef(0);
        if (member->isGroup()) {
            auto& mg = static_cast<eng::Group&>(*member);
            if (depth >= 3) {
                say("grand3x to clean : " + std::to_string(mg.numChildren()));
            } else {
                emptyLevel(mg, depth + 1);
            }
        }
        member->removeSelf();
    }
}

}  // namespace game
