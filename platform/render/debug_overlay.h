#pragma once

#include "platform/core/math.h"

#include <array>
#include <glm/mat4x4.hpp>

struct ImDrawList;

namespace toni {

class SceneObject;
class World;
struct FrameView;

// The world segment a-b on a screen of `drawable` pixels (origin top-left, +y down), cut where
// it passes behind the camera's near plane. False when none of it is in front.
bool project_segment(const glm::mat4& view_projection, const Vec3& a, const Vec3& b, Vec2 drawable,
                     Vec2& screen_a, Vec2& screen_b);

// Frames per second and frame time, averaged over windows of about half a second of real time.
class FpsCounter {
public:
    void add_frame(double real_dt); // seconds
    double fps() const { return fps_; }
    double frame_ms() const { return frame_ms_; }

private:
    static constexpr double k_window = 0.5; // seconds
    double elapsed_ = 0.0;
    int frames_ = 0;
    double fps_ = 0.0, frame_ms_ = 0.0;
};

// The F3 overlay: this frame's debug rays in their colours, every navigation agent's path
// ahead, and the frame rate.
class DebugOverlay {
public:
    void add_frame(double real_dt) { fps_.add_frame(real_dt); }
    const FpsCounter& fps() const { return fps_; }
    void draw(ImDrawList& list, const World& world, const FrameView& view);

private:
    void draw_paths(ImDrawList& list, const SceneObject& object);

    FpsCounter fps_;
    glm::mat4 view_projection_{1.0f};
    Vec2 drawable_{0.0f};
    std::array<Vec3, 32> corners_{};
    std::array<char, 64> text_{};
};

} // namespace toni
