/*
 * Tracks enabled cameras in one list shared by all worlds, from which active_camera() picks, and
 * builds the matrices for drawing. Each enable takes a higher number from a shared counter, so the
 * newest camera wins.
 */
#include "platform/core/camera.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <vector>

namespace toni {

namespace {

uint64_t g_enable_counter = 0; // shared by every world: only the order matters
// Cameras between their on_enable and on_disable, of every world: a few, where the scene holds
// thousands of objects to walk.
std::vector<Camera*> g_enabled;

} // namespace

void Camera::declare(TypeBuilder<Camera>& type) {
    type.field("fieldOfView", &Camera::field_of_view)
        .field("nearClipPlane", &Camera::near_clip)
        .field("farClipPlane", &Camera::far_clip);
}

Camera::~Camera() {
    // Does nothing if on_disable() already removed it; otherwise it keeps a dangling pointer out
    // of the list.
    std::erase(g_enabled, this);
}

void Camera::on_enable() {
    enable_order_ = ++g_enable_counter;
    g_enabled.push_back(this);
}

void Camera::on_disable() {
    std::erase(g_enabled, this);
}

glm::mat4 Camera::view_matrix() const {
    const Vec3 eye = object().position();
    const Quat rotation = object().rotation();
    return glm::lookAtLH(eye, eye + forward_of(rotation), up_of(rotation));
}

glm::mat4 Camera::projection_matrix(float aspect) const {
    const float fov = std::clamp(field_of_view, 1.0f, 179.0f) * k_deg_to_rad;
    const float near = std::max(near_clip, 1e-4f);
    // Keeps the depth range from being empty or reversed: near 0.3 with far 0.1 gives a far of
    // 0.3003.
    const float far = std::max(far_clip, near * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, near, far);
}

void register_camera_type() {
    Registry::shared().add<Camera>("Camera");
}

Camera* active_camera(const World& world) {
    Camera* best = nullptr;
    for (Camera* camera : g_enabled)
        if (&camera->world() == &world && camera->enabled() &&
            camera->object().active_in_hierarchy() &&
            (!best || camera->enable_order() > best->enable_order()))
            best = camera;
    return best;
}

} // namespace toni
