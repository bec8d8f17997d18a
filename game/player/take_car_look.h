#pragma once

#include "platform/core/handle.h"
#include "platform/core/math.h"

#include <array>
#include <vector>

namespace toni {

class Collider;
class Graphic;
class SceneObject;
class player_behaviour;

// The Take car button among the walking controls, greyed while pressing it would find no car
// to take. Only its look changes: it still takes taps, and a tap with no car in reach does what
// it always did.
class TakeCarLook {
public:
    static constexpr float k_greyed_alpha = 0.35f;
    static constexpr const char* k_button = "Take car"; // a child of the walking controls

    // Once a frame, after the updates.
    void show(const player_behaviour& player, SceneObject* walk_controls);
    bool greyed() const { return greyed_; }

private:
    void find(SceneObject& walk_controls);

    std::vector<Collider*> found_;
    bool looked_ = false, greyed_ = false;
    std::array<Ref<Graphic>, 2> graphics_{}; // the button's face and its icon
    std::array<Color, 2> colors_{};          // their own colours
};

} // namespace toni
