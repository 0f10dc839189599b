// The scenario driver: runs a script of commands against the game on a
// host, one command a line, printing one line of JSON for the commands that
// print. Tests, bug reports and outside checks rely on its commands and
// output, so what is written here keeps its meaning.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/host.h"

namespace app {

class Driver {
public:
    // The longest time one command may run the game for or wait: `advance
    // MS`, `settle MAX` and `netwait MAX` refuse more than a day, 86400000 ms
    // (5,184,000 frames). Longer is no test of the game, only a run that
    // seems to hang.
    static constexpr double kMostMs = 86400000;
    // Touch points beyond a million units either way are refused: far
    // outside the 320 by 480 area, and still exact to the unit in a float.
    static constexpr double kMostUnits = 1000000;

    Driver(eng::Host& host, App& app) : host_(host), app_(app) {}

    // Runs the script to its end, a quit, or the first error. Returns the
    // exit status: 0, or 2 after "error: line N: WHAT" on `err`.
    int run(std::istream& script, std::ostream& out, std::ostream& err);

private:
    // Throws ScriptError for a bad line.
    void execute(const std::vector<std::string>& words, const std::string& rest, std::ostream& out);
    // A touch in content units; on the strip below the content, or not.
    void touch(float x1, float y1, float x2, float y2, bool onStrip = false);
    void press(const std::string& what);
    // Presses the open alert's button by tapping its centre.
    void pressAlert(const std::string& label);
    void start(const std::vector<std::string>& words);
    void board(const std::vector<std::string>& words);
    void swap(const std::vector<std::string>& words);
    void settle(const std::vector<std::string>& words, std::ostream& out);
    void netwait(const std::vector<std::string>& words, std::ostream& out);
    // Closes the objectives panel as a player would and waits for the board.
    void beginPlay();
    void passSplash();
    // Answers every open alert with its dismissing button, topmost first.
    void dismissAlerts();
    static constexpr int kMostAlerts = 100;
    // The next line of the script (for commands that read a block).
    bool nextLine(std::string& line);

    eng::Host& host_;
    App& app_;
    bool quit_ = false;
    std::istream* script_ = nullptr;
    int lineNo_ = 0;
};

// Every visible text, centre in content units, in drawing order.
nlohmann::ordered_json visibleTexts(const eng::Stage& stage);
// A number as the driver prints it: whole numbers without a fraction, others
// to two decimals.
nlohmann::ordered_json printedNumber(double v);

}  // namespace app
