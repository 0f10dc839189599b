// jsonfile: caps on size and nesting checked on the text, then the parse.
#include "shell/jsonfile.h"

#include <utility>

namespace game {

namespace {

std::string tooLarge(const JsonCaps& caps) {
    return "it is larger than " + std::to_string(caps.maxBytes) + " bytes";
}

// Whether arrays and objects lie deeper than `cap` inside one another,
// counting brackets outside strings. For a text that is JSON this is its
// exact depth; for one that is not, the parser stops at the first fault, and
// the part it has read by then agrees with this count, so the values it
// builds before giving up stay within the cap too.
bool nestedDeeperThan(std::string_view text, int cap) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > cap) return true;
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// The parser's account of where and why it stopped, without its
// "[json.exception...]" tag, cut short: it can quote the token it was
// reading, and a token can be a string the size of the file.
std::string parserAccount(const char* what) {
    std::string_view w(what);
    if (size_t tag = w.find("] "); w.rfind("[json.exception.", 0) == 0 && tag != std::string_view::npos)
        w.remove_prefix(tag + 2);
    return cutText(w, 160);
}

template <class Json>
void appendString(const std::string& s, std::string& out, std::size_t budget) {
    // Only what can still show is quoted; a character cut in two becomes
    // U+FFFD instead of stopping the message.
    size_t room = budget > out.size() ? budget - out.size() : 0;
    out += Json(s.substr(0, room)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the value as JSON text until `out` is longer than `budget`. Each
// level of nesting adds a character, so the recursion is as shallow as the
// budget is short.
template <class Json>
void appendExcerpt(const Json& v, std::string& out, std::size_t budget) {
    if (out.size() > budget) return;
    if (v.is_string()) {
        appendString<Json>(v.template get_ref<const std::string&>(), out, budget);
        return;
    }
    if (!v.is_structured()) {
        out += v.dump();
        return;
    }
    out += v.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (out.size() > budget) return;
        if (!first) out += ',';
        first = false;
        if (v.is_object()) {
            appendString<Json>(it.key(), out, budget);
            out += ':';
        }
        appendExcerpt(*it, out, budget);
    }
    out += v.is_array() ? ']' : '}';
}

template <class Json>
std::string excerpt(const Json& value, std::size_t maxChars) {
    std::string out;
    appendExcerpt(value, out, maxChars);
    return cutText(out, maxChars);
}

}  // namespace

std::string cutText(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    size_t end = maxChars;
    // Back off continuation bytes (10xxxxxx) to the start of the character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars) { return excerpt(value, maxChars); }
std::string jsonExcerpt(const nlohmann::ordered_json& value, std::size_t maxChars) {
    return excerpt(value, maxChars);
}

template <class Json>
JsonRead<Json> parseJson(std::string_view text, const JsonCaps& caps) {
    JsonRead<Json> read;
    auto refuse = [&read](JsonProblem problem, std::string why) {
        read.problem = problem;
        read.error = std::move(why);
    };
    if (text.size() > caps.maxBytes) {
        refuse(JsonProblem::TooLarge, tooLarge(caps));
    } else if (nestedDeeperThan(text, caps.maxDepth)) {
        refuse(JsonProblem::TooDeep, "it is nested deeper than " + std::to_string(caps.maxDepth) + " levels");
    } else if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        refuse(JsonProblem::Empty, "it is empty");
    } else {
        try {
            read.value = Json::parse(text.begin(), text.end());
        } catch (const typename Json::exception& e) {
            // A parse error, or a number too large for a double.
            read.value = nullptr;
            refuse(JsonProblem::NotJson, "it is not valid JSON (" + parserAccount(e.what()) + ")");
        }
    }
    return read;
}

template <class Json>
JsonRead<Json> readJsonFile(const eng::Files& files, eng::Folder folder, const std::string& name,
                            const JsonCaps& caps) {
    eng::Files::CappedText got = files.readTextUpTo(folder, name, caps.maxBytes);
    JsonRead<Json> read;
    switch (got.status) {
    case eng::Files::CappedText::Status::Read:
        return parseJson<Json>(got.text, caps);
    case eng::Files::CappedText::Status::Missing:
        read.problem = JsonProblem::Missing;
        read.error = "it is missing";
        break;
    case eng::Files::CappedText::Status::TooLarge:
        read.problem = JsonProblem::TooLarge;
        read.error = tooLarge(caps);
        break;
    case eng::Files::CappedText::Status::Unreadable:
        read.problem = JsonProblem::Unreadable;
        read.error = "it cannot be read";
        break;
    }
    return read;
}

template JsonRead<nlohmann::json> parseJson<nlohmann::json>(std::string_view, const JsonCaps&);
template JsonRead<nlohmann::ordered_json> parseJson<nlohmann::ordered_json>(std::string_view, const JsonCaps&);
template JsonRead<nlohmann::json> readJsonFile<nlohmann::json>(const eng::Files&, eng::Folder, const std::string&, const JsonCaps&);
template JsonRead<nlohmann::ordered_json> readJsonFile<nlohmann::ordered_json>(const eng::Files&, eng::Folder, const std::string&,
                                                       const JsonCaps&);

}  // namespace game
