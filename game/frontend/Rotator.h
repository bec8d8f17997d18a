#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace toni {

// A spinning decoration: turns its object about its own axes every frame, in game time.
class Rotator : public Behaviour {
public:
    Vec3 direction{0.0f}; // editor: weights of the x, y and z turns
    float speed = 0.0f;   // editor: degrees per second per unit of direction

    static void declare(TypeBuilder<Rotator>& t);

    void update() override;
};

} // namespace toni
