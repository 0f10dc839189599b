/*
 * Checks an address against fixed rules, records it, and only then passes it to the opener if one
 * is set. Every route to the opener runs through open(), the rating page included, so isOpenable()
 * is the single gate. The record grows until takeOpened() empties it. Messages go to `console`,
 * which may be replaced or left empty, hence the test before each use.
 */
#include "engine/links.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace eng {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// For the console: the address as far as it can be shown on one line.
std::string printable(const std::string& s) {
    // Cut to 200 bytes; a line break becomes '?', so one address cannot pass for several console
    // lines.
    std::string out;
    for (unsigned char c : s.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

}  // namespace

Links::Links() {
    console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

bool Links::isOpenable(const std::string& address) {
    // Blanks and control characters have no place in an address; the opener
    // must never see one split into something else.
    if (address.empty() || address.size() > 2048) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    size_t colon = address.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = lower(address.substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    // "scheme://" and something after it: a host, or the store's page.
    if (address.compare(colon, 3, "://") != 0) return false;
    size_t rest = colon + 3;
    return rest < address.size() && address[rest] != '/';
}

bool Links::open(const std::string& address) {
    if (!isOpenable(address)) {
        if (console) console("not opening \"" + printable(address) + "\": only web and store addresses are opened");
        return false;
    }
    // Recorded before the opener runs, so an address the system fails to open still counts as
    // taken and the result stays true.
    opened_.push_back(address);
    if (opener_ && !opener_(address) && console) console("the system could not open " + printable(address));
    return true;
}

std::string Links::ratingAddress(const StoreIds& ids) {
    auto digits = [](const std::string& s) {
        // Digits alone get into the address, so an identifier cannot add a path or query of its
        // own; "0" counts as not set.
        return !s.empty() && s != "0" && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
    };
    bool nook = std::find(ids.stores.begin(), ids.stores.end(), "nook") != ids.stores.end();
    if (nook && digits(ids.nookEan)) return "https://www.barnesandnoble.com/w/?ean=" + ids.nookEan;
    if (digits(ids.iosAppId)) return "https://apps.apple.com/app/id" + ids.iosAppId + "?action=write-review";
    return "";
}

std::string Links::openRatingSheet(const StoreIds& ids) {
    std::string address = ratingAddress(ids);
    if (address.empty()) {
        if (console) console("no store page to rate the game on: the store identifiers are not set");
        return "";
    }
    return open(address) ? address : "";
}

std::vector<std::string> Links::takeOpened() {
    std::vector<std::string> out;
    out.swap(opened_);
    return out;
}

}  // namespace eng
