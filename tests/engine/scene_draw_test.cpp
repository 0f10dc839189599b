// The scene walk letterboxed into surfaces of other shapes: everything cut
// at the content's edge but the backdrops, which go on into the bars (a
// picture as mirrored copies of itself, a rectangle as its fill), recorded
// by a canvas that keeps every piece with the cut it was given under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas.h"

using namespace eng;

namespace {

struct Piece {
    enum Kind { Fill, Image, Text } kind = Fill;
    std::optional<PixelBox> clip;
    std::string name;  // the picture's file or the text
    Quad quad{};
    std::vector<Vertex> triangles;
};

class Recorder : public Canvas {
public:
    std::vector<Piece> pieces;
    int clipCalls = 0;
    bool cutAtFinish = false;

    float pixelScale() const override { return scale; }
    void clear(Color) override { cut_.reset(); }
    void fill(const std::vector<Vertex>& tris, BlendMode) override { pieces.push_back({Piece::Fill, cut_, "", {}, tris}); }
    void image(Folder, const std::string& file, const Quad& q, Color, BlendMode) override {
        pieces.push_back({Piece::Image, cut_, file, q, {}});
    }
    Vec2 textPixels(const std::string&, const TextStyle&) override { return {40, 10}; }
    void text(const std::string& t, const TextStyle&, const Quad& q, Color, BlendMode) override {
        pieces.push_back({Piece::Text, cut_, t, q, {}});
    }
    void clip(const PixelBox* box) override {
        ++clipCalls;
        cut_ = box ? std::optional<PixelBox>(*box) : std::nullopt;
    }
    void finish() override { cutAtFinish = cut_.has_value(); }

    float scale = 1;

    std::vector<const Piece*> named(const std::string& name) const {
        std::vector<const Piece*> out;
        for (const Piece& p : pieces)
            if (p.name == name) out.push_back(&p);
        return out;
    }

private:
    std::optional<PixelBox> cut_;
};

// Does the point lie in the triangle (either way round)?
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    auto side = [](Vec2 p, Vec2 q, Vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

bool inQuad(Vec2 p, const Quad& q) { return inTriangle(p, q.p[0], q.p[1], q.p[2]) || inTriangle(p, q.p[0], q.p[2], q.p[3]); }

// Every pixel centre of the box (on a grid of `step`) under one of `pieces`.
int uncovered(const PixelBox& box, const std::vector<const Piece*>& pieces, int step = 7) {
    int missed = 0;
    for (int y = box.y0; y < box.y1; y += step)
        for (int x = box.x0; x < box.x1; x += step) {
            Vec2 c{x + 0.5f, y + 0.5f};
            bool in = std::any_of(pieces.begin(), pieces.end(), [&](const Piece* p) {
                if (p->kind == Piece::Image) return inQuad(c, p->quad);
                for (size_t i = 0; i + 2 < p->triangles.size(); i += 3)
                    if (inTriangle(c, p->triangles[i].pos, p->triangles[i + 1].pos, p->triangles[i + 2].pos)) return true;
                return false;
            });
            if (!in) ++missed;
        }
    return missed;
}

std::vector<const Piece*> under(const std::vector<const Piece*>& pieces, const PixelBox& cut) {
    std::vector<const Piece*> out;
    for (const Piece* p : pieces)
        if (p->clip == cut) out.push_back(p);
    return out;
}

// The main screen's kind of scene: a backdrop picture larger than the
// content, a panel and bars wider than it, a text.
struct Scene {
    Stage stage;
    Scene() {
        auto backdrop = stage.newImage("backdrop.jpg", 500, 710, 160, 240);
        backdrop->isBackdrop = true;
        stage.newRect(160, 428, 600, 100);
        stage.newImage("bar.png", 700, 8, 160, 380);
        stage.newText("Play", 160, 320, "font", 12);
    }
};

TEST(LetterboxedWalk, EverythingButTheBackdropIsCutAtTheContentsEdge) {
    Scene scene;
    Recorder canvas;
    drawLetterboxed(scene.stage, canvas, fitContent(1400, 480), 1400, 480);
    const PixelBox content{540, 0, 860, 480}, left{0, 0, 540, 480}, right{860, 0, 1400, 480};
    int fills = 0;
    for (const Piece& p : canvas.pieces) {
        if (p.name == "backdrop.jpg") {
            EXPECT_TRUE(p.clip == content || p.clip == left || p.clip == right);
            continue;
        }
        if (p.kind == Piece::Fill) ++fills;
        EXPECT_TRUE(p.clip == content) << "piece " << p.name << " (" << p.kind << ")";
    }
    EXPECT_EQ(fills, 1) << "the panel";
    EXPECT_EQ(canvas.named("bar.png").size(), 1u);
    EXPECT_EQ(canvas.named("Play").size(), 1u);
    // The backdrop itself, in the content, where it always was.
    auto inContent = under(canvas.named("backdrop.jpg"), content);
    ASSERT_EQ(inContent.size(), 1u);
    EXPECT_FLOAT_EQ(inContent[0]->quad.p[0].x, 540 - 90);
    EXPECT_FLOAT_EQ(inContent[0]->quad.p[0].y, -115);
    EXPECT_FALSE(canvas.cutAtFinish) << "the frame ends uncut";
}

TEST(LetterboxedWalk, ABackdropPictureFillsTheBarsWithMirroredCopies) {
    struct Shape {
        const char* what;
        int w, h;
    } shapes[] = {{"landscape", 1400, 480}, {"portrait", 320, 1200}, {"both ways off the picture", 2000, 2400}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        Scene scene;
        Recorder canvas;
        Letterbox box = fitContent(s.w, s.h);
        LetterboxPixels px = letterboxPixels(box, s.w, s.h);
        ASSERT_EQ(px.barCount, 2);
        drawLetterboxed(scene.stage, canvas, box, s.w, s.h);
        auto copies = canvas.named("backdrop.jpg");
        const float cw = 500 * box.scale, ch = 710 * box.scale;
        const float x0 = box.offsetX - 90 * box.scale, y0 = box.offsetY - 115 * box.scale;  // the picture's top left
        for (int b = 0; b < px.barCount; ++b) {
            auto in = under(copies, px.bars[b]);
            EXPECT_EQ(uncovered(px.bars[b], in), 0) << "bar " << b;
            for (const Piece* p : in) {
                // An upright copy of the picture's size, at a whole number of
                // pictures from it, mirrored across when that number is odd
                // across, and up and down when it is odd up or down.
                const Quad& q = p->quad;
                float left = std::min(q.p[0].x, q.p[1].x), top = std::min(q.p[0].y, q.p[3].y);
                EXPECT_NEAR(std::fabs(q.p[1].x - q.p[0].x), cw, 0.01f);
                EXPECT_NEAR(std::fabs(q.p[3].y - q.p[0].y), ch, 0.01f);
                EXPECT_FLOAT_EQ(q.p[0].y, q.p[1].y);
                EXPECT_FLOAT_EQ(q.p[0].x, q.p[3].x);
                long across = std::lround((left - x0) / cw), down = std::lround((top - y0) / ch);
                EXPECT_NEAR(left, x0 + across * cw, 0.05f);
                EXPECT_NEAR(top, y0 + down * ch, 0.05f);
                EXPECT_EQ(q.p[0].x > q.p[1].x, across % 2 != 0) << "copy " << across << "," << down;
                EXPECT_EQ(q.p[0].y > q.p[3].y, down % 2 != 0) << "copy " << across << "," << down;
            }
        }
    }
}

TEST(LetterboxedWalk, ABackdropRectangleFillsTheBarsWithItsFillAndAGradientsEndColours) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    struct Case {
        const char* what;
        int w, h;
        GradientDirection direction;
        Color first, second;  // in the bars above or left, below or right
    } cases[] = {
        {"across, in a landscape window", 1400, 480, GradientDirection::Right, red, blue},
        {"down, in a portrait one", 320, 1200, GradientDirection::Down, red, blue},
        {"up", 320, 1200, GradientDirection::Up, blue, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        auto shade = stage.newRect(160, 240, 100, 100);
        shade->fill = Paint::linear(red, blue, c.direction);
        shade->isBackdrop = true;
        shade->alpha = 0.5f;
        Recorder canvas;
        Letterbox box = fitContent(c.w, c.h);
        LetterboxPixels px = letterboxPixels(box, c.w, c.h);
        drawLetterboxed(stage, canvas, box, c.w, c.h);
        std::vector<const Piece*> fills;
        for (const Piece& p : canvas.pieces) fills.push_back(&p);
        for (int b = 0; b < px.barCount; ++b) {
            auto in = under(fills, px.bars[b]);
            EXPECT_EQ(uncovered(px.bars[b], in), 0) << "bar " << b;
            Color want = b == 0 ? c.first : c.second;
            want.a = 0.5f;
            for (const Piece* p : in)
                for (const Vertex& v : p->triangles) EXPECT_TRUE(v.color == want) << "bar " << b;
        }
        // In the content, the rectangle as it is.
        auto inContent = under(fills, px.content);
        ASSERT_EQ(inContent.size(), 1u);
        EXPECT_EQ(inContent[0]->triangles.size(), 6u);
    }
}

TEST(LetterboxedWalk, WithoutBarsNothingIsCutAndTheWalkIsThePlainOne) {
    Scene scene;
    Recorder letterboxed, plain;
    letterboxed.scale = plain.scale = 2;
    drawLetterboxed(scene.stage, letterboxed, fitContent(640, 960), 640, 960);
    drawScene(scene.stage, plain, Affine::scaleOffset(2, 0, 0));
    EXPECT_EQ(letterboxed.clipCalls, 0);
    ASSERT_EQ(letterboxed.pieces.size(), plain.pieces.size());
    for (size_t i = 0; i < plain.pieces.size(); ++i) {
        EXPECT_EQ(letterboxed.pieces[i].name, plain.pieces[i].name);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(letterboxed.pieces[i].quad.p[k].x, plain.pieces[i].quad.p[k].x);
    }
}

// A strip below the content (a banner): what shows there is cut to it and
// drawn at the content's scale, nothing of the content's reaches into it
// but the backdrops, and the screenshot of the 320 by 480 area fits the
// content above it as a window of that shape does.
TEST(LetterboxedWalk, TheStripsObjectsAreCutToItAndTheContentsStayOutOfIt) {
    Scene scene;
    scene.stage.stripHeight = 50;
    auto strip = scene.stage.newGroup();
    strip->inStrip = true;
    auto banner = strip->newGroup();
    banner->x = 160;
    banner->y = 505;
    banner->newRect(0, 0, 320, 50);
    banner->newText("Ad", 0, 0, "font", 12);
    // Drawn last, and reaching down over the strip: still the content's.
    scene.stage.newImage("hanger.png", 40, 80, 160, 470);

    struct Shape {
        const char* what;
        int w, h;
        PixelBox content, strip;
    } shapes[] = {
        {"a tall window", 320, 800, {0, 135, 320, 615}, {0, 615, 320, 665}},
        {"a window of the area's shape", 640, 960, {30, 0, 610, 869}, {30, 869, 610, 960}},
    };
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(sh.what);
        Recorder canvas;
        drawLetterboxed(scene.stage, canvas, fitContent(sh.w, sh.h, 50), sh.w, sh.h);
        auto ad = canvas.named("Ad");
        ASSERT_EQ(ad.size(), 1u);
        EXPECT_TRUE(ad[0]->clip == sh.strip);
        for (const Piece* p : canvas.named("hanger.png")) EXPECT_TRUE(p->clip == sh.content);
        EXPECT_EQ(canvas.named("Play").size(), 1u);
        EXPECT_TRUE(canvas.named("Play")[0]->clip == sh.content);
        // The banner's rectangle fills the strip, and the backdrop goes on
        // beneath it.
        std::vector<const Piece*> fills;
        for (const Piece& p : canvas.pieces)
            if (p.kind == Piece::Fill && p.clip == sh.strip) fills.push_back(&p);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(uncovered(sh.strip, fills), 0);
        auto backdrop = under(canvas.named("backdrop.jpg"), sh.strip);
        EXPECT_FALSE(backdrop.empty());
        EXPECT_EQ(uncovered(sh.strip, backdrop), 0);
    }

    // The screenshot: the 320 by 480 area at scale 2 is the second shape.
    Recorder shot;
    shot.scale = 2;
    drawAreaPicture(scene.stage, shot, 2);
    ASSERT_EQ(shot.named("Ad").size(), 1u);
    EXPECT_TRUE(shot.named("Ad")[0]->clip == (PixelBox{30, 869, 610, 960}));
    // Without a strip, the plain walk of the area.
    scene.stage.stripHeight = 0;
    Recorder plain;
    plain.scale = 2;
    drawAreaPicture(scene.stage, plain, 2);
    EXPECT_EQ(plain.clipCalls, 0);
    ASSERT_EQ(plain.named("Play").size(), 1u);
    // Lettering 40 pixels wide, centred on x = 160 units.
    EXPECT_FLOAT_EQ(plain.named("Play")[0]->quad.p[0].x, 2 * 160 - 20);
}

TEST(LetterboxedWalk, APictureTooSmallToRepeatStaysItself) {
    // A speck of a backdrop would take hundreds of thousands of copies.
    Stage stage;
    stage.newImage("speck.png", 1, 1, 160, 240)->isBackdrop = true;
    Recorder canvas;
    drawLetterboxed(stage, canvas, fitContent(1400, 480), 1400, 480);
    auto pieces = canvas.named("speck.png");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0]->clip == (PixelBox{540, 0, 860, 480}));
}

}  // namespace
