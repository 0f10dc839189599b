// The JSON reader every game file goes through: caps on size and nesting
// checked before a value is built (with brackets inside strings not
// counted), the reasons it gives, reading through the files, the caps of the
// game's own files, and short excerpts of values for messages.
#include "shell/jsonfile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace game;
using nlohmann::json;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Runs texts that sit on or just past the caps through the JSON reader and checks the problem,
// message and value that come back. The helpers build long and deep texts; tables of cases pass
// them straight to parseJson, while the fixture first writes them to a temporary folder for
// readJsonFile. A refused text must give a null value along with its reason. The last tests cover
// the shortened texts used in messages, which must stay within their limit and remain valid UTF-8.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string deepList(size_t depth) { return repeat("[", depth) + repeat("]", depth); }
// The innermost value is a plain 1, so the depth equals the number of objects: deepObject(2) is
// {"a":{"a":1}}.
std::string deepObject(size_t depth) { return repeat("{\"a\":", depth) + "1" + repeat("}", depth); }

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// check for that.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(JsonReader, RefusesTextsOverTheirCapsAndExplainsEveryRefusal) {
    const JsonCaps small{64, 3};
    // Four megabytes let the hundred thousand nested objects, 600001 bytes of text, pass the size
    // check, so it is the depth that refuses them.
    const JsonCaps wide{4 * 1024 * 1024, 16};
    // The sizes count the whole text: 60 letters plus two brackets and two quotes make exactly 64
    // bytes, and 61 letters make 65. In the escaped backslash row the string ends before the inner
    // lists, so the outer list and three inner ones reach depth 4. The unclosed lists are also
    // invalid JSON, yet must report TooDeep, which shows that the nesting is checked before
    // parsing.
    struct Case {
        const char* what;
        std::string text;
        JsonCaps caps;
        JsonProblem problem;
        const char* reason;  // a part of the message; "" when the text is fine
    } cases[] = {
        {"a plain object", R"({"a":[1,{"b":null}]})", small, JsonProblem::None, ""},
        {"nesting right at the cap", deepList(3), small, JsonProblem::None, ""},
        {"one level past the cap", deepList(4), small, JsonProblem::TooDeep, "it is nested deeper than 3 levels"},
        {"objects past the cap", deepObject(4), small, JsonProblem::TooDeep, "nested deeper than 3 levels"},
        {"brackets inside a string", R"({"a":"[[[[{{{{]]"})", small, JsonProblem::None, ""},
        {"an escaped quote keeps the string open", R"(["\"[[[[[["])", small, JsonProblem::None, ""},
        {"an escaped backslash closes the string", R"(["\\",[[[]]]])", small, JsonProblem::TooDeep, "deeper than 3"},
        {"stray closing brackets", "]]]]{}", small, JsonProblem::NotJson, "it is not valid JSON"},
        {"a size right at the cap", "[\"" + std::string(60, 'x') + "\"]", small, JsonProblem::None, ""},
        {"one byte past the size cap", "[\"" + std::string(61, 'x') + "\"]", small, JsonProblem::TooLarge,
         "it is larger than 64 bytes"},
        {"the size is checked before the nesting", std::string(1 << 20, '['), {65536, 8}, JsonProblem::TooLarge,
         "larger than 65536 bytes"},
        {"a hundred thousand lists", deepList(100000), wide, JsonProblem::TooDeep, "nested deeper than 16 levels"},
        {"a hundred thousand objects", deepObject(100000), wide, JsonProblem::TooDeep, "nested deeper than 16"},
        {"a hundred thousand unclosed lists", std::string(100000, '['), wide, JsonProblem::TooDeep, "deeper than 16"},
        {"nothing at all", "", small, JsonProblem::Empty, "it is empty"},
        {"only blanks", " \n\t\r\n", small, JsonProblem::Empty, "it is empty"},
        {"cut short", R"({"a":)", small, JsonProblem::NotJson, "it is not valid JSON (parse error at line 1"},
        {"something after the value", "{} x", small, JsonProblem::NotJson, "not valid JSON"},
        {"a number too large for a double", "[1e999]", small, JsonProblem::NotJson, "not valid JSON"},
        {"a string that is not UTF-8", "[\"\xff\xfe\"]", small, JsonProblem::NotJson, "not valid JSON"},
    };
    for (const auto& c : cases) {
        // The reader is a template over the JSON type, so each text goes through both kinds. The
        // results have different types, which is why their parts are copied into shared variables
        // before the checks.
        for (bool ordered : {false, true}) {
            JsonProblem problem;
            std::string error;
            bool null;
            if (ordered) {
                auto r = parseJson<nlohmann::ordered_json>(c.text, c.caps);
                problem = r.problem, error = r.error, null = r.value.is_null();
            } else {
                auto r = parseJson<json>(c.text, c.caps);
                problem = r.problem, error = r.error, null = r.value.is_null();
            }
            EXPECT_EQ(problem, c.problem) << c.what << ": " << error;
            if (c.problem == JsonProblem::None) {
                EXPECT_EQ(error, "") << c.what;
                // No accepted text here is a bare null, so a null value would mean that the parsed
                // result was lost.
                EXPECT_FALSE(null) << c.what;
            } else {
                EXPECT_THAT(error, HasSubstr(c.reason)) << c.what;
                EXPECT_TRUE(null) << c.what << ": a refused text gives no value";
            }
        }
    }
}

TEST(JsonReader, ReasonsStayShortWhateverTheTextHolds) {
    // The parser quotes the token it stopped in; here that is a string of a
    // megabyte that never ends.
    const std::string texts[] = {
        "[\"" + std::string(1 << 20, 'x'),
        "[" + std::string(1 << 20, '7') + "e99999]",
        "{\"" + std::string(1 << 20, 'k') + "\" 1}",
    };
    for (const std::string& text : texts) {
        // These texts are slightly over a megabyte, so the caps must admit that much; otherwise
        // the answer would be TooLarge and the parser's message would not be tested.
        auto r = parseJson(text, kLevelTableCaps);
        EXPECT_EQ(r.problem, JsonProblem::NotJson);
        EXPECT_THAT(r.error, HasSubstr("not valid JSON"));
        // The limit covers the whole message, including the quoted token. The failure output is
        // cut as well, so that a regression does not print a megabyte.
        EXPECT_LT(r.error.size(), 300u) << r.error.substr(0, 300);
    }
}

// Gives each test a folder named after the process id, so test processes running at the same time
// do not share files. The res folder is made here; put writes into docs, and since a file stream
// creates no folders, docs has to exist by then.
struct JsonFileFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-jsonfile-" + std::to_string(::getpid()));
    std::unique_ptr<eng::Files> files;
    void SetUp() override {
        // Clears what a run that ended before TearDown may have left, since process ids get
        // reused.
        fs::remove_all(root);
        fs::create_directories(root / "res");
        files = std::make_unique<eng::Files>((root / "docs").string(), (root / "res").string());
    }
    void TearDown() override { fs::remove_all(root); }
    void put(const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a reader opens it. Binary mode keeps the byte count exact, which the size cap
        // cases depend on.
        std::ofstream(root / "docs" / name, std::ios::binary) << content;
    }
};

TEST_F(JsonFileFixture, ReadsThroughTheFilesWithTheSameCaps) {
    const JsonCaps caps{100, 4};
    put("ordered.json", R"({"b":1,"a":[2]})");
    // With the brackets and quotes this is 100 bytes, right at the cap; the next file has 101.
    put("at-cap.json", "[\"" + std::string(96, 'x') + "\"]");
    put("over-cap.json", "[\"" + std::string(97, 'x') + "\"]");
    put("deep.json", deepList(5));
    put("cut.json", R"({"b":)");
    // A folder under a file's name exists but has no text to read, so it must report Unreadable
    // and not Missing.
    fs::create_directories(root / "docs" / "folder.json");
    struct Case {
        const char* name;
        JsonProblem problem;
        const char* reason;
    } cases[] = {
        {"ordered.json", JsonProblem::None, ""},
        {"at-cap.json", JsonProblem::None, ""},
        {"over-cap.json", JsonProblem::TooLarge, "it is larger than 100 bytes"},
        {"deep.json", JsonProblem::TooDeep, "it is nested deeper than 4 levels"},
        {"cut.json", JsonProblem::NotJson, "it is not valid JSON"},
        {"absent.json", JsonProblem::Missing, "it is missing"},
        {"folder.json", JsonProblem::Unreadable, "it cannot be read"},
        {"../escape.json", JsonProblem::Unreadable, "it cannot be read"},
    };
    // Nothing creates ../escape.json, yet the expected answer is Unreadable rather than Missing: a
    // name that leads out of the folder is told apart from an absent file.
    for (const auto& c : cases) {
        auto r = readJsonFile(*files, eng::Folder::Documents, c.name, caps);
        EXPECT_EQ(r.problem, c.problem) << c.name << ": " << r.error;
        EXPECT_THAT(r.error, HasSubstr(c.reason)) << c.name;
        if (c.problem != JsonProblem::None) {
            EXPECT_TRUE(r.value.is_null()) << c.name;
        }
    }
    // The default json type sorts its keys and would give a before b, so only the ordered type can
    // show the order of the file.
    auto ordered = readJsonFile<nlohmann::ordered_json>(*files, eng::Folder::Documents, "ordered.json", caps);
    ASSERT_TRUE(ordered.ok());
    EXPECT_EQ(ordered.value.dump(), R"({"b":1,"a":[2]})") << "the keys keep the file's order";
}

// The game's files at their real sizes read well, with room for the tables
// to grow: the level table as shipped, a progress table with a best score in
// every level of every mode, the shipped settings.
TEST(JsonCapsOfTheGame, TheGameFilesFitWithRoomToGrow) {
    json progress = json::object();
    // Indexing creates the missing mode and level objects on the way, giving 300 entries. The
    // nine-digit score makes each entry about as long as a real one gets.
    for (int mode = 1; mode <= 5; ++mode)
        for (int level = 1; level <= 60; ++level)
            progress[std::to_string(mode)][std::to_string(level)] = {{"score", 999999999}, {"unlocked", "T"}};
    struct Case {
        const char* file;
        std::string text;
        JsonCaps caps;
    } cases[] = {
        {"leveldefs.json", readFile(FQ_TEST_SOURCE_DIR "/assets/leveldefs.json"), kLevelTableCaps},
        {"levels.json", progress.dump(), kProgressCaps},
        {"levels.json, indented", progress.dump(4), kProgressCaps},
        {"settings.json", readFile(FQ_TEST_SOURCE_DIR "/assets/settings.json"), kSettingsCaps},
    };
    for (const auto& c : cases) {
        // Stops at a file that could not be read, which would otherwise show up as a parse
        // failure.
        ASSERT_FALSE(c.text.empty()) << c.file;
        auto r = parseJson(c.text, c.caps);
        EXPECT_TRUE(r.ok()) << c.file << ": " << r.error;
        // Each text may fill at most a quarter of its cap: a cap of 4000 bytes would accept up to
        // 1000 here.
        EXPECT_LE(c.text.size() * 4, c.caps.maxBytes) << c.file << " has little room to grow";
    }
}

TEST(JsonExcerpt, ShortValuesWholeLongOnesCut) {
    // Short values read exactly as the JSON text.
    for (const json& v : {json(1500.5), json("20"), json(-1), json(nullptr), json::parse(R"([9, 11])"),
                          json::parse(R"({"a":[1,{"b":true}]})"), json::array(), json::object()})
        EXPECT_EQ(jsonExcerpt(v), v.dump());

    json numbers = json::array();
    for (int i = 0; i < 100000; ++i) numbers.push_back(i);
    // Sixteen opening and sixteen closing brackets make 32 bytes, enough to be cut at 24.
    json deep = json::parse(deepList(16));
    json nested = json::object();
    nested[std::string(5000, 'k')] = std::string(5000, 'v');
    const std::pair<const char*, json> longOnes[] = {
        {"a long string", std::string(10000, 'x')},
        {"a long list", numbers},
        {"nesting to the cap", deep},
        {"a long key", nested},
    };
    for (const auto& [what, v] : longOnes) {
        std::string e = jsonExcerpt(v, 24);
        // The limit of 24 applies to the kept text alone; the three dots come on top, hence 27.
        EXPECT_LE(e.size(), 27u) << what << ": " << e;
        EXPECT_EQ(e.substr(e.size() - 3), "...") << what;
        EXPECT_EQ(e.substr(0, 10), v.dump().substr(0, 10)) << what << ": it starts as the value does";
    }
}

TEST(JsonExcerpt, NeverCutsACharacterInTwo) {
    // "é" is two bytes and "水" three: whatever the cut, the excerpt stays
    // UTF-8, which the JSON writer checks strictly.
    for (const std::string unit : {"\xc3\xa9", "\xe6\xb0\xb4"}) {
        std::string text = repeat(unit, 100);
        // Limits from 1 to 12 fall both inside and between characters of two and three bytes, and
        // the smallest is less than one whole character.
        for (size_t max = 1; max <= 12; ++max) {
            EXPECT_NO_THROW((void)json(cutText(text, max)).dump()) << max;
            // The opening quote moves the characters by one byte, and the list below moves them by
            // two, so the same limits cut at other places.
            EXPECT_NO_THROW((void)json(jsonExcerpt(json(text), max)).dump()) << max;
            EXPECT_NO_THROW((void)json(jsonExcerpt(json::array({text}), max)).dump()) << max;
        }
    }
    EXPECT_EQ(cutText("abc", 3), "abc");
    // A text exactly at the limit stays whole; a longer one keeps three bytes and gains the dots.
    EXPECT_EQ(cutText("abcdef", 3), "abc...");
    // The second byte is the first half of é, so the cut moves back to the one byte before it.
    EXPECT_EQ(cutText("a\xc3\xa9z", 2), "a...");
}

}  // namespace
