// jsonfile: the one way the game reads a JSON file (the player's settings and
// progress, the level table, the downloaded promotion feed). Each file has
// its own caps on size and nesting depth, and a text over either cap is
// refused before any JSON value is built from it: building, copying,
// destroying and printing a JSON value all recurse once per level of
// nesting, so a file of a hundred thousand '[' would overflow the stack
// wherever the value went next. The size is checked first (a file is read
// no further than one byte past its cap), then one pass over the text counts
// the brackets outside strings, and only then is the text parsed.
//
// Every refusal comes with a reason phrased to follow the file's name:
// "settings.json could not be used (it is nested deeper than 8 levels)".
// Messages quote at most a short, cut excerpt of a value (jsonExcerpt),
// never a whole one.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/files.h"

namespace game {

struct JsonCaps {
    std::size_t maxBytes = 0;
    // Arrays and objects inside one another: 1 for {"a":1}, 2 for {"a":[1]}.
    int maxDepth = 0;
};

// settings.json: one object of three switches, plus any key the shipped
// file adds (57 bytes as shipped).
inline constexpr JsonCaps kSettingsCaps{64 * 1024, 8};
// levels.json: mode > level > {score, unlocked}; about 11 KB for sixty
// levels in five modes, so the cap leaves room for a table many times longer.
inline constexpr JsonCaps kProgressCaps{256 * 1024, 8};
// leveldefs.json: list > level > list of cells > [cell, strength]; about
// 23 KB for sixty levels.
inline constexpr JsonCaps kLevelTableCaps{4 * 1024 * 1024, 16};
// The promotion feed as the server sends it: a few entries of text and
// picture names, a few hundred bytes each; the download stops at the cap.
inline constexpr JsonCaps kPromotionFeedCaps{256 * 1024, 16};

enum class JsonProblem { None, Missing, Unreadable, TooLarge, TooDeep, Empty, NotJson };

template <class Json>
struct JsonRead {
    Json value;  // null unless ok()
    JsonProblem problem = JsonProblem::None;
    // Why the text cannot be used, as "it is ...": empty when ok().
    std::string error;
    bool ok() const { return problem == JsonProblem::None; }
};

// Checks a text against the caps and parses it.
template <class Json = nlohmann::json>
JsonRead<Json> parseJson(std::string_view text, const JsonCaps& caps);

// Reads a file of a folder through eng::Files and parses it; a missing file
// is JsonProblem::Missing ("it is missing").
template <class Json = nlohmann::json>
JsonRead<Json> readJsonFile(const eng::Files& files, eng::Folder folder, const std::string& name,
                            const JsonCaps& caps);

extern template JsonRead<nlohmann::json> parseJson<nlohmann::json>(std::string_view, const JsonCaps&);
extern template JsonRead<nlohmann::ordered_json> parseJson<nlohmann::ordered_json>(std::string_view, const JsonCaps&);
extern template JsonRead<nlohmann::json> readJsonFile<nlohmann::json>(const eng::Files&, eng::Folder, const std::string&,
                                                      const JsonCaps&);
extern template JsonRead<nlohmann::ordered_json> readJsonFile<nlohmann::ordered_json>(const eng::Files&, eng::Folder, const std::string&,
                                                              const JsonCaps&);

// A value as JSON text for a message, cut after about maxChars characters
// with "..." (a long string or list is never printed whole).
std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars = 48);
std::string jsonExcerpt(const nlohmann::ordered_json& value, std::size_t maxChars = 48);
// A text cut to at most maxChars bytes plus "...", never inside a UTF-8
// character; a shorter text comes back as it is.
std::string cutText(std::string_view text, std::size_t maxChars);

}  // namespace game
