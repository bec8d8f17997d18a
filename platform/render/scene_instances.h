#pragma once

#include "platform/core/math.h"
#include "platform/render/outfits.h"
#include "platform/render/skeleton_pose.h"

#include <array>
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace toni {

class Appearance;
class BoxCollider;
class Camera;
class CameraClearance;
class ModelLibrary;
class SceneObject;
class World;
struct ModelClip;

// The procedural meshes; each is drawn with one instanced call a pass.
enum class MeshKind : uint8_t {
    box,   // unit cube centred on the origin: colliders, roads, the base
    wheel, // cylinder of radius 1 and width 1 along x
    gem,   // octahedron of radius 1: a pickup whose model is missing
};
inline constexpr size_t k_mesh_kinds = 3;

// How a surface is shaded beyond its colour.
enum class Surface : uint8_t {
    plain,
    facade, // a building's walls: windows by floor, a door line, a roof on top
    road,   // asphalt with lane markings
};

// One drawn copy of a mesh.
struct MeshInstance {
    glm::mat4 model;
    Color color;
    float surface = 0; // a Surface
};

// What a frame can see. A thing is drawn in the lit pass when it is in the camera's view, and
// into the shadow map when its shadow may fall in that view; characters that are neither are
// not posed.
struct Culling {
    glm::mat4 view_projection{1.0f}; // the camera's
    Vec3 eye{0.0f};                  // the camera's place: far characters get the far mesh
    Vec3 shadow_centre{0.0f};        // where the shadow map looks
    float shadow_radius = 0;         // metres around it that may cast into the map
    Vec3 to_light{0, 1, 0};          // towards the sun or the moon
};

// Whether the root "Sky" shows "SkyNight".
bool night_sky(const World& world);

// A run of the characters' rows (see SceneInstances::figure_texels).
struct FigureRange {
    size_t first = 0, count = 0;
};

// What one frame draws, read from the world without changing it. The lists keep their storage
// from frame to frame.
class SceneInstances {
public:
    SceneInstances(); // reads the models and outfits (ModelError, std::runtime_error)

    // Walks the active part of the scene; with `culling`, only the characters it may see.
    void gather(const World& world, const Culling* culling = nullptr);

    // What the lit pass draws of each mesh and model (with culling, the boxes and models near to
    // far), and what the shadow pass draws.
    const std::vector<MeshInstance>& of(MeshKind kind) const {
        return lists_[static_cast<size_t>(kind)];
    }
    const std::vector<MeshInstance>& shadow_of(MeshKind kind) const {
        return shadow_lists_[static_cast<size_t>(kind)];
    }
    // Boxes on the ground (roads, the base's pad, then the ground itself): lit, but they cast
    // no shadow worth the shadow map's fill. The ground comes last, so that what lies on it
    // hides it before it is shaded.
    const std::vector<MeshInstance>& flat_boxes() const { return flat_boxes_; }
    // Copies of the library's model `id` (static models only); flat and small models
    // (pavements, pickups, wheels under their car) cast no shadow.
    const std::vector<MeshInstance>& of_model(int id) const {
        return model_lists_[static_cast<size_t>(id)];
    }
    const std::vector<MeshInstance>& shadow_of_model(int id) const {
        return shadow_model_lists_[static_cast<size_t>(id)];
    }
    const ModelLibrary& models() const { return library_; }
    int humanoid() const { return humanoid_; }
    int humanoid_far() const { return humanoid_far_; }

    // The characters: for each, its joints' skinning rows (three a joint) then its palette, in
    // one block of `figure_stride()` texels, in runs that each pass draws at once: the far ones
    // in view whose shadow falls outside the shadow map, the far ones in view that cast into
    // it, those out of view whose shadow falls in it, then the near ones.
    size_t figure_count() const { return figure_count_; }
    FigureRange near_figures() const { return near_; }      // in view, the full mesh
    FigureRange far_figures() const { return far_; }        // in view, the far mesh
    FigureRange shadow_figures() const { return casters_; } // into the shadow map
    size_t figure_stride() const { return figure_stride_; }
    const std::vector<glm::vec4>& figure_texels() const { return figure_texels_; }
    const Color& figure_color(size_t figure, size_t material) const {
        return figure_texels_[figure * figure_stride_ + joint_rows_ + material];
    }

    bool night() const { return night_; } // the root "Sky" shows "SkyNight"
    // At night, the street lamps' heads nearest where the shadow map looks (with culling);
    // none by day.
    const std::vector<Vec3>& lamps() const { return lamps_; }
    const Camera* camera() const { return camera_; }

private:
    void visit(const SceneObject& object);
    void add_appearance(const SceneObject& object, const Appearance& look);
    void add_static_box(const SceneObject& object);
    void add_car(const SceneObject& object);
    void add_figure(const SceneObject& object, const Appearance& look);
    void add_model(const SceneObject& object, const Appearance& look, int id);
    void pose_figure(const SceneObject& object);
    bool in_view(const Vec3& centre, float radius) const;
    bool in_shadow_map(const Vec3& centre, float radius) const;
    bool casts_into_view(const Vec3& centre, float radius) const;
    bool seen(const Vec3& centre, float radius) const; // in view or in the shadow map
    void add_model_copy(int id, const glm::mat4& model, const Color& color);
    void add_box(const glm::mat4& model, const Color& color, Surface surface);
    const ModelClip* clip_named(const std::string& name);
    void push_flat(const glm::mat4& model, const Color& color, Surface surface = Surface::plain);

    const ModelLibrary& library_;
    int humanoid_ = -1, humanoid_far_ = -1, wheel_ = -1;
    std::vector<int> car_bodies_;
    std::vector<float> model_radius_; // metres from each model's origin to its farthest vertex
    std::vector<bool> casts_shadow_;
    OutfitTable outfits_;
    std::array<std::vector<MeshInstance>, k_mesh_kinds> lists_, shadow_lists_;
    std::vector<MeshInstance> flat_boxes_, ground_boxes_;
    std::vector<std::vector<MeshInstance>> model_lists_, shadow_model_lists_;
    std::vector<Vec3> lamp_candidates_; // the lamps' heads in view or in the shadow map
    // The runs of figure_texels, gathered apart: far in view, out of the shadow map; far in
    // view and casting; casting only; near.
    std::array<std::vector<glm::vec4>, 4> figure_runs_;
    std::vector<glm::vec4> figure_texels_;
    FigureRange near_, far_, casters_;
    size_t figure_count_ = 0;
    size_t figure_stride_ = 0, joint_rows_ = 0;
    std::array<glm::vec4, 6> frustum_{}; // planes, inward: dot(plane, (p, 1)) >= 0 inside
    const Culling* culling_ = nullptr;
    SkeletonPose pose_, next_pose_;
    Palette palette_;
    // The humanoid's clip of each clip name the animators play, found once.
    std::unordered_map<const std::string*, const ModelClip*> clips_;
    void gather_lamps();
    std::vector<std::pair<int, Vec3>> lamp_heads_; // model id, the middle of its "light"
    std::vector<int> lamp_head_of_;                // by model id: its index in lamp_heads_, or -1
    std::vector<Vec3> lamps_;
    bool night_ = false;
    const Camera* camera_ = nullptr;
    const CameraClearance* clearance_ = nullptr;          // the drawn camera's, if it has one
    float time_ = 0;                                      // game seconds, for spinning pickups
    int ground_layer_, buildings_layer_, vehicles_layer_; // from the layer table
};

} // namespace toni
