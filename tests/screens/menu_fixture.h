// The menus on the engine clock: a runtime stepped frame by frame, a
// recording audio device, and scratch documents and resource folders holding
// the shipped progress table. Touches are queued where a player's finger
// would land and delivered by the next frame; keys reach the screen shown as
// the app's navigator passes them on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../sound/fake_audio.h"
#include "effects/effects.h"
#include "effects/particles.h"
#include "engine/files.h"
#include "engine/listeners.h"
#include "engine/screen.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace fs = std::filesystem;

// Made before everything that reads from them, removed after.
struct ScratchFolders {
    fs::path root = fs::temp_directory_path() / ("fq-menus-" + std::to_string(::getpid()));
    ScratchFolders() {
        fs::remove_all(root);
        fs::create_directories(docs());
        fs::create_directories(res());
        fs::copy_file(fs::path(FQ_TEST_SOURCE_DIR) / "assets" / "levels.json", res() / "levels.json");
    }
    ~ScratchFolders() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path docs() const { return root / "docs"; }
    fs::path res() const { return root / "res"; }
};

struct MenuFixture : ::testing::Test {
    ScratchFolders folders;
    eng::Files files{folders.docs().string(), folders.res().string()};
    eng::Runtime rt{23};
    FakeAudio audio;
    game::GameConfig gameconfig{&files, &rt};
    game::UiKit kit{rt};
    game::Promotions promotions{rt, gameconfig, &files};
    game::KeySound keysound{rt, audio, gameconfig, folders.res().string()};
    eng::Ref<eng::Group> snowLayer = rt.stage().newGroup();
    game::Particles particles{rt, keysound, snowLayer};
    game::Effects effects{rt};
    eng::Listeners keys{rt};
    std::vector<std::string> console;
    long frameNo = 0;

    MenuFixture() {
        gameconfig.console = [this](const std::string& line) { console.push_back(line); };
        gameconfig.setLevelCount(60);
        keysound.preloadDefaults();
    }

    // Keys go to `screen` while it is the one shown, as the navigator does.
    void keysTo(eng::Screen& screen) {
        keys.removeAll();
        keys.onKey([&screen](const eng::KeyEvent& k) { return screen.onKey(k); });
    }

    void step() {
        ++frameNo;
        rt.frame(frameNo * eng::Runtime::kFrameMs);
        // Sounds end at once here, so the effect counter never fills up.
        audio.stop(0);
        audio.deliver();
    }
    void advance(double ms) {
        double end = rt.now() + ms;
        while ((frameNo + 1) * eng::Runtime::kFrameMs <= end + 1e-9) step();
    }

    void press(eng::Vec2 p) {
        rt.input().queueTouch(eng::TouchPhase::Began, 0, p.x, p.y);
        step();
    }
    void release(eng::Vec2 p) {
        rt.input().queueTouch(eng::TouchPhase::Ended, 0, p.x, p.y);
        step();
    }
    void tap(eng::Vec2 p) {
        press(p);
        release(p);
    }
    // Back or menu, pressed and let go.
    void key(const std::string& name) {
        rt.input().queueKey(name, eng::KeyPhase::Down);
        rt.input().queueKey(name, eng::KeyPhase::Up);
        step();
    }

    // The middle of what a control covers on the screen, where a finger aims.
    static eng::Vec2 centre(const eng::DisplayObject& control) {
        eng::Bounds b = control.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }

    // Sounds started since the last call, by their operation names.
    std::vector<std::string> played() { return keysound.takePlayed(); }
    static int count(const std::vector<std::string>& names, const std::string& name) {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    template <class T>
    static std::vector<T*> membersOf(const eng::Group& g) {
        std::vector<T*> out;
        for (const auto& c : g.children())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    static eng::ImageObject* image(const eng::Group& g, const std::string& file) {
        for (auto* i : membersOf<eng::ImageObject>(g))
            if (i->file == file) return i;
        return nullptr;
    }
    static eng::TextObject* text(const eng::Group& g, const std::string& t) {
        for (auto* x : membersOf<eng::TextObject>(g))
            if (x->text() == t) return x;
        return nullptr;
    }
};
