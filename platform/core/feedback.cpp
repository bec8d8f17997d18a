/*
 * Keeps recent feedback events in a ring, beside the current banner, objective and health.
 * Behaviours can post through post_feedback, which finds the world's board and limits the rate per
 * kind; times are in game seconds.
 */
#include "platform/core/feedback.h"

#include "platform/core/world.h"

#include <algorithm>

namespace toni {

void FeedbackBoard::post(FeedbackKind kind, const Vec3& at, const Vec3& to,
                         Ref<SceneObject> subject) {
    // Once the ring is full, next_ is also the oldest event, which is overwritten here.
    FeedbackEvent& e = events_[next_];
    e.kind = kind;
    e.at = at;
    e.to = to;
    e.subject = std::move(subject);
    e.time = world().time_seconds();
    next_ = (next_ + 1) % k_capacity;
    count_ = std::min(count_ + 1, k_capacity);
    ++posted_;
}

const FeedbackEvent* FeedbackBoard::latest(FeedbackKind kind) const {
    for (std::size_t i = 1; i <= count_; ++i) {
        // Steps back from the newest; adding k_capacity keeps the unsigned index from going below
        // zero. With next_ 2 and i 3, the slot is (2 + 64 - 3) % 64 = 63.
        const FeedbackEvent& e = events_[(next_ + k_capacity - i) % k_capacity];
        if (e.kind == kind) return &e;
    }
    return nullptr;
}

void FeedbackBoard::show_banner(std::string_view text, bool right_to_left, double seconds) {
    banner_.text.assign(text);
    banner_.right_to_left = right_to_left;
    banner_.from = world().time_seconds();
    banner_.until = banner_.from + seconds;
}

bool FeedbackBoard::banner_up() const {
    const double now = world().time_seconds();
    // The end is exclusive, so a banner of 0 seconds never shows.
    return !banner_.text.empty() && now >= banner_.from && now < banner_.until;
}

void FeedbackBoard::set_objective(std::string_view text, bool right_to_left) {
    objective_.shown = true;
    if (objective_.text != text) objective_.text.assign(text);
    objective_.right_to_left = right_to_left;
}

void FeedbackBoard::set_objective_target(bool has_target, const Vec3& target, bool to_base) {
    objective_.has_target = has_target;
    objective_.target = target;
    objective_.to_base = to_base;
}

void FeedbackBoard::set_health(float fraction, Ref<SceneObject> anchor) {
    health_ = std::clamp(fraction, 0.0f, 1.0f);
    if (health_anchor_.get() != anchor.get()) health_anchor_ = std::move(anchor);
}

bool post_feedback(World& world, FeedbackKind kind, const Vec3& at, const Vec3& to,
                   Ref<SceneObject> subject, double min_gap) {
    auto* board = world.system<FeedbackBoard>();
    if (!board) return false;
    // The gap counts per kind, whatever the subject: with 0.5, a hit on one soldier holds back a
    // hit on another 0.2 seconds later.
    if (min_gap > 0.0) {
        const FeedbackEvent* last = board->latest(kind);
        if (last && world.time_seconds() - last->time < min_gap) return false;
    }
    board->post(kind, at, to, std::move(subject));
    return true;
}

void FeedbackBoard::on_scene_unloaded() {
    // Old events stay in their slots but are out of reach, since latest() and each() go by count_;
    // next_ may keep its place.
    count_ = 0;
    objective_.shown = false;
    health_ = -1.0f;
    health_anchor_ = {};
    // A banner outlives the scene it was raised in: the next scene may still show it.
}

} // namespace toni
