#pragma once

#include "platform/core/behaviour.h"

#include <string>

namespace toni {

// A mission item's pickup, on the collider object inside the item's hierarchy: the first
// collision with the player counts the item into the player's bag, and the item goes 0.7 s
// later.
class an_inventory : public Behaviour {
public:
    // Seconds between the pickup and the item's disappearance.
    static constexpr float k_destroy_delay = 0.7f;

    void on_collision_enter(SceneObject& other) override;
    // The pickup: counts the item into `other`'s bag at once, destroys the item's top-level
    // object 0.7 s later.
    Sequence co_collision(Ref<SceneObject> other);

private:
    std::string Player = "Player";  // the tag that picks the item up
    bool collsion_happened = false; // the first pickup is the only one
};

} // namespace toni
