// The headless host: virtual frames, and pictures drawn by the software
// renderer checked pixel by pixel on small known scenes.
#include "engine/backends/headless/headless_host.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/picture_header.h"
#include "support/png_file.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Colour channels run from 0 to 255. Alpha is left out, so tests judge opacity by how far a colour
// has blended into what lies behind it.
struct Pixel {
    int r, g, b;
};

// Reads the pixel as one 32-bit value, so the surface has to have four bytes a pixel. The pitch is
// the length of a row in bytes, padding included; dividing it by 4 gives the step between rows in
// pixels. Nothing checks x and y against the surface's size.
Pixel at(SDL_Surface* s, int x, int y) {
    Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

// One opaque colour fills the whole picture, so a test can sample it anywhere, at any scale, and
// the colour alone tells which file was drawn. It writes straight to the path given and leaves the
// documents change count alone.
void writeSolidPng(const fs::path& p, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    IMG_SavePNG(s, p.c_str());
    SDL_FreeSurface(s);
}

// Writes a picture the way a download lands: into a temporary file that is
// then renamed over the old one, after which the documents folder's change
// count moves (eng::Http moves it once it has renamed).
void replaceWithSolidPng(const fs::path& p, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    // The temporary file lies beside its target, which keeps the rename within one file system,
    // where it replaces the old file in a single step.
    fs::path part = p.string() + ".part";
    writeSolidPng(part, w, h, r, g, b);
    fs::rename(part, p);
    // Moved before the rename, the count could prompt a look that still finds the old file, and
    // nothing would then prompt another.
    Files::documentsChanged();
}

// Binary mode keeps the bytes as they are, zeros included. A file that cannot be opened gives an
// empty string.
std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed by the time this returns. Like
// writeSolidPng, it does not move the change count.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test a fresh pair of folders, a runtime and a host over them. The content area is 320
// by 480 units with its origin at the top left, and shapes are placed by their centres; the
// sampling points in the tests are worked out from that.
struct HeadlessFixture : ::testing::Test {
    // The process id keeps test programs running at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("fq-headless-" + std::to_string(::getpid()));
    fs::path res = root / "res";
    fs::path docs = root / "docs";
    Runtime rt{1};
    std::unique_ptr<headless::HeadlessHost> host;

    void SetUp() override {
        fs::create_directories(res);
        fs::create_directories(docs);
        // Green for the plain file and blue for the double one: the colour on screen shows which
        // of the two was loaded.
        writeSolidPng(res / "tile.png", 4, 4, 0, 255, 0);
        writeSolidPng(res / "tile@2x.png", 8, 8, 0, 0, 255);
        std::ofstream(res / "broken.png") << "not a picture";
        host = std::make_unique<headless::HeadlessHost>(rt, res.string(), docs.string());
    }
    void TearDown() override {
        // The host works on rt and on the folders, so it goes before either of them does.
        host.reset();
        fs::remove_all(root);
    }
    // The caller owns the surface and frees it with SDL_FreeSurface. Its size is the content area
    // times the scale.
    SDL_Surface* draw(float scale) { return host->renderSurface(scale); }
    // At scale 1 a pixel is a unit, so x and y are stage coordinates. Each call draws a new
    // picture, which matters to tests about when a changed file is noticed.
    Pixel drawnAt(int x, int y) {
        SDL_Surface* s = draw(1);
        Pixel p = at(s, x, y);
        SDL_FreeSurface(s);
        return p;
    }
};

TEST_F(HeadlessFixture, FramesAreExactSixtiethsOfASecond) {
    int frames = 0;
    rt.addFrameListener([&](double) { ++frames; });
    // 1000 ms at 60 frames a second is exactly 60 frames, which puts the clock at 1000 with no
    // rounding left over.
    host->advance(1000);
    EXPECT_EQ(frames, 60);
    EXPECT_DOUBLE_EQ(host->now(), 1000);
    // 10 ms is 0.6 of a frame. The remainder is kept, so the next 10 ms make 1.2: one frame runs
    // and 0.2 stays owing.
    host->advance(10);  // not yet a whole frame
    EXPECT_EQ(frames, 60);
    host->advance(10);  // the two together are
    EXPECT_EQ(frames, 61);
    // A step runs one frame however little time is owing.
    host->step();
    EXPECT_EQ(frames, 62);
}

// The clock counts in sixtieths of a millisecond in 64 bits. A request past
// what that holds (a single huge one, or two that only together are) leaves
// the clock due as far as it counts, so later requests still run frames;
// NaN, zero and negative requests ask for nothing.
TEST(VirtualClockCount, AnyRequestLeavesTheClockCounting) {
    // A millisecond is 60 counts and a frame 1000, so this is the number of whole frames in the
    // largest count. The limit in milliseconds is the largest count over 60, about 1.537e17:
    // 1.4e17 fits, while 1.6e17 or twice 1.4e17 does not.
    constexpr int64_t kMostDue = std::numeric_limits<int64_t>::max() / 1000;
    const struct {
        const char* what;
        std::vector<double> requests;
    } huge[] = {
        {"2e17 ms", {2e17}},
        {"1.6e17 ms, just past the count", {1.6e17}},
        {"1e300 ms", {1e300}},
        {"the largest double", {std::numeric_limits<double>::max()}},
        {"infinity", {std::numeric_limits<double>::infinity()}},
        {"two of 1.4e17 ms, each within the count", {1.4e17, 1.4e17}},
    };
    for (const auto& c : huge) {
        VirtualClock clock;
        // The answer is the number of frames due and not yet run. These 60 are left standing, so
        // the huge requests are added to a count that is already above zero.
        EXPECT_EQ(clock.request(1000), 60) << c.what;
        int64_t due = 0;
        for (double ms : c.requests) due = clock.request(ms);
        EXPECT_EQ(due, kMostDue) << c.what;
        for (int i = 0; i < 3; ++i) clock.ranFrame();
        // 100 ms would be 6 more frames, yet the answer is the ceiling less the 3 just run. The
        // limit applies to all the time requested so far, not to what is still owing, so a full
        // count takes nothing more.
        EXPECT_EQ(clock.request(100), kMostDue - 3) << c.what << ": later requests still find frames due";
        // The time follows the frames run, not the time requested: 3 frames of 1000/60 ms are 50
        // ms.
        EXPECT_DOUBLE_EQ(clock.now(), 50) << c.what;
    }
    const struct {
        const char* what;
        double ms;
    } nothing[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"minus infinity", -std::numeric_limits<double>::infinity()},
        {"-1e300", -1e300},
        {"zero", 0},
    };
    for (const auto& c : nothing) {
        VirtualClock clock;
        EXPECT_EQ(clock.request(c.ms), 0) << c.what;
        // A NaN that got into the count, or a negative request subtracted from it, would show here
        // as something other than 60.
        EXPECT_EQ(clock.request(1000), 60) << c.what << ": the clock counts on as before";
    }
    VirtualClock clock;
    // 1.4e17 ms times 60 counts, over 1000 counts a frame, is 8.4e15 frames. The double holds
    // 1.4e17 exactly, so the comparison can be exact too.
    EXPECT_EQ(clock.request(1.4e17), 140000000000000LL * 60) << "the largest requests that fit are exact";
}

// Work started in one frame has its outcome at the start of the next one,
// however long it takes in real time: a slow network changes how long a run
// takes, never what happens in it.
TEST_F(HeadlessFixture, TheNextFrameWaitsForWorkStartedBefore) {
    std::vector<std::string> log;
    rt.addFrameListener([&](double now) { log.push_back("frame " + std::to_string(static_cast<int>(now))); });
    host->step();
    // The ticket is taken between the first and second steps, so the second step is the one that
    // has to wait for it. The lambda shares ownership of the ticket with this function.
    auto ticket = std::make_shared<WorkTicket>(rt.startWork());
    std::thread([ticket, &rt = rt, &log] {
        // Far longer in real time than the 16.67 ms a virtual frame stands for, so a step that did
        // not wait would log its frame before the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ticket->finish([&rt, &log] { log.push_back("answer at " + std::to_string(static_cast<int>(rt.now()))); });
    }).detach();
    host->step();
    host->step();
    // Times are cut to whole milliseconds: 16.67, 33.33 and 50. The answer already sees the second
    // frame's time but comes before that frame's listener.
    EXPECT_EQ(log, (std::vector<std::string>{"frame 16", "answer at 33", "frame 33", "frame 50"}));
}

// Turned by 45 degrees, the 40-unit square reaches 28.3 units from its centre along the axes. The
// point 24 below the centre lies in the diamond but outside the unturned square, which reaches
// only 20. The point 18 right and 18 down lies in the unturned square but outside the diamond,
// since 18 + 18 is more than 28.3. Together they tell turned from unturned.
TEST_F(HeadlessFixture, TurnedRectangleCoversItsDiamondOnly) {
    auto r = rt.stage().newRect(160, 240, 40, 40);
    r->rotation = 45;
    r->setFillColor(1, 0, 0);
    for (float scale : {1.0f, 2.0f}) {
        SDL_Surface* s = draw(scale);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, static_cast<int>(320 * scale));
        auto inside = at(s, static_cast<int>(160 * scale), static_cast<int>(264 * scale));
        auto outside = at(s, static_cast<int>(178 * scale), static_cast<int>(258 * scale));
        EXPECT_EQ(inside.r, 255);
        EXPECT_EQ(inside.g, 0);
        EXPECT_EQ(outside.r, 0) << "corner of the unturned box stays empty";
        SDL_FreeSurface(s);
    }
}

// White over the black backdrop turns opacity directly into brightness: 0.5 of 255 is about 128.
// In the group, 0.5 times 0.5 leaves a quarter, about 64. The tolerance of 2 allows for rounding
// in the blend.
TEST_F(HeadlessFixture, OpacityBlendsAndMultipliesThroughGroups) {
    auto white = rt.stage().newRect(50, 50, 40, 40);
    white->alpha = 0.5f;
    auto g = rt.stage().newGroup();
    g->alpha = 0.5f;
    auto inner = g->newRect(150, 50, 40, 40);
    inner->alpha = 0.5f;
    SDL_Surface* s = draw(1);
    EXPECT_NEAR(at(s, 50, 50).g, 128, 2);
    EXPECT_NEAR(at(s, 150, 50).g, 64, 2);
    SDL_FreeSurface(s);
}

// The first rectangle spans x from 80 to 120 and the second from 90 to 130. At 105 they overlap,
// so the order decides the colour; at 125 there is only the second, which shows that sending it
// back has not hidden it altogether.
TEST_F(HeadlessFixture, LaterMembersDrawInFront) {
    auto a = rt.stage().newRect(100, 100, 40, 40);
    a->setFillColor(1, 0, 0);
    auto b = rt.stage().newRect(110, 100, 40, 40);
    b->setFillColor(0, 0, 1);
    SDL_Surface* s = draw(1);
    EXPECT_EQ(at(s, 105, 100).b, 255);
    SDL_FreeSurface(s);
    b->toBack();
    s = draw(1);
    EXPECT_EQ(at(s, 105, 100).r, 255);
    EXPECT_EQ(at(s, 125, 100).b, 255);
    SDL_FreeSurface(s);
}

// Drawn at scale 2, the rectangle's 50 to 150 units become pixels 100 to 300. The two gradient
// samples lie a tenth of the height in from the top and from the bottom, so the leading colour is
// near 230 and the other near 26.
TEST_F(HeadlessFixture, GradientRoundedCornersAndOutline) {
    auto r = rt.stage().newRect(100, 100, 100, 100, 30);
    r->fill = Paint::linear({1, 0, 0, 1}, {0, 0, 1, 1}, GradientDirection::Down);
    r->strokeWidth = 4;
    r->setStrokeColor(0, 1, 0);
    SDL_Surface* s = draw(2);
    auto top = at(s, 200, 120), bottom = at(s, 200, 280);
    EXPECT_GT(top.r, 180);
    EXPECT_LT(top.b, 80);
    EXPECT_GT(bottom.b, 180);
    EXPECT_LT(bottom.r, 80);
    // Pixel 104 is unit 52, and the corner's circle has its centre at unit 80. The distance is 28
    // times the root of 2, about 39.6, beyond the radius of 30 plus the 2 units of outline outside
    // it.
    auto corner = at(s, 104, 104);  // cut away by the 30-unit radius
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    auto edge = at(s, 100, 200);  // the outline straddles the left edge (x = 50)
    EXPECT_EQ(edge.g, 255);
    SDL_FreeSurface(s);
}

// The picture's left edge is at x = 90 and the 2-unit outline lies half on either side of it, from
// 89 to 91. The outline has its own colour and leaves the picture's green untinted.
TEST_F(HeadlessFixture, ImagesCanHaveAnOutline) {
    auto img = rt.stage().newImage("tile.png", 20, 20, 100, 100);
    img->strokeWidth = 2;
    img->setStrokeColor(1, 0, 0);
    SDL_Surface* s = draw(1);
    EXPECT_EQ(at(s, 90, 100).r, 255) << "on the left edge";
    EXPECT_EQ(at(s, 100, 100).g, 255) << "the picture inside";
    EXPECT_EQ(at(s, 100, 100).r, 0);
    SDL_FreeSurface(s);
}

// The tint multiplies the file's colours, so half of green 255 is about 128. The file chosen
// depends on the scale of the picture being drawn: the same image objects are green at scale 1 and
// blue at scale 2.
TEST_F(HeadlessFixture, ImagesTakeTheDoubleFileAtScaleTwoAndTheirTint) {
    auto img = rt.stage().newImage("tile.png", 20, 20, 100, 100);
    auto tinted = rt.stage().newImage("tile.png", 20, 20, 200, 100);
    tinted->setFillColor(0.5f, 0.5f, 0.5f);
    SDL_Surface* s1 = draw(1);
    EXPECT_EQ(at(s1, 100, 100).g, 255);
    EXPECT_NEAR(at(s1, 200, 100).g, 128, 2);
    // 15 units from the centre is past the 10 the image should reach, so the size comes from
    // newImage and not from the file's own 4 by 4 pixels.
    EXPECT_EQ(at(s1, 115, 100).g, 0) << "drawn at 20 by 20 units";
    SDL_FreeSurface(s1);
    SDL_Surface* s2 = draw(2);
    EXPECT_EQ(at(s2, 200, 200).b, 255);
    EXPECT_EQ(at(s2, 200, 200).g, 0);
    SDL_FreeSurface(s2);
}

// Two images share one missing name and the scene is drawn twice, so a report made per image or
// per picture would appear more than once.
TEST_F(HeadlessFixture, MissingAndBrokenImagesAreReportedOnceByName) {
    ::testing::internal::CaptureStderr();
    rt.stage().newImage("nothere.png", 10, 10);
    rt.stage().newImage("nothere.png", 10, 10);
    rt.stage().newImage("broken.png", 10, 10);
    SDL_FreeSurface(draw(1));
    SDL_FreeSurface(draw(1));
    std::string err = ::testing::internal::GetCapturedStderr();
    // The decoder's own wording after "decoded: " is copied from the output itself, so only the
    // fixed text is really compared. A second report for broken.png would be copied along with it
    // and pass; the find and rfind checks below catch that.
    EXPECT_EQ(err, "image nothere.png: missing\nimage broken.png: cannot be decoded: " +
                       err.substr(err.find("decoded: ") + 9));
    EXPECT_EQ(err.find("nothere"), err.rfind("nothere"));
    EXPECT_EQ(err.find("broken"), err.rfind("broken"));
}

// A downloaded picture, 328 by 158 pixels shown at 164 by 79 units, comes
// from the documents folder: not the resource file of the same name, and
// never a "@2x" file beside it.
TEST_F(HeadlessFixture, DocumentsImagesComeFromTheDocumentsFolderAlone) {
    // Each file has its own colour: red for the right one, blue for the double file beside it,
    // green for the resource of the same name.
    writeSolidPng(docs / "promo.png", 328, 158, 255, 0, 0);
    writeSolidPng(docs / "promo@2x.png", 656, 316, 0, 0, 255);
    writeSolidPng(res / "promo.png", 4, 4, 0, 255, 0);
    auto promo = rt.stage().newImage(Folder::Documents, "promo.png", 164, 79, 160, 100);
    EXPECT_EQ(promo->folder, Folder::Documents);
    auto shipped = rt.stage().newImage("promo.png", 20, 20, 160, 300);
    EXPECT_EQ(shipped->folder, Folder::Resources);
    for (float scale : {1.0f, 2.0f}) {
        SDL_Surface* s = draw(scale);
        auto px = [&](float x, float y) { return at(s, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        // The image spans x from 78 to 242 and y from 60.5 to 139.5. The corner sample is about 2
        // units inside it and the outside sample 2 units to the left of it.
        Pixel centre = px(160, 100), corner = px(80, 62), outside = px(76, 100);
        EXPECT_EQ(centre.r, 255) << "scale " << scale;
        EXPECT_EQ(centre.g + centre.b, 0) << "scale " << scale;
        EXPECT_EQ(corner.r, 255) << "scale " << scale << ": the picture fills its 164 by 79 units";
        EXPECT_EQ(outside.r + outside.g + outside.b, 0) << "scale " << scale;
        EXPECT_EQ(px(160, 300).g, 255) << "scale " << scale << ": the resource of the same name";
        SDL_FreeSurface(s);
    }
}

// A new download of the same name shows on the next picture once the
// documents folder's change count has moved, however the file changed; until
// the count moves no picture looks at the file at all. Each way differs from
// the old file in one thing alone (a new file renamed over it, a later time,
// another size), so the clock's resolution and the encoder's choices cannot
// hide a way that is missed.
TEST_F(HeadlessFixture, AReplacedDocumentsImageShowsItsNewPicture) {
    fs::path p = docs / "promo.png";
    writeSolidPng(p, 328, 158, 255, 0, 0);
    rt.stage().newImage(Folder::Documents, "promo.png", 164, 79, 160, 100);
    // Besides checking the start, this draws the old picture once, so the cases below replace a
    // file that has already been loaded.
    ASSERT_EQ(drawnAt(160, 100).r, 255);
    auto sameTime = [](const fs::path& from, const fs::path& to) { fs::last_write_time(to, fs::last_write_time(from)); };
    const struct {
        const char* how;
        std::function<void()> replace;
        bool sameSize;
        Pixel expected;
    } downloads[] = {
        {"renamed over it, in the same instant",
         [&] {
             fs::path part = docs / "promo.png.part";
             writeSolidPng(part, 328, 158, 0, 255, 0);
             // The new file takes the old one's time before the rename, and its equal dimensions
             // are meant to give an equal size, which leaves only the file's identity to differ.
             sameTime(p, part);
             fs::rename(part, p);
         },
         true, {0, 255, 0}},
        {"rewritten in place a second later",
         [&] {
             auto before = fs::last_write_time(p);
             writeSolidPng(p, 328, 158, 0, 0, 255);
             // Set by hand, as two writes in quick succession could otherwise get the same time.
             // The file is the same one, at the same size.
             fs::last_write_time(p, before + std::chrono::seconds(1));
         },
         true, {0, 0, 255}},
        {"rewritten in place in the same instant, at another size",
         [&] {
             auto before = fs::last_write_time(p);
             writeSolidPng(p, 100, 50, 255, 255, 0);
             fs::last_write_time(p, before);
         },
         false, {255, 255, 0}},
    };
    // The colour the last picture should have had. The cases build on one another, from red to
    // green to blue to yellow, so their order matters.
    Pixel shown{255, 0, 0};
    auto expectShown = [&](Pixel want, const std::string& what) {
        Pixel now = drawnAt(160, 100);
        EXPECT_EQ(now.r, want.r) << what;
        EXPECT_EQ(now.g, want.g) << what;
        EXPECT_EQ(now.b, want.b) << what;
    };
    for (const auto& d : downloads) {
        auto sizeBefore = fs::file_size(p);
        d.replace();
        // File sizes come from the encoder, so the premise of each case is checked before its
        // result is relied on.
        ASSERT_EQ(fs::file_size(p) == sizeBefore, d.sameSize) << d.how << ": the case needs files of "
                                                               << (d.sameSize ? "one size" : "two sizes");
        // The file on disk is already the new one here, but the old picture must still show.
        expectShown(shown, std::string(d.how) + ", before the count moved");
        Files::documentsChanged();
        expectShown(d.expected, d.how);
        shown = d.expected;
    }

    // Written through Files, as the game writes: the count moves by itself.
    writeSolidPng(root / "magenta.png", 328, 158, 255, 0, 255);
    // Files takes the documents folder first, while HeadlessHost takes the resources first. Both
    // are strings, so swapping them would still compile.
    Files files(docs.string(), res.string());
    ASSERT_TRUE(files.writeText("promo.png", contentOf(root / "magenta.png")));
    expectShown({255, 0, 255}, "written through Files");
}

// What cannot be shown draws nothing, is reported once, and a picture that
// turns up later is shown after all. One that goes away stops being drawn.
TEST_F(HeadlessFixture, DocumentsImagesThatCannotBeShownDrawNothing) {
    std::string png = contentOf(res / "tile.png");
    writeBytes(docs / "garbage.png", "<html>not found</html>");
    writeBytes(docs / "empty.png", "");
    writeBytes(docs / "cut.png", png.substr(0, png.size() / 2));
    // A folder with a picture's name: it exists, but it is to be reported as missing rather than
    // as undecodable.
    fs::create_directories(docs / "folder.png");
    writeSolidPng(docs / "leaving.png", 8, 8, 255, 0, 0);
    // With white over the whole content area, an image that draws nothing leaves white, and even a
    // black box in its place would be noticed.
    rt.stage().newRect(160, 240, 320, 480)->setFillColor(1, 1, 1);
    ::testing::internal::CaptureStderr();
    const char* names[] = {"gone.png", "garbage.png", "empty.png", "cut.png", "folder.png", "leaving.png"};
    // The centres are at 30, 70, 110 and so on to 230. At 20 units wide the images do not touch,
    // so each sample belongs to one name.
    for (int i = 0; i < 6; ++i) rt.stage().newImage(Folder::Documents, names[i], 20, 20, 30.0f + 40 * i, 100);
    auto shows = [&](SDL_Surface* s, int i) {
        Pixel p = at(s, 30 + 40 * i, 100);
        return !(p.r == 255 && p.g == 255 && p.b == 255);
    };

    SDL_Surface* s = draw(1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(shows(s, i)) << names[i];
    EXPECT_TRUE(shows(s, 5));
    SDL_FreeSurface(s);
    // No documentsChanged call follows, so the removal itself has to move the count for the next
    // picture to drop the image.
    ASSERT_TRUE(Files(docs.string(), res.string()).remove("leaving.png"));
    // The second round would bring out a report that is repeated with every picture.
    for (int round = 0; round < 2; ++round) {
        s = draw(1);
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(shows(s, i)) << names[i] << " in round " << round;
        SDL_FreeSurface(s);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* line : {"documents image gone.png: missing\n", "documents image garbage.png: cannot be decoded",
                             "documents image empty.png: cannot be decoded", "documents image cut.png: cannot be decoded",
                             "documents image folder.png: missing\n", "documents image leaving.png: missing\n"}) {
        auto first = err.find(line);
        EXPECT_NE(first, std::string::npos) << line << " in:\n" << err;
        // The search goes on one character past the first find, so it sees only a second copy of
        // the line.
        EXPECT_EQ(err.find(line, first + 1), std::string::npos) << line << " reported twice";
    }

    replaceWithSolidPng(docs / "gone.png", 8, 8, 0, 0, 255);
    replaceWithSolidPng(docs / "cut.png", 8, 8, 0, 0, 255);
    s = draw(1);
    EXPECT_EQ(at(s, 30, 100).b, 255) << "gone.png, downloaded after all";
    // White has full blue as well, so it is the missing red that shows the blue picture is there.
    EXPECT_EQ(at(s, 30, 100).r, 0);
    EXPECT_EQ(at(s, 150, 100).b, 255) << "cut.png, downloaded again whole";
    EXPECT_EQ(at(s, 150, 100).r, 0);
    SDL_FreeSurface(s);
}

// Only plain names are looked up: a name that would reach out of its folder
// finds nothing, even where a picture lies at the place it names.
TEST_F(HeadlessFixture, DocumentsImagesWithPathsInTheirNamesAreNeverLoaded) {
    // A real picture lies at each place the four names point to. A lookup that followed the path
    // would draw red over the white, so white shows the name was refused and not merely that no
    // file was found.
    writeSolidPng(root / "outside.png", 8, 8, 255, 0, 0);
    fs::create_directories(docs / "sub");
    writeSolidPng(docs / "sub" / "inner.png", 8, 8, 255, 0, 0);
    writeSolidPng(res / "inner.png", 8, 8, 255, 0, 0);
    rt.stage().newRect(160, 240, 320, 480)->setFillColor(1, 1, 1);
    ::testing::internal::CaptureStderr();
    rt.stage().newImage(Folder::Documents, "../outside.png", 20, 20, 50, 100);
    rt.stage().newImage(Folder::Documents, "sub/inner.png", 20, 20, 100, 100);
    rt.stage().newImage(Folder::Documents, "../res/inner.png", 20, 20, 150, 100);
    rt.stage().newImage("../docs/sub/inner.png", 20, 20, 200, 100);
    SDL_Surface* s = draw(1);
    std::string err = ::testing::internal::GetCapturedStderr();
    for (int x : {50, 100, 150, 200}) {
        Pixel p = at(s, x, 100);
        EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << "at " << x;
    }
    SDL_FreeSurface(s);
    EXPECT_EQ(err,
              "documents image ../outside.png: not a plain file name\n"
              "documents image sub/inner.png: not a plain file name\n"
              "documents image ../res/inner.png: not a plain file name\n"
              "image ../docs/sub/inner.png: not a plain file name\n");
}

// The check the game makes on a download before it shows it, through the
// stage's asset checker as the game sees it.
TEST_F(HeadlessFixture, ImageDecodesOnlyForAWholePictureUnderAPlainName) {
    writeSolidPng(docs / "promo.png", 328, 158, 255, 0, 0);
    SDL_Surface* photo = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(photo, nullptr, SDL_MapRGB(photo->format, 10, 200, 30));
    ASSERT_EQ(IMG_SaveJPG(photo, (docs / "photo.jpg").c_str(), 80), 0) << IMG_GetError();
    SDL_FreeSurface(photo);
    // A JPEG under a PNG's name is still a picture: the content decides.
    fs::copy_file(docs / "photo.jpg", docs / "photo.png");
    std::string png = contentOf(docs / "promo.png");
    writeBytes(docs / "cut.png", png.substr(0, png.size() - 20));
    writeBytes(docs / "header-only.png", png.substr(0, 40));
    writeBytes(docs / "garbage.png", "<html>503 Service Unavailable</html>");
    writeBytes(docs / "empty.png", "");
    fs::create_directories(docs / "folder.png");
    fs::create_directories(docs / "sub");
    writeSolidPng(docs / "sub" / "inner.png", 8, 8, 255, 0, 0);
    writeSolidPng(root / "outside.png", 8, 8, 255, 0, 0);
    fs::create_directories(docs / "downloads");
    writeSolidPng(docs / "downloads" / "fetched.png", 20, 10, 0, 0, 255);
    writeBytes(docs / "downloads" / "huge.png", testsupport::greyPng(40000, 40000, 0));
    writeBytes(docs / "downloads" / "largest.png", testsupport::greyPng(4096, 4096, 4096));
    writeBytes(docs / "downloads" / "wider.png", testsupport::greyPng(4097, 1, 1));

    AssetChecker* checker = rt.stage().assetChecker;
    ASSERT_NE(checker, nullptr);
    const struct {
        Folder folder;
        const char* name;
        bool decodes;
    } cases[] = {
        {Folder::Documents, "promo.png", true},
        {Folder::Documents, "photo.jpg", true},
        {Folder::Documents, "photo.png", true},
        {Folder::Documents, "cut.png", false},
        {Folder::Documents, "header-only.png", false},
        {Folder::Documents, "garbage.png", false},
        {Folder::Documents, "empty.png", false},
        {Folder::Documents, "missing.png", false},
        {Folder::Documents, "folder.png", false},
        {Folder::Documents, "sub/inner.png", false},
        {Folder::Documents, "../outside.png", false},
        {Folder::Documents, "..", false},
        {Folder::Documents, "", false},
        {Folder::Documents, "tile.png", false},  // a resource, not a document
        {Folder::Resources, "tile.png", true},
        {Folder::Resources, "broken.png", false},
        {Folder::Resources, "promo.png", false},
        {Folder::Resources, "../docs/promo.png", false},
        // The downloads folder holds its own files, and no others.
        {Folder::Downloads, "fetched.png", true},
        {Folder::Downloads, "promo.png", false},
        {Folder::Downloads, "../promo.png", false},
        {Folder::Documents, "fetched.png", false},
        {Folder::Documents, "downloads", false},
        // Measured before it is decoded: a picture larger than any the game
        // shows is none, whatever it holds.
        {Folder::Downloads, "largest.png", true},
        {Folder::Downloads, "wider.png", false},
        {Folder::Downloads, "huge.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checker->imageDecodes(c.folder, c.name), c.decodes)
            << static_cast<int>(c.folder) << " \"" << c.name << '"';

    // The check a worker runs: the same answers by path, with the reason.
    AssetChecker::PictureCheck check = checker->pictureCheck();
    EXPECT_EQ(check((docs / "downloads" / "fetched.png").string()), "");
    EXPECT_EQ(check((docs / "downloads" / "huge.png").string()), "it is 40000 by 40000 pixels, more than 4096 by 4096");
    EXPECT_EQ(check((docs / "downloads" / "largest.png").string()), "");
    EXPECT_NE(check((docs / "cut.png").string()), "");
    EXPECT_NE(check((docs / "missing.png").string()), "");

    // A host without a documents folder has no documents images at all.
    Runtime other{1};
    headless::HeadlessHost bare(other, res.string(), "");
    EXPECT_TRUE(other.stage().assetChecker->imageDecodes(Folder::Resources, "tile.png"));
    EXPECT_FALSE(other.stage().assetChecker->imageDecodes(Folder::Documents, "tile.png"));
}

// The size a header gives is the size the decoder makes, for files the
// image library writes itself and a GIF as the smallest encoders write it.
TEST_F(HeadlessFixture, AHeaderMeasuresWhatTheDecoderMakes) {
    SDL_Surface* photo = SDL_CreateRGBSurfaceWithFormat(0, 37, 23, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(photo, nullptr, SDL_MapRGB(photo->format, 200, 100, 30));
    ASSERT_EQ(IMG_SavePNG(photo, (root / "a.png").c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(photo, (root / "a.jpg").c_str(), 90), 0);
    ASSERT_EQ(SDL_SaveBMP(photo, (root / "a.bmp").c_str()), 0);
    SDL_FreeSurface(photo);
    writeBytes(root / "a.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0,\0\0\0\0"
                                           "\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                           43));
    writeBytes(root / "grey.png", testsupport::greyPng(300, 7, 7));
    for (const char* name : {"a.png", "a.jpg", "a.bmp", "a.gif", "grey.png"}) {
        SCOPED_TRACE(name);
        std::string path = (root / name).string(), why;
        PictureHeader h = readPictureHeaderOf(path);
        ASSERT_TRUE(h.fits()) << h.problem;
        SDL_Surface* s = sdl::ImageFiles::decodeFile(path, why);
        ASSERT_NE(s, nullptr) << why;
        EXPECT_EQ(static_cast<uint32_t>(s->w), h.width);
        EXPECT_EQ(static_cast<uint32_t>(s->h), h.height);
        SDL_FreeSurface(s);
    }
}

// A picture whose header says it is huge is never decoded (it would take
// gigabytes): it draws as nothing, said once, and the screenshot is whole.
TEST_F(HeadlessFixture, APictureTooLargeForItsHeaderDrawsNothing) {
    fs::create_directories(docs / "downloads");
    writeBytes(docs / "downloads" / "huge.png", testsupport::greyPng(40000, 40000, 0));
    writeSolidPng(docs / "downloads" / "small.png", 20, 20, 255, 0, 0);
    rt.stage().newRect(160, 240, 320, 480)->setFillColor(1, 1, 1);
    rt.stage().newImage(Folder::Downloads, "huge.png", 164, 79, 160, 100);
    rt.stage().newImage(Folder::Downloads, "small.png", 20, 20, 160, 300);
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        SDL_Surface* s = draw(1);
        ASSERT_NE(s, nullptr);
        Pixel p = at(s, 160, 100), q = at(s, 160, 300);
        EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << "round " << round;
        EXPECT_EQ(q.r, 255) << "round " << round;
        EXPECT_EQ(q.g + q.b, 0) << "round " << round;
        SDL_FreeSurface(s);
    }
    fs::path shot = root / "shot.png";
    std::string error;
    ASSERT_TRUE(host->screenshot(shot.string(), 2, error)) << error;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "downloaded image huge.png: cannot be decoded: it is 40000 by 40000 pixels, more than 4096 by 4096\n");
    SDL_Surface* written = IMG_Load(shot.c_str());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->w, 640);
    EXPECT_EQ(written->h, 960);
    SDL_FreeSurface(written);
}

// The surface is twice the stage's size, so halving pixel positions gives units to compare with
// the measured box. The count of lit pixels inside proves that text was drawn at all; without it,
// an empty picture would pass the check for pixels outside.
TEST_F(HeadlessFixture, TextIsDrawnInsideItsMeasuredBox) {
    auto t = rt.stage().newText("HELLO", 160, 240, "Rockwell", 30);
    Bounds b = t->contentBounds();
    EXPECT_GT(b.width(), 60);
    EXPECT_LT(b.width(), 160);
    EXPECT_NEAR(b.centre().x, 160, 0.5);
    SDL_Surface* s = draw(2);
    int lit = 0, litOutside = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            // Skips the faint, smoothed edges of the letters, so only pixels at least half lit
            // count.
            if (at(s, x, y).r < 128) continue;
            bool inside = b.contains({x / 2.0f, y / 2.0f});
            (inside ? lit : litOutside)++;
        }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(litOutside, 0);
    SDL_FreeSurface(s);
}

// The height is given as 0, yet the size reports more than three lines of text: the height follows
// the wrapping, while the width stays at exactly the 100 asked for.
TEST_F(HeadlessFixture, BoxedTextWrapsWithinItsWidth) {
    auto t = rt.stage().newBoxText("one two three four five six seven eight nine ten", 160, 240, 100, 0,
                                   "Architects Daughter", 16);
    Vec2 single = rt.stage().newText("one", 0, 0, "Architects Daughter", 16)->size();
    Vec2 sz = t->size();
    EXPECT_FLOAT_EQ(sz.x, 100);
    EXPECT_GT(sz.y, single.y * 3);
}

TEST_F(HeadlessFixture, ScreenshotWritesAPngOfTheContentArea) {
    rt.stage().newRect(160, 240, 320, 480)->setFillColor(0, 1, 0);
    fs::path out = res / "shot.png";
    std::string error;
    ASSERT_TRUE(host->screenshot(out.string(), 1.5f, error)) << error;
    SDL_Surface* s = IMG_Load(out.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 480);
    EXPECT_EQ(s->h, 720);
    SDL_FreeSurface(s);
    // A folder that does not exist makes the write fail, which has to come back as false with a
    // message. A scale of 0 is refused as well.
    EXPECT_FALSE(host->screenshot((res / "no" / "such" / "dir.png").string(), 1, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(host->screenshot(out.string(), 0, error));
}

// The smallest pictures: one pixel across is the least that can be written;
// a scale that leaves no pixel is refused before anything is drawn.
TEST_F(HeadlessFixture, ScreenshotsOfLessThanAPixelAreRefused) {
    rt.stage().newRect(160, 240, 320, 480)->setFillColor(0, 1, 0);
    // 0.00625 times 320 by 480 is exactly 2 by 3. 0.0016 gives 0.512 by 0.768, and both round up
    // to 1.
    const struct {
        float scale;
        int w, h;
    } written[] = {{0.00625f, 2, 3}, {0.0016f, 1, 1}};
    for (const auto& c : written) {
        fs::path out = res / "tiny.png";
        std::string error;
        ASSERT_TRUE(host->screenshot(out.string(), c.scale, error)) << c.scale << ": " << error;
        SDL_Surface* s = IMG_Load(out.c_str());
        ASSERT_NE(s, nullptr) << c.scale;
        EXPECT_EQ(s->w, c.w) << c.scale;
        EXPECT_EQ(s->h, c.h) << c.scale;
        SDL_FreeSurface(s);
        // Removed after each scale, so the next one cannot pass by reading an earlier file.
        fs::remove(out);
    }
    // The narrower side decides: 320 times 1/640 is the half pixel that still rounds to one.
    // 0.0015 gives 0.48, which rounds to none, although the taller side, at 0.72, would have had a
    // pixel.
    for (float scale : {0.0015f, 0.001f, 1e-30f}) {
        fs::path out = res / "none.png";
        std::string error;
        EXPECT_FALSE(host->screenshot(out.string(), scale, error)) << scale;
        EXPECT_NE(error.find("must be at least 1/640"), std::string::npos) << scale << ": " << error;
        EXPECT_FALSE(fs::exists(out)) << scale;
    }
}

}  // namespace
