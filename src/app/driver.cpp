/*
 * Plays a script against the running game and writes the answers of its queries as JSON, one
 * object to a line. run() reads a line, splits it into words and hands them to execute(), which
 * moves time, queues input, sets up a level or reports what the game shows. Taps, drags, presses
 * and keys go through the runtime's input queue and the host's steps; start and board hand a level
 * to the app directly and then press their way past its opening panel. board() reads its rows from
 * the same stream as run(), through nextLine(), which keeps the line count right for both. A
 * ScriptError thrown while a command executes ends the run.
 */
#include "app/driver.h"

#include "shell/modes.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace app {

using namespace eng;

namespace {

// Carries the message for the script's writer. run() catches this type alone and adds the line
// number, so a command reports a bad script by throwing it; other exceptions pass through run().
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A finite number, as strtod reads it.
double number(const std::string& word, const char* what) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns 1e999 into infinity; the finite test refuses all
    // three. The test of *end refuses trailing letters, as in "12px".
    if (word.empty() || *end != '\0' || !std::isfinite(v)) throw ScriptError(std::string(what) + " must be a number, not \"" + word + "\"");
    return v;
}

// A point of a touch, in content units: far beyond the 320 by 480 area is
// still taken (nothing is there), but no further than float arithmetic keeps
// a unit exact.
float coordinate(const std::string& word, const char* what) {
    double v = number(word, what);
    if (std::fabs(v) > Driver::kMostUnits)
        throw ScriptError(std::string(what) + " must be from -" + std::to_string(static_cast<int64_t>(Driver::kMostUnits)) +
                          " to " + std::to_string(static_cast<int64_t>(Driver::kMostUnits)) + ", not \"" + word + "\"");
    return static_cast<float>(v);
}

// Milliseconds of virtual or real time for one command: 0 to one day.
double duration(const std::string& word, const char* what) {
    double v = number(word, what);
    if (v < 0) throw ScriptError(std::string(what) + " must not be negative");
    if (v > Driver::kMostMs)
        throw ScriptError(std::string(what) + " must be at most " + std::to_string(static_cast<int64_t>(Driver::kMostMs)) +
                          " (one day), not \"" + word + "\"");
    return v;
}

// A whole number in decimal (an optional sign, then digits) from lo to hi;
// nothing when the word is anything else or out of that range, however many
// digits it has.
std::optional<int64_t> wholeNumber(const std::string& word, int64_t lo, int64_t hi) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars takes a minus but no plus, so the plus is skipped by hand. Without the check
    // after it, "+-5" would be read as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-') return std::nullopt;
    }
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || v < lo || v > hi) return std::nullopt;
    return v;
}

void expectArgs(const std::vector<std::string>& w, size_t least, size_t most, const char* form) {
    // The command word itself is not counted, so `least` and `most` are numbers of arguments. `w`
    // must hold at least that word, or the subtraction would wrap.
    size_t n = w.size() - 1;
    if (n < least || n > most) throw ScriptError(std::string("usage: ") + form);
}

void collectTexts(const DisplayObject& o, nlohmann::ordered_json& out) {
    // A hidden or fully transparent group ends the walk here, so its members are left out even
    // when they are visible themselves.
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
    // x and y are the centre of the object's bounds, while w and h measure the lettering as drawn.
    // Empty lettering is reported as 0 by 0.
    Bounds drawn = t.contentLetteringBounds();
    item["w"] = printedNumber(drawn.empty ? 0 : drawn.xMax - drawn.xMin);
    item["h"] = printedNumber(drawn.empty ? 0 : drawn.yMax - drawn.yMin);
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
    // The members had their turn first, so a group is the target only when none of them both
    // listens and shows the text. A button made of a listening group and a plain label is thus
    // found as the group.
    if (o.hasTouchListener() && shows(o, text, image)) return &o;
    return nullptr;
}

}  // namespace

nlohmann::ordered_json printedNumber(double v) {
    double r = std::round(v);
    // Values within 0.005 of a whole number are printed as integers: 2.996 gives 3, and -0.004
    // gives 0 without a minus sign. Others keep two decimals, so 3.456 gives 3.46.
    if (std::fabs(v - r) < 0.005) return static_cast<int64_t>(r);
    return std::round(v * 100) / 100;
}

nlohmann::ordered_json visibleTexts(const Stage& stage) {
    // Made an array from the start, so that a stage without texts prints as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    collectTexts(stage, list);
    return list;
}

bool Driver::nextLine(std::string& line) {
    if (!script_ || !std::getline(*script_, line)) return false;
    ++lineNo_;
    // getline leaves the carriage return of a script with Windows line ends; it would otherwise
    // become part of a text to press or of a board row.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

int Driver::run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    script_ = &script;
    lineNo_ = 0;
    while (!quit_ && nextLine(line)) {
        // Copied before the command runs, because board reads on through its rows and moves
        // lineNo_. An error then names the line the command stands on.
        int lineNo = lineNo_;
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
            // The answers so far go out before the message, which keeps the two in order when both
            // streams end in one place.
            out.flush();
            err << "error: line " << lineNo << ": " << e.what() << std::endl;
            return 2;
        }
        // Flushed after each command, so a program that feeds the script through a pipe can read
        // an answer before it sends the next line.
        out.flush();
        // The game can ask to quit by itself, for instance after a press; the remaining lines are
        // then not run, and this counts as a normal end.
        if (host_.runtime().quitRequested()) break;
    }
    return 0;
}

// A whole touch by one finger, in two steps of the host. The start gets a step to itself, so the
// game handles it before the end is queued; the move and the end share the second. Equal points
// leave the move out, which makes the touch a tap.
void Driver::touch(float x1, float y1, float x2, float y2, bool onStrip) {
    Input& in = host_.runtime().input();
    in.queueTouch(TouchPhase::Began, 0, x1, y1, onStrip);
    host_.step();
    if (x1 != x2 || y1 != y2) in.queueTouch(TouchPhase::Moved, 0, x2, y2, onStrip);
    in.queueTouch(TouchPhase::Ended, 0, x2, y2, onStrip);
    host_.step();
}

void Driver::press(const std::string& what) {
    // The prefix decides the kind of search: "image:coin.png" looks for an image object with the
    // file coin.png, anything else for a text that matches in full.
    bool image = what.rfind("image:", 0) == 0;
    std::string name = image ? what.substr(6) : what;
    // Reached by "image:" with nothing after it.
    if (name.empty()) throw ScriptError("press needs a text or image:NAME");
    const DisplayObject* target = topmostShowing(host_.runtime().stage(), name, image);
    if (!target) throw ScriptError("nothing to press shows \"" + what + "\"");
    Vec2 c = target->contentBounds().centre();
    // What shows in the strip below the content (a banner) is pressed there,
    // as a finger on the screen would press it.
    touch(c.x, c.y, c.x, c.y, target->showsInStrip());
}

void Driver::pressAlert(const std::string& label) {
    Alerts& alerts = app_.alerts();
    if (!alerts.isOpen()) throw ScriptError("no alert is open");
    auto at = alerts.buttonCentre(label);
    if (!at) throw ScriptError("the alert has no button \"" + label + "\"");
    // The count of answers shows whether the touch reached the button. If it stays the same, the
    // script stops here rather than going on with the alert still open.
    size_t before = alerts.answered();
    touch(at->x, at->y, at->x, at->y);
    if (alerts.answered() == before) throw ScriptError("the alert did not take the press of \"" + label + "\"");
}

void Driver::execute(const std::vector<std::string>& w, const std::string& rest, std::ostream& out) {
    // The commands that take a text (press, alert) use `rest`, which keeps the blanks inside it;
    // the others use the split words and check their number first.
    const std::string& cmd = w[0];
    Runtime& rt = host_.runtime();
    if (cmd == "advance") {
        expectArgs(w, 1, 1, "advance MS");
        host_.advance(duration(w[1], "MS"));
    } else if (cmd == "tap") {
        expectArgs(w, 2, 2, "tap X Y");
        float x = coordinate(w[1], "X"), y = coordinate(w[2], "Y");
        touch(x, y, x, y);
    } else if (cmd == "drag") {
        expectArgs(w, 4, 4, "drag X1 Y1 X2 Y2");
        touch(coordinate(w[1], "X1"), coordinate(w[2], "Y1"), coordinate(w[3], "X2"), coordinate(w[4], "Y2"));
    } else if (cmd == "press") {
        if (rest.empty()) throw ScriptError("usage: press TEXT | press image:NAME");
        press(rest);
    } else if (cmd == "key") {
        expectArgs(w, 1, 1, "key back|menu");
        if (w[1] != "back" && w[1] != "menu") throw ScriptError("key must be back or menu, not \"" + w[1] + "\"");
        // Down and up each get a step of their own, so the game sees the key held before it is
        // released.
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
        double scale = w.size() > 2 ? number(w[2], "SCALE") : 1;
        // Written as a negated range. w[2] is read only on failure, and the default scale of 1
        // passes, so the word is there whenever the message needs it.
        if (!(scale > 0 && scale <= 8)) throw ScriptError("SCALE must be above 0 and at most 8, not \"" + w[2] + "\"");
        std::string error;
        if (!host_.screenshot(w[1], static_cast<float>(scale), error)) throw ScriptError("screenshot: " + error);
    } else if (cmd == "seed") {
        expectArgs(w, 1, 1, "seed N");
        auto n = wholeNumber(w[1], 0, UINT32_MAX);
        if (!n) throw ScriptError("N must be a whole number from 0 to 4294967295");
        rt.random().seed(static_cast<uint32_t>(*n));
    } else if (cmd == "quit") {
        expectArgs(w, 0, 0, "quit");
        // The request tells the runtime, and quit_ ends the loop in run().
        rt.requestQuit();
        quit_ = true;
    } else if (cmd == "start") {
        start(w);
    } else if (cmd == "board") {
        board(w);
    } else if (cmd == "swap") {
        swap(w);
    } else if (cmd == "settle") {
        settle(w, out);
    } else if (cmd == "sounds") {
        expectArgs(w, 0, 0, "sounds");
        nlohmann::ordered_json j;
        j["played"] = app_.keysound().takePlayed();
        out << j.dump() << '\n';
    } else if (cmd == "links") {
        expectArgs(w, 0, 0, "links");
        nlohmann::ordered_json j;
        j["opened"] = rt.links().takeOpened();
        out << j.dump() << '\n';
    } else if (cmd == "netwait") {
        netwait(w, out);
    } else if (cmd == "alert") {
        if (rest.empty()) throw ScriptError("usage: alert BUTTON");
        pressAlert(rest);
    } else {
        throw ScriptError("unknown command \"" + cmd + "\"");
    }
}

// A level starts from the main screen at the earliest: the splash runs to its
// end first, as it does for a player.
void Driver::passSplash() {
    // The bound is 200 rounds of 100 ms, 20 seconds in all, so a splash that does not end cannot
    // hang the script.
    for (int i = 0; i < 200 && app_.splashRunning() && !host_.runtime().quitRequested(); ++i) host_.advance(100);
}

// Every open alert, topmost first, is answered as a player dismissing it
// would answer it, its answer run as for that button; an alert that an
// answer asks for is answered in its turn. The bound only stops answers that
// would ask for alerts without end.
void Driver::dismissAlerts() {
    Alerts& alerts = app_.alerts();
    // The work is done in the condition: dismiss() answers one alert and its result says whether
    // to go round again.
    for (int i = 0; i < kMostAlerts && alerts.dismiss(); ++i) {
    }
}

void Driver::beginPlay() {
    game::Level& level = app_.level();
    // The panel drops in; once it rests its resume button is pressed. A
    // full-screen ad over it then is closed first, as a player would.
    for (int i = 0; i < 200 && !level.boardLanded(); ++i) {
        host_.advance(100);
        // An alert that came meanwhile (the answer of a probe asked for
        // before the start) covers the panel and the ad: it goes first.
        dismissAlerts();
        // Empty as long as there is no resume button to press; the loop then just lets more time
        // pass.
        auto at = level.readout().closeObjectivesAt;
        if (!at) continue;
        if (app_.adClient().covering()) {
            // While the ad covers the panel but offers no close button yet, nothing is pressed and
            // the next round looks again. After a close the panel is left for the next round as
            // well, once time has moved and new alerts are gone.
            if (auto close = app_.adClient().closeButtonCentre()) touch(close->x, close->y, close->x, close->y);
            continue;
        }
        touch(at->x, at->y, at->x, at->y);
    }
    // Also reached when the 200 rounds of 100 ms run out, so a command that returns normally
    // leaves a landed board for the next one.
    if (!level.boardLanded()) throw ScriptError("the level did not begin");
}

void Driver::start(const std::vector<std::string>& w) {
    expectArgs(w, 2, 2, "start MODE LEVEL");
    const std::string& mode = w[1];
    if (!game::modeOfCode(mode)) throw ScriptError("MODE must be 1 to 5, not \"" + mode + "\"");
    // Mode and level are checked before any time passes, so a mistyped command leaves the game as
    // it was. Being within the count is not enough: lookup() must find the level too.
    auto n = wholeNumber(w[2], 1, app_.levels().count());
    if (!n || !app_.levels().lookup(static_cast<int>(*n)))
        throw ScriptError("LEVEL must be a level of the table (1 to " + std::to_string(app_.levels().count()) + "), not \"" +
                          w[2] + "\"");
    passSplash();
    // Alerts go after the splash, since those that appear while it runs must be answered too
    // before the level starts.
    dismissAlerts();
    app_.startLevel(mode, static_cast<int>(*n));
    beginPlay();
}

void Driver::board(const std::vector<std::string>& w) {
    std::string mode = "3";
    int limits[3] = {-1, -1, -1};  // moves, time, target
    int levelNumber = 0;           // a drawn board counts as this level of the table
    for (size_t i = 1; i < w.size(); ++i) {
        auto eq = w[i].find('=');
        std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        // A limit is -1 (none) or a whole number the level keeps as it is.
        auto limit = wholeNumber(value, -1, INT_MAX);
        // A mode that is no known code matches no branch and ends in the usage message below. A
        // key given twice keeps its last value.
        if (key == "mode" && game::modeOfCode(value)) {
            mode = value;
        } else if ((key == "moves" || key == "time" || key == "target") && limit) {
            limits[key == "moves" ? 0 : key == "time" ? 1 : 2] = static_cast<int>(*limit);
        } else if (auto n = wholeNumber(value, 1, app_.levels().count()); key == "level" && n) {
            levelNumber = static_cast<int>(*n);
        } else {
            throw ScriptError(
                "usage: board [mode=M] [moves=N] [time=S] [target=P] [level=L] (M 1 to 5; N, S, P -1 for none or 0 "
                "to 2147483647; L a level of the table), not \"" +
                w[i] + "\"");
        }
    }
    // nextLine() moves lineNo_ on with each row, so the line of the command is kept for the
    // message about a missing "end".
    int startLine = lineNo_;
    std::vector<std::string> rows;
    std::string line;
    bool ended = false;
    while (nextLine(line)) {
        size_t first = line.find_first_not_of(" \t");
        std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
        // Until this word each line is a row, trimmed of blanks at both ends. Empty lines and
        // lines that start with '#' are not skipped here as run() skips them; they go to
        // parseBoard().
        if (trimmed == "end") {
            ended = true;
            break;
        }
        rows.push_back(trimmed);
    }
    if (!ended) throw ScriptError("board from line " + std::to_string(startLine) + " has no \"end\"");
    game::DrawnBoard drawn;
    std::string error;
    if (!game::parseBoard(rows, drawn, error)) throw ScriptError("board: " + error);
    // Set after parsing, so the limits of the command line, or -1 where none is given, are the
    // ones the level gets.
    drawn.def.movesleft = limits[0];
    drawn.def.expires = limits[1];
    drawn.def.scorecap = limits[2];
    passSplash();
    dismissAlerts();
    app_.startDrawn(mode, drawn, levelNumber);
    beginPlay();
}

void Driver::swap(const std::vector<std::string>& w) {
    expectArgs(w, 2, 2, "swap CELL DIR");
    game::Level& level = app_.level();
    if (level.getlevelstatus().phase == game::LevelPhase::None) throw ScriptError("no level is being played");
    // Cells are numbered from 1 to columns times rows. A number in that range can still be a gap
    // in the board, which hasCell() refuses.
    auto k = wholeNumber(w[1], 1, level.columns() * level.rows());
    if (!k || !level.hasCell(static_cast<int>(*k)))
        throw ScriptError("CELL must be a cell of the board (1 to " + std::to_string(level.columns() * level.rows()) + ")");
    const std::string& dir = w[2];
    if (dir != "left" && dir != "right" && dir != "up" && dir != "down")
        throw ScriptError("DIR must be left, right, up or down, not \"" + dir + "\"");
    const auto& piece = level.pieceAt(static_cast<int>(*k));
    // A cell may be empty, or its piece may have no living view to take a position from; both are
    // reported before the view is used.
    if (!piece || !piece->view || !piece->view->isAlive()) throw ScriptError("cell " + w[1] + " holds no piece");
    Vec2 c = piece->view->localToContent(0, 0);
    // The finger starts on the piece and moves 30 units one way, with y growing downwards: "up"
    // from (100, 200) ends at (100, 170). Whether the pieces change places is left to the level.
    float dx = dir == "left" ? -30 : dir == "right" ? 30 : 0;
    float dy = dir == "up" ? -30 : dir == "down" ? 30 : 0;
    touch(c.x, c.y, c.x + dx, c.y + dy);
}

void Driver::netwait(const std::vector<std::string>& w, std::ostream& out) {
    expectArgs(w, 0, 1, "netwait [MAX]");
    double max = w.size() > 1 ? duration(w[1], "MAX") : 10000;
    Runtime& rt = host_.runtime();
    // Measured on the real clock, unlike settle, which goes by the runtime's time. A steady clock
    // is not disturbed when the system time is set.
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // An outcome may start more work (a fetch after a probe): wait for that too.
    bool idle = false;
    for (;;) {
        // Each round gets only the time that is left: with a MAX of 3000 and 1200 ms used, the
        // next wait has 1800. The lower bound of 0 keeps a used-up limit from becoming negative.
        idle = rt.waitForWork(std::max(0.0, max - elapsed()));
        rt.deliverNotices();
        if (!idle || !rt.workPending()) break;
    }
    idle = idle && !rt.workPending();
    nlohmann::ordered_json j;
    // Running out of time is an answer, not an error: the script goes on and its reader sees
    // false.
    j["netwait"] = idle;
    j["ms"] = static_cast<int64_t>(std::lround(elapsed()));
    out << j.dump() << '\n';
}

void Driver::settle(const std::vector<std::string>& w, std::ostream& out) {
    expectArgs(w, 0, 1, "settle [MAX]");
    double max = w.size() > 1 ? duration(w[1], "MAX") : 60000;
    game::Level& level = app_.level();
    double start = host_.runtime().now();
    // Asked before the first step, so a level already at rest answers at once with 0 ms.
    bool done = level.settled();
    // The limit is tested between steps, so the last step may carry the time a little past MAX. As
    // with netwait, an unsettled level is reported as false and does not stop the script.
    while (!done && host_.runtime().now() - start < max && !host_.runtime().quitRequested()) {
        host_.step();
        done = level.settled();
    }
    nlohmann::ordered_json j;
    j["settled"] = done;
    j["ms"] = static_cast<int64_t>(std::lround(host_.runtime().now() - start));
    out << j.dump() << '\n';
}

}  // namespace app
