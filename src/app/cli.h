// The command line of the game binary.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    std::optional<uint32_t> seed;
    std::string documentsDir;  // empty: the user's data folder
    std::string resourceDir;   // empty: where the build or installation put them
    std::string scriptPath;    // "-" for standard input
    std::map<std::string, std::string> settings;
    bool help = false;
};

// Fills `out`, or returns false with a message for the player in `error`.
bool parseCommandLine(const std::vector<std::string>& args, Options& out, std::string& error);
std::string usage();

// $XDG_DATA_HOME/fizzlum-quirk, else ~/.local/share/fizzlum-quirk.
std::string defaultDocumentsDir();
// The resource folder next to the build or the installed binary.
std::string defaultResourceDir(const std::string& argv0);

}  // namespace app
