#pragma once

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/system.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toni {

class World;

// What happened in the world that the player should see answered on screen.
enum class FeedbackKind : uint8_t {
    shot,   // from the muzzle (`at`) to where the shot landed (`to`)
    hit,    // a soldier struck by a shot, at its body (`subject` is the soldier)
    punch,  // a punch landing, at the point of impact
    hurt,   // the player losing health
    pickup, // an item or pickup taken, where it lay
    chase,  // a soldier that starts chasing (`subject` is the soldier)
};

struct FeedbackEvent {
    FeedbackKind kind = FeedbackKind::shot;
    Vec3 at{0.0f};
    Vec3 to{0.0f};
    Ref<SceneObject> subject;
    double time = 0.0; // game time (seconds) it was posted
};

// The guidance line and the way to it.
struct Objective {
    bool shown = false;
    std::string text;           // UTF-8 in reading order
    bool right_to_left = false; // Arabic: shaped for drawing
    bool has_target = false;
    Vec3 target{0.0f}; // the nearest wanted item, or the base
    bool to_base = false;
};

// A short message across the middle of the screen.
struct Banner {
    std::string text; // UTF-8 in reading order
    bool right_to_left = false;
    double from = 0.0, until = 0.0; // game time (seconds)
};

// The game's answers to the player, posted by behaviours and read by the window's drawing (and
// by tests). Nothing in the game reads it back, so drawing it or not changes no run. The last
// k_capacity events are kept in a ring; storage is fixed, so steady posting allocates nothing.
class FeedbackBoard : public System {
public:
    static constexpr std::size_t k_capacity = 64;

    void post(FeedbackKind kind, const Vec3& at, const Vec3& to = Vec3(0.0f),
              Ref<SceneObject> subject = {});
    // Every kept event, oldest first, visited as visit(const FeedbackEvent&).
    template <class Visit>
    void each(Visit&& visit) const {
        for (std::size_t i = 0; i < count_; ++i)
            visit(events_[(next_ + k_capacity - count_ + i) % k_capacity]);
    }
    // The newest event of `kind`, or nullptr.
    const FeedbackEvent* latest(FeedbackKind kind) const;
    std::size_t posted() const { return posted_; } // ever, for tests

    void show_banner(std::string_view text, bool right_to_left, double seconds);
    const Banner& banner() const { return banner_; }
    bool banner_up() const;

    // The guidance: the text is copied only when it changes.
    void set_objective(std::string_view text, bool right_to_left);
    void set_objective_target(bool has_target, const Vec3& target, bool to_base);
    void hide_objective() { objective_.shown = false; }
    const Objective& objective() const { return objective_; }

    // The player's health, 0..1, and the HUD element it is shown beside (the heart's label).
    void set_health(float fraction, Ref<SceneObject> anchor);
    float health() const { return health_; }
    const Ref<SceneObject>& health_anchor() const { return health_anchor_; }

    void on_scene_unloaded() override;

private:
    std::array<FeedbackEvent, k_capacity> events_{};
    std::size_t next_ = 0, count_ = 0, posted_ = 0;
    Banner banner_;
    Objective objective_;
    float health_ = -1.0f; // below 0: not shown
    Ref<SceneObject> health_anchor_;
};

// Posts to the world's board; a world without one (a bare test world) takes nothing.
// With `min_gap`, nothing is posted while the last event of that kind is younger than that
// many seconds. Returns whether it was posted.
bool post_feedback(World& world, FeedbackKind kind, const Vec3& at, const Vec3& to = Vec3(0.0f),
                   Ref<SceneObject> subject = {}, double min_gap = 0.0);

} // namespace toni
