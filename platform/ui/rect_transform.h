#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <vector>

namespace toni {

// A rectangle on screen, in pixels, origin at the bottom-left corner, +y up: the axis-aligned
// box [min, max], turned by `rotation` degrees counter-clockwise about `pivot`.
struct ScreenRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 pivot{0.0f};      // the turning point, in screen pixels
    float rotation = 0.0f; // degrees, positive = counter-clockwise on screen

    Vec2 size() const { return max - min; }
    // The four corners after the turn: bottom-left, bottom-right, top-right, top-left of the box.
    void corners(Vec2 out[4]) const;
    bool contains(Vec2 point) const;
    // The same box with `by` pixels more on each side, turned the same way.
    ScreenRect grown(float by) const {
        ScreenRect r = *this;
        r.min -= Vec2(by);
        r.max += Vec2(by);
        return r;
    }
};

// Where a UI element sits inside its parent's rectangle (the screen for an element whose
// parent has none). Pairs are [x, y] in the scene file.
//
// The anchors mark a box inside the parent (0..1 of its size); the pivot is a point of this
// element (0..1 of its size) that sits at `position` pixels from the anchors' reference point;
// the element's size is the anchors' span plus `size` (so `size` is the plain size when the
// two anchors meet). The rotation turns the element and its children about the pivot.
class RectTransform : public Component {
public:
    RectTransform() = default;

    static void declare(TypeBuilder<RectTransform>& type);

    Vec2 anchor_min() const { return pair(anchor_min_, Vec2(0.5f)); }
    Vec2 anchor_max() const { return pair(anchor_max_, Vec2(0.5f)); }
    Vec2 pivot() const { return pair(pivot_, Vec2(0.5f)); }
    Vec2 anchored_position() const { return pair(position_, Vec2(0.0f)); }
    Vec2 size() const { return pair(size_, Vec2(100.0f)); }
    float rotation() const { return rotation_; }

    void set_anchor_min(Vec2 v) { anchor_min_ = {v.x, v.y}; }
    void set_anchor_max(Vec2 v) { anchor_max_ = {v.x, v.y}; }
    void set_anchors(Vec2 min, Vec2 max) {
        set_anchor_min(min);
        set_anchor_max(max);
    }
    void set_pivot(Vec2 v) { pivot_ = {v.x, v.y}; }
    void set_anchored_position(Vec2 v) { position_ = {v.x, v.y}; }
    void set_size(Vec2 v) { size_ = {v.x, v.y}; }
    void set_rotation(float degrees) { rotation_ = degrees; }
    void rotate(float degrees) { rotation_ += degrees; }

    // The element on a screen of `screen_size` pixels. Positions and sizes are in canvas units,
    // `scale` pixels each.
    ScreenRect screen_rect(Vec2 screen_size, float scale = 1.0f) const;
    // The same, inside a parent rectangle already on screen.
    ScreenRect screen_rect_in(const ScreenRect& parent, float scale = 1.0f) const;

protected:
    void on_awake() override;

private:
    static Vec2 pair(const std::vector<float>& v, Vec2 fallback) {
        return v.size() >= 2 ? Vec2(v[0], v[1]) : fallback;
    }

    std::vector<float> anchor_min_{0.5f, 0.5f}; // "anchor_min", 0..1 of the parent
    std::vector<float> anchor_max_{0.5f, 0.5f}; // "anchor_max", 0..1 of the parent
    std::vector<float> pivot_{0.5f, 0.5f};      // "pivot", 0..1 of this element
    std::vector<float> position_{0.0f, 0.0f};   // "position", canvas units from the anchors
    std::vector<float> size_{100.0f, 100.0f};   // "size", canvas units added to the anchors' span
    float rotation_ = 0.0f; // "rotation", degrees, positive = counter-clockwise on screen
};

class SceneObject;

// Lays out `root` and everything under it the other way round, left for right: anchors,
// pivots, positions and turns, and the alignment of labels. Doing it twice restores it.
void mirror_horizontally(SceneObject& root);

} // namespace toni
