// How the headless device learns a sound's length in a browser: from the
// table the native build measured (sound-lengths.txt beside the sounds, a
// line "NAME<tab>MS" each, the milliseconds as exactly as a double prints),
// so that plays end in the page when they end natively.
#include <fstream>
#include <map>
#include <sstream>

#include "engine/backends/headless/headless_audio.h"

namespace eng::headless {

namespace {

const std::map<std::string, double>& lengthsIn(const std::string& folder) {
    static std::map<std::string, std::map<std::string, double>> tables;
    auto it = tables.find(folder);
    if (it != tables.end()) return it->second;
    std::map<std::string, double>& table = tables[folder];
    std::ifstream in(folder + "/sound-lengths.txt");
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::istringstream number(line.substr(tab + 1));
        double ms = 0;
        if (number >> ms && ms > 0) table[line.substr(0, tab)] = ms;
    }
    return table;
}

}  // namespace

bool HeadlessAudio::measureFile(const std::string& path, double& ms, std::string& why) const {
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto& table = lengthsIn(folder);
    auto it = table.find(name);
    if (it == table.end()) {
        why = "not in the table of sound lengths";
        return false;
    }
    ms = it->second;
    return true;
}

void HeadlessAudio::closeMeasurer() {}

}  // namespace eng::headless
