#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace toni {

// A model file that cannot be read: the message names the file and the place in it.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One vertex of a model, in the game's frame: its material and, for a skinned model, the one
// joint it follows.
struct ModelVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t material = 0; // index into ModelData::materials
    uint32_t joint = 0;    // index into ModelData::joints (0 when there is no skin)
};

struct ModelMaterial {
    std::string name;
    Color color{1.0f};  // the base colour factor
    bool glows = false; // an emissive colour in the file: a light, which shines at night
};

// A joint of the skin, parents before children, with its rest pose (relative to its parent).
struct ModelJoint {
    std::string name;
    int parent = -1;
    Vec3 translation{0.0f};
    Quat rotation = k_identity;
    Vec3 scale{1.0f};
    glm::mat4 inverse_bind{1.0f};
};

// Keyframes of one joint's rotation or translation, linear between keys.
struct ModelTrack {
    enum class Path : uint8_t { translation, rotation, scale };
    int joint = 0;
    Path path = Path::rotation;
    std::vector<float> times;      // seconds, ascending
    std::vector<glm::vec4> values; // xyz (translation, scale) or xyzw (rotation)
};

struct ModelClip {
    std::string name;
    float duration = 0; // seconds: the last key's time
    std::vector<ModelTrack> tracks;
};

// What a glTF 2.0 binary holds that the game draws: the triangles of every mesh in the default
// scene (static meshes with their nodes' transforms applied), the materials' colours, one skin
// and its animations. glTF's right-handed frame is turned into the game's left-handed one by
// mirroring x.
struct ModelData {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices; // triangles, wound as the game's meshes are
    std::vector<ModelMaterial> materials;
    std::vector<ModelJoint> joints; // empty for a static model
    std::vector<ModelClip> clips;

    int material_index(std::string_view name) const; // -1 when absent
    const ModelClip* clip(std::string_view name) const;
};

// At most this many joints in a skin: the renderer's per-copy joint block.
inline constexpr size_t k_model_max_joints = 32;

// Throws ModelError naming `path` and the place.
ModelData load_model(const std::string& path);
// The same from bytes in memory; `name` stands for the file in messages.
ModelData parse_model(std::span<const uint8_t> bytes, const std::string& name);

} // namespace toni
