#pragma once

namespace toni {

// What the player's gun can strike, as the gun sees it: the gun lives below the folder of the
// soldiers it hurts, so it knows them only through this. A component that takes shots derives
// from it; an "Enemy" without one (a guard) takes nothing.
class ShotTarget {
public:
    // A shot struck it: the soldier's enemy_health becomes -1.
    virtual void take_shot() = 0;

protected:
    ~ShotTarget() = default;
};

} // namespace toni
