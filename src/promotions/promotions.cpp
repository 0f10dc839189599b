#include "promotions/promotions.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/links.h"
#include "engine/picture_header.h"
#include "shell/jsonfile.h"
#include "shell/utilities.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kStoreOffline = "Internet connectivity is required to open App Store";
constexpr const char* kUpdateOffline = "Internet connectivity is required to view App Store.";
constexpr const char* kUpdateMessage =
    "There is a new version available in the app store, to maximize gameplay experience, it's advisable to "
    "update your version.";

// The sixteen fields of a record; those marked as texts must be texts.
struct Field {
    const char* name;
    bool text;
};
// The order matters to callers of recordFault, which reports the first field at fault in this
// order. Fields marked false may hold a value of another JSON type, such as a number for
// appversion.
constexpr Field kFields[] = {
    {"appid", true},         {"image", true},
    {"appversion", false},   {"ribbon", true},
    {"store", true},         {"fromid", true},
    {"toid", true},          {"show_endlevel", false},
    {"show_endlevel_every", false}, {"show_mainscreen", false},
    {"title", true},         {"pitch", true},
    {"show_image", false},   {"log_view", false},
    {"nag_version_update", false}, {"update_txt", true},
};

// A flag of the feed's record: set only when it is the text "T".
bool isT(const nlohmann::json& record, const char* field) {
    auto it = record.find(field);
    return it != record.end() && flagIsSet(*it);
}

std::string text(const nlohmann::json& record, const char* field) {
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// The most of a text from the feed that the card or the notice can show, in
// bytes: a longer text is cut there, at a whole character and with "...",
// before anything lays it out, so that a feed of any size costs the screens
// no more than a text they can show (laying out 100 KB took seconds, and the
// notice comes back at every visit of the main screen). Measured in the
// game's fonts with the narrowest letters ("il il il ..."), which put the
// most text in a space:
//  - the title, one line of 15-unit condensed lettering, holds 54 bytes
//    across the card's 164 units;
//  - the pitch, 14-unit condensed lettering in a box 130 units wide (15 a
//    line), holds 125 bytes in its box (three lines and a bit) and 209 down
//    to the foot of the card, past which it would hang below the card;
//  - update_txt follows the notice's own 122 bytes in the alert's message
//    box, 228 units wide at 15 units (18 a line), and the alert still fits
//    the screen's 480 units with 984 bytes of it (525 of ordinary words).
// Each cap is the power of two above that, so that no text is cut where it
// could still show.
constexpr std::size_t kTitleBytes = 64, kPitchBytes = 256, kUpdateTextBytes = 1024;

// A text of the record as the screens show it: cut to `cap` bytes.
std::string shown(const nlohmann::json& record, const char* field, std::size_t cap) {
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? cutText(it->get_ref<const std::string&>(), cap) : std::string{};
}

// The word becomes part of a bundled image name, promote_<word>.png, so only words with a picture
// may pass. Any other word leaves the card without a ribbon.
bool isRibbon(const std::string& word) {
    return word == "new" || word == "hot" || word == "sale" || word == "free";
}

// What the console may show of a value from the feed.
std::string printable(const std::string& s) {
    std::string out;
    // Control characters become '?', so a line break in the feed cannot start a new console line.
    // The loop variable is unsigned because bytes from 0x80 up would be negative as a signed char
    // and would wrongly test below 0x20.
    for (unsigned char c : cutText(s, 80)) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

}  // namespace

// files may be null. Records without a picture still work then, while those that show one end in
// "not_imged".
Promotions::Promotions(Runtime& rt, GameConfig& gameconfig, Files* files)
    : rt_(rt), gameconfig_(gameconfig), files_(files) {
    console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

// Destroying life_ expires the weak pointers that pending network answers hold, which is how they
// learn not to touch this object.
Promotions::~Promotions() = default;

// ---- the feed ----

const nlohmann::json* Promotions::record() const {
    // The result points into the held feed and is not a copy, so it must not be kept past the next
    // successful fetch. parseImage copies the record for this reason.
    const nlohmann::json& feed = gameconfig_.returnPromotion();
    if (!feed.is_object()) return nullptr;
    auto it = feed.find(gameconfig_.getAppConfig().promotions.key);
    return it != feed.end() && it->is_object() ? &*it : nullptr;
}

std::string Promotions::recordFault(const nlohmann::json& record) {
    if (!record.is_object()) return "(the record)";
    for (const Field& f : kFields) {
        auto it = record.find(f.name);
        // Null counts as missing: a record with a good appid and "image": null yields "image".
        if (it == record.end() || it->is_null()) return f.name;
        if (f.text && !it->is_string()) return f.name;
    }
    // The loop has already proved that image is present and a text, so this read cannot throw. The
    // name must be plain because it later serves both as a file name in Documents and as the end
    // of a web address.
    if (!Files::isPlainName(record["image"].get<std::string>())) return "image";
    return "";
}

void Promotions::fetchIfIdle() {
    PromotionSettings& p = gameconfig_.getAppConfig().promotions;
    if (p.initiating || probing_) return;
    p.gotpromotion = false;
    probing_ = true;
    gameconfig_.testNetworkConnection([this, life = std::weak_ptr<char>(life_)](bool reachable) {
        if (life.expired()) return;
        probing_ = false;
        if (reachable && !gameconfig_.getAppConfig().promotions.initiating) initiate();
    });
}

void Promotions::initiate() {
    AppConfig& cfg = gameconfig_.getAppConfig();
    PromotionSettings& p = cfg.promotions;
    p.gotpromotion = false;
    p.initiating = true;
    // A run of failures is reported once, at its first failure.
    bool logFailure = !p.promotionerror;
    http().get(p.url + p.promotefile + ".txt", kFeedBytes,
                   [this, logFailure, life = std::weak_ptr<char>(life_)](const HttpOutcome& got) {
                       if (!life.expired()) onFeed(got, logFailure);
                   });
}

// 404, 503, no status and a failed exchange are failures; every other
// status is an answer.
static bool failed(const HttpOutcome& got) {
    return !got.completed() || got.status == 404 || got.status == 503;
}

void Promotions::onFeed(const HttpOutcome& got, bool logFailure) {
    if (failed(got)) {
        fail("json_no_get", logFailure);
        return;
    }
    // The body is parsed whatever other status came with it, so an error page sent with status 500
    // is judged by its content and normally ends as "cant_decode".
    auto read = parseJson<nlohmann::json>(got.body, kPromotionFeedCaps);
    if (!read.ok()) {
        fail("cant_decode", logFailure);
        return;
    }
    const std::string& key = gameconfig_.getAppConfig().promotions.key;
    const nlohmann::json& feed = read.value;
    // The key must be known to exist before the const lookup below, which does not allow a missing
    // key.
    if (!feed.is_object() || !feed.contains(key)) {
        fail("no_promo", logFailure);
        return;
    }
    const nlohmann::json& record = feed[key];
    if (std::string fault = recordFault(record); !fault.empty()) {
        // "image" is also the fault when the field is missing, null or not a text; only a real
        // text can be quoted in the console line.
        if (fault == "image" && record.contains("image") && record["image"].is_string())
            say("promotion picture \"" + printable(record["image"].get<std::string>()) +
                "\" refused: it is not a plain file name");
        fail("not_tbled", logFailure);
        return;
    }
    if (isT(record, "show_image")) {
        fetchPicture(feed, record["image"].get<std::string>(), logFailure);
        return;
    }
    succeed(feed);
}

void Promotions::fetchPicture(const nlohmann::json& feed, const std::string& image, bool logFailure) {
    // Pictures live in the downloads folder, apart from every file the game
    // keeps: whatever name the feed gives, no file of the player's is named.
    std::string target = files_ ? files_->path(Folder::Downloads, image) : std::string{};
    if (target.empty() || !files_->makeDownloadsFolder()) {
        if (!target.empty()) say("promotion picture not fetched: the folder " + files_->downloadsDir() + " cannot be made");
        fail("not_imged", logFailure);
        return;
    }
    AppConfig& cfg = gameconfig_.getAppConfig();
    // A picture that does not decode never takes the place of one that
    // does. The check decodes the picture, so the download runs it on its
    // worker, off the game's thread; without a checker the picture's header
    // is checked alone.
    AssetChecker* checker = rt_.stage().assetChecker;
    Http::Accept check = checker ? Http::Accept(checker->pictureCheck()) : Http::Accept(&pictureHeaderProblem);
    // The name is the last segment of the picture's address; encoded, a
    // name with a '?' or a '#' in it stays a name.
    http().download(
        cfg.promotions.url + queryEscaped(image), target, kPictureBytes,
        [this, feed, image, logFailure, life = std::weak_ptr<char>(life_)](const HttpOutcome& got) {
            if (life.expired()) return;
            // A picture the server sent but that cannot be shown fails, as
            // does a success without a usable file, so that a fetch always
            // ends.
            bool refused = got.completed() && got.status >= 200 && got.status < 300 && !got.saved;
            if (!got.refusal.empty())
                say("promotion picture \"" + printable(image) + "\" refused: " + got.refusal);
            if (failed(got) || refused || !(got.saved || pictureUsable(image))) {
                fail("not_imged", logFailure);
                return;
            }
            succeed(feed);
        },
        std::move(check));
}

// A picture of the downloads folder the card may show. Every picture there
// was checked whole, decoded, by the download that brought it; a look here
// only asks that it is still there and that its header still fits, so that
// no decoding is done on the game's thread.
bool Promotions::pictureUsable(const std::string& image) const {
    if (!files_ || !files_->exists(Folder::Downloads, image)) return false;
    return readPictureHeaderOf(files_->path(Folder::Downloads, image)).fits();
}

// The client, with the time-outs the settings give at this moment.
eng::Http& Promotions::http() {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    rt_.http().setTimeouts({cfg.httpconnecttimeout, cfg.httptimeout});
    return rt_.http();
}

void Promotions::succeed(const nlohmann::json& feed) {
    gameconfig_.assignPromotion(feed);
    PromotionSettings& p = gameconfig_.getAppConfig().promotions;
    p.gotpromotion = true;
    p.initiating = false;
    p.promotionerror = false;
}

void Promotions::fail(const std::string& code, bool logFailure) {
    PromotionSettings& p = gameconfig_.getAppConfig().promotions;
    p.promotionerror = true;
    p.initiating = false;
    if (logFailure) logerror(code);
}

// ---- the card ----

bool Promotions::showInMainScreen() const {
    const nlohmann::json* r = record();
    return gameconfig_.getAppConfig().promotions.gotpromotion && r && isT(*r, "show_mainscreen");
}

bool Promotions::showInEndlevelChoose() const {
    const nlohmann::json* r = record();
    return gameconfig_.getAppConfig().promotions.gotpromotion && r && isT(*r, "show_endlevel");
}

Ref<Group> Promotions::parseObj(const Ref<Group>& parent, float x, float y, const Listen& listen) {
    return parseImage(parent, x, y, listen);
}

Ref<Group> Promotions::parseImage(const Ref<Group>& parent, float x, float y, const Listen& listen) {
    const nlohmann::json* found = record();
    if (!parent || !found) return nullptr;
    const nlohmann::json record = *found;
    const auto fonts = gameconfig_.getfont();
    Random& rnd = rt_.random();

    auto card = std::make_shared<Group>();
    auto body = card->newGroup();
    auto close = card->newGroup();
    bool drawn = false;
    if (isT(record, "show_image")) {
        std::string image = text(record, "image");
        if (pictureUsable(image)) {
            body->newImage(Folder::Downloads, image, 164, 79, -2, -2);
            drawn = true;
        }
    } else {
        auto back = body->newRect(0, 0, 164, 79);
        auto light = [&rnd] { return static_cast<float>(150 + rnd.random(100)) / 255.0f; };
        float r = light(), g = light(), b = light();
        back->fill = Paint::solid({r, g, b, 1});
        back->alpha = 0.8f;
        auto bar = body->newRect(0, -30, 164, 20);
        // Opaque: under the white title it shows its own grey to black,
        // never a light card through it, and the title keeps more than 4.5
        // to 1 over the bar on every card.
        bar->fill = Paint::linear({150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 1}, {0, 0, 0, 1}, GradientDirection::Down);
        auto title = body->newEmbossedText(shown(record, "title", kTitleBytes), 0, -30, fonts[2], 15);
        title->fill = Paint::solid({254 / 255.0f, 254 / 255.0f, 254 / 255.0f, 1});
        // Black on the light card: at least 4.8 to 1 even on the darkest
        // card the draw gives (151/255 in every channel, at 0.8 over
        // black); white falls short of 4.5 to 1 on every draw.
        auto pitch = body->newBoxText(shown(record, "pitch", kPitchBytes), 6, 10, 130, 59, fonts[2], 14);
        pitch->fill = Paint::solid({0, 0, 0, 1});
        drawn = true;
    }
    if (!drawn) return nullptr;
    body->newImage("promoteframe.png", 176, 91, 0, 0);
    close->newImage("exit.png", 25, 25, 0, 0);
    std::string ribbon = text(record, "ribbon");
    if (isRibbon(ribbon)) body->newImage("promote_" + ribbon + ".png", 58, 58, -60, 18);

    close->x = 83;
    close->y = -41;
    // Marks on the card's parts, read outside this module: the menus tell
    // the body from the close button by them in the taps they give the
    // parts, and the app's text-fit check finds the card's texts by them.
    body->props.set("id", std::string("promote"));
    close->props.set("id", std::string("closepromote"));
    card->x = x;
    card->y = y;
    card->xScale = card->yScale = 0.01f;
    parent->insert(card);

    std::weak_ptr<Group> weakCard = card;
    auto life = std::weak_ptr<char>(life_);
    if (listen) {
        listen(body, [this, record, life] {
            if (!life.expired()) tapCard(record);
        });
        listen(close, [this, weakCard, life] {
            if (life.expired()) return;
            if (auto c = weakCard.lock()) {
                gameconfig_.groupClean(c);
                c->removeSelf();
            }
        });
    }
    return card;
}

void Promotions::tapCard(const nlohmann::json& record) {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    std::string appid = text(record, "appid");
    bool nook = cfg.runningasNook;
    StoreIds sheet{appid, appid, {"nook", "samsung"}};
    std::string address = nook ? Links::ratingAddress(sheet) : appid;
    if (!Links::isOpenable(address)) {
        say("promotion not opened: \"" + printable(appid) + "\" is not a web or store address");
        return;
    }
    gameconfig_.whenOnline("promote", kStoreOffline, [this, address] {
        logpr();
        rt_.links().open(address);
    });
}

// ---- the version notice and the logs ----

bool Promotions::readVersion(const nlohmann::json& value, double& out) {
    // The text is scanned by hand because strtod alone would accept "7.1b" as 7.1, and also
    // hexadecimal and "inf". For " 7.5 " start is 1 and end is 4, so "7.5" is converted. When the
    // result is false, out is left untouched.
    if (value.is_number()) {
        out = value.get<double>();
        return true;
    }
    if (!value.is_string()) return false;
    const std::string s = value.get<std::string>();
    size_t i = 0, n = s.size();
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so ".5" and "7." pass while "." and
    // "+" do not.
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t e = i + 1;
        if (e < n && (s[e] == '+' || s[e] == '-')) ++e;
        size_t expDigits = 0;
        while (e < n && std::isdigit(static_cast<unsigned char>(s[e]))) ++e, ++expDigits;
        // An exponent mark needs digits after it: "1e2" reads as 100, "1e" is rejected.
        if (expDigits == 0) return false;
        i = e;
    }
    size_t end = i;
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i != n) return false;
    out = std::strtod(s.substr(start, end - start).c_str(), nullptr);
    return true;
}

void Promotions::versionUpdate() {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    if (!cfg.promotions.gotpromotion) return;
    const nlohmann::json* r = record();
    if (!r || !isT(*r, "nag_version_update")) return;
    double running = 0, announced = 0;
    if (!readVersion(cfg.appversion, running)) return;
    if (!r->contains("appversion") || !readVersion((*r)["appversion"], announced)) return;
    if (!(running < announced)) return;
    gameconfig_.alert(cfg.title + " - New Version Available", kUpdateMessage + shown(*r, "update_txt", kUpdateTextBytes),
                      {"Update now", "Update later"},
                      [this, life = std::weak_ptr<char>(life_)](int button, const std::string&) {
                          if (life.expired() || button != 0) return;
                          gameconfig_.rateApp(kUpdateOffline);
                      });
}

void Promotions::logpr() {
    const nlohmann::json* r = record();
    if (!r || !isT(*r, "log_view")) return;
    for (const char* f : {"ribbon", "store", "fromid", "toid"})
        if (!r->contains(f) || (*r)[f].is_null()) return;
    auto value = [r](const char* f) {
        const nlohmann::json& v = (*r)[f];
        // Texts are taken directly because dump would wrap them in quotation marks; a number such
        // as 12 is dumped as "12".
        return queryEscaped(v.is_string() ? v.get<std::string>() : v.dump());
    };
    // log_pr must already end where a query parameter can begin, since no '?' or '&' is added
    // before storeid.
    send(gameconfig_.getAppConfig().promotions.log_pr + "storeid=" + value("store") + "&fromid=" + value("fromid") +
         "&toid=" + value("toid") + "&ribbon=" + value("ribbon"));
}

void Promotions::logerror(const std::string& code) {
    const PromotionSettings& p = gameconfig_.getAppConfig().promotions;
    if (!p.logerror) return;
    send(p.log_error + "key1=" + queryEscaped(p.promotefile) + "&key2=" + queryEscaped(p.key) +
         "&msg=" + queryEscaped(code));
}

// A log is sent once; its answer, and its failure, are ignored.
void Promotions::send(const std::string& address) {
    // The callback captures nothing, so an answer may arrive after the module is gone without
    // needing a life_ check.
    http().get(address, kLogAnswerBytes, [](const HttpOutcome&) {});
}

}  // namespace game
