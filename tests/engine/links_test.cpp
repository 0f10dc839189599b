// Opening addresses: which are taken, which refused, and what is recorded.
#include "engine/links.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

// Hands addresses to Links and compares its outcomes: the return value, what the opener receives,
// the record emptied by takeOpened, and the line sent to the console. An accepted address leaves a
// record and no console line, a refused one a console line and no record. The table tests build a
// fresh Links for each case, so these counts are 0 or 1 and nothing carries over.
TEST(Links, OnlyWebAndStoreAddressesAreOpened) {
    struct Case {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://www.facebook.com/quillorygames", true},
        {"http://www.quillory.example/", true},
        {"HTTPS://WWW.QUILLORY.EXAMPLE/", true},
        {"market://details?id=com.quillory.fizzlumquirk", true},
        {"market://search?q=pub:Quillory Games", false},  // a blank is never part of an address
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:support@quillory.example", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"https:/missing-slash.example", false},
        {"https:///no-host", false},
        {"https://", false},
        {"www.quillory.example", false},
        {"", false},
        {"https://a.example/\nsecond line", false},
        {"https://a.example/\x7f", false},
    };
    for (const auto& c : cases) {
        Links links;
        std::vector<std::string> console, handed;
        links.console = [&](const std::string& line) { console.push_back(line); };
        links.setOpener([&](const std::string& a) {
            handed.push_back(a);
            return true;
        });
        EXPECT_EQ(links.open(c.address), c.opened) << c.address;
        // The opener is called for accepted addresses alone, so the check comes before the
        // handover.
        EXPECT_EQ(handed.size(), c.opened ? 1u : 0u) << c.address;
        // The record is kept even when an opener is set.
        EXPECT_EQ(links.takeOpened().size(), c.opened ? 1u : 0u) << c.address;
        EXPECT_EQ(console.size(), c.opened ? 0u : 1u) << "a refusal says so: " << c.address;
    }
}

TEST(Links, RecordsInOrderWithoutAnOpenerAndTakesOnce) {
    Links links;
    // Swallows the line that the refused address below produces.
    links.console = [](const std::string&) {};
    links.open("https://a.example/");
    // Refused between two accepted ones, so it must leave neither an entry nor a gap in the
    // record.
    links.open("ftp://b.example/");
    links.open("market://details?id=x");
    EXPECT_EQ(links.takeOpened(), (std::vector<std::string>{"https://a.example/", "market://details?id=x"}));
    // The first call emptied the record.
    EXPECT_TRUE(links.takeOpened().empty());
}

TEST(Links, ARefusedLineShowsNoControlCharacters) {
    Links links;
    std::string line;
    links.console = [&](const std::string& l) { line = l; };
    // The escape character followed by [2J clears a terminal. The unknown scheme gets the address
    // refused, so its text ends up in the console line.
    links.open("evil:\x1b[2Jcleared");
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_NE(line.find("not opening"), std::string::npos) << line;
}

// On the desktop the rate-this-app sheet is the store page its identifiers
// name; only digits make an identifier, so nothing else reaches an address.
TEST(Links, TheRatingSheetOpensTheStorePageOfItsIdentifiers) {
    struct Case {
        StoreIds ids;
        std::string address;
    } cases[] = {
        {{"123456", "9781234567890", {"nook"}}, "https://www.barnesandnoble.com/w/?ean=9781234567890"},
        {{"123456", "9781234567890", {}}, "https://apps.apple.com/app/id123456?action=write-review"},
        {{"123456", "0", {"nook"}}, "https://apps.apple.com/app/id123456?action=write-review"},
        {{"0", "0", {"nook"}}, ""},
        {{"12/../x", "97812 34", {"nook"}}, ""},
    };
    // The second identifier is used when the list holds "nook" and the identifier is a real one;
    // "0" counts as none and falls back to the first. With "0" or a non-digit in both, no address
    // is left and the result is empty.
    for (const auto& c : cases) {
        Links links;
        std::vector<std::string> console;
        links.console = [&](const std::string& l) { console.push_back(l); };
        EXPECT_EQ(links.openRatingSheet(c.ids), c.address);
        auto opened = links.takeOpened();
        EXPECT_EQ(opened.size(), c.address.empty() ? 0u : 1u) << c.address;
        EXPECT_EQ(console.size(), c.address.empty() ? 1u : 0u) << c.address;
    }
}

}  // namespace
