/*
 * Runs one frame of the game loop and owns the scene objects, services and sequences it works on.
 * A frame advances the clock, runs the due fixed steps, runs posted work, then takes services and
 * behaviours through their phases, resumes waiting sequences and finishes with removals and a
 * requested scene change. Objects are built detached and come into play through adopt(), which
 * lists their behaviours for the frame hooks. destroy() just marks; the memory goes in
 * remove_marked_objects(), so raw pointers held by the lists stay valid while hooks run. Sequences
 * sit in reusable slots, and a generation number tells a current wait from one left by an earlier
 * user of the slot.
 */
#include "platform/core/world.h"

#include "platform/core/behaviour.h"
#include "platform/core/copy.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_file.h"

#include <algorithm>
#include <exception>

namespace toni {

namespace {

// A std::exception ends this one hook and the caller carries on. The object's name is read after
// the failure, so the object must outlive the hook; deferred destruction keeps that true even when
// a hook destroys its own object.
template <class Fn>
void guarded(const SceneObject& where, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log_error(std::string(hook) + " failed on '" + where.name() + "': " + e.what());
    }
}

} // namespace

// The library receives a World whose later members, the sequence tables among them, are not
// constructed yet.
World::World() : templates_(std::make_unique<TemplateLibrary>(*this)) {
    log_clock_ = add_log_clock([this] { return time_seconds(); });
}

// The scene goes first, while services and templates still exist for the hooks of dying objects.
// The clock callback captures this World, so it is removed before the object ends. The kept
// service answers are raw pointers into systems_ and are dropped before their targets.
World::~World() {
    unload_scene();
    templates_->clear();
    remove_log_clock(log_clock_);
    found_systems_.clear();
    systems_.clear();
    found_systems_.clear(); // answers asked for while the services went
}

// ---- the frame

void World::step(double real_delta) {
    ++frame_;
    // Negative time counts as zero, so the clock never runs backwards.
    const Ticks real = frame_ == 1 ? 0 : std::max<Ticks>(0, seconds_to_ticks(real_delta));
    unscaled_delta_ = real;
    unscaled_time_ += real;
    // Clamp before accumulating, so that one long frame cannot run away with the steps.
    const Ticks clamped = std::min(real, max_delta_);
    // Adding 0.5 rounds to the nearest tick, as neither factor is negative. With the default cap,
    // a 1 s frame at scale 0.5 gives 333333333 * 0.5 + 0.5, cut to 166666667 ticks, while
    // unscaled_time_ still gains the full second.
    delta_ = static_cast<Ticks>(static_cast<double>(clamped) * time_scale_ + 0.5);
    time_ += delta_;
    debug_draw_.begin_frame(frame_, time_);

    // Behaviours queued since the last pass start here, because the hook loops skip those not yet
    // started and they would miss this frame's fixed steps.
    start_pass();

    // Time left over carries into later frames: with fixed_time_ at 0 and time_ at 50 ms, steps of
    // 20 ms run for 20 and 40, and the last 10 ms wait.
    while (fixed_time_ + fixed_delta_ <= time_) {
        fixed_time_ += fixed_delta_;
        run_fixed_step();
    }

    {
        // The lock covers just the swap, so posted work can itself post without deadlock; what it
        // posts runs in the next frame.
        std::lock_guard lock(main_thread_mutex_);
        main_thread_running_.swap(main_thread_work_);
    }
    for (auto& work : main_thread_running_) work();
    main_thread_running_.clear();
    for (auto& s : systems_) s->input_phase();

    const double dt = ticks_to_seconds(delta_);
    for (auto& s : systems_) s->navigation_phase(dt);
    for (auto& s : systems_) s->planning_phase();

    for_each_behaviour(updaters_,
                       [](Behaviour& b) { guarded(b.object(), "update", [&] { b.update(); }); });
    for (auto& s : systems_) s->ui_phase();

    // Objects made during update start now, so their sequences and late_update can run this frame,
    // though their first update comes in the next one.
    start_pass();
    resume_sequences();

    for (auto& s : systems_) s->animation_phase(dt, ticks_to_seconds(unscaled_delta_));

    for_each_behaviour(late_updaters_, [](Behaviour& b) {
        guarded(b.object(), "late update", [&] { b.late_update(); });
    });

    end_of_frame();
}

// The index loop survives a hook that makes the vector grow. Each entry is checked right before
// its call, so a behaviour disabled by an earlier hook in the pass is skipped.
template <class Hook>
void World::for_each_behaviour(const std::vector<Behaviour*>& list, Hook&& hook) {
    // Behaviours made during this pass wait for the next one.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->started_ && b->enabled() && b->object().active_in_hierarchy()) hook(*b);
    }
}

void World::run_fixed_step() {
    // While this flag is set, now_ticks() and delta_time() read the fixed clock. It stays set
    // through the closing start pass, so behaviours made in a step start at that step's time and
    // are ready for the next one.
    in_fixed_step_ = true;
    ++fixed_steps_;
    for (auto& s : systems_) s->fixed_planning_phase();
    for_each_behaviour(fixed_updaters_, [](Behaviour& b) {
        guarded(b.object(), "fixed update", [&] { b.fixed_update(); });
    });
    const double dt = ticks_to_seconds(fixed_delta_);
    for (auto& s : systems_) s->fixed_step(dt);
    for (auto& s : systems_) s->after_fixed_step();
    start_pass();
    in_fixed_step_ = false;
}

// The flag keeps a behaviour from being queued twice; start_pass() clears it as it takes the
// entry.
void World::queue_start(Behaviour& b) {
    if (b.started_ || b.start_queued_) return;
    b.start_queued_ = true;
    start_queue_.push_back(&b);
}

void World::start_pass() {
    // Starts made by a start run in the same pass.
    for (size_t i = 0; i < start_queue_.size(); ++i) {
        Behaviour* b = start_queue_[i];
        b->start_queued_ = false;
        // A disabled or inactive behaviour leaves the queue without starting and needs another
        // queue_start() later.
        if (b->started_ || !b->enabled() || !b->object().active_in_hierarchy()) continue;
        // Set before the call, so a start that throws is not tried again.
        b->started_ = true;
        guarded(b->object(), "start", [&] { b->start(); });
    }
    start_queue_.clear();
}

// ---- objects

SceneObject& World::create_detached(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& o = *objects_.back();
    o.creation_order_ = next_creation_order_++;
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        // The parent link must be in place first, since adopt() uses it to tell roots from
        // children. Under a parent already in the scene the new object is therefore not left
        // detached, and its hooks can run before this returns.
        if (parent->in_scene_) adopt(o);
    }
    return o;
}

void World::take_object(std::unique_ptr<SceneObject> object) {
    // Numbered again on arrival, so creation_order_ keeps matching the position in objects_.
    object->creation_order_ = next_creation_order_++;
    objects_.push_back(std::move(object));
}

SceneObject& World::create_object(std::string name) {
    SceneObject& o = create_detached(std::move(name), nullptr);
    adopt(o);
    return o;
}

// adopt() runs this over the whole tree before propagate_active(), so each object is marked as in
// the scene and its behaviours are listed before activation begins.
void World::on_object_adopted(SceneObject& o) {
    o.in_scene_ = true;
    for (auto& c : o.components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) enlist(*b);
    for (auto* child : o.children_) on_object_adopted(*child);
}

void World::enlist(Behaviour& b) {
    ++behaviours_generation_;
    if (b.frame_hooks_ & k_update_hook) updaters_.push_back(&b);
    if (b.frame_hooks_ & k_fixed_update_hook) fixed_updaters_.push_back(&b);
    if (b.frame_hooks_ & k_late_update_hook) late_updaters_.push_back(&b);
}

void World::adopt(SceneObject& root) {
    // Adopting twice does nothing, which keeps objects from being listed twice.
    if (root.in_scene_) return;
    on_object_adopted(root);
    if (!root.parent_) roots_.push_back(&root);
    root.propagate_active(root.parent_ ? root.parent_->active_in_hierarchy_ : true);
}

void World::register_component(Component& c) {
    SceneObject& o = c.object();
    // Components of a detached object are picked up later, when adopt() walks the object.
    if (!o.in_scene_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) enlist(*b);
    if (o.active_in_hierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        guarded(o, "awake", [&] { c.on_awake(); });
    }
    c.refresh_enabled_state();
}

SceneObject& World::instantiate(const SceneObject& original, const Vec3& position,
                                const Quat& rotation) {
    SceneObject& copy = copy_hierarchy(
        original, nullptr, [this](const std::string& name, SceneObject* parent) -> SceneObject& {
            return create_detached(name, parent);
        });
    copy.name_ += "(Clone)";
    copy.local_position_ = position;
    copy.local_rotation_ = glm::normalize(rotation);
    copy.local_scale_ = original.local_scale_;
    // Name and transform are final before this call, so awake hooks see them. The copy has no
    // parent, which makes its local position and rotation the world ones.
    adopt(copy);
    return copy;
}

void World::destroy(SceneObject& object) {
    // Marking again is a no-op, and templates are refused. A child marked earlier and then again
    // through its parent may be reached twice; removal copes by checking in_scene_.
    if (object.pending_destroy_ || object.is_template_) return;
    marked_.push_back(&object);
    // Children go with it; marking them lets hooks see it.
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->pending_destroy_ = true;
        for (auto* c : o->children_) stack.push_back(c);
    }
}

void World::destroy(Component& component) {
    marked_components_.push_back(&component);
}

// Searches depth first, parents before children and siblings in list order. For "a/b" it looks for
// an active "a", then for an active direct child "b"; if that "a" has none, the search goes on to
// the next "a". A leading slash limits the first name to roots.
SceneObject* World::find(std::string_view path) const {
    bool rooted = false;
    if (!path.empty() && path.front() == '/') {
        rooted = true;
        path.remove_prefix(1);
    }
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);

    auto resolve_rest = [&](SceneObject* at) -> SceneObject* {
        std::string_view r = rest;
        while (at && !r.empty()) {
            const size_t s = r.find('/');
            const std::string_view part = r.substr(0, s);
            r = s == std::string_view::npos ? std::string_view{} : r.substr(s + 1);
            SceneObject* next = nullptr;
            for (auto* c : at->children_)
                if (c->active_in_hierarchy_ && c->name_ == part) {
                    next = c;
                    break;
                }
            at = next;
        }
        return at;
    };

    std::vector<SceneObject*> stack;
    // Pushed in reverse so that the first root is popped first; the children below follow the same
    // rule.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        if ((*it)->active_in_hierarchy_) stack.push_back(*it);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->name_ == head)
            if (SceneObject* found = resolve_rest(o)) return found;
        if (rooted) continue;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            if ((*it)->active_in_hierarchy_) stack.push_back(*it);
    }
    return nullptr;
}

std::vector<SceneObject*> World::all_objects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->in_scene_) out.push_back(o.get());
    return out;
}

// ---- end of frame

void World::end_of_frame() {
    remove_marked_objects();
    if (!pending_scene_.empty()) {
        // The request is taken out before the change, so a load_scene() made by a hook during
        // unloading or loading is kept for the end of the next frame.
        const std::string next = std::move(pending_scene_);
        pending_scene_.clear();
        unload_scene();
        load_scene_now(next);
    }
}

void World::remove_marked_objects() {
    if (!marked_components_.empty()) {
        // Works on a moved-out list, so components marked by these hooks wait for the next
        // removal.
        auto components = std::move(marked_components_);
        marked_components_.clear();
        for (Component* c : components) {
            SceneObject& o = c->object();
            auto it = std::find_if(o.components_.begin(), o.components_.end(),
                                   [c](auto& p) { return p.get() == c; });
            if (it == o.components_.end()) continue;
            if (c->enabled_notified_) {
                c->enabled_notified_ = false;
                guarded(o, "disable", [&] { c->on_disable(); });
            }
            guarded(o, "destroy", [&] { c->on_destroy(); });
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                cancel_sequences_of(*b);
                for (auto* list : {&updaters_, &fixed_updaters_, &late_updaters_})
                    std::replace(list->begin(), list->end(), b, static_cast<Behaviour*>(nullptr));
                std::erase(start_queue_, b);
                std::erase(o.behaviours_, b);
                ++behaviours_generation_;
            }
            // Searched again because the hooks above may have added components and invalidated the
            // first iterator. This frees the component, so it comes after everything that uses it.
            o.components_.erase(std::find_if(o.components_.begin(), o.components_.end(),
                                             [c](auto& p) { return p.get() == c; }));
        }
    }
    // With no objects to remove, the null slots made above stay in the lists, where
    // for_each_behaviour() skips them.
    if (marked_.empty()) return;

    // Hooks of the dying may mark more objects: go round until none are left.
    while (!marked_.empty()) {
        auto batch = std::move(marked_);
        marked_.clear();
        for (SceneObject* top : batch) {
            if (!top->in_scene_ && !top->pending_destroy_) continue;
            // Breadth first, so a parent's disable and destroy hooks run before its children's.
            std::vector<SceneObject*> order{top};
            for (size_t i = 0; i < order.size(); ++i)
                for (auto* c : order[i]->children_) order.push_back(c);
            for (SceneObject* o : order) {
                // Already handled in this removal, as when both a child and its parent were
                // marked.
                if (!o->in_scene_) continue;
                for (auto& c : o->components_) {
                    if (c->enabled_notified_) {
                        c->enabled_notified_ = false;
                        guarded(*o, "disable", [&] { c->on_disable(); });
                    }
                    guarded(*o, "destroy", [&] { c->on_destroy(); });
                }
                for (Behaviour* b : o->behaviours_) cancel_sequences_of(*b);
                o->in_scene_ = false;
                o->active_in_hierarchy_ = false;
            }
            if (top->parent_) std::erase(top->parent_->children_, top);
            top->parent_ = nullptr;
        }
        // Dead roots leave in one pass: one erase each would make a scene's unloading
        // quadratic in its root count.
        std::erase_if(roots_, [](const SceneObject* r) { return !r->in_scene_; });
    }
    // These filters read each behaviour's object, so they must run before objects_ frees it.
    for (auto* list : {&updaters_, &fixed_updaters_, &late_updaters_})
        std::erase_if(*list, [](Behaviour* b) { return !b || !b->object().in_scene_; });
    std::erase_if(start_queue_, [](Behaviour* b) { return !b->object().in_scene_; });
    // Detached objects still being built (no hooks yet) are neither in the scene nor marked.
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) {
        // A marked object that never joined the scene is freed here too, without hooks.
        return o->pending_destroy_ && !o->in_scene_;
    });
}

// ---- sequences

void World::start_sequence(Behaviour& owner, Sequence sequence) {
    if (!sequence.valid()) return;
    if (!owner.object().active_in_hierarchy()) {
        log_error("sequence not started: object '" + owner.object().name() + "' is inactive");
        return;
    }
    uint32_t slot;
    if (!free_runs_.empty()) {
        slot = free_runs_.back();
        free_runs_.pop_back();
    } else {
        slot = static_cast<uint32_t>(runs_.size());
        runs_.emplace_back();
    }
    SequenceRun& r = runs_[slot];
    // The run now owns the coroutine, and free_run() destroys it.
    r.root = sequence.release();
    r.owner = &owner;
    r.in_use = true;
    r.running = r.cancelled = r.failed = false;
    r.root.promise().world = this;
    r.root.promise().run = {slot, r.generation};
    ++owner.live_sequences_;
    ++live_runs_;
    // The sequence runs at once, inside this call, up to its first wait. It may start others and
    // make runs_ grow, so r must not be used afterwards.
    resume_run(slot, r.root);
}

void World::schedule_resume(SequenceRunId run, std::coroutine_handle<> leaf, Ticks target) {
    // The order number makes waits with equal targets end in the order they began.
    wake_incoming_.push_back({target, wake_order_++, frame_, run, leaf});
}

void World::fail_sequence(SequenceRunId run) {
    if (run.slot < runs_.size() && runs_[run.slot].generation == run.generation)
        runs_[run.slot].failed = true;
}

bool World::sequence_failed(SequenceRunId run) const {
    return run.slot < runs_.size() && runs_[run.slot].generation == run.generation &&
           runs_[run.slot].failed;
}

void World::resume_run(uint32_t slot, std::coroutine_handle<> handle) {
    // While this is set, cancel_sequences_of() just flags the run, because a coroutine must not be
    // destroyed while it is executing. The flag is acted on below, once control is back.
    runs_[slot].running = true;
    handle.resume();
    SequenceRun& r = runs_[slot]; // the vector may have grown meanwhile
    r.running = false;
    if (r.cancelled || r.failed || r.root.done()) free_run(slot);
}

void World::free_run(uint32_t slot) {
    SequenceRun& r = runs_[slot];
    auto root = r.root;
    Behaviour* owner = r.owner;
    r.root = {};
    r.owner = nullptr;
    r.in_use = false;
    // Makes old ids stale: a wait holding slot 3, generation 0 no longer matches once the slot is
    // at generation 1, even if another sequence has taken it.
    ++r.generation;
    free_runs_.push_back(slot);
    --live_runs_;
    if (owner) --owner->live_sequences_;
    // Destroyed last, from a local copy: destructors in the coroutine may start sequences, which
    // could move runs_ or reuse this slot.
    if (root) root.destroy();
}

void World::cancel_sequences_of(Behaviour& owner) {
    if (owner.live_sequences_ == 0) return;
    for (uint32_t slot = 0; slot < runs_.size() && owner.live_sequences_ > 0; ++slot) {
        SequenceRun& r = runs_[slot];
        if (!r.in_use || r.owner != &owner || r.cancelled) continue;
        if (r.running)
            r.cancelled = true; // it stops at its next wait
        else
            free_run(slot);
    }
}

void World::resume_sequences() {
    // Waits begun in this frame never end in it.
    for (auto& w : wake_incoming_) {
        // A wait begun in frame 10 enters the heap in frame 11 at the earliest, even with a target
        // already past. This also ends the loop below, since a sequence that waits again goes to
        // wake_incoming_.
        if (w.began_frame < frame_) {
            wake_heap_.push_back(w);
            std::push_heap(wake_heap_.begin(), wake_heap_.end(), WakeLater{});
        } else {
            wake_keep_.push_back(w);
        }
    }
    wake_incoming_.swap(wake_keep_);
    wake_keep_.clear();

    while (!wake_heap_.empty() && wake_heap_.front().target <= time_) {
        std::pop_heap(wake_heap_.begin(), wake_heap_.end(), WakeLater{});
        const Wake w = wake_heap_.back();
        wake_heap_.pop_back();
        if (w.run.slot >= runs_.size()) continue;
        const SequenceRun& r = runs_[w.run.slot];
        // For a stale wait the leaf handle may point to a destroyed coroutine, so it is dropped
        // without being touched.
        if (!r.in_use || r.generation != w.run.generation || r.cancelled) continue;
        resume_run(w.run.slot, w.leaf);
    }
}

// ---- scenes

void World::load_scene(int build_index) {
    // Kept as text, so load_scene(3) and load_scene("3") make the same request. An empty name
    // makes none.
    pending_scene_ = std::to_string(build_index);
}
void World::load_scene(std::string_view name) {
    pending_scene_ = std::string(name);
}

// Tries the build table first, then takes a name ending in ".json" as a path. Nothing already
// loaded is removed here; end_of_frame() unloads before calling this. Names that are not all
// digits get index -1.
void World::load_scene_now(std::string_view name_or_index) {
    std::string file = BuildTable::shared().file_for(name_or_index);
    if (file.empty()) {
        if (name_or_index.ends_with(".json"))
            file = std::string(name_or_index);
        else
            throw SceneError("build table: no scene '" + std::string(name_or_index) + "'");
    }
    int index = -1;
    if (!name_or_index.empty() && std::all_of(name_or_index.begin(), name_or_index.end(),
                                              [](char c) { return c >= '0' && c <= '9'; }))
        index = std::stoi(std::string(name_or_index));
    build_scene(file, std::string(name_or_index), index);
}

void World::load_scene_file_now(const std::string& path) {
    build_scene(path, path, -1);
}

void World::build_scene(const std::string& path, const std::string& name, int index) {
    std::vector<SceneObject*> roots = build_scene_file(*this, path);
    // Set before the roots are adopted, so awake hooks read the new scene's name and index.
    // Services hear of the scene after all its roots are in play.
    scene_name_ = name;
    scene_build_index_ = index;
    for (SceneObject* r : roots) adopt(*r);
    for (auto& s : systems_) s->on_scene_loaded();
}

void World::unload_scene() {
    for (SceneObject* r : std::vector<SceneObject*>(roots_)) destroy(*r);
    // Removes at once instead of at the frame's end, so services are told after the objects have
    // gone.
    remove_marked_objects();
    // Waits of stopped sequences are dead weight now.
    wake_heap_.clear();
    wake_incoming_.clear();
    for (auto& s : systems_) s->on_scene_unloaded();
}

void World::request_quit(int exit_code) {
    // step() does not look at this, so the current frame runs to its end; a later request replaces
    // the exit code.
    quit_requested_ = true;
    exit_code_ = exit_code;
}

void World::post_to_main_thread(std::function<void()> work) {
    // Shares its lock with the swap in step(). Whatever the work captures must stay valid until
    // the next frame runs it.
    std::lock_guard lock(main_thread_mutex_);
    main_thread_work_.push_back(std::move(work));
}

// ---- hooks called by services

void World::call_trigger_enter(Behaviour& b, Collider& other) {
    // Like the wrappers below, this does not check that the behaviour is started, enabled or
    // active; that is left to the caller.
    guarded(b.object(), "trigger enter", [&] { b.on_trigger_enter(other); });
}
void World::call_trigger_stay(Behaviour& b, Collider& other) {
    guarded(b.object(), "trigger stay", [&] { b.on_trigger_stay(other); });
}
void World::call_trigger_exit(Behaviour& b, Collider& other) {
    guarded(b.object(), "trigger exit", [&] { b.on_trigger_exit(other); });
}
void World::call_collision_enter(Behaviour& b, SceneObject& other) {
    guarded(b.object(), "collision enter", [&] { b.on_collision_enter(other); });
}
void World::call_animator_move(Behaviour& b) {
    guarded(b.object(), "root motion", [&] { b.on_animator_move(); });
}

} // namespace toni
