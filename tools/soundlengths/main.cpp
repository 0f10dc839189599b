// fq_soundlengths FOLDER OUT: writes the length of every sound of the
// resource folder, as the headless device measures it, one line
// "NAME<tab>MS" each, for the browser build, which cannot decode them the
// same way and reads this table instead.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backends/headless/headless_audio.h"
#include "engine/runtime.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fq_soundlengths FOLDER OUT\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(argv[1], ec)) {
        std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".mp3" || ext == ".wav" || ext == ".ogg"))
            names.push_back(e.path().filename().string());
    }
    if (ec) {
        std::fprintf(stderr, "fq_soundlengths: cannot read %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());
    eng::Runtime rt;
    eng::headless::HeadlessAudio audio(rt);
    std::string out;
    for (const auto& n : names) {
        eng::SoundId id = audio.load((fs::path(argv[1]) / n).string());
        if (!id.valid()) return 1;
        char ms[64];
        std::snprintf(ms, sizeof ms, "%.17g", audio.lengthMs(id));
        out += n + "\t" + ms + "\n";
    }
    std::FILE* f = std::fopen(argv[2], "w");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "fq_soundlengths: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
