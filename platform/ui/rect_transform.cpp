/*
 * Computes where UI elements lie on screen, tests points against them, and can flip a whole
 * subtree left for right. A layout request climbs to the outermost rectangle, then places each
 * element inside its parent's box on the way back. Nothing is cached, so a changed anchor or turn
 * shows in the next call. Boxes stay unturned, with the angle carried beside them; corners and hit
 * tests apply it through one shared turn function.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

#include <cmath>
#include <string>

namespace toni {

namespace {

// Counter-clockwise on a screen whose +y is up.
Vec2 turn(Vec2 point, Vec2 centre, float degrees) {
    // An unturned point comes back exactly as given, free of rounding from the sine and cosine.
    if (degrees == 0.0f) return point;
    const float r = degrees * k_deg_to_rad;
    const float c = std::cos(r), s = std::sin(r);
    const Vec2 d = point - centre;
    return centre + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
}

} // namespace

void ScreenRect::corners(Vec2 out[4]) const {
    out[0] = turn(min, pivot, rotation);
    out[1] = turn(Vec2(max.x, min.y), pivot, rotation);
    out[2] = turn(max, pivot, rotation);
    out[3] = turn(Vec2(min.x, max.y), pivot, rotation);
}

bool ScreenRect::contains(Vec2 point) const {
    // Turning the point back by the opposite angle lets plain comparisons with the unturned box
    // decide. Points on the edges count as inside.
    const Vec2 p = turn(point, pivot, -rotation);
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

void RectTransform::declare(TypeBuilder<RectTransform>& type) {
    type.field("anchor_min", &RectTransform::anchor_min_, 2)
        .field("anchor_max", &RectTransform::anchor_max_, 2)
        .field("pivot", &RectTransform::pivot_, 2)
        .field("position", &RectTransform::position_, 2)
        .field("size", &RectTransform::size_, 2)
        .field("rotation", &RectTransform::rotation_);
}

void RectTransform::on_awake() {
    auto check = [this](std::vector<float>& v, const char* field, Vec2 fallback) {
        if (v.size() == 2) return;
        log_error("RectTransform on '" + object().name() + "': field '" + field +
                  "' needs [x, y], has " + std::to_string(v.size()) + " numbers");
        // A longer list keeps its first two numbers, a shorter one is replaced whole: for
        // "anchor_min", [1, 2, 3] becomes [1, 2] and [0.2] becomes [0.5, 0.5]. The fallbacks
        // passed below equal those of the getters, so the repair does not move the element.
        const Vec2 keep = pair(v, fallback);
        v = {keep.x, keep.y};
    };
    check(anchor_min_, "anchor_min", Vec2(0.5f));
    check(anchor_max_, "anchor_max", Vec2(0.5f));
    check(pivot_, "pivot", Vec2(0.5f));
    check(position_, "position", Vec2(0.0f));
    check(size_, "size", Vec2(100.0f));
    if (auto* ui = world().system<UiSystem>()) ui->note_element(object());
}

ScreenRect RectTransform::screen_rect(Vec2 screen_size, float scale) const {
    const SceneObject* parent = object().parent();
    // Only the direct parent is asked. If it has no RectTransform the screen is used, even when an
    // object further up has one.
    const RectTransform* outer = parent ? parent->get_component<RectTransform>() : nullptr;
    if (outer) return screen_rect_in(outer->screen_rect(screen_size, scale), scale);
    ScreenRect screen;
    screen.max = screen_size;
    return screen_rect_in(screen, scale);
}

ScreenRect RectTransform::screen_rect_in(const ScreenRect& parent, float scale) const {
    const Vec2 span = parent.max - parent.min;
    const Vec2 a0 = parent.min + anchor_min() * span;
    const Vec2 a1 = parent.min + anchor_max() * span;
    // With a parent 200 pixels wide, anchors at 0.25 and 0.75, size 10 and scale 2, the width is
    // 100 + 20 = 120. A negative size makes the element narrower than the anchors' span.
    const Vec2 own_size = (a1 - a0) + size() * scale;
    const Vec2 p = pivot();
    // The pivot in the parent's unturned box, then carried along by the parent's turn.
    const Vec2 at =
        turn(a0 + (a1 - a0) * p + anchored_position() * scale, parent.pivot, parent.rotation);
    ScreenRect r;
    r.min = at - p * own_size;
    r.max = r.min + own_size;
    r.pivot = at;
    // Turns add up down the tree, since each child's pivot has already been carried round by its
    // parent's turn.
    r.rotation = parent.rotation + rotation_;
    return r;
}

void mirror_horizontally(SceneObject& root) {
    if (auto* rect = root.get_component<RectTransform>()) {
        const Vec2 lo = rect->anchor_min(), hi = rect->anchor_max(), pivot = rect->pivot(),
                   at = rect->anchored_position();
        // The two x anchors trade places as they flip, which keeps min below max: 0.1 and 0.3
        // become 0.7 and 0.9.
        rect->set_anchors({1.0f - hi.x, lo.y}, {1.0f - lo.x, hi.y});
        rect->set_pivot({1.0f - pivot.x, pivot.y});
        rect->set_anchored_position({-at.x, at.y});
        rect->set_rotation(-rect->rotation());
    }
    if (auto* text = root.get_component<Text>()) {
        const int a = static_cast<int>(text->alignment());
        // Relies on TextAlignment listing three columns per row. middle_right is 5, so row 1 and
        // column 2, and becomes 3, middle_left.
        const int row = a / 3, column = a % 3; // upper, middle, lower; left, centre, right
        text->set_alignment(static_cast<TextAlignment>(row * 3 + (2 - column)));
    }
    for (SceneObject* child : root.children()) mirror_horizontally(*child);
}

} // namespace toni
