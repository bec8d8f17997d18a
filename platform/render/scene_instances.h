#pragma once

#include "platform/core/math.h"

#include <array>
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <vector>

namespace toni {

class Appearance;
class BoxCollider;
class Camera;
class SceneObject;
class World;

// The procedural meshes; each is drawn with one instanced call a pass.
enum class MeshKind : uint8_t {
    box,   // unit cube centred on the origin: colliders, car bodies, heads and torsos
    limb,  // unit cube hanging below the origin (y -1..0): arms and legs turn about their top
    wheel, // cylinder of radius 1 and width 1 along x
    gem,   // octahedron of radius 1: pickups and mission items
};
inline constexpr size_t k_mesh_kinds = 4;

// One drawn copy of a mesh.
struct MeshInstance {
    glm::mat4 model;
    Color color;
};

// What one frame draws, read from the world without changing it. The lists keep their storage
// from frame to frame.
class SceneInstances {
public:
    SceneInstances();

    // Walks the active part of the scene.
    void gather(const World& world);

    const std::vector<MeshInstance>& of(MeshKind kind) const {
        return lists_[static_cast<size_t>(kind)];
    }
    bool night() const { return night_; } // the root "Sky" shows "SkyNight"
    const Camera* camera() const { return camera_; }

private:
    void visit(const SceneObject& object);
    void add_appearance(const SceneObject& object, const Appearance& look);
    void add_static_box(const SceneObject& object);
    void add_base(const SceneObject& object, const BoxCollider& box);
    void add_car(const SceneObject& object);
    void add_figure(const SceneObject& object, const Appearance& look);
    void add_pickup(const SceneObject& object, Color color);
    void push(MeshKind kind, const glm::mat4& model, const Color& color) {
        lists_[static_cast<size_t>(kind)].push_back({model, color});
    }

    std::array<std::vector<MeshInstance>, k_mesh_kinds> lists_;
    bool night_ = false;
    const Camera* camera_ = nullptr;
    int ground_layer_, buildings_layer_, vehicles_layer_; // from the layer table
    float time_ = 0;                                      // game seconds, for bobbing pickups
};

} // namespace toni
