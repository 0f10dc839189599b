#include "app/app.h"

#include <cmath>

namespace app {

App::App(eng::Runtime& rt, eng::Files& files, eng::Audio& audio)
    : rt_(rt), files_(files), audio_(audio), launch_(rt, gameconfig_) {}

void App::start() { launch_.show(); }

nlohmann::ordered_json App::state() const {
    nlohmann::ordered_json s;
    s["time"] = static_cast<int64_t>(std::floor(rt_.now() + 1e-6));
    return s;
}

}  // namespace app
