/*
 * Turns the argument list into Options and works out the folders the game uses when no option
 * names them. parseCommandLine() goes from left to right and stops at the first bad argument,
 * leaving in `out` what it had filled so far, so the result must be checked before `out` is used.
 * The resource search is layered: executableDir() finds the binary, resourceCandidates() lists the
 * folders for it, and defaultResourceDir() takes the first that exists. findIcon() goes through
 * the same candidates but looks beside them. Both searches answer with an empty string when
 * nothing is found.
 */
#include "app/cli.h"

#include <algorithm>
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
            // An empty argument counts as a missing one, so callers may read v[0] without a check.
            // Advancing i here makes the loop skip the value.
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
            // strtoull accepts a minus sign and wraps the number round, hence the test of the
            // first character. A number too long for it comes back as the largest value, which the
            // range test refuses.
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
            // The first '=' divides, so "a=b=c" sets a to "b=c" and "a=" sets it to an empty
            // value. A name given twice keeps the later value.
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
    if (xdg && *xdg == '/') return (fs::path(xdg) / "fizzlum-quirk").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "fizzlum-quirk").string();
}

namespace {

// Two spellings of one folder compare equal once both are made canonical.
bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // With the error code the call does not throw when a folder is missing; such a pair counts as
    // different.
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

std::vector<std::string> resourceCandidates(const std::string& exeDir) {
    const fs::path dir = exeDir;
#if defined(FQ_BUILD_BINARY_DIR) && defined(FQ_BUILD_RESOURCE_DIR)
    if (sameFolder(dir, FQ_BUILD_BINARY_DIR)) return {FQ_BUILD_RESOURCE_DIR};
#endif
    std::vector<std::string> out;
#ifdef FQ_INSTALL_RELATIVE_DATA_DIR
    // Normalising drops the ".." steps: /usr/bin with ../share/x becomes /usr/share/x, which the
    // comparison with the installation folder below can then recognise as the same.
    out.push_back((dir / FQ_INSTALL_RELATIVE_DATA_DIR).lexically_normal().string());
#else
    out.push_back((dir.parent_path() / "share" / "fizzlum-quirk").string());
#endif
#ifdef FQ_INSTALL_DATA_DIR
    if (fs::path(FQ_INSTALL_DATA_DIR) != fs::path(out.front())) out.push_back(FQ_INSTALL_DATA_DIR);
#endif
    return out;
}

std::string executableDir(const std::string& argv0) {
    std::error_code ec;
    // The canonical path has its symbolic links resolved, so a binary started through a link finds
    // the folder it really lies in.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path().string();
}

std::string defaultResourceDir(const std::string& argv0, std::vector<std::string>* looked) {
    std::error_code ec;
    for (const std::string& p : resourceCandidates(executableDir(argv0))) {
        if (looked) looked->push_back(p);
        if (fs::is_directory(p, ec)) return p;
    }
    return "";
}

std::string findIcon(const std::string& resourceDir, const std::string& exeDir, std::vector<std::string>* looked) {
    // The theme folder beside a resource folder, however it is spelt
    // ("res", "res/", "a/./res").
    auto themeBeside = [](const std::string& dir) {
        fs::path p = fs::path(dir).lexically_normal();
        // A trailing slash leaves an empty last part: "a/res/" first becomes "a/res", and its
        // parent then gives "a/icons".
        if (!p.has_filename()) p = p.parent_path();
        return p.parent_path() / "icons";
    };
    std::vector<fs::path> themes;
    auto consider = [&](const std::string& dir) {
        if (dir.empty()) return;
        fs::path t = themeBeside(dir);
        // The resource folder is often one of the candidates too; each theme folder is searched
        // and listed once.
        if (std::find(themes.begin(), themes.end(), t) == themes.end()) themes.push_back(t);
    };
    consider(resourceDir);
    for (const std::string& c : resourceCandidates(exeDir)) consider(c);
    std::error_code ec;
    for (const fs::path& t : themes) {
        if (looked) looked->push_back(t.string());
        for (const char* size : {"128x128", "256x256", "64x64", "48x48"}) {
            fs::path icon = t / "hicolor" / size / "apps" / "fizzlum-quirk.png";
            if (fs::is_regular_file(icon, ec)) return icon.string();
        }
    }
    return "";
}

}  // namespace app
