/*
 * Projects a world point through the active camera and moves a marker's rectangle there, or
 * returns false and leaves it unmoved when something needed is absent or the point is not far
 * enough in front.
 */
#include "game/player/shot_marker.h"

#include "platform/core/camera.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace toni {

bool place_marker_over(World& world, SceneObject& marker, const Vec3& point) {
    const Camera* camera = active_camera(world);
    const UiSystem* ui = world.system<UiSystem>();
    auto* rect = marker.get_component<RectTransform>();
    if (!camera || !ui || !rect) return false;
    const Vec2 screen = ui->screen_size();
    const glm::vec4 clip = camera->projection_matrix(screen.x / std::max(screen.y, 1.0f)) *
                           camera->view_matrix() * glm::vec4(point, 1.0f);
    if (clip.w <= 0.05f) return false;
    // Canvas units from the screen's centre, +y up, where the marker's anchors meet.
    const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    const Vec2 anchors = (rect->anchor_min() + rect->anchor_max()) * 0.5f;
    // With a 1920 pixel wide screen and centred anchors, ndc x 0.5 gives (0.75 - 0.5) * 1920 = 480
    // pixels right of centre, which is 240 canvas units at scale 2.
    const Vec2 pixels = (ndc * 0.5f + 0.5f - anchors) * screen;
    rect->set_anchored_position(pixels / std::max(ui->scale(), 1e-4f));
    return true;
}

} // namespace toni
