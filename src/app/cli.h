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

// $XDG_DATA_HOME/fizzlum-quirk, else ~/.local/share/fizzlum-quirk. A relative
// $XDG_DATA_HOME is no base directory and is passed over, as the XDG rule says.
std::string defaultDocumentsDir();

// The folders a binary in `exeDir` looks for its resources in, in order. A
// binary in the folder it was built in takes the build's resource folder and
// nothing else; any other (an installed one, or a copy of the installation
// moved elsewhere) takes the data folder relative to itself, then the data
// folder of the prefix the build was configured for, and never the build's.
std::vector<std::string> resourceCandidates(const std::string& exeDir);
// The folder the running binary is in, found from /proc/self/exe (argv0 when
// that cannot be read).
std::string executableDir(const std::string& argv0);
// The first of resourceCandidates() that exists; empty when none does, with
// the folders looked in listed in `looked`.
std::string defaultResourceDir(const std::string& argv0, std::vector<std::string>* looked = nullptr);

// The game's icon for its window. The icon theme folder lies beside the
// resource folder, in the build (build/icons beside build/resources) as in
// an installation (share/icons beside share/fizzlum-quirk): the one beside
// `resourceDir` first, then those beside the folders a binary in `exeDir`
// takes its resources from (for a --resources folder elsewhere). In each,
// hicolor/NxN/apps/fizzlum-quirk.png at 128 pixels, else 256, 64 or 48.
// Empty when there is none, with the theme folders looked in in `looked`.
std::string findIcon(const std::string& resourceDir, const std::string& exeDir,
                     std::vector<std::string>* looked = nullptr);

}  // namespace app
