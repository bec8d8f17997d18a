#pragma once

#include "platform/core/system.h"

#include <cstddef>
#include <vector>

namespace toni {

class Animator;

// Updates every enabled animator on an active object once per frame, in the animation phase
// (after sequences resume, before late update), in the order they became active. A scaled
// animator at time scale 0 (frame delta 0) stands still: no transition, no time, no hook.
// The controllers advance in bulk over the worker threads first; the root-motion hooks then run
// on the main thread in that order, and an animator that an earlier hook touched (read, wrote,
// deactivated, turned) plays its update again at its turn, as it would have alone.
class AnimationSystem : public System {
public:
    void animation_phase(double dt, double unscaled_dt) override;

    std::size_t animator_count() const { return animators_.size() - holes_; }

private:
    friend class Animator;

    void add(Animator& animator);
    void remove(Animator& animator);
    void compact();

    std::vector<Animator*> animators_; // null where one left; compacted at the phase
    std::size_t holes_ = 0;
};

} // namespace toni
