#include "platform/animation/animation_system.h"

#include "platform/animation/animator.h"

#include <cassert>

namespace toni {

void AnimationSystem::add(Animator& animator) {
    assert(animator.slot_ < 0);
    animator.slot_ = static_cast<int>(animators_.size());
    animators_.push_back(&animator);
}

void AnimationSystem::remove(Animator& animator) {
    assert(animator.slot_ >= 0 && animators_[animator.slot_] == &animator);
    animators_[animator.slot_] = nullptr;
    animator.slot_ = -1;
    ++holes_;
}

void AnimationSystem::compact() {
    if (holes_ == 0) return;
    std::size_t kept = 0;
    for (Animator* a : animators_) {
        if (!a) continue;
        a->slot_ = static_cast<int>(kept);
        animators_[kept++] = a;
    }
    animators_.resize(kept);
    holes_ = 0;
}

void AnimationSystem::animation_phase(double dt, double unscaled_dt) {
    compact();
    // Hooks may activate or deactivate objects: animators that join now wait for the next
    // phase, those that leave are skipped.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->animate(dt, unscaled_dt);
}

} // namespace toni
