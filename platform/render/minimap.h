#pragma once

#include "platform/core/math.h"

#include <array>
#include <vector>

struct ImDrawList;

namespace toni {

class SceneObject;
class World;

// A top-down view of the ground around a world point: world x to the right, world z up the
// screen. Screen points are pixels with the origin at the top-left, +y down (as drawn).
struct MinimapProjection {
    Vec2 screen_centre{0.0f};
    float half_side = 90.0f;       // pixels from the centre to the map's edge
    Vec2 world_centre{0.0f};       // metres, world (x, z)
    float pixels_per_metre = 1.5f; // the map shows half_side / pixels_per_metre metres each way

    Vec2 to_screen(const Vec3& world) const;
    bool contains(Vec2 screen) const;
    // The point itself when on the map, otherwise where the line from the centre to it meets
    // the map's edge (so that a far goal still shows its direction).
    Vec2 clamp_to_edge(Vec2 screen) const;
};

// The map in the top-right corner (top-left while the HUD reads right to left): the player
// (with its facing), the base, the mission's items, soldiers as dots and the buildings as faint
// footprints. Everything is found through the scene each frame: the active object tagged
// "Player", objects tagged "gate" (bases) and "Enemy" (soldiers), colliders on the "items" layer
// and box colliders on the "buildings" layer. The map centres on what the drawn camera follows
// (its parent: the player on foot, the car while he drives), or on the player when the camera
// stands on its own.
class Minimap {
public:
    Minimap();

    // Reads the scene; false (and nothing to draw) when it has no active player.
    bool gather(const World& world);
    // The projection for a screen of `drawable` pixels, centred on the followed object.
    MinimapProjection projection(Vec2 drawable, bool on_left = false) const;
    void draw(ImDrawList& list, Vec2 drawable, bool on_left = false) const;
    // Where the map is drawn on a screen of `drawable` pixels, from the top-left corner.
    static void screen_box(Vec2 drawable, bool on_left, Vec2& top_left, Vec2& bottom_right);

    // What the last gather() found: world (x, z) positions; player() and facing() are those of
    // the followed object.
    Vec2 player() const { return player_; }
    Vec2 facing() const { return facing_; } // unit (x, z)
    const std::vector<Vec2>& bases() const { return bases_; }
    const std::vector<Vec2>& items() const { return items_; }
    const std::vector<Vec2>& soldiers() const { return soldiers_; }
    const std::vector<std::array<Vec2, 4>>& buildings() const { return buildings_; }

private:
    void visit(const SceneObject& object);

    int items_layer_ = -1, buildings_layer_ = -1;
    bool has_player_ = false;
    Vec2 player_{0.0f}, facing_{0.0f, 1.0f};
    std::vector<Vec2> bases_, items_, soldiers_;
    std::vector<std::array<Vec2, 4>> buildings_; // footprint corners in order
};

} // namespace toni
