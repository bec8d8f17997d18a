#pragma once

#include "platform/core/math.h"

#include <glm/mat4x4.hpp>

namespace toni {

// What the scene pass hands the UI pass for one drawn frame.
struct FrameView {
    Vec2 drawable_size{0.0f}; // pixels
    glm::mat4 view{1.0f};     // of the active camera; identity when there is none
    glm::mat4 projection{1.0f};
    bool has_camera = false;
    double real_dt = 0.0; // seconds since the last drawn frame (for the fps counter)
};

} // namespace toni
