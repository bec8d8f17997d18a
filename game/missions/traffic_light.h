#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace toni {

class SceneObject;

// A traffic light's cycle, for the look of the city only (nobody stops for it): green, amber,
// then red, in game time. It shows the child of its object named after the lit lamp ("red",
// "amber", "green") and hides the other two. Lights across one another are `offset` apart.
class TrafficLight : public Behaviour {
public:
    enum class Phase { green, amber, red };

    float green = 8.0f;  // seconds
    float amber = 2.0f;  // seconds
    float red = 10.0f;   // seconds
    float offset = 0.0f; // seconds into the cycle at game time 0

    static void declare(TypeBuilder<TrafficLight>& type);

    // The lamp lit at `seconds` of game time.
    Phase phase_at(double seconds) const;

    void start() override;
    void update() override;

private:
    void show(Phase phase);

    SceneObject* lamps_[3] = {};
    Phase shown_ = Phase::green;
    bool shown_once_ = false;
};

} // namespace toni
