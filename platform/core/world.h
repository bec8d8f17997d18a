#pragma once

#include "platform/core/debug_draw.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"
#include "platform/core/system.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace toni {

class Behaviour;
class Collider;
class Component;
class TemplateLibrary;

// Time is kept in integer nanosecond ticks so long runs never drift.
using Ticks = int64_t;
inline constexpr Ticks k_ticks_per_second = 1'000'000'000;
inline Ticks seconds_to_ticks(double s) {
    return static_cast<Ticks>(s * 1e9 + (s >= 0 ? 0.5 : -0.5));
}
inline double ticks_to_seconds(Ticks t) {
    return static_cast<double>(t) * 1e-9;
}

// The loaded scene, the clock, the services, and one frame of the game loop.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- the frame
    // Runs one frame for `real_delta` seconds of real time. The very first frame has delta 0.
    void step(double real_delta);
    uint64_t frame_count() const { return frame_; }

    // ---- clock (inside a fixed step, time reads the step's time and delta the fixed delta)
    float time() const { return static_cast<float>(time_seconds()); }
    double time_seconds() const { return ticks_to_seconds(now_ticks()); }
    Ticks now_ticks() const { return in_fixed_step_ ? fixed_time_ : time_; }
    float delta_time() const {
        return static_cast<float>(ticks_to_seconds(in_fixed_step_ ? fixed_delta_ : delta_));
    }
    double fixed_time_seconds() const { return ticks_to_seconds(fixed_time_); }
    float unscaled_time() const { return static_cast<float>(ticks_to_seconds(unscaled_time_)); }
    float unscaled_delta_time() const {
        return static_cast<float>(ticks_to_seconds(unscaled_delta_));
    }
    Ticks unscaled_delta_ticks() const { return unscaled_delta_; } // exact, for recordings
    float time_scale() const { return time_scale_; }
    // Takes effect from the next frame's time computation.
    void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
    float fixed_delta() const { return static_cast<float>(ticks_to_seconds(fixed_delta_)); }
    Ticks fixed_delta_ticks() const { return fixed_delta_; }
    void set_max_delta(double seconds) { max_delta_ = seconds_to_ticks(seconds); }
    bool in_fixed_step() const { return in_fixed_step_; }
    uint64_t fixed_step_count() const { return fixed_steps_; }

    // ---- services
    template <class T, class... Args>
    T& add_system(Args&&... args) {
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *system;
        system->world_ = this;
        systems_.push_back(std::move(system));
        found_systems_.clear();
        return ref;
    }
    // The first service that is a T (nullptr when none). Main thread: every query asks for its
    // service, so each answer is kept until the services change.
    template <class T>
    T* system() const {
        const void* key = &k_system_key<T>;
        for (const auto& [k, found] : found_systems_)
            if (k == key) return static_cast<T*>(found);
        T* found = nullptr;
        for (auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        found_systems_.emplace_back(key, found);
        return found;
    }

    // ---- objects
    // A new active root object in the scene, awake at once.
    SceneObject& create_object(std::string name);
    // A new object with no hooks run yet: fill it, then adopt() it (scene building).
    SceneObject& create_detached(std::string name, SceneObject* parent);
    // Hands the world an object built elsewhere (the scene loader); it stays detached.
    void take_object(std::unique_ptr<SceneObject> object);
    // Puts a built hierarchy into play: awake and on-enable for every active object in it.
    void adopt(SceneObject& root);
    // A copy of a template (or of a scene object) at top level, at a world position and
    // rotation, named "<name>(Clone)". Awake and on-enable of an active copy run before this
    // returns.
    SceneObject& instantiate(const SceneObject& original, const Vec3& position,
                             const Quat& rotation);
    // Marks the object; it and its children go at the end of the frame.
    void destroy(SceneObject& object);
    // Removes one component at the end of the frame.
    void destroy(Component& component);

    // An active object by exact name, or a path "a/b" ("/a/b": a is a root). Earliest created
    // wins. Objects marked for destruction are still found until the end of the frame.
    SceneObject* find(std::string_view name_or_path) const;
    const std::vector<SceneObject*>& roots() const { return roots_; }
    // Every live scene object, in creation order.
    std::vector<SceneObject*> all_objects() const;
    // Changes whenever a behaviour joins the scene or leaves an object that stays: what was
    // read from an object's behaviours holds while this is unchanged.
    uint64_t behaviours_generation() const { return behaviours_generation_; }

    TemplateLibrary& templates() { return *templates_; }

    // Debug rays and editor lines drawn this frame (and longer-lived ones still shown).
    DebugDraw& debug_draw() { return debug_draw_; }
    const DebugDraw& debug_draw() const { return debug_draw_; }

    // ---- scenes
    // Loading happens at the end of the frame; the last request in a frame wins.
    void load_scene(int build_index);
    void load_scene(std::string_view name);
    // Builds a scene at once (start-up and tests). Throws SceneError on a damaged file.
    void load_scene_now(std::string_view name_or_index);
    void load_scene_file_now(const std::string& path);
    const std::string& scene_name() const { return scene_name_; }
    int scene_build_index() const { return scene_build_index_; }

    // ---- quitting
    void request_quit(int exit_code = 0);
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    // ---- work handed over from other threads; runs in the input phase of the next frame
    void post_to_main_thread(std::function<void()> work);

    // ---- hook calls that survive a failing hook (one error line; the frame goes on)
    static void call_trigger_enter(Behaviour& b, Collider& other);
    static void call_trigger_stay(Behaviour& b, Collider& other);
    static void call_trigger_exit(Behaviour& b, Collider& other);
    static void call_collision_enter(Behaviour& b, SceneObject& other);
    static void call_animator_move(Behaviour& b);

    // ---- sequences (used by Behaviour and the awaitables)
    void start_sequence(Behaviour& owner, Sequence sequence);
    void schedule_resume(SequenceRunId run, std::coroutine_handle<> leaf, Ticks target);
    void fail_sequence(SequenceRunId run);
    bool sequence_failed(SequenceRunId run) const;
    size_t live_sequence_count() const { return live_runs_; }

private:
    friend class SceneObject;
    friend class Component;

    struct SequenceRun {
        Sequence::Handle root;
        Behaviour* owner = nullptr;
        uint32_t generation = 0;
        bool in_use = false;
        bool running = false;
        bool cancelled = false;
        bool failed = false;
    };
    struct Wake {
        Ticks target;
        uint64_t order;
        uint64_t began_frame;
        SequenceRunId run;
        std::coroutine_handle<> leaf;
    };
    struct WakeLater {
        bool operator()(const Wake& a, const Wake& b) const {
            return a.target != b.target ? a.target > b.target : a.order > b.order;
        }
    };

    void start_pass();
    void run_fixed_step();
    void resume_sequences();
    void resume_run(uint32_t slot, std::coroutine_handle<> handle);
    void free_run(uint32_t slot);
    void cancel_sequences_of(Behaviour& owner);
    void queue_start(Behaviour& b);
    void on_object_adopted(SceneObject& object);
    void register_component(Component& c);
    void end_of_frame();
    void remove_marked_objects();
    void unload_scene();
    void build_scene(const std::string& path, const std::string& name, int index);

    // Calls `hook` on each started, enabled behaviour of an active object in `list`.
    template <class Hook>
    static void for_each_behaviour(const std::vector<Behaviour*>& list, Hook&& hook);
    // Into the lists of the per-frame hooks its class overrides.
    void enlist(Behaviour& b);

    // clock
    Ticks time_ = 0, fixed_time_ = 0, unscaled_time_ = 0;
    Ticks delta_ = 0, unscaled_delta_ = 0;
    Ticks fixed_delta_ = 20'000'000; // 0.02 s
    Ticks max_delta_ = 333'333'333;  // a long frame counts as 1/3 s
    float time_scale_ = 1.0f;
    bool in_fixed_step_ = false;
    uint64_t frame_ = 0;
    uint64_t fixed_steps_ = 0;
    uint64_t behaviours_generation_ = 0;

    std::vector<std::unique_ptr<System>> systems_;
    template <class T>
    static constexpr char k_system_key = 0; // its address names T
    mutable std::vector<std::pair<const void*, void*>> found_systems_;

    // objects
    std::vector<std::unique_ptr<SceneObject>> objects_; // creation order
    std::vector<SceneObject*> roots_;
    // The behaviours with each per-frame hook, in creation order; null slots are compacted at
    // frame end.
    std::vector<Behaviour*> updaters_, fixed_updaters_, late_updaters_;
    std::vector<Behaviour*> start_queue_;
    std::vector<SceneObject*> marked_;
    std::vector<Component*> marked_components_;
    uint64_t next_creation_order_ = 1;
    std::unique_ptr<TemplateLibrary> templates_;
    DebugDraw debug_draw_;

    // sequences
    std::vector<SequenceRun> runs_;
    std::vector<uint32_t> free_runs_;
    size_t live_runs_ = 0;
    std::vector<Wake> wake_heap_;
    std::vector<Wake> wake_incoming_;
    std::vector<Wake> wake_keep_;
    uint64_t wake_order_ = 0;

    // scene loading
    std::string pending_scene_;
    std::string scene_name_;
    int scene_build_index_ = -1;

    bool quit_requested_ = false;
    int exit_code_ = 0;
    int log_clock_ = 0; // this world's clock among the log's clocks

    std::mutex main_thread_mutex_;
    std::vector<std::function<void()>> main_thread_work_, main_thread_running_;
};

} // namespace toni
