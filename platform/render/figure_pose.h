#pragma once

#include <string_view>

namespace toni {

// How a jointed figure stands at one moment. Angles in degrees; limbs turn about their top
// joint (shoulder, hip): swing about the figure's x axis (+: the limb's end goes forward),
// spread about its z axis (+: outward, away from the body).
struct FigurePose {
    float arm_swing[2] = {0, 0}; // left, right
    float arm_spread[2] = {8, 8};
    float leg_swing[2] = {0, 0};
    float leg_spread[2] = {0, 0};
    float torso_pitch = 0; // + leans forward, about the hips
    float head_pitch = 0;  // + looks down
    float turn = 0;        // about the figure's up axis, + clockwise from above
    float lift = 0;        // metres the whole figure is raised
    float fall = 0;        // degrees the whole figure has fallen on its back (90: lying)
};

// The pose for an animator clip after `seconds` in its state. Unknown clips (and no clip) stand.
FigurePose pose_for_clip(std::string_view clip, float seconds);
// Whether the clip has a pose of its own.
bool has_pose(std::string_view clip);

} // namespace toni
