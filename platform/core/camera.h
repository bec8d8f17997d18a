#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

#include <cstdint>
#include <glm/mat4x4.hpp>

namespace toni {

// A camera on its scene object: it looks along the object's forward (+z) with its up (+y).
// Data only, so headless scenes load it too. The window draws through the camera most recently
// enabled among the enabled cameras on active objects.
class Camera : public Component {
public:
    float field_of_view = 60.0f; // "fieldOfView": degrees, vertical, 1..179
    float near_clip = 0.3f;      // "nearClipPlane": metres, > 0
    float far_clip = 1000.0f;    // "farClipPlane": metres, > near

    Camera() = default;
    ~Camera() override;

    static void declare(TypeBuilder<Camera>& type);

    // Grows each time a camera becomes enabled and active; 0 before it ever has.
    uint64_t enable_order() const { return enable_order_; }

    // World to camera space (left-handed: +z ahead of the camera).
    glm::mat4 view_matrix() const;
    // Camera space to clip space, depth -1..1; `aspect` is width / height.
    glm::mat4 projection_matrix(float aspect) const;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    uint64_t enable_order_ = 0;
};

// Makes "Camera" known to scene files.
void register_camera_type();

// The camera drawn: the most recently enabled among the enabled cameras on active objects, or
// nullptr.
Camera* active_camera(const World& world);

} // namespace toni
