#include "app/driver.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace app {

using namespace eng;

namespace {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

float number(const std::string& word, const char* what) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v)) throw ScriptError(std::string(what) + " must be a number, not \"" + word + "\"");
    return static_cast<float>(v);
}

void expectArgs(const std::vector<std::string>& w, size_t least, size_t most, const char* form) {
    size_t n = w.size() - 1;
    if (n < least || n > most) throw ScriptError(std::string("usage: ") + form);
}

void collectTexts(const DisplayObject& o, nlohmann::ordered_json& out) {
    if (!o.isVisible || o.alpha <= 0) return;
    if (o.isGroup()) {
        for (const auto& c : static_cast<const Group&>(o).children()) collectTexts(*c, out);
        return;
    }
    if (o.kind() != Kind::Text) return;
    const auto& t = static_cast<const TextObject&>(o);
    Vec2 c = t.contentBounds().centre();
    nlohmann::ordered_json item;
    item["text"] = t.text();
    item["x"] = printedNumber(c.x);
    item["y"] = printedNumber(c.y);
    out.push_back(item);
}

// Does obj show `text` (or the image `file`) itself or through a member?
bool shows(const DisplayObject& o, const std::string& text, bool image) {
    if (!o.isVisible || o.alpha <= 0) return false;
    if (o.isGroup()) {
        for (const auto& c : static_cast<const Group&>(o).children())
            if (shows(*c, text, image)) return true;
        return false;
    }
    if (image) return o.kind() == Kind::Image && static_cast<const ImageObject&>(o).file == text;
    return o.kind() == Kind::Text && static_cast<const TextObject&>(o).text() == text;
}

// Front to back: later members first, members before their group.
const DisplayObject* topmostShowing(const DisplayObject& o, const std::string& text, bool image) {
    if (!o.isVisible || o.alpha <= 0) return nullptr;
    if (o.isGroup()) {
        const auto& kids = static_cast<const Group&>(o).children();
        for (size_t i = kids.size(); i-- > 0;)
            if (auto* hit = topmostShowing(*kids[i], text, image)) return hit;
    }
    if (o.hasTouchListener() && shows(o, text, image)) return &o;
    return nullptr;
}

}  // namespace

nlohmann::ordered_json printedNumber(double v) {
    double r = std::round(v);
    if (std::fabs(v - r) < 0.005) return static_cast<int64_t>(r);
    return std::round(v * 100) / 100;
}

nlohmann::ordered_json visibleTexts(const Stage& stage) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    collectTexts(stage, list);
    return list;
}

int Driver::run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int lineNo = 0;
    while (!quit_ && std::getline(script, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ss(line);
        std::vector<std::string> words;
        for (std::string w; ss >> w;) words.push_back(w);
        // The rest of the line after the command word, for texts with blanks.
        size_t restAt = line.find_first_not_of(" \t", line.find(words[0], first) + words[0].size());
        std::string rest = restAt == std::string::npos ? "" : line.substr(restAt);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        try {
            execute(words, rest, out);
        } catch (const ScriptError& e) {
            out.flush();
            err << "error: line " << lineNo << ": " << e.what() << std::endl;
            return 2;
        }
        out.flush();
        if (host_.runtime().quitRequested()) break;
    }
    return 0;
}

void Driver::touch(float x1, float y1, float x2, float y2) {
    Input& in = host_.runtime().input();
    in.queueTouch(TouchPhase::Began, 0, x1, y1);
    host_.step();
    if (x1 != x2 || y1 != y2) in.queueTouch(TouchPhase::Moved, 0, x2, y2);
    in.queueTouch(TouchPhase::Ended, 0, x2, y2);
    host_.step();
}

void Driver::press(const std::string& what) {
    bool image = what.rfind("image:", 0) == 0;
    std::string name = image ? what.substr(6) : what;
    if (name.empty()) throw ScriptError("press needs a text or image:NAME");
    const DisplayObject* target = topmostShowing(host_.runtime().stage(), name, image);
    if (!target) throw ScriptError("nothing to press shows \"" + what + "\"");
    Vec2 c = target->contentBounds().centre();
    touch(c.x, c.y, c.x, c.y);
}

void Driver::execute(const std::vector<std::string>& w, const std::string& rest, std::ostream& out) {
    const std::string& cmd = w[0];
    Runtime& rt = host_.runtime();
    if (cmd == "advance") {
        expectArgs(w, 1, 1, "advance MS");
        float ms = number(w[1], "MS");
        if (ms < 0) throw ScriptError("MS must not be negative");
        host_.advance(ms);
    } else if (cmd == "tap") {
        expectArgs(w, 2, 2, "tap X Y");
        float x = number(w[1], "X"), y = number(w[2], "Y");
        touch(x, y, x, y);
    } else if (cmd == "drag") {
        expectArgs(w, 4, 4, "drag X1 Y1 X2 Y2");
        touch(number(w[1], "X1"), number(w[2], "Y1"), number(w[3], "X2"), number(w[4], "Y2"));
    } else if (cmd == "press") {
        if (rest.empty()) throw ScriptError("usage: press TEXT | press image:NAME");
        press(rest);
    } else if (cmd == "key") {
        expectArgs(w, 1, 1, "key back|menu");
        if (w[1] != "back" && w[1] != "menu") throw ScriptError("key must be back or menu, not \"" + w[1] + "\"");
        rt.input().queueKey(w[1], KeyPhase::Down);
        host_.step();
        rt.input().queueKey(w[1], KeyPhase::Up);
        host_.step();
    } else if (cmd == "state") {
        expectArgs(w, 0, 0, "state");
        out << app_.state().dump() << '\n';
    } else if (cmd == "texts") {
        expectArgs(w, 0, 0, "texts");
        nlohmann::ordered_json j;
        j["texts"] = visibleTexts(rt.stage());
        out << j.dump() << '\n';
    } else if (cmd == "screenshot") {
        expectArgs(w, 1, 2, "screenshot FILE [SCALE]");
        float scale = w.size() > 2 ? number(w[2], "SCALE") : 1;
        std::string error;
        if (!host_.screenshot(w[1], scale, error)) throw ScriptError("screenshot: " + error);
    } else if (cmd == "seed") {
        expectArgs(w, 1, 1, "seed N");
        char* end = nullptr;
        unsigned long long n = std::strtoull(w[1].c_str(), &end, 10);
        if (w[1][0] == '-' || *end != '\0' || n > 0xffffffffull) throw ScriptError("N must be a whole number from 0 to 4294967295");
        rt.random().seed(static_cast<uint32_t>(n));
    } else if (cmd == "quit") {
        expectArgs(w, 0, 0, "quit");
        rt.requestQuit();
        quit_ = true;
    } else if (cmd == "start" || cmd == "board" || cmd == "swap" || cmd == "settle" || cmd == "sounds" ||
               cmd == "alert") {
        throw ScriptError(cmd + " is not available in this build yet: the game has no " +
                          (cmd == "sounds" ? std::string("sound manager")
                           : cmd == "alert" ? std::string("alerts")
                                            : std::string("board")) +
                          " to drive");
    } else {
        throw ScriptError("unknown command \"" + cmd + "\"");
    }
}

}  // namespace app
