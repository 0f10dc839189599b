#include "app/cli.h"

#include <cstdlib>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

std::string usage() {
    return "usage: fizzlum-quirk [--headless] [--seed N] [--documents DIR] [--resources DIR]\n"
           "                     [--script FILE|-] [--setting NAME=VALUE]...\n";
}

bool parseCommandLine(const std::vector<std::string>& args, Options& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--seed") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (v[0] == '-' || *end != '\0' || n > 0xffffffffull) {
                error = "--seed needs a whole number from 0 to 4294967295, not \"" + v + "\"";
                return false;
            }
            out.seed = static_cast<uint32_t>(n);
        } else if (a == "--documents") {
            if (!value(out.documentsDir)) return false;
        } else if (a == "--resources") {
            if (!value(out.resourceDir)) return false;
        } else if (a == "--script") {
            if (!value(out.scriptPath)) return false;
        } else if (a == "--setting") {
            std::string v;
            if (!value(v)) return false;
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--setting needs NAME=VALUE, not \"" + v + "\"";
                return false;
            }
            out.settings[v.substr(0, eq)] = v.substr(eq + 1);
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    return true;
}

std::string defaultDocumentsDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (fs::path(xdg) / "fizzlum-quirk").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "fizzlum-quirk").string();
}

std::string defaultResourceDir(const std::string& argv0) {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    fs::path dir = exe.parent_path();
    // Installed: <prefix>/bin/fizzlum-quirk and <prefix>/share/fizzlum-quirk.
    for (const fs::path& p : {dir / "resources", dir.parent_path() / "share" / "fizzlum-quirk"}) {
        if (fs::is_directory(p, ec)) return p.string();
    }
#ifdef FQ_BUILD_RESOURCE_DIR
    return FQ_BUILD_RESOURCE_DIR;
#else
    return (dir / "resources").string();
#endif
}

}  // namespace app
