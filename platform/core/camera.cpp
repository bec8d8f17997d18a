#include "platform/core/camera.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace toni {

namespace {

uint64_t g_enable_counter = 0; // shared by every world: only the order matters

void newest_camera_below(const SceneObject& object, Camera*& best) {
    if (!object.active_in_hierarchy()) return;
    for (auto& c : object.components())
        if (auto* camera = dynamic_cast<Camera*>(c.get()))
            if (camera->enabled() && (!best || camera->enable_order() > best->enable_order()))
                best = camera;
    for (auto* child : object.children()) newest_camera_below(*child, best);
}

} // namespace

void Camera::declare(TypeBuilder<Camera>& type) {
    type.field("fieldOfView", &Camera::field_of_view)
        .field("nearClipPlane", &Camera::near_clip)
        .field("farClipPlane", &Camera::far_clip);
}

void Camera::on_enable() {
    enable_order_ = ++g_enable_counter;
}

glm::mat4 Camera::view_matrix() const {
    const Vec3 eye = object().position();
    const Quat rotation = object().rotation();
    return glm::lookAtLH(eye, eye + forward_of(rotation), up_of(rotation));
}

glm::mat4 Camera::projection_matrix(float aspect) const {
    const float fov = std::clamp(field_of_view, 1.0f, 179.0f) * k_deg_to_rad;
    const float near = std::max(near_clip, 1e-4f);
    const float far = std::max(far_clip, near * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, near, far);
}

void register_camera_type() {
    Registry::shared().add<Camera>("Camera");
}

Camera* active_camera(const World& world) {
    Camera* best = nullptr;
    for (auto* root : world.roots()) newest_camera_below(*root, best);
    return best;
}

} // namespace toni
