#pragma once

#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/navigation/nav_mesh.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace toni {

class Animator;
class LevelManager;
class SceneObject;
class World;
class man1_behaviour;
class toni_animation;

// Something the autopilot saw happen, in game time.
struct AutopilotEvent {
    enum class Kind : uint8_t {
        mission_built,     // the title of mission `mission` is up; `count` items are wanted
        item_collected,    // `text` names the item
        mission_completed, // mission `mission` paid out; `count` is the money now
        died,              // the player died in mission `mission`; the retry follows
    };
    Kind kind = Kind::mission_built;
    double time = 0.0; // seconds of game time
    int mission = 0;
    int count = 0;
    std::string text;
};

// "  12.340 mission 1 built: 3 items", "  40.020 item collected: Saw to cut some meat", ...
std::string format_autopilot_event(const AutopilotEvent& event);

// Plays the city as a player would, only through the controls a person has: it holds and moves
// the axes "Horizontal" (turn) and "Vertical" (walk) and taps the on-screen buttons Jump, Punch
// and Fire (and, on the main menu, Play) with pointer events at their places on the screen, all
// pushed into the world's InputSystem. It reads whatever it likes: the level manager's wanted
// items, the soldiers, the player, the navmesh.
//
// Call before_frame() once before each World::step(): it reads the world as the last frame left
// it and pushes the inputs for the next one. No game code knows it exists.
//
// Strategy: plan a navmesh path to the nearest wanted item still lying about, steer along it,
// walk into the item; with all of them, walk into the base. A soldier that chases the player, or
// stands close, is shot (standing still, facing it, from the idle clip, as the gun allows) or,
// once in reach, punched; with low health the player keeps away from soldiers it cannot shoot.
// When it has not moved for a while it backs off and plans again. The title and loading panels
// have no buttons: it waits them out, as a player does.
class Autopilot {
public:
    using EventSink = std::function<void(const AutopilotEvent&)>;

    // Events go to `sink`; without one, each is printed as one line to standard output.
    explicit Autopilot(EventSink sink = {});
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    void before_frame(World& world);

    int missions_completed() const { return missions_completed_; }
    int last_completed_mission() const { return last_completed_; }
    int deaths() const { return deaths_; }
    // Why the autopilot cannot play the scene it is in (its player is not one it can drive),
    // or empty. It pushes no input then.
    const std::string& refusal() const { return refusal_; }

private:
    enum class Mode : uint8_t { travel, aim, fire, back_off, detour };
    struct Controls {
        float horizontal = 0.0f, vertical = 0.0f;
        bool hold = false; // both axes' buttons held
    };

    void emit(AutopilotEvent::Kind kind, int mission, int count, std::string text);
    bool find_scene_objects(World& world);
    void find_mission_objects(World& world);
    void watch_events(World& world);
    // What one frame of play knows about the player and the soldier to deal with.
    struct Frame {
        float dt = 0.0f;   // seconds
        Vec3 at{0.0f};     // the player's feet
        bool idle = false; // in the idle clip
        bool free = false; // free movement, no attack running
        man1_behaviour* threat = nullptr;
        float threat_distance = 0.0f; // metres, flat
    };

    // One frame: the mode's step, in the order punch, back off, detour, aim and fire, travel.
    void play(World& world, Controls& c);
    // Frees a player left without free movement; true while it waits to.
    bool unfreeze(World& world, const toni_animation& seq, const Frame& f);
    // True while backing off; at its end, sets out on the detour.
    bool back_off(World& world, const Frame& f, Controls& c);
    // True while stepping round; at its end, travels again.
    bool detour(const Frame& f, Controls& c);
    // Turns to the threat (aim), then stands and shoots it (fire).
    void engage(World& world, const Frame& f, Controls& c);
    // True while still facing the threat.
    bool fire(World& world, const Frame& f, float err, float tolerance);
    // Fetches the items, then walks into the base; backs off when stuck.
    void travel(World& world, const Frame& f, Controls& c);
    // The soldier to deal with now, or null; `distance` is set for it.
    man1_behaviour* pick_threat(World& world, float& distance);
    bool clear_shot(World& world, const Vec3& from, const SceneObject& soldier) const;
    // The wanted item to fetch next (null when all are taken), or the base.
    bool pick_goal(Vec3& goal);
    void steer_to(const Vec3& point, float dt, Controls& c, float speed = 1.0f) const;
    void follow_path(World& world, const Vec3& goal, float dt, Controls& c);
    void tap(World& world, const SceneObject* button);
    void push_controls(World& world, const Controls& c);

    EventSink sink_;
    double now_ = 0.0; // game time of the frame just run

    // the scene, found again after every scene change
    std::string scene_;
    std::string refusal_;
    uint64_t scene_frame_ = 0; // the frame in which the scene was first seen
    Ref<LevelManager> manager_;
    Ref<SceneObject> player_;
    Ref<toni_animation> sequencer_;
    Ref<Animator> animator_;
    Ref<SceneObject> level_panel_, walk_controls_, jump_, punch_, fire_, play_, gun_end_;
    LayerMask walls_; // "buildings": walls block shots and sight

    // what was seen last frame
    bool title_up_ = false;
    int mission_ = 0;
    int collected_ = 0;
    bool dead_ = false;

    // this mission's wanted items and soldiers
    std::vector<Ref<SceneObject>> items_;
    std::vector<Ref<man1_behaviour>> soldiers_;
    // items picked up this mission, until they go (they stay 0.7 s after the pickup)
    std::array<Ref<SceneObject>, 8> taken_{};

    // moving
    Mode mode_ = Mode::travel;
    NavPath path_;
    size_t corner_ = 0;
    Vec3 path_goal_{0.0f};
    double planned_at_ = -1.0;
    double mode_since_ = 0.0;
    Vec3 progress_from_{0.0f};
    double progress_since_ = 0.0;
    double frozen_since_ = -1.0;
    double in_base_since_ = -1.0;
    double last_tap_ = -1.0;
    float back_off_turn_ = 1.0f;
    Vec3 detour_to_{0.0f};
    Ref<man1_behaviour> aim_at_;
    int shots_at_target_ = 0;
    Ref<man1_behaviour> ignored_;
    double ignored_until_ = 0.0;

    // the inputs pushed last
    Controls pushed_;

    int missions_completed_ = 0;
    int last_completed_ = 0;
    int deaths_ = 0;
};

} // namespace toni
