#include "app/autopilot.h"

#include "game/missions/LevelManager.h"
#include "game/npc/man1_behaviour.h"
#include "game/player/toni_animation.h"
#include "game/state/GameManager.h"
#include "platform/ads/local_ad_provider.h"
#include "platform/animation/animator.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/queries.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace toni {
namespace {

using GM = GameManager;

constexpr int k_tap_pointer = 90; // a finger id no device uses
constexpr float k_turn_rate = toni_animation::k_turn_rate;

// How far (metres) the player deals with soldiers, and how close a standing one counts.
constexpr float k_shot_range = 14.0f;
constexpr float k_close = 7.0f;
constexpr float k_reach = 1.9f;       // a soldier this close can be punched (its reach is 1.2)
constexpr float k_low_health = 30.0f; // below this the player keeps away from soldiers
constexpr float k_corner_reached = 1.0f;
constexpr double k_replan_every = 0.5; // seconds
constexpr double k_stuck_after = 1.5;  // seconds without k_progress of progress
constexpr float k_progress = 0.6f;     // metres
constexpr float k_walking = 0.5f;      // "Vertical" above this counts as walking on
constexpr double k_frozen_for = 0.6;   // seconds without free movement before a jump frees it
constexpr float k_eye_height = 1.3f;   // metres above the feet: the sight and muzzle height
// Backing off a stuck place: straight back for a while, then round it to a point this far to
// the side it turned to and ahead, for at most k_detour_for or until it is this close.
constexpr double k_back_off_for = 1.0;
constexpr double k_detour_for = 3.0;
constexpr float k_detour_side = 5.0f;
constexpr float k_detour_ahead = 4.0f;
constexpr float k_detour_reached = 0.8f;
// Aiming: how far off a target may lie for the ray to meet it, from its half width (the reach
// sphere further than k_near_target, the capsule nearer), never tighter than a degree.
constexpr float k_near_target = 1.5f;
constexpr float k_target_half_width_far = 0.8f;
constexpr float k_target_half_width_near = 0.25f;
constexpr float k_least_tolerance = 1.0f; // degrees
// Firing: stand still this long first, tap no faster than the gun fires, and after this many
// shots at one soldier leave it alone for a while (it may stand where the rays cannot reach).
constexpr double k_settle_before_shot = 0.05;
constexpr double k_between_shots = 0.3;
constexpr int k_shots_before_giving_up = 4;
constexpr double k_ignore_for = 4.0;
// Low on health: the nearest soldier within this many metres is kept this far away.
constexpr float k_keep_away_within = 10.0f;
constexpr float k_keep_away_by = 8.0f;
constexpr float k_base_half = 3.0f; // the base's volume is 6 x 6
// In the base with every item and nothing happening: after k_in_base_for seconds, walk out to
// k_base_exit metres beyond its edge, and count as out once k_base_left beyond it.
constexpr float k_in_base_margin = 0.4f;
constexpr double k_in_base_for = 1.0;
constexpr float k_base_left = 4.0f;
constexpr float k_base_exit = 6.0f;
// Steering: full speed when facing within k_straight degrees, none beyond k_on_the_spot.
constexpr float k_straight = 20.0f;
constexpr float k_on_the_spot = 60.0f;
constexpr float k_goal_moved = 1.0f; // metres: plan again when the goal moved this far
constexpr float k_goal_close = 1.5f; // metres: steer straight at a goal this close
// Taps on panels: the close button of an ad at most every k_ad_tap_gap seconds; Play on the
// main menu once it has stood k_menu_frames frames, at most every k_menu_tap_gap seconds.
constexpr double k_ad_tap_gap = 0.5;
constexpr uint64_t k_menu_frames = 30;
constexpr double k_menu_tap_gap = 2.0;

// The layer of that name in the layer table, or none.
LayerMask layer_named(std::string_view name) {
    const int layer = LayerTable::shared().index_of(name);
    return layer < 0 ? LayerMask::none() : LayerMask::of({layer});
}

float flat_distance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Degrees to turn from yaw `from` to face along (dx, dz), in -180..180 (positive: clockwise from
// above, as the player turns with a positive "Horizontal").
float turn_towards(const Vec3& forward, float dx, float dz) {
    const float have = std::atan2(forward.x, forward.z);
    const float want = std::atan2(dx, dz);
    float d = (want - have) * k_rad_to_deg;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

// The screen rectangle of a UI element, found through its parents as the input system does.
bool screen_rect_of(const SceneObject& element, const UiSystem& ui, ScreenRect& out) {
    const RectTransform* rect = element.get_component<RectTransform>();
    if (!rect) return false;
    ScreenRect parent;
    const SceneObject* above = element.parent();
    if (above && above->get_component<RectTransform>()) {
        if (!screen_rect_of(*above, ui, parent)) return false;
    } else {
        parent.max = ui.screen_size();
    }
    out = rect->screen_rect_in(parent, ui.scale());
    return true;
}

} // namespace

std::string format_autopilot_event(const AutopilotEvent& e) {
    char line[256];
    switch (e.kind) {
    case AutopilotEvent::Kind::mission_built:
        std::snprintf(line, sizeof line, "%8.3f mission %d built: %d item%s", e.time, e.mission,
                      e.count, e.count == 1 ? "" : "s");
        break;
    case AutopilotEvent::Kind::item_collected:
        std::snprintf(line, sizeof line, "%8.3f item collected: %s", e.time, e.text.c_str());
        break;
    case AutopilotEvent::Kind::mission_completed:
        std::snprintf(line, sizeof line, "%8.3f mission %d completed: money %d", e.time, e.mission,
                      e.count);
        break;
    case AutopilotEvent::Kind::died:
        std::snprintf(line, sizeof line, "%8.3f died; retry", e.time);
        break;
    }
    return line;
}

Autopilot::Autopilot(EventSink sink) : sink_(std::move(sink)) {
    path_.corners.reserve(256);
    items_.reserve(8);
    soldiers_.reserve(32);
}

Autopilot::~Autopilot() = default;

void Autopilot::emit(AutopilotEvent::Kind kind, int mission, int count, std::string text) {
    AutopilotEvent e{kind, 0.0, mission, count, std::move(text)};
    e.time = now_;
    if (sink_) {
        sink_(e);
    } else {
        std::printf("%s\n", format_autopilot_event(e).c_str());
        std::fflush(stdout);
    }
}

// ---- the frame

void Autopilot::before_frame(World& world) {
    now_ = world.time_seconds();
    if (world.scene_name() != scene_) {
        scene_ = world.scene_name();
        scene_frame_ = world.frame_count();
        refusal_.clear();
        manager_.reset();
        play_.reset();
    }
    Controls c;
    // A full-screen ad covers everything: close it, as a player does.
    if (now_ - last_tap_ > k_ad_tap_gap)
        for (const SceneObject* root : world.roots())
            if (root->active_in_hierarchy() &&
                (root->name() == LocalAdProvider::k_interstitial_name ||
                 root->name() == LocalAdProvider::k_rewarded_video_name))
                tap(world, root->find_child(LocalAdProvider::k_close_button_name));
    if (find_scene_objects(world)) {
        watch_events(world);
        play(world, c);
    } else if (play_ && world.frame_count() > scene_frame_ + k_menu_frames &&
               now_ - last_tap_ > k_menu_tap_gap) {
        // The main menu: Play, as a player starts the game.
        tap(world, play_.get());
    }
    push_controls(world, c);
}

bool Autopilot::find_scene_objects(World& world) {
    if (manager_ && player_) return true;
    if (SceneObject* main = world.find("Main"); main && main->child_count() > 0)
        if (SceneObject* gate = main->child(0))
            if (LevelManager* m = gate->get_component<LevelManager>(); m && m->Player) {
                // It plays through the sequencer and the animator of the city's player.
                if (!m->Player->get_component<toni_animation>() ||
                    !m->Player->get_component<Animator>()) {
                    refusal_ = "the autopilot cannot play scene '" + world.scene_name() +
                               "': its player '" + m->Player->name() +
                               "' has no toni_animation and Animator to drive";
                    return false;
                }
                manager_ = m;
                player_ = m->Player;
                sequencer_ = m->Player->get_component<toni_animation>();
                animator_ = m->Player->get_component<Animator>();
                level_panel_ = m->level_panel;
                walk_controls_ = m->walk_controller_panel;
                SceneObject* w = m->walk_controller_panel.get();
                jump_ = w ? w->find_child("Jump") : nullptr;
                punch_ = w ? w->find_child("Punch") : nullptr;
                fire_ = w ? w->find_child("Fire") : nullptr;
                gun_end_ = m->Player->find_child("gun_mount/gunEnd");
                walls_ = layer_named("buildings");
                title_up_ = false;
                mission_ = 0;
                collected_ = 0;
                dead_ = false;
                mode_ = Mode::travel;
                find_mission_objects(world);
                return true;
            }
    if (!play_) play_ = world.find("Canvas/Menu/Play");
    return false;
}

void Autopilot::find_mission_objects(World& world) {
    // Looked up by name once a mission, when it is built (a name look-up walks the scene).
    items_.clear();
    soldiers_.clear();
    for (const std::string& name : manager_->list_inventory_names_on_scene)
        if (SceneObject* item = world.find(name)) items_.emplace_back(item);
    for (const std::string& name : manager_->list_soldier_names_on_scene)
        if (SceneObject* o = world.find(name))
            if (man1_behaviour* s = o->get_component<man1_behaviour>()) soldiers_.emplace_back(s);
}

void Autopilot::watch_events(World& world) {
    const bool title_up = level_panel_ && level_panel_->active_in_hierarchy();
    if (title_up && !title_up_) {
        find_mission_objects(world);
        for (auto& t : taken_) t.reset();
        mode_ = Mode::travel;
        path_.corners.clear();
        emit(AutopilotEvent::Kind::mission_built, GM::general_mission_number,
             GM::inventory_wanted_in_this_mission, {});
    }
    title_up_ = title_up;

    const int collected = GM::inventory_collected_in_current_mission;
    for (; collected_ < collected; ++collected_) {
        // The item the player just touched: the nearest wanted one not counted yet.
        SceneObject* nearest = nullptr;
        float best = 1e9f;
        for (const Ref<SceneObject>& ref : items_) {
            SceneObject* item = ref.get();
            if (!item || std::find(taken_.begin(), taken_.end(), item) != taken_.end()) continue;
            const float d = flat_distance(item->position(), player_->position());
            if (d < best) best = d, nearest = item;
        }
        if (nearest) {
            for (auto& t : taken_)
                if (!t) {
                    t = nearest;
                    break;
                }
            emit(AutopilotEvent::Kind::item_collected, GM::general_mission_number, collected_ + 1,
                 nearest->name());
        } else {
            emit(AutopilotEvent::Kind::item_collected, GM::general_mission_number, collected_ + 1,
                 "?");
        }
    }
    collected_ = collected;

    // A new program run or scene starts counting afresh.
    if (mission_ == 0 || GM::general_mission_number < mission_)
        mission_ = GM::general_mission_number;
    if (GM::general_mission_number > mission_) {
        ++missions_completed_;
        last_completed_ = GM::general_mission_number - 1;
        emit(AutopilotEvent::Kind::mission_completed, last_completed_, GM::Player_Money, {});
        mission_ = GM::general_mission_number;
        path_.corners.clear();
    }

    if (GM::Player_is_Dead && !dead_) {
        ++deaths_;
        emit(AutopilotEvent::Kind::died, GM::general_mission_number, deaths_, {});
        path_.corners.clear();
    }
    dead_ = GM::Player_is_Dead;
}

// ---- playing

void Autopilot::play(World& world, Controls& c) {
    const toni_animation& seq = *sequencer_;
    // The controls are hidden from the start of a loading until play starts; a dead player
    // has nothing to steer.
    if (!GM::GAME_STARTED || !walk_controls_ || !walk_controls_->active_in_hierarchy() ||
        GM::Player_is_Dead || seq.in_death_mode) {
        mode_ = Mode::travel;
        progress_since_ = now_;
        frozen_since_ = -1.0;
        return;
    }
    Frame f;
    f.dt = world.delta_time() > 0.0f ? world.delta_time() : 1.0f / 60.0f;
    f.at = player_->position();
    const std::string& clip = animator_->current_clip_name();
    f.idle = clip == seq.idle_clip_title;
    f.free = seq.duo_animation && !seq.in_attack_mode;
    if (unfreeze(world, seq, f)) return;

    f.threat = pick_threat(world, f.threat_distance);
    // In reach: punch it (the punch plays from the idle clip; meanwhile it takes no health).
    if (f.threat && f.threat_distance < k_reach) {
        if (f.idle && f.free) tap(world, punch_.get());
        mode_ = Mode::travel;
        return;
    }
    if (mode_ == Mode::back_off && back_off(world, f, c)) return;
    if (mode_ == Mode::detour && detour(f, c)) return;

    if (f.threat && f.threat != aim_at_.get()) {
        aim_at_ = f.threat;
        shots_at_target_ = 0;
    }
    if (!f.threat) aim_at_.reset();
    if (f.threat) return engage(world, f, c);
    travel(world, f, c);
}

bool Autopilot::unfreeze(World& world, const toni_animation& seq, const Frame& f) {
    // A sequence that did not play (started away from the idle clip) leaves the player without
    // free movement; a jump plays from any clip and gives it back.
    if (!seq.duo_animation && f.idle && !seq.in_attack_mode) {
        if (frozen_since_ < 0) frozen_since_ = now_;
        if (now_ - frozen_since_ > k_frozen_for) {
            tap(world, jump_.get());
            frozen_since_ = -1.0;
        }
        return true;
    }
    frozen_since_ = -1.0;
    return false;
}

bool Autopilot::back_off(World& world, const Frame& f, Controls& c) {
    if (now_ - mode_since_ < k_back_off_for) {
        c.hold = true;
        c.vertical = -1.0f;
        c.horizontal = back_off_turn_;
        return true;
    }
    // Then round it: a few metres to the side it turned to, before planning again.
    const SceneObject& player = *player_;
    mode_ = Mode::detour;
    mode_since_ = now_;
    detour_to_ = f.at + player.right() * (k_detour_side * back_off_turn_) +
                 player.forward() * k_detour_ahead;
    const NavigationSystem* nav = world.system<NavigationSystem>();
    if (const NavMesh* mesh = nav ? nav->mesh() : nullptr) {
        Vec3 on_mesh;
        if (mesh->nearest_point(detour_to_, on_mesh)) detour_to_ = on_mesh;
    }
    return false;
}

bool Autopilot::detour(const Frame& f, Controls& c) {
    if (now_ - mode_since_ < k_detour_for && flat_distance(f.at, detour_to_) > k_detour_reached) {
        steer_to(detour_to_, f.dt, c);
        return true;
    }
    mode_ = Mode::travel;
    planned_at_ = -1.0;
    progress_from_ = f.at;
    progress_since_ = now_;
    return false;
}

void Autopilot::engage(World& world, const Frame& f, Controls& c) {
    const SceneObject& player = *player_;
    const Vec3 muzzle = gun_end_ ? gun_end_->position() : f.at + Vec3(0.0f, k_eye_height, 0.0f);
    const Vec3 target = f.threat->object().position();
    const float err = turn_towards(player.forward(), target.x - muzzle.x, target.z - muzzle.z);
    // The ray must meet the soldier's reach sphere (1.2 m) or its capsule inside it.
    const float half_width =
        f.threat_distance > k_near_target ? k_target_half_width_far : k_target_half_width_near;
    const float tolerance =
        std::max(k_least_tolerance, std::atan2(half_width, f.threat_distance) * k_rad_to_deg);
    if (mode_ == Mode::fire && fire(world, f, err, tolerance)) return;
    if (std::fabs(err) <= tolerance && f.free) {
        mode_ = Mode::fire;
        mode_since_ = now_;
        return; // let go of the controls: the player stands
    }
    mode_ = Mode::aim;
    c.hold = true;
    c.horizontal = std::clamp(err / (k_turn_rate * f.dt), -1.0f, 1.0f);
    c.vertical = 0.0f;
}

bool Autopilot::fire(World& world, const Frame& f, float err, float tolerance) {
    // Standing: wait for the idle clip, then fire while still facing it.
    if (std::fabs(err) > tolerance) {
        mode_ = Mode::aim;
        return false;
    }
    if (f.idle && f.free && now_ - mode_since_ > k_settle_before_shot &&
        now_ - last_tap_ > k_between_shots) {
        tap(world, fire_.get());
        if (++shots_at_target_ >= k_shots_before_giving_up) {
            ignored_ = f.threat;
            ignored_until_ = now_ + k_ignore_for;
        }
        mode_since_ = now_;
    }
    return true;
}

void Autopilot::travel(World& world, const Frame& f, Controls& c) {
    mode_ = Mode::travel;
    Vec3 goal{0.0f};
    if (!pick_goal(goal)) return;

    // Low on health: keep away from soldiers it cannot shoot.
    if (GM::Player_Health < k_low_health) {
        const man1_behaviour* near = nullptr;
        float best = k_keep_away_within;
        for (const Ref<man1_behaviour>& ref : soldiers_) {
            const man1_behaviour* s = ref.get();
            if (!s || s->this_obj_dead || s->enemy_health <= 0) continue;
            const SceneObject* o = &s->object();
            const float d = flat_distance(o->position(), f.at);
            if (d < best) best = d, near = s;
        }
        if (near) {
            const Vec3 away = f.at - near->object().position();
            const float len = std::max(0.1f, std::hypot(away.x, away.z));
            goal = f.at + Vec3(away.x, 0.0f, away.z) * (k_keep_away_by / len);
        }
    }

    follow_path(world, goal, f.dt, c);

    // Stuck against something (a car, a crowd of civilians): back off turning, step round it,
    // and plan again.
    if (c.hold && c.vertical > k_walking) {
        if (flat_distance(f.at, progress_from_) > k_progress) {
            progress_from_ = f.at;
            progress_since_ = now_;
        } else if (now_ - progress_since_ > k_stuck_after) {
            mode_ = Mode::back_off;
            mode_since_ = now_;
            back_off_turn_ = -back_off_turn_;
        }
    } else {
        progress_from_ = f.at;
        progress_since_ = now_;
    }
}

man1_behaviour* Autopilot::pick_threat(World& world, float& distance) {
    const Vec3 at = player_->position();
    const Vec3 eye = at + Vec3(0.0f, k_eye_height, 0.0f);
    man1_behaviour* best = nullptr;
    float best_distance = k_shot_range;
    for (const Ref<man1_behaviour>& ref : soldiers_) {
        man1_behaviour* s = ref.get();
        if (!s || s->this_obj_dead || s->enemy_health <= 0) continue;
        const SceneObject* o = &s->object();
        if (s == ignored_.get() && now_ < ignored_until_) continue;
        const float d = flat_distance(o->position(), at);
        if (d >= best_distance) continue;
        if (!s->stop_patrol_start_chase && d > k_close) continue;
        if (d > k_reach && !clear_shot(world, eye, *o)) continue;
        best = s;
        best_distance = d;
    }
    distance = best_distance;
    return best;
}

bool Autopilot::clear_shot(World& world, const Vec3& from, const SceneObject& soldier) const {
    const Vec3 to = soldier.position() + Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 0.01f) return true;
    return !physics::raycast(world, from, d, length, walls_, QueryTriggers::ignore);
}

bool Autopilot::pick_goal(Vec3& goal) {
    const Vec3 at = player_->position();
    const LevelManager& m = *manager_;
    const Vec3 base = m.object().position();
    if (GM::inventory_collected_in_current_mission < GM::inventory_wanted_in_this_mission) {
        float best = 1e9f;
        bool found = false;
        for (const Ref<SceneObject>& ref : items_) {
            SceneObject* item = ref.get();
            if (!item || std::find(taken_.begin(), taken_.end(), item) != taken_.end()) continue;
            const float d = flat_distance(item->position(), at);
            if (d < best) {
                best = d;
                goal = item->position();
                found = true;
            }
        }
        in_base_since_ = -1.0;
        return found;
    }
    // All there: into the base. Standing in it does not count: walk out and in again.
    const bool inside = std::fabs(at.x - base.x) < k_base_half + k_in_base_margin &&
                        std::fabs(at.z - base.z) < k_base_half + k_in_base_margin;
    if (inside && in_base_since_ < 0) in_base_since_ = now_;
    if (!inside && in_base_since_ >= 0 && now_ - in_base_since_ > k_in_base_for &&
        flat_distance(at, base) > k_base_half + k_base_left)
        in_base_since_ = -1.0;
    const bool leaving = in_base_since_ >= 0 && now_ - in_base_since_ > k_in_base_for;
    goal = leaving ? base + Vec3(0.0f, 0.0f, -(k_base_half + k_base_exit)) : base;
    return true;
}

void Autopilot::steer_to(const Vec3& point, float dt, Controls& c, float speed) const {
    const Vec3 at = player_->position();
    const float err = turn_towards(player_->forward(), point.x - at.x, point.z - at.z);
    const float e = std::fabs(err);
    c.hold = true;
    c.horizontal = std::clamp(err / (k_turn_rate * dt), -1.0f, 1.0f);
    // Walk at full speed when facing the point, slower while turning, not at all when it lies
    // well to the side (the player turns on the spot).
    c.vertical = speed * (e < k_straight      ? 1.0f
                          : e < k_on_the_spot ? (k_on_the_spot - e) / (k_on_the_spot - k_straight)
                                              : 0.0f);
}

void Autopilot::follow_path(World& world, const Vec3& goal, float dt, Controls& c) {
    const Vec3 at = player_->position();
    const NavigationSystem* nav = world.system<NavigationSystem>();
    const NavMesh* mesh = nav ? nav->mesh() : nullptr;
    if (mesh && (path_.corners.empty() || now_ - planned_at_ > k_replan_every ||
                 flat_distance(goal, path_goal_) > k_goal_moved)) {
        planned_at_ = now_;
        path_goal_ = goal;
        corner_ = 1;
        if (!mesh->find_path(at, goal, path_)) path_.corners.clear();
    }
    if (flat_distance(at, goal) < k_goal_close || path_.corners.size() < 2) {
        steer_to(goal, dt, c);
        return;
    }
    while (corner_ + 1 < path_.corners.size() &&
           flat_distance(at, path_.corners[corner_]) < k_corner_reached)
        ++corner_;
    if (corner_ >= path_.corners.size()) corner_ = path_.corners.size() - 1;
    steer_to(corner_ + 1 == path_.corners.size() ? goal : path_.corners[corner_], dt, c);
}

// ---- the controls

void Autopilot::tap(World& world, const SceneObject* button) {
    UiSystem* ui = world.system<UiSystem>();
    InputSystem* input = world.system<InputSystem>();
    ScreenRect r;
    if (!button || !ui || !input || !button->active_in_hierarchy() ||
        !screen_rect_of(*button, *ui, r))
        return;
    const Vec2 centre = (r.min + r.max) * 0.5f;
    input->push(InputEvent::pointer_event(InputEvent::Kind::pointer_down, k_tap_pointer, centre));
    input->push(InputEvent::pointer_event(InputEvent::Kind::pointer_up, k_tap_pointer, centre));
    last_tap_ = now_;
}

void Autopilot::push_controls(World& world, const Controls& c) {
    InputSystem* input = world.system<InputSystem>();
    if (!input) return;
    auto axis = [&](Axis a, float value) {
        InputEvent e;
        e.kind = InputEvent::Kind::axis;
        e.axis = a;
        e.value = Vec2(value, 0.0f);
        input->push(e);
    };
    auto button = [&](Axis a, bool down) {
        InputEvent e;
        e.kind = down ? InputEvent::Kind::button_down : InputEvent::Kind::button_up;
        e.axis = a;
        input->push(e);
    };
    const float h = c.hold ? c.horizontal : 0.0f, v = c.hold ? c.vertical : 0.0f;
    if (h != pushed_.horizontal) axis(Axis::horizontal, h);
    if (v != pushed_.vertical) axis(Axis::vertical, v);
    if (c.hold != pushed_.hold) {
        button(Axis::horizontal, c.hold);
        button(Axis::vertical, c.hold);
    }
    pushed_ = {h, v, c.hold};
}

} // namespace toni
