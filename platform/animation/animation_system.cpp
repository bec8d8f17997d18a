#include "platform/animation/animation_system.h"

#include "platform/animation/animator.h"
#include "platform/core/workers.h"

#include <cassert>

namespace toni {

namespace {
// Animators per chunk of the bulk evaluation: a crowd's controller takes a few hundred
// instructions.
constexpr std::size_t k_evaluate_grain = 512;
} // namespace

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
    const std::size_t n = animators_.size();
    // Hooks may activate or deactivate objects: animators that join now wait for the next
    // phase, those that leave are skipped.
    if (!shares_work(n, k_evaluate_grain)) {
        // Nothing to share: each animator advances at its turn, in one pass.
        for (std::size_t i = 0; i < n; ++i)
            if (Animator* a = animators_[i]) a->finish_update(dt, unscaled_dt);
        return;
    }
    // The controllers advance in bulk: each reads its object's rotation and writes only its own
    // state. Then, in order, each animator's turn keeps that update (or replays it, when a hook
    // before it touched the animator) and runs its root-motion hooks.
    parallel_for(n, k_evaluate_grain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) animators_[i]->evaluate_ahead(dt, unscaled_dt);
    });
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->finish_update(dt, unscaled_dt);
}

} // namespace toni
