// The level table: reading leveldefs.json into LevelDefinition entries with a
// strict check of every entry, and the difficulty modes' limit adjustment.
// The text goes through the game's JSON reader with the level table's caps,
// and messages quote values only as short excerpts.
// A table that fails the check is not used at all, so a typo in one level
// shows up as a message naming that level and field instead of a board that
// misbehaves half-way through play.
#include "board/levels.h"

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "shell/jsonfile.h"
#include "shell/modes.h"

namespace game {

// Cells are numbered from 1, up each column from its bottom row and then on to the next column.
// With 9 rows, column 2 row 3 is (2 - 1) * 9 + 3 = 12. A place off the board gives 0, which is no
// cell's number.
int cellNumber(const BoardSize& size, int column, int row) {
    if (column < 1 || column > size.columns || row < 1 || row > size.rows) return 0;
    return (column - 1) * size.rows + row;
}

// The inverse of cellNumber: with 9 rows, cell 12 gives 11 / 9 + 1 = column 2 and 11 % 9 + 1 = row
// 3. The test on rows comes first because the divisions below would fail on zero rows.
CellPlace cellPlace(const BoardSize& size, int cell) {
    if (size.rows < 1 || cell < 1 || cell > size.columns * size.rows) return {};
    return {(cell - 1) / size.rows + 1, (cell - 1) % size.rows + 1};
}

// Looks for three open cells in line, upwards or to the right. Hole numbers off the board are
// ignored rather than trusted as indexes.
bool roomForARun(const BoardSize& size, const std::vector<int>& holes) {
    if (size.columns < 1 || size.rows < 1) return false;
    std::vector<bool> hole(static_cast<size_t>(size.columns * size.rows) + 1, false);
    for (int cell : holes)
        if (cell >= 1 && cell <= size.columns * size.rows) hole[static_cast<size_t>(cell)] = true;
    // There is no range check here: a place off the board becomes number 0, whose slot is never
    // marked, and so would count as open. Callers therefore test the bounds before they ask.
    auto open = [&](int column, int row) { return !hole[static_cast<size_t>(cellNumber(size, column, row))]; };
    for (int c = 1; c <= size.columns; ++c) {
        for (int r = 1; r <= size.rows; ++r) {
            if (!open(c, r)) continue;
            // Each run is found from its lowest or leftmost cell, so looking up and right covers
            // them all. On a board of 3 rows only r = 1 can start an upright run.
            if (r + 2 <= size.rows && open(c, r + 1) && open(c, r + 2)) return true;
            if (c + 2 <= size.columns && open(c + 1, r) && open(c + 2, r)) return true;
        }
    }
    return false;
}

namespace {

using nlohmann::json;

// A run needs three cells in line, hence the lower bound. The upper one keeps columns * rows at
// 900 or less, so the int products in this file cannot overflow once the size is checked. The
// message in readBoardSize spells both bounds out as text and must change with them.
constexpr int kMinSide = 3;
constexpr int kMaxSide = 30;

// Both the unknown-key check and the missing-field check walk this list. A name added here becomes
// required in every entry, since only "note" is exempt, and it still needs its own reading step in
// EntryReader::read.
const char* const kFields[] = {"id",   "boardsize", "blackhole", "jelly",     "ing",     "twirl", "icing",
                               "lock", "mystery",   "movesleft", "expires",   "scorecap", "note"};

// What a cell of each piece list holds, for the message when two lists meet.
struct PieceList {
    const char* field;
    // A pointer to the member, so one loop can read or check every piece list of a definition
    // through def.*(list.cells).
    std::vector<int> LevelDefinition::*cells;
    const char* holds;
};
// The order in which level start lays the pieces out.
const PieceList kPieceLists[] = {{"blackhole", &LevelDefinition::blackhole, "a hole"},
                                 {"ing", &LevelDefinition::ing, "Popcorn"},
                                 {"icing", &LevelDefinition::icing, "an icing"},
                                 {"twirl", &LevelDefinition::twirl, "a twirl"},
                                 {"lock", &LevelDefinition::lock, "a net"},
                                 {"mystery", &LevelDefinition::mystery, "a mystery balloon"}};

// Accepts JSON integers only: 5.0, "5" and true are all refused. When it returns false, out keeps
// its old value.
bool wholeNumber(const json& j, int& out) {
    // The library also answers yes to is_number_integer for unsigned values, so these must be
    // taken first. Read as a signed number, 18446744073709551615 would wrap to -1 and pass for "no
    // limit".
    if (j.is_number_unsigned()) {
        auto v = j.get<unsigned long long>();
        if (v > static_cast<unsigned long long>(INT_MAX)) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (!j.is_number_integer()) return false;
    auto v = j.get<long long>();
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads one entry of the table; `fail` keeps the first problem found.
class EntryReader {
public:
    EntryReader(int level, const json& entry) : level_(level), entry_(entry) {}

    // Goes from the entry's shape to its field names, then to single values, and last to the rules
    // between lists, so each step can rely on the ones before. On failure def may be partly filled
    // and must be dropped.
    bool read(LevelDefinition& def) {
        if (!entry_.is_object())
            return failEntry("must be an object with the level's fields, not " + jsonExcerpt(entry_));
        // Unknown keys are looked for before missing ones, so a misspelt "moveleft" is reported
        // under the name that was typed and not as a missing "movesleft".
        for (const auto& [key, value] : entry_.items()) {
            bool known = false;
            for (const char* f : kFields) known = known || key == f;
            if (!known) return fail(cutText(key, 32), "not a level field");
        }
        // The readers below index the const entry with [], which is undefined for an absent key.
        // This loop is what makes those lookups valid; "note" is tested again before it is read.
        for (const char* f : kFields)
            if (std::string(f) != "note" && !entry_.contains(f)) return fail(f, "missing from the entry");

        // The board size has to be known before any list is read, because checkCell measures each
        // cell number against it.
        if (!readId(def.id) || !readBoardSize(def.boardsize)) return false;
        for (const auto& list : kPieceLists)
            if (!readCells(list.field, def.boardsize, def.*(list.cells))) return false;
        if (!readJelly(def.boardsize, def.jelly)) return false;
        if (!readLimit("movesleft", def.movesleft) || !readLimit("expires", def.expires) ||
            !readLimit("scorecap", def.scorecap))
            return false;
        if (entry_.contains("note")) {
            if (!entry_["note"].is_string()) return fail("note", "must be text, not " + jsonExcerpt(entry_["note"]));
            def.note = entry_["note"].get<std::string>();
        }
        return checkPlacement(def);
    }

    const std::string& error() const { return error_; }

private:
    bool failEntry(const std::string& what) {
        error_ = "level " + std::to_string(level_) + ": the entry " + what;
        return false;
    }
    // The result is false every time, so a check can report and stop in one return statement. A
    // caller that carried on after a failure would overwrite the first message.
    bool fail(const std::string& field, const std::string& what) {
        error_ = "level " + std::to_string(level_) + ": field \"" + field + "\": " + what;
        return false;
    }

    // The text must match the position exactly: for the third entry "3" passes, while "03" and the
    // number 3 do not.
    bool readId(std::string& id) {
        const json& j = entry_["id"];
        if (!j.is_string()) return fail("id", "must be text, not " + jsonExcerpt(j));
        id = j.get<std::string>();
        // Level selection and the progress store both go by position, so the
        // captions must match it.
        if (id != std::to_string(level_))
            return fail("id", jsonExcerpt(j) + " where \"" + std::to_string(level_) +
                                  "\" belongs (ids run 1, 2, 3 ... in order)");
        return true;
    }

    bool readBoardSize(BoardSize& size) {
        const json& j = entry_["boardsize"];
        // The order matters: j[0] and j[1] are touched only once j is known to be an array of two.
        if (!j.is_array() || j.size() != 2 || !wholeNumber(j[0], size.columns) || !wholeNumber(j[1], size.rows))
            return fail("boardsize", "must be [columns, rows], not " + jsonExcerpt(j));
        if (size.columns < kMinSide || size.columns > kMaxSide || size.rows < kMinSide || size.rows > kMaxSide)
            return fail("boardsize", sizeText(size) + " is outside 3 by 3 to 30 by 30");
        return true;
    }

    static std::string sizeText(const BoardSize& size) {
        return std::to_string(size.columns) + " by " + std::to_string(size.rows);
    }

    bool checkCell(const char* field, const BoardSize& size, const json& j, int& cell) {
        if (!wholeNumber(j, cell)) return fail(field, jsonExcerpt(j) + " is not a cell number");
        if (cell < 1 || cell > size.columns * size.rows)
            return fail(field, "cell " + std::to_string(cell) + " is off the " + sizeText(size) + " board");
        return true;
    }

    // An empty list is valid, and cells keep the order of the table. Only repeats within this one
    // list are caught here; a cell claimed by two lists is left to checkPlacement.
    bool readCells(const char* field, const BoardSize& size, std::vector<int>& out) {
        const json& j = entry_[field];
        if (!j.is_array()) return fail(field, "must be a list of cell numbers, not " + jsonExcerpt(j));
        std::set<int> seen;
        for (const json& item : j) {
            int cell = 0;
            if (!checkCell(field, size, item, cell)) return false;
            if (!seen.insert(cell).second) return fail(field, "cell " + std::to_string(cell) + " is listed twice");
            out.push_back(cell);
        }
        return true;
    }

    bool readJelly(const BoardSize& size, std::vector<JellyCell>& out) {
        const json& j = entry_["jelly"];
        if (!j.is_array()) return fail("jelly", "must be a list of [cell, strength] pairs, not " + jsonExcerpt(j));
        std::set<int> seen;
        for (const json& pair : j) {
            JellyCell jc;
            // Only the strength is converted here. The cell, pair[0], goes through checkCell so
            // that a wrong one gets the same message as in the piece lists.
            if (!pair.is_array() || pair.size() != 2 || !wholeNumber(pair[1], jc.strength))
                return fail("jelly", jsonExcerpt(pair) + " is not a [cell, strength] pair");
            if (!checkCell("jelly", size, pair[0], jc.cell)) return false;
            if (jc.strength < 1 || jc.strength > 3)
                return fail("jelly", "strength " + std::to_string(jc.strength) + " at cell " + std::to_string(jc.cell) +
                                         " is not 1 to 3");
            if (!seen.insert(jc.cell).second)
                return fail("jelly", "cell " + std::to_string(jc.cell) + " is listed twice");
            out.push_back(jc);
        }
        return true;
    }

    bool readLimit(const char* field, int& out) {
        const json& j = entry_[field];
        if (!wholeNumber(j, out)) return fail(field, jsonExcerpt(j) + " is not a whole number");
        // Zero passes as a real limit; -1 is the only negative value allowed, and scaled() later
        // leaves it alone.
        if (out < -1) return fail(field, std::to_string(out) + " is neither -1 (none) nor 0 or more");
        return true;
    }

    // A cell holds one piece at most; pulp may lie under anything but a hole;
    // Popcorn is collected only in the bottom cell of its column; the holes
    // leave room for a run.
    bool checkPlacement(const LevelDefinition& def) {
        size_t cells = static_cast<size_t>(def.boardsize.columns * def.boardsize.rows);
        // For each cell, the list that has claimed it, or null while it is free. Slot 0 is unused,
        // and the cell numbers are safe indexes because readCells has checked their range.
        std::vector<const PieceList*> holder(cells + 1, nullptr);
        for (const auto& list : kPieceLists) {
            for (int cell : def.*(list.cells)) {
                // The later list in kPieceLists order gets the blame: a cell in both "icing" and
                // "lock" is reported under "lock" as already holding an icing.
                if (const PieceList* earlier = holder[static_cast<size_t>(cell)])
                    return fail(list.field, "cell " + std::to_string(cell) + " already holds " + earlier->holds +
                                                " from \"" + earlier->field + "\"");
                holder[static_cast<size_t>(cell)] = &list;
            }
        }
        // Holes are recognised by the address of the first row of kPieceLists, so "blackhole" must
        // stay first there.
        auto isHole = [&](int cell) { return holder[static_cast<size_t>(cell)] == &kPieceLists[0]; };
        for (const JellyCell& jc : def.jelly)
            if (isHole(jc.cell))
                return fail("jelly", "cell " + std::to_string(jc.cell) + " is a hole, where no pulp can lie");
        for (int cell : def.ing) {
            CellPlace at = cellPlace(def.boardsize, cell);
            if (at.row == 1)
                return fail("ing",
                            "cell " + std::to_string(cell) + " is in the bottom row; Popcorn must start higher up");
            // With 9 rows, Popcorn at cell 12 stands in column 2, whose bottom cell is (2 - 1) * 9
            // + 1 = 10.
            int bottom = cellNumber(def.boardsize, at.column, 1);
            if (isHole(bottom))
                return fail("ing", "cell " + std::to_string(cell) + " is in column " + std::to_string(at.column) +
                                       ", whose bottom cell " + std::to_string(bottom) +
                                       " is a hole: the Popcorn could never be collected");
        }
        if (!roomForARun(def.boardsize, def.blackhole))
            return fail("blackhole", "leaves no three cells side by side in a row or a column, so no run could ever form");
        return true;
    }

    int level_;
    // A reference, so the JSON entry must outlive its reader; loadTable makes a fresh reader for
    // each entry.
    const json& entry_;
    std::string error_;
};

}  // namespace

// The old table is cleared before parsing, so text that cannot be parsed leaves no levels: count()
// is 0 and lookup() gives null.
bool Levels::load(const std::string& jsonText, std::string& error) {
    levels_.clear();
    error.clear();
    JsonRead<json> read = parseJson<json>(jsonText, kLevelTableCaps);
    if (!read.ok()) {
        error = "the level table cannot be used: " + read.error;
        return false;
    }
    return loadTable(read.value, error);
}

bool Levels::loadTable(const nlohmann::json& table, std::string& error) {
    levels_.clear();
    error.clear();
    if (!table.is_array()) {
        error = "the level table must be a JSON list of levels";
        return false;
    }
    // Entries gather in a local list and reach levels_ only after the whole table has passed, so a
    // half-read table is never visible.
    std::vector<LevelDefinition> read;
    int level = 0;
    for (const json& entry : table) {
        EntryReader reader(++level, entry);
        LevelDefinition def;
        if (!reader.read(def)) {
            error = reader.error();
            return false;
        }
        read.push_back(std::move(def));
    }
    // Checked after the entries, so a faulty entry is reported ahead of a wrong number of levels.
    if (static_cast<int>(read.size()) != kLevelCount) {
        error = "the level table holds " + std::to_string(read.size()) + " levels; level selection needs " +
                std::to_string(kLevelCount);
        return false;
    }
    levels_ = std::move(read);
    return true;
}

// Levels count from 1, as their ids do. The pointer leads into levels_, so it must not be kept
// across another load.
const LevelDefinition* Levels::lookup(int n) const {
    if (n < 1 || n > count()) return nullptr;
    return &levels_[static_cast<size_t>(n - 1)];
}

int Levels::count() const { return static_cast<int>(levels_.size()); }

namespace {

// The whole part of value +/- factor * value; a negative value means "no
// limit" and stays as it is.
int scaled(int value, double factor, bool up) {
    if (value < 0) return value;
    double v = static_cast<double>(value);
    // Rounds down in both directions: with a factor of 0.5, a value of 25 becomes 37 when raised
    // and 12 when lowered.
    double r = std::floor(up ? v + factor * v : v - factor * v);
    // Converting a double beyond the int range is undefined, so a large raised limit is held at
    // INT_MAX.
    return r > static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(r);
}

}  // namespace

Limits adjustForMode(const LevelDefinition& level, Mode mode) {
    const ModeRow& row = modeRow(mode);
    Limits limits;
    limits.movesleft = scaled(level.movesleft, row.factor, row.easier);
    // A mode without a clock drops the time limit altogether, whatever the level sets.
    limits.expires = row.clock ? scaled(level.expires, row.factor, row.easier) : -1;
    // The direction is reversed here: an easier mode gives more moves and time but asks for a
    // lower score.
    limits.scorecap = scaled(level.scorecap, row.factor, !row.easier);
    return limits;
}

// A mode id that is not recognised gets the level's own limits unscaled, its time limit included.
Limits adjustForMode(const LevelDefinition& level, const std::string& modeId) {
    std::optional<Mode> mode = modeOfCode(modeId);
    return mode ? adjustForMode(level, *mode) : Limits{level.movesleft, level.expires, level.scorecap};
}

std::string modeLabel(const std::string& modeId) {
    std::optional<Mode> mode = modeOfCode(modeId);
    return mode ? modeRow(*mode).name : "";
}

}  // namespace game
