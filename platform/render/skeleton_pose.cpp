/*
 * Builds a character's pose from joint-local transforms and turns it into skinning matrices.
 * rest_pose gives the starting values, sample_clip overwrites just the channels its clip has
 * tracks for, and blend_pose mixes in a second pose. skin_rows comes last, walking the joint
 * hierarchy to produce the final rows. A pose not filled before sampling keeps its old values in
 * the untracked channels.
 */
#include "platform/render/skeleton_pose.h"

#include <algorithm>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace toni {

void rest_pose(const ModelData& model, SkeletonPose& pose) {
    for (size_t j = 0; j < model.joints.size() && j < pose.size(); ++j)
        pose[j] = {model.joints[j].translation, model.joints[j].rotation, model.joints[j].scale};
}

void sample_clip(const ModelClip& clip, float seconds, SkeletonPose& pose) {
    for (const ModelTrack& track : clip.tracks) {
        if (static_cast<size_t>(track.joint) >= pose.size()) continue;
        const auto& times = track.times;
        // The first key after `seconds`: keys k - 1 and k enclose it.
        const size_t k = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), seconds) -
                                             times.begin());
        glm::vec4 value;
        Quat q0, q1;
        float f = 0;
        // With keys at 0, 1 and 2, time 1.25 gives k = 2, a = 1, b = 2 and f = 0.25. Before the
        // first key or from the last one on, a equals b and f stays 0, so the end key is held.
        // Each track needs at least one key, in ascending time.
        const size_t a = k == 0 ? 0 : std::min(k - 1, times.size() - 1);
        const size_t b = std::min(k, times.size() - 1);
        if (a != b && times[b] > times[a]) f = (seconds - times[a]) / (times[b] - times[a]);
        JointPose& joint = pose[static_cast<size_t>(track.joint)];
        const glm::vec4& va = track.values[a];
        const glm::vec4& vb = track.values[b];
        switch (track.path) {
        case ModelTrack::Path::translation:
            value = glm::mix(va, vb, f);
            joint.translation = Vec3(value);
            break;
        case ModelTrack::Path::scale:
            value = glm::mix(va, vb, f);
            joint.scale = Vec3(value);
            break;
        case ModelTrack::Path::rotation:
            // Keys store x, y, z, w, while the constructor takes w first.
            q0 = Quat(va.w, va.x, va.y, va.z);
            q1 = Quat(vb.w, vb.x, vb.y, vb.z);
            joint.rotation = glm::normalize(glm::slerp(q0, q1, f));
            break;
        }
    }
}

// Weight 0 keeps `pose` and 1 gives `other`; joints from index `joints` on are left alone.
void blend_pose(SkeletonPose& pose, const SkeletonPose& other, float weight, size_t joints) {
    for (size_t j = 0; j < joints && j < pose.size(); ++j) {
        pose[j].translation = glm::mix(pose[j].translation, other[j].translation, weight);
        pose[j].scale = glm::mix(pose[j].scale, other[j].scale, weight);
        pose[j].rotation = glm::normalize(glm::slerp(pose[j].rotation, other[j].rotation, weight));
    }
}

void skin_rows(const ModelData& model, const SkeletonPose& pose, const glm::mat4& world,
               glm::vec4* rows) {
    std::array<glm::mat4, k_model_max_joints> global;
    for (size_t j = 0; j < model.joints.size() && j < global.size(); ++j) {
        const JointPose& p = pose[j];
        const glm::mat4 local = glm::scale(
            glm::translate(glm::mat4(1.0f), p.translation) * glm::mat4_cast(p.rotation), p.scale);
        const int parent = model.joints[j].parent;
        // Parents must precede their children in model.joints, because the parent's matrix is read
        // from this same pass.
        global[j] = (parent < 0 ? world : global[static_cast<size_t>(parent)]) * local;
        const glm::mat4 skin = global[j] * model.joints[j].inverse_bind;
        // glm matrices are indexed by column, so the transpose makes t[0] to t[2] the first three
        // rows. The fourth is 0, 0, 0, 1 for affine input and is dropped; joint 2 fills rows 6 to
        // 8.
        const glm::mat4 t = glm::transpose(skin);
        rows[j * 3 + 0] = t[0];
        rows[j * 3 + 1] = t[1];
        rows[j * 3 + 2] = t[2];
    }
}

} // namespace toni
