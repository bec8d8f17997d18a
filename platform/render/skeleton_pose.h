#pragma once

#include "platform/render/model_file.h"

#include <array>
#include <glm/mat4x4.hpp>

namespace toni {

struct JointPose {
    Vec3 translation{0.0f};
    Quat rotation = k_identity;
    Vec3 scale{1.0f};
};

// Where every joint of a skin stands, relative to its parent.
using SkeletonPose = std::array<JointPose, k_model_max_joints>;

// The skin at rest.
void rest_pose(const ModelData& model, SkeletonPose& pose);
// Sets the joints `clip` moves to where they are `seconds` into it (clamped to its keys).
void sample_clip(const ModelClip& clip, float seconds, SkeletonPose& pose);
// Moves `pose` towards `other` by `weight` (0: unchanged, 1: other), joint by joint.
void blend_pose(SkeletonPose& pose, const SkeletonPose& other, float weight, size_t joints);
// Each joint's skinning matrix in the world, `world` placing the model: three rows (of a 3x4
// affine matrix) a joint into `rows`.
void skin_rows(const ModelData& model, const SkeletonPose& pose, const glm::mat4& world,
               glm::vec4* rows);

} // namespace toni
