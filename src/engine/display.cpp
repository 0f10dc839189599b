// Scene graph: membership, removal, front-to-back order, transforms, bounds
// and hit shapes of display objects.
#include "engine/display.h"

#include <algorithm>

namespace eng {

// A flag stored under the key reads as 1 or 0, but a string is never parsed: it gives the
// fallback, just as a missing key does.
double Props::num(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* d = std::get_if<double>(&it->second)) return *d;
    if (auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
    return fallback;
}

// There is no conversion to text here: a number or a flag under the key gives the fallback.
std::string Props::str(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

// A stored number counts as true unless it is 0; a stored string gives the fallback whatever it
// says.
bool Props::flag(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    if (auto* d = std::get_if<double>(&it->second)) return *d != 0;
    return fallback;
}

// ---- DisplayObject ----

bool DisplayObject::isAlive() const {
    const DisplayObject* o = this;
    while (o) {
        if (o->removed_) return false;
        // The topmost object has to be a Stage: a tree of groups not yet put on one is not alive,
        // though nothing in it was removed.
        if (!o->parent_) return dynamic_cast<const Stage*>(o) != nullptr;
        o = o->parent_;
    }
    return false;
}

Stage* DisplayObject::stage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    // Null when the topmost ancestor is no Stage, so callers test the result before they use it.
    return const_cast<Stage*>(dynamic_cast<const Stage*>(o));
}

bool DisplayObject::showsInStrip() const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (o->inStrip) return true;
    return false;
}

void DisplayObject::removeSelf() {
    auto keep = shared_from_this();  // the group may hold the last reference
    // Detaching comes before release(), which clears parent_; the other way round, the group could
    // no longer be found and would keep the object in its list.
    if (parent_) parent_->detach(this);
    release();
}

void DisplayObject::release() {
    removed_ = true;
    parent_ = nullptr;
    touch_ = nullptr;  // breaks cycles of listeners that capture their object
}

void DisplayObject::toFront() {
    if (!parent_) return;
    Group* g = parent_;
    auto keep = shared_from_this();
    int i = g->indexOf(this);
    g->children_.erase(g->children_.begin() + i);
    // topIndex() is asked after the erase, so it counts the siblings alone. With members a, b, t
    // and t staying on top, bringing a forward leaves b, t, gets index 1 and ends as b, a, t.
    g->children_.insert(g->children_.begin() + g->topIndex(this), keep);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    Group* g = parent_;
    // The erase below drops the group's reference, which may be the only one; this one keeps the
    // object alive until it is back in the list.
    auto keep = shared_from_this();
    int i = g->indexOf(this);
    g->children_.erase(g->children_.begin() + i);
    g->children_.insert(g->children_.begin(), keep);
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    // Each parent multiplies from the left, so a point passes through the object's own transform
    // first and the outermost group's last.
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
    return m;
}

Bounds DisplayObject::contentBounds() const {
    Affine parentToContent;
    if (parent_) parentToContent = parent_->contentTransform();
    Bounds out;
    contentBoundsInto(parentToContent, out);
    return out;
}

// Walks down with the accumulated transform and adds to `out` only at the leaves. Hidden members
// are skipped with all they hold, but the object the walk starts from is not tested for visibility
// itself.
void DisplayObject::contentBoundsInto(const Affine& parentToContent, Bounds& out) const {
    Affine m = parentToContent * localTransform();
    if (isGroup()) {
        for (const auto& c : static_cast<const Group*>(this)->children())
            if (c->isVisible) c->contentBoundsInto(m, out);
        return;
    }
    Bounds box = localBox();
    if (box.empty) return;
    // All four corners are needed, since after a turn any of them may be the outermost: a 10 by 10
    // box turned by 45 degrees covers about 14.1 each way.
    out.add(m.apply({box.xMin, box.yMin}));
    out.add(m.apply({box.xMax, box.yMin}));
    out.add(m.apply({box.xMax, box.yMax}));
    out.add(m.apply({box.xMin, box.yMax}));
}

// ---- Group ----

Group::~Group() {
    // Members can outlive the group through references held elsewhere, and parent_ is a plain
    // pointer that would then dangle. They are not marked removed, so they may still join another
    // group.
    for (auto& c : children_) c->parent_ = nullptr;
}

DisplayObject* Group::child(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

Ref<DisplayObject> Group::childRef(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Group::indexOf(const DisplayObject* obj) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == obj) return static_cast<int>(i);
    return -1;
}

void Group::insert(const Ref<DisplayObject>& obj) { insert(numChildren(), obj); }

void Group::insert(int index, const Ref<DisplayObject>& obj) {
    // A released object stays released: it is never shown again.
    if (!obj || obj.get() == this || obj->removed_) return;
    // A group may not be put inside itself or one of its own members.
    for (const DisplayObject* p = this; p; p = p->parent_)
        if (p == obj.get()) return;
    // `obj` may refer to the very element of a children_ list that detach() erases, so a copy has
    // to hold the object through the move.
    auto keep = obj;
    // Leaving the old group first means the index counts the members without this object, also
    // within the same group: inserting a at 2 in a, b, c gives b, c, a.
    if (obj->parent_) obj->parent_->detach(obj.get());
    obj->removed_ = false;
    obj->parent_ = this;
    index = std::clamp(index, 0, topIndex(obj.get()));
    children_.insert(children_.begin() + index, keep);
}

// Skips back over the unbroken run of staysOnTop members at the end of the list. The object itself
// must already be out of the list, or it would be counted too.
int Group::topIndex(const DisplayObject* obj) const {
    int n = numChildren();
    if (obj->staysOnTop) return n;
    while (n > 0 && children_[static_cast<size_t>(n - 1)]->staysOnTop) --n;
    return n;
}

// Only undoes the membership; removed_ stays as it is, which lets insert() use this to move an
// object between groups.
void Group::detach(DisplayObject* obj) {
    int i = indexOf(obj);
    if (i >= 0) children_.erase(children_.begin() + i);
    obj->parent_ = nullptr;
}

void Group::release() {
    DisplayObject::release();
    // The list is emptied before the members are released, so whatever a dropped listener destroys
    // on the way finds no half-released members here.
    auto members = std::move(children_);
    children_.clear();
    for (auto& c : members) c->release();
}

Bounds Group::localBox() const {
    Bounds out;
    for (const auto& c : children_) {
        if (!c->isVisible) continue;
        // Starting from the identity leaves the group's own transform out while each member's is
        // applied, which gives the box in the group's local units.
        c->contentBoundsInto(Affine{}, out);
    }
    return out;
}

bool Group::hitLocal(Vec2 p) const {
    for (const auto& c : children_) {
        if (!c->isVisible) continue;
        // The point is in this group's space; the inverse takes it into the member's, where nested
        // groups repeat the same step.
        Affine inv = c->localTransform().inverse();
        if (c->hitLocal(inv.apply(p))) return true;
    }
    return false;
}

Ref<Group> Group::newGroup() { return add<Group>(); }

Ref<ImageObject> Group::newImage(const std::string& file, float w, float h, float px, float py) {
    return newImage(Folder::Resources, file, w, h, px, py);
}

Ref<ImageObject> Group::newImage(Folder folder, const std::string& file, float w, float h, float px, float py) {
    auto img = add<ImageObject>(file, w, h, folder);
    img->x = px;
    img->y = py;
    // The check happens only if this group already hangs on a stage with a checker; putting the
    // group on a stage later does not make up for it.
    if (Stage* s = stage(); s && s->assetChecker) s->assetChecker->checkImage(folder, file);
    return img;
}

Ref<RectObject> Group::newRect(float px, float py, float w, float h, float radius) {
    auto r = add<RectObject>(w, h, radius);
    r->x = px;
    r->y = py;
    return r;
}

Ref<CircleObject> Group::newCircle(float px, float py, float radius) {
    auto c = add<CircleObject>(radius);
    c->x = px;
    c->y = py;
    return c;
}

Ref<LineObject> Group::newLine(float x1, float y1, float x2, float y2, float w) {
    auto l = add<LineObject>();
    l->x = x1;
    l->y = y1;
    // Points are relative to the position, so a line from (10, 20) to (30, 50) holds (0, 0) and
    // (20, 30).
    l->points = {{0, 0}, {x2 - x1, y2 - y1}};
    l->strokeWidth = w;
    return l;
}

Ref<TextObject> Group::newText(const std::string& text, float px, float py, const std::string& font, float size) {
    TextStyle st;
    st.font = font;
    st.size = size;
    auto t = add<TextObject>(text, st);
    t->x = px;
    t->y = py;
    return t;
}

Ref<TextObject> Group::newBoxText(const std::string& text, float px, float py, float w, float h,
                                  const std::string& font, float size) {
    TextStyle st;
    st.font = font;
    st.size = size;
    st.boxWidth = w;
    st.boxHeight = h;
    auto t = add<TextObject>(text, st);
    t->x = px;
    t->y = py;
    return t;
}

Ref<TextObject> Group::newEmbossedText(const std::string& text, float px, float py, const std::string& font,
                                       float size) {
    auto t = newText(text, px, py, font, size);
    t->embossed = true;
    return t;
}

// ---- leaves ----

static Bounds anchoredBox(float w, float h, float ax, float ay) {
    // The local origin is the anchor point: a box of 100 by 40 spans -50 to 50 and -20 to 20 with
    // anchor 0.5, 0.5, but 0 to 100 and 0 to 40 with anchor 0, 0.
    Bounds b;
    b.add(Vec2{-ax * w, -ay * h});
    b.add(Vec2{(1 - ax) * w, (1 - ay) * h});
    return b;
}

Bounds ShapeObject::localBox() const {
    // The outline straddles the edge, so half of it lies outside the box.
    float s = strokeWidth / 2;
    Bounds b = anchoredBox(width, height, anchorX, anchorY);
    b.xMin -= s;
    b.yMin -= s;
    b.xMax += s;
    b.yMax += s;
    return b;
}

bool CircleObject::hitLocal(Vec2 p) const {
    float r = radius + strokeWidth / 2;
    // The anchor shifts the centre away from the local origin: for a circle 20 wide and high with
    // anchor 0, 0 it lies at (10, 10).
    float cx = (0.5f - anchorX) * width, cy = (0.5f - anchorY) * height;
    float dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy <= r * r;
}

Bounds LineObject::localBox() const {
    Bounds b;
    float s = strokeWidth / 2;
    // Each point is widened by half the stroke on every side, so a level line still has a height;
    // without points the box stays empty.
    for (Vec2 p : points) {
        b.add(Vec2{p.x - s, p.y - s});
        b.add(Vec2{p.x + s, p.y + s});
    }
    return b;
}

Vec2 TextObject::size() const {
    Vec2 measured{0, 0};
    if (Stage* s = stage(); s && s->textMeasurer) measured = s->textMeasurer->measure(text_, style);
    // A box width replaces the measured width, and a box height counts only together with it.
    // Without a measurer, a text that has no box is 0 by 0.
    if (style.boxWidth > 0) {
        measured.x = style.boxWidth;
        if (style.boxHeight > 0) measured.y = style.boxHeight;
    }
    return measured;
}

Bounds TextObject::localBox() const {
    Vec2 sz = size();
    return anchoredBox(sz.x, sz.y, anchorX, anchorY);
}

Bounds TextObject::letteringBox(Vec2 lettering) const {
    if (style.boxWidth <= 0) return anchoredBox(lettering.x, lettering.y, anchorX, anchorY);
    float boxHeight = style.boxHeight > 0 ? style.boxHeight : lettering.y;
    Bounds box = anchoredBox(style.boxWidth, boxHeight, anchorX, anchorY);
    float left = box.xMin;
    // In a box 200 wide, anchored at its centre, lettering 120 wide starts at -60 when centred, at
    // -20 when aligned right and at -100 when aligned left.
    if (style.align == TextAlign::Center) left = box.xMin + (style.boxWidth - lettering.x) / 2;
    if (style.align == TextAlign::Right) left = box.xMax - lettering.x;
    Bounds block;
    block.add(Vec2{left, box.yMin});
    block.add(Vec2{left + lettering.x, box.yMin + lettering.y});
    return block;
}

float TextObject::drawnWidth() const {
    Stage* s = stage();
    if (!s || !s->textMeasurer || text_.empty()) return 0;
    float widest = 0;
    for (float scale : {1.0f, 2.0f, 3.0f}) {
        // Measured at `scale` times the size, as the canvas lays it out at
        // `scale` pixels a unit.
        TextStyle at = style;
        at.size *= scale;
        at.boxWidth *= scale;
        at.boxHeight *= scale;
        // Dividing by the scale brings the widths back to content units: 50, 101 and 150 measured
        // at 1, 2 and 3 become 50, 50.5 and 50, and 50.5 is kept.
        widest = std::max(widest, s->textMeasurer->measure(text_, at).x / scale);
    }
    return widest;
}

bool TextObject::shrinkToWidth(float width, float leastSize) {
    Stage* s = stage();
    if (!s || !s->textMeasurer || style.boxWidth > 0) return true;
    while (drawnWidth() > width) {
        // Tested before the step, so the size never drops below the limit: from 12.5 with a least
        // size of 8 it stops at 8.5. On failure the text keeps the smallest size tried.
        if (style.size - 1 < leastSize) return false;
        style.size -= 1;
    }
    return true;
}

Bounds TextObject::contentLetteringBounds() const {
    Bounds out;
    Stage* s = stage();
    if (!s || !s->textMeasurer || text_.empty()) return out;
    Vec2 lettering = s->textMeasurer->letteringSize(text_, style);
    // Lettering without extent returns the empty bounds rather than a single point at the text's
    // position.
    if (lettering.x <= 0 || lettering.y <= 0) return out;
    Bounds b = letteringBox(lettering);
    Affine m = contentTransform();
    out.add(m.apply({b.xMin, b.yMin}));
    out.add(m.apply({b.xMax, b.yMin}));
    out.add(m.apply({b.xMax, b.yMax}));
    out.add(m.apply({b.xMin, b.yMax}));
    return out;
}

}  // namespace eng
