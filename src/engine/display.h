// The scene graph: display groups and the objects they hold (images, shapes,
// lines, texts). A group owns its members; removing a member releases it, and
// from then on it is never drawn, hit or animated again, even while someone
// still holds a reference to it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/files.h"
#include "engine/geometry.h"

namespace eng {

class DisplayObject;
class Group;
class Stage;
template <class T>
using Ref = std::shared_ptr<T>;

enum class Kind { Group, Image, Rect, Circle, Line, Text };

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int id = 0;            // which finger
    float x = 0, y = 0;    // content coordinates
    float xStart = 0, yStart = 0;
    double time = 0;       // engine time in ms
    DisplayObject* target = nullptr;  // the object the event is delivered to
};

// Returns true when the touch was handled; delivery stops there.
using TouchListener = std::function<bool(const TouchEvent&)>;

enum class BlendMode { Normal, Add };

enum class GradientDirection { Down, Up, Right, Left };

// A solid colour, or a two-colour gradient running in one of four directions
// (for Down: `color` at the top edge, `color2` at the bottom edge).
struct Paint {
    Color color{1, 1, 1, 1};
    bool gradient = false;
    Color color2{1, 1, 1, 1};
    GradientDirection direction = GradientDirection::Down;

    static Paint solid(Color c) { return Paint{c, false, c, GradientDirection::Down}; }
    static Paint linear(Color from, Color to, GradientDirection dir) { return Paint{from, true, to, dir}; }
};

// Free-form fields that game code records on an object (a home position, a
// flag saying what the object stands for ...).
using PropValue = std::variant<double, std::string, bool>;
class Props {
public:
    void set(const std::string& key, PropValue v) { values_[key] = std::move(v); }
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    double num(const std::string& key, double fallback = 0) const;
    std::string str(const std::string& key, const std::string& fallback = "") const;
    bool flag(const std::string& key, bool fallback = false) const;
    void erase(const std::string& key) { values_.erase(key); }

private:
    std::map<std::string, PropValue> values_;
};

// Services a stage offers to the objects on it: text measurement and the
// checks on image files. Both may be absent (plain unit tests).
struct TextStyle;
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Size in content units of `text` laid out in `style`.
    virtual Vec2 measure(const std::string& text, const TextStyle& style) = 0;
    // The size of the lettering alone: a boxed text whose lettering is laid
    // out across the box's whole width (the window's) is as wide as its
    // widest line here.
    virtual Vec2 letteringSize(const std::string& text, const TextStyle& style) { return measure(text, style); }
};
class AssetChecker {
public:
    virtual ~AssetChecker() = default;
    // Reports, once, an image that cannot be found (newImage calls it).
    virtual void checkImage(Folder folder, const std::string& name) = 0;
    // Whether the file is there and is a picture this backend shows: its
    // header gives a size of at most kMostPicturePixels each way
    // (engine/picture_header.h), and it decodes to a picture at least a
    // pixel across. Only a plain file name is looked at; anything else is
    // false. It tells a picture from what is none (an error page, an empty
    // or cut PNG); a JPEG cut short still decodes, its missing part grey, so
    // whether a download came whole is for the download to know. It decodes
    // on the calling thread: a picture from outside is checked on a worker,
    // through pictureCheck.
    virtual bool imageDecodes(Folder folder, const std::string& name) = 0;
    // The same check of a file by its path, as a function that holds nothing
    // of the checker's, so that any thread may run it at any time (a
    // download's worker runs it on the file before it takes its place).
    // Empty when it passes, else why the file is not shown.
    using PictureCheck = std::function<std::string(const std::string& path)>;
    virtual PictureCheck pictureCheck() = 0;
};

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    explicit DisplayObject(Kind kind) : kind_(kind) {}
    virtual ~DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    Kind kind() const { return kind_; }
    bool isGroup() const { return kind_ == Kind::Group; }

    // Place, scale and turn about the object's own origin (its anchor point
    // for leaves), and opacity, which multiplies down through groups.
    float x = 0, y = 0;
    float xScale = 1, yScale = 1;
    float rotation = 0;  // degrees
    float alpha = 1;
    bool isVisible = true;
    // Hidden or fully transparent objects take no touches unless this is set.
    bool isHitTestable = false;
    // Kept above its siblings that are not: what is inserted or brought to
    // the front later still goes below it (an alert layer on the stage).
    bool staysOnTop = false;
    // A backdrop (an image or a rectangle: a screen's background picture, a
    // shade over the whole screen): in a letterboxed window or page it goes
    // on beyond the content area into the bars, out to the surface's edges,
    // where everything else is cut at the content's edge. A picture goes on
    // as itself repeated, every other copy mirrored, so that copies meet
    // edge to like edge; a rectangle goes on as its fill (square cornered,
    // a gradient keeping its end colours). The object is drawn, hit and
    // moved as any other; a backdrop in a group goes wherever the group
    // takes it.
    bool isBackdrop = false;
    // Shown in the strip below the content area (Stage::stripHeight)
    // instead of in the area, cut to the strip, with everything a group so
    // marked holds. Positions are content units as anywhere else: the strip
    // spans y 480 to 480 + stripHeight. A touch on the strip goes to these
    // objects (and the backdrops, which go on beneath it) and to nothing
    // else; a touch anywhere else never reaches them.
    bool inStrip = false;
    // Where the object's position sits within its own box: 0,0 top left,
    // 0.5,0.5 centre (the default), 1,1 bottom right. Groups have no anchor.
    float anchorX = 0.5f, anchorY = 0.5f;
    BlendMode blend = BlendMode::Normal;
    Props props;

    Group* parent() const { return parent_; }
    bool isRemoved() const { return removed_; }
    // True while the object hangs, through its parents, on a stage.
    bool isAlive() const;
    Stage* stage() const;
    // Whether it shows in the strip below the content: it, or a group that
    // holds it, is marked inStrip.
    bool showsInStrip() const;

    // Takes the object out of its group and releases it for good.
    void removeSelf();
    void toFront();
    void toBack();

    void setTouchListener(TouchListener listener) { touch_ = std::move(listener); }
    bool hasTouchListener() const { return static_cast<bool>(touch_); }
    // The listener runs from a copy: it may remove its own object (a button
    // that closes its screen) without pulling itself from under its feet.
    bool deliverTouch(const TouchEvent& event) {
        if (!touch_) return false;
        TouchListener fn = touch_;
        return fn(event);
    }

    void translate(float dx, float dy) { x += dx; y += dy; }
    void scale(float sx, float sy) { xScale *= sx; yScale *= sy; }

    // The object's own transform (parent space from local space).
    Affine localTransform() const { return Affine::translateRotateScale(x, y, rotation, xScale, yScale); }
    // Content space from local space, through every parent.
    Affine contentTransform() const;
    Vec2 localToContent(float lx, float ly) const { return contentTransform().apply({lx, ly}); }
    Vec2 contentToLocal(float cx, float cy) const { return contentTransform().inverse().apply({cx, cy}); }
    // The box in content units that covers the object (and, for a group, every
    // visible member).
    Bounds contentBounds() const;

    // The box in local units, before the object's own transform.
    virtual Bounds localBox() const { return {}; }
    // Whether a point in local units lies on the object.
    virtual bool hitLocal(Vec2 p) const { return localBox().contains(p); }

protected:
    friend class Group;
    virtual void release();
    void contentBoundsInto(const Affine& parentToContent, Bounds& out) const;

    Kind kind_;
    Group* parent_ = nullptr;
    bool removed_ = false;
    TouchListener touch_;
};

class ImageObject;
class RectObject;
class CircleObject;
class LineObject;
class TextObject;

class Group : public DisplayObject {
public:
    Group() : DisplayObject(Kind::Group) {}
    ~Group() override;

    int numChildren() const { return static_cast<int>(children_.size()); }
    // Members in drawing order, back to front; index 0 is the back.
    DisplayObject* child(int index) const;
    Ref<DisplayObject> childRef(int index) const;
    const std::vector<Ref<DisplayObject>>& children() const { return children_; }
    int indexOf(const DisplayObject* obj) const;

    // Adds obj in front of every member (taking it out of any group it was in).
    void insert(const Ref<DisplayObject>& obj);
    // Adds obj at position index (0 = back), clamped to the member count.
    void insert(int index, const Ref<DisplayObject>& obj);

    template <class T, class... A>
    Ref<T> add(A&&... args) {
        auto obj = std::make_shared<T>(std::forward<A>(args)...);
        insert(obj);
        return obj;
    }

    Ref<Group> newGroup();
    // An image file from the resource folder shown at w by h units, centred on (x, y).
    Ref<ImageObject> newImage(const std::string& file, float w, float h, float x = 0, float y = 0);
    // The same from any folder. An image of the documents or the downloads
    // folder (a downloaded picture) has no "@2x" file, and is read again
    // when the file changes on disk.
    Ref<ImageObject> newImage(Folder folder, const std::string& file, float w, float h, float x = 0,
                              float y = 0);
    // A rectangle w by h centred on (x, y); corner radius 0 for square corners.
    Ref<RectObject> newRect(float x, float y, float w, float h, float cornerRadius = 0);
    Ref<CircleObject> newCircle(float x, float y, float radius);
    Ref<LineObject> newLine(float x1, float y1, float x2, float y2, float width = 1);
    Ref<TextObject> newText(const std::string& text, float x, float y, const std::string& font, float size);
    // Text wrapped inside a box w wide (and h high; 0 = as high as the text).
    Ref<TextObject> newBoxText(const std::string& text, float x, float y, float w, float h,
                               const std::string& font, float size);
    Ref<TextObject> newEmbossedText(const std::string& text, float x, float y, const std::string& font,
                                    float size);

    Bounds localBox() const override;
    bool hitLocal(Vec2 p) const override;

protected:
    void release() override;

private:
    friend class DisplayObject;
    void detach(DisplayObject* obj);
    // Where obj may go at the front: after everything, or below the members
    // that stay on top.
    int topIndex(const DisplayObject* obj) const;
    std::vector<Ref<DisplayObject>> children_;
};

// The root of a scene. It is the only group without a parent that counts as alive.
class Stage : public Group {
public:
    Stage() = default;
    TextMeasurer* textMeasurer = nullptr;
    AssetChecker* assetChecker = nullptr;
    // The height, in content units, of a strip below the content area that
    // shows what stands beside the game rather than in it (a banner ad);
    // 0 when there is none. A window or page fits the content and the strip
    // together (engine/letterbox.h), so that the strip never covers the
    // content; what it shows is the inStrip objects.
    float stripHeight = 0;
};

// Common to the objects that are drawn: fill (tint for images), outline and size.
class ShapeObject : public DisplayObject {
public:
    using DisplayObject::DisplayObject;
    float width = 0, height = 0;
    Paint fill;
    Color strokeColor{0, 0, 0, 1};
    float strokeWidth = 0;

    void setFillColor(float r, float g, float b, float a = 1) { fill = Paint::solid({r, g, b, a}); }
    void setStrokeColor(float r, float g, float b, float a = 1) { strokeColor = {r, g, b, a}; }

    Bounds localBox() const override;
};

// A picture file shown at width by height units. The file is a plain name
// in its folder; any other name is never loaded.
class ImageObject : public ShapeObject {
public:
    ImageObject(std::string fileName, float w, float h, Folder from = Folder::Resources)
        : ShapeObject(Kind::Image), file(std::move(fileName)), folder(from) {
        width = w;
        height = h;
    }
    std::string file;
    Folder folder = Folder::Resources;
};

class RectObject : public ShapeObject {
public:
    RectObject(float w, float h, float radius) : ShapeObject(Kind::Rect), cornerRadius(radius) {
        width = w;
        height = h;
    }
    float cornerRadius = 0;
};

class CircleObject : public ShapeObject {
public:
    explicit CircleObject(float r) : ShapeObject(Kind::Circle), radius(r) {
        width = height = r * 2;
    }
    float radius = 0;
    bool hitLocal(Vec2 p) const override;
};

// A polyline; its points are relative to the object's position, which is the
// first point. Drawn with the stroke colour and width.
class LineObject : public DisplayObject {
public:
    LineObject() : DisplayObject(Kind::Line) {}
    std::vector<Vec2> points;
    Color strokeColor{1, 1, 1, 1};
    float strokeWidth = 1;
    void append(float px, float py) { points.push_back({px - x, py - y}); }
    Bounds localBox() const override;
};

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string font;
    float size = 12;
    float boxWidth = 0;   // 0: one line, as wide as the text
    float boxHeight = 0;  // 0: as high as the text
    TextAlign align = TextAlign::Left;
};

class TextObject : public DisplayObject {
public:
    TextObject(std::string text, TextStyle textStyle)
        : DisplayObject(Kind::Text), style(std::move(textStyle)), text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    TextStyle style;
    Paint fill = Paint::solid({1, 1, 1, 1});
    // Raised lettering: a light edge above left and a dark edge below right.
    bool embossed = false;

    // Size in content units: the box for boxed text, else the measured text.
    Vec2 size() const;
    Bounds localBox() const override;
    // Where lettering of the given size (content units) lies in the object's
    // own space: at the anchor for a one-line text; inside the box for boxed
    // text, at its top, placed by the alignment. The canvas draws it there.
    Bounds letteringBox(Vec2 lettering) const;
    // The upright box around the lettering as drawn, in content units, with
    // every scale and turn of the object and its groups; empty without a
    // measurer or with nothing to draw.
    Bounds contentLetteringBounds() const;
    // The widest the lettering is drawn at 1, 2 or 3 pixels a unit, in
    // content units of the text's own space: glyphs are hinted to whole
    // pixels, so the same text runs a little wider or narrower at some
    // pixel sizes than at others. 0 without a measurer.
    float drawnWidth() const;
    // Takes the font size down a point at a time until the lettering is at
    // most `width` units wide as drawn, or the size is down to `leastSize`;
    // whether it fits now. A boxed text is left as it is (it wraps), and so
    // is every text without a measurer.
    bool shrinkToWidth(float width, float leastSize = 8);

private:
    std::string text_;
};

}  // namespace eng
