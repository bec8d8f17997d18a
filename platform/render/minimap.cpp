/*
 * Collects what the map shows from the scene tree and draws it through an ImGui draw list.
 * gather() runs first each frame: it empties the lists, walks the active objects through visit()
 * and then settles which object the map centres on. draw() reads those results and changes
 * nothing, turning ground positions into pixels with the MinimapProjection that projection()
 * builds around that centre. Positions are stored as (x, z) pairs, so the `y` of a stored Vec2 is
 * world z and height plays no part.
 */
#include "platform/render/minimap.h"

#include "platform/core/appearance.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>

namespace toni {

namespace {

// Sizes at a 720-pixel-high screen; other screens scale them as the UI is (ui_scale).
constexpr float k_side = 180.0f;      // pixels
constexpr float k_top = 80.0f;        // pixels from the top (below the HUD's top panel)
constexpr float k_right = 16.0f;      // pixels from the right (or left) edge
// With k_side this sets the zoom: 90 pixels for 60 metres is 1.5 pixels a metre at scale 1, and a
// larger UI scale enlarges the map without showing more ground.
constexpr float k_half_range = 60.0f; // metres shown each way from the player
constexpr float k_reference_h = 720.0f;

constexpr ImU32 k_background = IM_COL32(18, 24, 32, 190);
constexpr ImU32 k_border = IM_COL32(255, 255, 255, 150);
constexpr ImU32 k_building = IM_COL32(170, 180, 195, 70);
constexpr ImU32 k_soldier = IM_COL32(235, 60, 50, 230);
constexpr ImU32 k_base = IM_COL32(60, 210, 90, 255);
constexpr ImU32 k_item = IM_COL32(255, 215, 40, 255);
constexpr ImU32 k_player = IM_COL32(90, 190, 255, 255);
constexpr ImU32 k_outline = IM_COL32(10, 10, 10, 220);

ImVec2 im(Vec2 v) {
    return ImVec2(v.x, v.y);
}

Vec2 ground(const Vec3& v) {
    return Vec2(v.x, v.z);
}

} // namespace

Vec2 MinimapProjection::to_screen(const Vec3& world) const {
    // On a 1280x720 screen at scale 1 the map's centre is (1174, 170). With the player at (10,
    // 20), a point at x 30, z 60 is (20, 40) metres away, or (30, 60) pixels, and lands on (1204,
    // 110).
    const Vec2 d = (ground(world) - world_centre) * pixels_per_metre;
    return screen_centre + Vec2(d.x, -d.y);
}

bool MinimapProjection::contains(Vec2 screen) const {
    const Vec2 d = glm::abs(screen - screen_centre);
    return d.x <= half_side && d.y <= half_side;
}

Vec2 MinimapProjection::clamp_to_edge(Vec2 screen) const {
    const Vec2 d = screen - screen_centre;
    // The larger of the two axis distances, because the map is a square. An offset of (180, 90)
    // with a half side of 90 is scaled by 0.5 to (90, 45), which keeps its direction.
    const float reach = std::max(std::abs(d.x), std::abs(d.y));
    if (reach <= half_side) return screen;
    return screen_centre + d * (half_side / reach);
}

Minimap::Minimap()
    : items_layer_(LayerTable::shared().index_of("items")),
      buildings_layer_(LayerTable::shared().index_of("buildings")) {}

bool Minimap::gather(const World& world) {
    has_player_ = false;
    bases_.clear();
    items_.clear();
    soldiers_.clear();
    buildings_.clear();
    for (const SceneObject* root : world.roots())
        if (root->active_in_hierarchy()) visit(*root);
    // Runs after the walk so that it replaces the player's own position and facing, for example
    // with those of a car. A camera without a parent leaves the player's values standing, and
    // without an active player the result stays false whatever the camera follows.
    if (const Camera* camera = active_camera(world); has_player_ && camera) {
        if (const SceneObject* followed = camera->object().parent()) {
            player_ = ground(followed->position());
            const Vec2 f = ground(followed->forward());
            // Looking almost straight up or down leaves hardly any ground direction to normalise,
            // so the facing falls back to world +z, which is up on the map.
            facing_ = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec2(0.0f, 1.0f);
        }
    }
    return has_player_;
}

void Minimap::visit(const SceneObject& object) {
    // Returns before the children are reached, so the whole subtree of an object about to be
    // destroyed leaves the map at once.
    if (object.pending_destroy()) return;
    const int layer = object.layer();
    // The marker and the layer are tested independently, so one object may add to a marker list
    // and to a layer list.
    if (const Appearance* look = object.get_component<Appearance>()) {
        // The first player met in the walk wins; a later one adds nothing.
        if (!has_player_ && look->marker == "player") {
            has_player_ = true;
            player_ = ground(object.position());
            const Vec2 f = ground(object.forward());
            facing_ = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec2(0.0f, 1.0f);
        } else if (look->marker == "base") {
            bases_.push_back(ground(object.position()));
        } else if (look->marker == "soldier") {
            soldiers_.push_back(ground(object.position()));
        }
    }
    if (layer == items_layer_) {
        // An item shows while its collider is enabled, placed at the collider's centre, which may
        // lie away from the object's origin.
        if (const Collider* c = object.get_component<Collider>(); c && c->enabled())
            items_.push_back(ground(object.transform_point(c->center)));
    } else if (layer == buildings_layer_) {
        if (const BoxCollider* box = object.get_component<BoxCollider>(); box && box->enabled()) {
            // Half extents in world units: a box of size 10 at scale 2 reaches 10 metres each way.
            // Multiplying them into the object's axes below makes the footprint turn with the
            // building.
            const Vec3 half = box->size * object.lossy_scale() * 0.5f;
            const Vec2 c = ground(object.transform_point(box->center));
            const Vec2 right = ground(object.right()) * half.x;
            const Vec2 ahead = ground(object.forward()) * half.z;
            // The corners run round the outline; a crossed order would give draw() a bow tie
            // instead of a convex shape.
            buildings_.push_back(
                {c - right - ahead, c + right - ahead, c + right + ahead, c - right + ahead});
        }
    }
    for (const SceneObject* child : object.children())
        if (child->active_self()) visit(*child);
}

void Minimap::screen_box(Vec2 drawable, bool on_left, Vec2& top_left, Vec2& bottom_right) {
    const float scale = ui_scale(drawable, k_reference_h);
    const float side = k_side * scale, margin = k_right * scale;
    // At scale 1 on a 1280-pixel-wide screen the right-hand map starts at x = 1280 - 16 - 180 =
    // 1084, and the left-hand one at 16.
    top_left = Vec2(on_left ? margin : drawable.x - margin - side, k_top * scale);
    bottom_right = top_left + Vec2(side);
}

MinimapProjection Minimap::projection(Vec2 drawable, bool on_left) const {
    const float scale = ui_scale(drawable, k_reference_h);
    MinimapProjection p;
    p.half_side = 0.5f * k_side * scale;
    Vec2 top_left, bottom_right;
    screen_box(drawable, on_left, top_left, bottom_right);
    p.screen_centre = (top_left + bottom_right) * 0.5f;
    p.world_centre = player_;
    p.pixels_per_metre = p.half_side / k_half_range;
    return p;
}

void Minimap::draw(ImDrawList& list, Vec2 drawable, bool on_left) const {
    if (!has_player_) return;
    const MinimapProjection p = projection(drawable, on_left);
    const float scale = ui_scale(drawable, k_reference_h);
    const Vec2 lo = p.screen_centre - Vec2(p.half_side), hi = p.screen_centre + Vec2(p.half_side);
    const float rounding = 8.0f * scale;
    list.AddRectFilled(im(lo), im(hi), k_background, rounding);

    // Trims buildings and dots that straddle the edge. It is popped before the goals are drawn, as
    // their markers sit on the edge and stick out over it.
    list.PushClipRect(im(lo), im(hi), true);
    for (const auto& b : buildings_) {
        ImVec2 pts[4];
        // Starts inside out, so the first corner sets both bounds.
        Vec2 box_lo(1e9f), box_hi(-1e9f);
        for (int i = 0; i < 4; ++i) {
            const Vec2 s = p.to_screen(Vec3(b[i].x, 0.0f, b[i].y));
            pts[i] = im(s);
            box_lo = glm::min(box_lo, s);
            box_hi = glm::max(box_hi, s);
        }
        // Compares bounding boxes, so a footprint with its corners outside but its middle across
        // the map is still drawn.
        if (box_hi.x < lo.x || box_lo.x > hi.x || box_hi.y < lo.y || box_lo.y > hi.y) continue;
        list.AddConvexPolyFilled(pts, 4, k_building);
    }
    for (const Vec2& s : soldiers_) {
        const Vec2 at = p.to_screen(Vec3(s.x, 0.0f, s.y));
        if (p.contains(at)) list.AddCircleFilled(im(at), 2.5f * scale, k_soldier, 8);
    }
    list.PopClipRect();

    // Goals stay on the map's edge when far, pointing the way.
    for (const Vec2& b : bases_) {
        const Vec2 at = p.clamp_to_edge(p.to_screen(Vec3(b.x, 0.0f, b.y)));
        const Vec2 r(6.0f * scale);
        list.AddRectFilled(im(at - r), im(at + r), k_base, 2.0f * scale);
        list.AddRect(im(at - r), im(at + r), k_outline, 2.0f * scale, 0, 1.0f);
    }
    for (const Vec2& it : items_) {
        const Vec2 at = p.clamp_to_edge(p.to_screen(Vec3(it.x, 0.0f, it.y)));
        const float r = 6.0f * scale;
        list.AddQuadFilled(im(at + Vec2(0, -r)), im(at + Vec2(r, 0)), im(at + Vec2(0, r)),
                           im(at + Vec2(-r, 0)), k_item);
        list.AddQuad(im(at + Vec2(0, -r)), im(at + Vec2(r, 0)), im(at + Vec2(0, r)),
                     im(at + Vec2(-r, 0)), k_outline, 1.0f);
    }

    // The player: an arrow along its facing (screen y runs against world z).
    const Vec2 ahead(facing_.x, -facing_.y), side(-ahead.y, ahead.x);
    const float r = 8.0f * scale;
    // Drawn at the map's centre because the projection is centred on the same position. Facing
    // world +z gives an `ahead` of (0, -1), so at scale 1 the tip lies 8 pixels above the centre
    // and the tail corners 5.6 below it and 5.6 to either side.
    const Vec2 tip = p.screen_centre + ahead * r;
    const Vec2 left = p.screen_centre - ahead * (0.7f * r) + side * (0.7f * r);
    const Vec2 right = p.screen_centre - ahead * (0.7f * r) - side * (0.7f * r);
    list.AddTriangleFilled(im(tip), im(left), im(right), k_player);
    list.AddTriangle(im(tip), im(left), im(right), k_outline, 1.0f);
    // Comes last so that the border lies over the buildings and markers.
    list.AddRect(im(lo), im(hi), k_border, rounding, 0, 1.5f * scale);
}

} // namespace toni
