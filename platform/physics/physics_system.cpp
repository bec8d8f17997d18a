/*
 * Mirrors scene components into a PhysicsWorld and carries its results back. Adding a component
 * creates its simulation object and records what was handed over; each fixed step compares hashes
 * of the object's parent chain and the component's fields with those records and passes on only
 * differences. Bodies are synced before colliders, then the world steps and dynamic poses are
 * written to their objects. Event hooks run afterwards, from the list that step left. Bulk work is
 * split so that worker threads touch one component's state each, while changes to shared lists
 * follow on the calling thread.
 */
#include "platform/physics/physics_system.h"

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/physics/camera_clearance.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace toni {

namespace {

constexpr int k_max_depth = 64; // deeper hierarchies are cut off (none exist)
// Per chunk of the bulk syncs: a body's placement takes some hundreds of instructions, a
// collider found unchanged a hundred or so.
constexpr std::size_t k_body_grain = 256;
constexpr std::size_t k_collider_grain = 512;

// Starts as the identity with scale 1, so that placement_of() can multiply a chain into it from
// the root down.
struct Placement {
    Pose pose;
    Vec3 scale{1.0f};
};

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An object's world pose and lossy scale, composed in one walk from its root down.
Placement placement_of(const SceneObject& object) {
    if (!object.parent()) {
        // The walk's one step from the identity, folded: turning finite coordinates by the
        // identity adds only zeros to them, which leaves each as it is but for -0, made +0.
        const Vec3& p = object.local_position();
        // An infinite coordinate multiplied by the identity's zeros becomes NaN in the full walk,
        // so only finite positions may take this shortcut and still give the walk's result.
        if (finite(p))
            return {{p + Vec3(0.0f), k_identity * object.local_rotation()},
                    Vec3(1.0f) * object.local_scale()};
    }
    const SceneObject* chain[k_max_depth];
    int n = 0;
    // Filled from the object upwards, so a chain longer than the limit loses its topmost
    // ancestors: the object and its 63 nearest ones remain.
    for (const SceneObject* p = &object; p && n < k_max_depth; p = p->parent()) chain[n++] = p;
    Placement out;
    for (int i = n - 1; i >= 0; --i) {
        const SceneObject& p = *chain[i];
        // The position uses the rotation and scale gathered above this object, so it must come
        // before both are updated. With a root at x = 10 scaled by 2 and unrotated, a child at
        // local x = 1 lands at 10 + 2 * 1 = 12.
        out.pose.position += out.pose.rotation * (out.scale * p.local_position());
        out.pose.rotation = out.pose.rotation * p.local_rotation();
        out.scale *= p.local_scale();
    }
    return out;
}

// Its lossy scale alone, multiplied in the same order as placement_of() does.
Vec3 scale_of(const SceneObject& object) {
    if (!object.parent()) return Vec3(1.0f) * object.local_scale();
    const SceneObject* chain[k_max_depth];
    int n = 0;
    for (const SceneObject* p = &object; p && n < k_max_depth; p = p->parent()) chain[n++] = p;
    Vec3 scale(1.0f);
    for (int i = n - 1; i >= 0; --i) scale *= chain[i]->local_scale();
    return scale;
}

// Hashes of an object's chain up to its root, one object at a time.
constexpr uint64_t k_hash_start = 0xcbf29ce484222325ull;
// Xor followed by a multiply makes the result depend on order, so the same objects chained in
// another order hash differently.
uint64_t hashed(uint64_t h, uint64_t v) {
    return (h ^ v) * 0x100000001b3ull;
}
// The version is multiplied by a large odd number before it is added to the address; added
// plainly, a small version could turn one object's address into a neighbour's.
uint64_t stamp_step(uint64_t h, const SceneObject* p) {
    return hashed(h,
                  reinterpret_cast<uintptr_t>(p) + p->transform_version() * 0x9e3779b97f4a7c15ull);
}
uint64_t lineage_step(uint64_t h, const SceneObject* p) {
    return hashed(h, reinterpret_cast<uintptr_t>(p));
}

// Changes whenever the object or anything above it (below `stop`) moves, or it is put under
// other objects.
uint64_t stamp_of(const SceneObject& object, const SceneObject* stop = nullptr) {
    uint64_t h = k_hash_start;
    // The stop object itself is left out. When it is null or not an ancestor, the walk runs to the
    // root.
    for (const SceneObject* p = &object; p && p != stop; p = p->parent()) h = stamp_step(h, p);
    return h;
}

// Changes when the object is put under other objects.
uint64_t lineage_of(const SceneObject& object) {
    uint64_t h = k_hash_start;
    for (const SceneObject* p = &object; p; p = p->parent()) h = lineage_step(h, p);
    return h;
}

// stamp_of() and lineage_of() in one walk.
struct Ancestry {
    uint64_t stamp = k_hash_start, lineage = k_hash_start;
};
// Must give the same numbers as stamp_of() and lineage_of(), because sync_quietly() compares them
// with values those two stored.
Ancestry ancestry_of(const SceneObject& object) {
    Ancestry a;
    for (const SceneObject* p = &object; p; p = p->parent()) {
        a.stamp = stamp_step(a.stamp, p);
        a.lineage = lineage_step(a.lineage, p);
    }
    return a;
}

// Exact comparison, without tolerance: the smallest move counts as a change, and a pose holding
// NaN never equals itself.
bool same(const Pose& a, const Pose& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

// `pose` seen from `base`.
Pose relative(const Pose& pose, const Pose& base) {
    // The conjugate is the inverse only for a unit rotation. Scale is not divided out: with an
    // unrotated base at x = 10 and a pose at x = 12 the offset is 2, whatever the base's scale.
    const Quat inv = glm::conjugate(base.rotation);
    return {inv * (pose.position - base.position), inv * pose.rotation};
}

// A field missing here would not be noticed when code changes it; each one compared also needs its
// own setter call in sync(Rigidbody&).
bool same_settings(const BodySettings& a, const BodySettings& b) {
    return a.kind == b.kind && a.mass == b.mass && a.use_gravity == b.use_gravity &&
           a.freeze_rotation == b.freeze_rotation && a.detect_collisions == b.detect_collisions;
}

} // namespace

PhysicsSystem::PhysicsSystem() = default;

PhysicsSystem::~PhysicsSystem() {
    // Components outliving the system stop talking to it.
    for (Collider* c : colliders_) {
        c->system_ = nullptr;
        c->body_ = nullptr;
    }
    for (Rigidbody* b : bodies_) {
        b->system_ = nullptr;
        b->colliders_.clear();
    }
    for (auto& planners : planners_)
        for (QueryPlanner* p : planners) {
            p->system_ = nullptr;
            p->index_ = -1;
        }
}

// The id is resolved to its component here, so the hit carries a null collider if that one has
// been destroyed since the query.
std::optional<physics::Hit> PhysicsSystem::to_hit(const std::optional<RayHit>& hit) const {
    if (!hit) return std::nullopt;
    return physics::Hit{collider(hit->collider), hit->point, hit->normal, hit->distance};
}

// ---- planned queries

std::vector<QueryPlanner*>& PhysicsSystem::planners(PlanningPass pass) {
    return planners_[pass == PlanningPass::update ? 0 : 1];
}

// The pass chooses the list here and again in leave(), so it must not change while the planner is
// joined.
void PhysicsSystem::join(QueryPlanner& planner) {
    std::vector<QueryPlanner*>& list = planners(planner.pass_);
    planner.system_ = this;
    planner.index_ = static_cast<int>(list.size());
    list.push_back(&planner);
}

void PhysicsSystem::leave(QueryPlanner& planner) {
    std::vector<QueryPlanner*>& list = planners(planner.pass_);
    const auto at = static_cast<std::size_t>(planner.index_);
    // The last planner fills the hole and takes over its index, so leaving costs the same for any
    // list length but does not keep the order. The leaving planner may itself be the last, which
    // is why its own index is reset only at the end.
    list[at] = list.back();
    list[at]->index_ = planner.index_;
    list.pop_back();
    planner.system_ = nullptr;
    planner.index_ = -1;
}

void PhysicsSystem::planning_phase() {
    answer_planned(PlanningPass::update);
}

void PhysicsSystem::fixed_planning_phase() {
    answer_planned(PlanningPass::fixed_update);
}

void PhysicsSystem::answer_planned(PlanningPass pass) {
    const std::vector<QueryPlanner*>& list = planners(pass);
    if (list.empty()) return;
    // Counts the queries in the lists as they stand before this pass plans, as an estimate of the
    // coming load. With 100 planners and 400 queries the grain is 256 * 100 / 400 = 64 planners;
    // with no queries yet, 100 planners give 25600.
    std::size_t slots = 0;
    for (const QueryPlanner* p : list) slots += p->planned_.size();
    // Chunks of about 256 queries: each answer is read back on this thread, from another core's
    // cache, so a chunk must save more than that costs. Answered on this thread alone, a planned
    // query costs what asking it at its turn would, and the planning on top.
    const std::size_t grain =
        std::max<std::size_t>(1, 256 * list.size() / std::max<std::size_t>(slots, 1));
    // Returning here leaves the queries unplanned and unanswered for this pass.
    if (!shares_work(list.size(), grain)) return;
    // Planners not marked `anywhere_` plan here, one after another on the calling thread, before
    // any worker starts; the marked ones plan inside their chunk.
    for (QueryPlanner* p : list)
        if (!p->anywhere_) p->plan_queries();
    // Stored with each answer, so that it can be told which state of the simulation the answer
    // belongs to.
    const uint64_t version = physics_.query_version();
    parallel_for(list.size(), grain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            QueryPlanner& p = *list[i];
            if (p.anywhere_) p.plan_queries();
            for (QueryPlanner::Planned& q : p.planned_) {
                if (q.answered) continue;
                q.answer = q.sphere ? physics_.sphere_cast(q.origin, q.radius, q.direction,
                                                           q.max_distance, q.mask, q.triggers)
                                    : physics_.raycast(q.origin, q.direction, q.max_distance,
                                                       q.mask, q.triggers);
                q.version = version;
                q.answered = true;
            }
        }
    });
}

// The user pointer was stored from a Collider* in add(), so it must be cast back to exactly that
// type. A stale id gives null even when its slot has been reused, since the generation differs.
Collider* PhysicsSystem::collider(ColliderId id) const {
    return static_cast<Collider*>(physics_.user_if_valid(id));
}

void PhysicsSystem::overlap_sphere(const Vec3& center, float radius, LayerMask mask,
                                   std::vector<Collider*>& out, QueryTriggers triggers) const {
    // `found_` is one buffer shared by all calls despite the const, so calls must not overlap on
    // several threads. Results come in the colliders' creation order and replace what `out` held.
    physics_.overlap_sphere(center, radius, mask, found_, triggers);
    out.clear();
    for (ColliderId id : found_) out.push_back(collider(id));
}

// ---- membership

void PhysicsSystem::add(Collider& c) {
    c.system_ = this;
    c.index_ = colliders_.size();
    colliders_.push_back(&c);
    const Placement at = placement_of(c.object());
    ColliderSettings s;
    s.shape = c.shape();
    s.shape.scale = at.scale;
    s.is_trigger = c.is_trigger;
    s.layer = c.object().layer();
    s.user = &c;
    // Created as a static collider at its world pose; attach() below turns that into an offset
    // when there is a body on the object or above it.
    c.id_ = physics_.create_collider(s, at.pose);
    c.applied_shape_ = s.shape;
    c.applied_trigger_ = s.is_trigger;
    // Read back because create_collider() replaces a layer out of range: an object on layer 40 is
    // simulated, and recorded here, as layer 0.
    c.applied_layer_ = physics_.settings(c.id_).layer;
    c.applied_pose_ = at.pose;
    c.stamp_ = stamp_of(c.object());
    c.lineage_ = lineage_of(c.object());
    c.body_ = nullptr;
    if (Rigidbody* body = nearest_body(c.object(), nullptr)) attach(c, body);
}

void PhysicsSystem::remove(Collider& c) {
    // Must come before `body_` is cleared, or the body would keep a pointer to a collider that has
    // left.
    if (c.body_) std::erase(c.body_->colliders_, &c);
    physics_.destroy_collider(c.id_);
    // The last collider moves into the hole and its index follows: removing index 2 of 5 puts the
    // one from index 4 there. When the removed collider is the last, it is only assigned to
    // itself.
    colliders_[c.index_] = colliders_.back();
    colliders_[c.index_]->index_ = c.index_;
    colliders_.pop_back();
    c.system_ = nullptr;
    c.id_ = {};
    c.body_ = nullptr;
}

void PhysicsSystem::add(Rigidbody& b) {
    b.system_ = this;
    b.index_ = bodies_.size();
    bodies_.push_back(&b);
    const Pose pose = placement_of(b.object()).pose;
    b.applied_ = b.wanted();
    b.id_ = physics_.create_body(b.applied_, pose);
    // Hands over the velocities held by the component, among them those remove() saved, so a
    // dynamic body taken out and put back goes on moving. The simulation ignores them for a
    // kinematic body.
    physics_.set_velocity(b.id_, b.velocity_);
    physics_.set_angular_velocity(b.id_, b.angular_velocity_);
    b.written_ = pose;
    b.stamp_ = stamp_of(b.object());

    // The colliders on its object and below, down to other bodies, move over to it.
    std::vector<SceneObject*> stack{&b.object()};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // Colliders that are not in this system are passed over; they look for their body
        // themselves when they are added.
        for (const auto& component : o->components())
            if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->system_ == this)
                if (c->body_ != &b) attach(*c, &b);
        for (SceneObject* child : o->children()) {
            // A child with a body of its own in this system ends the descent there, so its whole
            // subtree stays with that body. A Rigidbody outside the system does not count.
            const bool own_body = std::any_of(child->components().begin(),
                                              child->components().end(), [this](const auto& k) {
                                                  auto* r = dynamic_cast<Rigidbody*>(k.get());
                                                  return r && r->system_ == this;
                                              });
            if (!own_body) stack.push_back(child);
        }
    }
}

void PhysicsSystem::remove(Rigidbody& b) {
    // Read while the id is still valid; destroy_body() below ends it.
    b.velocity_ = physics_.velocity(b.id_);
    b.angular_velocity_ = physics_.angular_velocity(b.id_);
    // Its colliders go to the next body up, or stay behind as static ones.
    const std::vector<Collider*> own = std::move(b.colliders_);
    // attach() erases each collider from its old body's list, so the loop walks the moved-out copy
    // and this list has to be in a known, empty state.
    b.colliders_.clear();
    // The body still counts as part of the system here, so it must be skipped by name or its
    // colliders would find it again.
    for (Collider* c : own) attach(*c, nearest_body(c->object(), &b));
    // Only after the colliders have left: destroy_body() would otherwise detach them inside the
    // simulation, and the components' records would not follow.
    physics_.destroy_body(b.id_);
    bodies_[b.index_] = bodies_.back();
    bodies_[b.index_]->index_ = b.index_;
    bodies_.pop_back();
    b.system_ = nullptr;
    b.id_ = {};
}

// Starts at the object itself, so a body beside the collider wins over one further up.
Rigidbody* PhysicsSystem::nearest_body(SceneObject& object, const Rigidbody* skip) const {
    for (SceneObject* o = &object; o; o = o->parent())
        for (const auto& component : o->components())
            if (auto* r = dynamic_cast<Rigidbody*>(component.get()))
                if (r->system_ == this && r != skip) return r;
    return nullptr;
}

void PhysicsSystem::attach(Collider& c, Rigidbody* body) {
    // Also needed when the collider is put on the same body again, so that the body lists it only
    // once.
    if (c.body_) std::erase(c.body_->colliders_, &c);
    c.body_ = body;
    const Pose at = placement_of(c.object()).pose;
    if (!body) {
        // From here on `applied_pose_` is a world pose; for a collider on a body it is the offset
        // from the body's object. sync() relies on this when it compares poses.
        physics_.detach(c.id_, at);
        c.applied_pose_ = at;
        return;
    }
    const Pose offset =
        &body->object() == &c.object() ? Pose{} : relative(at, placement_of(body->object()).pose);
    physics_.attach(c.id_, body->id_, offset);
    c.applied_pose_ = offset;
    // Covers the collider's object and those between it and the body's object, but not that object
    // itself, so the body's own motion leaves it unchanged.
    c.offset_stamp_ = stamp_of(c.object(), &body->object());
    body->colliders_.push_back(&c);
}

// ---- each step

void PhysicsSystem::sync(Rigidbody& b) {
    const BodySettings want = b.wanted();
    if (!same_settings(want, b.applied_)) {
        // Each setter is called only for its own field, since some are costly: a new kind takes
        // the body out of the Bullet world and puts it back.
        if (want.kind != b.applied_.kind) physics_.set_kind(b.id_, want.kind);
        if (want.mass != b.applied_.mass) physics_.set_mass(b.id_, want.mass);
        if (want.use_gravity != b.applied_.use_gravity)
            physics_.set_use_gravity(b.id_, want.use_gravity);
        if (want.freeze_rotation != b.applied_.freeze_rotation)
            physics_.set_freeze_rotation(b.id_, want.freeze_rotation);
        if (want.detect_collisions != b.applied_.detect_collisions)
            physics_.set_detect_collisions(b.id_, want.detect_collisions);
        // Records what was asked for, even if it was refused: a mass set to 0 logs one error in
        // set_mass() and is not sent again at every step.
        b.applied_ = want;
    }
    const uint64_t stamp = stamp_of(b.object());
    // The object or something above it was changed since the last record, so the body is
    // teleported there. Its velocity stays as it was.
    if (stamp != b.stamp_) {
        b.stamp_ = stamp;
        b.written_ = placement_of(b.object()).pose;
        physics_.set_pose(b.id_, b.written_);
    }
}

void PhysicsSystem::sync(Collider& c) {
    SceneObject& object = c.object();
    const uint64_t lineage = lineage_of(object);
    // Comes before the pose check because attach() renews the pose and offset records that the
    // check compares with. An object moved under another parent but still below the same body is
    // not attached again; its changed offset is picked up further down.
    if (lineage != c.lineage_) {
        c.lineage_ = lineage;
        if (Rigidbody* body = nearest_body(object, nullptr); body != c.body_) attach(c, body);
    }
    if (object.layer() != c.applied_layer_) {
        // Recorded even when set_layer() refuses it: an object moved to layer 40 logs one error
        // and keeps its old layer in the simulation.
        c.applied_layer_ = object.layer();
        physics_.set_layer(c.id_, c.applied_layer_);
    }
    if (c.is_trigger != c.applied_trigger_) {
        c.applied_trigger_ = c.is_trigger;
        physics_.set_trigger(c.id_, c.is_trigger);
    }
    Shape shape = c.shape();
    // The component's fields are read afresh each time, but the scale needs a walk up the chain,
    // so the last one stands until the stamp changes.
    shape.scale = c.applied_shape_.scale;
    const uint64_t stamp = stamp_of(object);
    if (stamp != c.stamp_ && c.body_ && &c.body_->object() == &object) {
        // On its body's own object the body carries it along: only its scale is news.
        c.stamp_ = stamp;
        shape.scale = scale_of(object);
    } else if (stamp != c.stamp_) {
        c.stamp_ = stamp;
        const Placement at = placement_of(object);
        shape.scale = at.scale;
        if (!c.body_) {
            // The stamp also changes when only the scale does; the pose then stays equal and is
            // not sent again.
            if (!same(at.pose, c.applied_pose_)) {
                c.applied_pose_ = at.pose;
                physics_.set_pose(c.id_, at.pose);
            }
        } else if (SceneObject& base = c.body_->object(); &base != &object) {
            // Only moves between the collider and its body's object change its offset; the
            // body moving them all along does not.
            const uint64_t offset_stamp = stamp_of(object, &base);
            if (offset_stamp != c.offset_stamp_) {
                c.offset_stamp_ = offset_stamp;
                c.applied_pose_ = relative(at.pose, placement_of(base).pose);
                physics_.set_pose(c.id_, c.applied_pose_);
            }
        }
    }
    // Compared last, so that an edited field and a new scale reach the simulation in one call.
    if (!(shape == c.applied_shape_)) {
        c.applied_shape_ = shape;
        physics_.set_shape(c.id_, shape);
    }
}

void PhysicsSystem::sync_bodies() {
    // Settings first, one body after another; one changed is rare enough to sync all plainly.
    for (Rigidbody* b : bodies_)
        if (!same_settings(b->wanted(), b->applied_)) {
            // Setters change the Bullet world itself, so this path stays on the calling thread and
            // takes placements along in the same pass.
            for (Rigidbody* each : bodies_) sync(*each);
            return;
        }
    if (!shares_work(bodies_.size(), k_body_grain)) {
        // Unshared, each body is placed and filed at its turn: a placement touches only the
        // body's own state and records, which filing the ones before it leaves as they were.
        for (Rigidbody* b : bodies_) {
            const uint64_t stamp = stamp_of(b->object());
            if (stamp == b->stamp_) continue;
            b->stamp_ = stamp;
            b->written_ = placement_of(b->object()).pose;
            physics_.set_pose(b->id_, b->written_);
        }
        return;
    }
    // Workers only read scene objects and write their own body's state. What file_body() does,
    // such as adding to the simulation's list of moved bodies, is shared and has to wait for the
    // loop below.
    parallel_for(bodies_.size(), k_body_grain, [this](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Rigidbody& b = *bodies_[i];
            const uint64_t stamp = stamp_of(b.object());
            b.placed_ = stamp != b.stamp_;
            if (!b.placed_) continue;
            b.stamp_ = stamp;
            b.written_ = placement_of(b.object()).pose;
            physics_.place_body(b.id_, b.written_);
        }
    });
    // In list order, so that the bodies are filed in the same sequence as when the work is not
    // shared.
    for (Rigidbody* b : bodies_)
        if (b->placed_) {
            b->placed_ = false;
            physics_.file_body(b->id_);
        }
}

bool PhysicsSystem::sync_quietly(Collider& c) {
    const SceneObject& object = c.object();
    const auto [stamp, lineage] = ancestry_of(object);
    // Each of these needs a call that changes shared simulation state, so it is left to sync().
    if (lineage != c.lineage_ || object.layer() != c.applied_layer_ ||
        c.is_trigger != c.applied_trigger_)
        return false;
    Shape shape = c.shape();
    shape.scale = c.applied_shape_.scale;
    if (stamp != c.stamp_) {
        // A static collider or one below its body's object may need a new pose. On the body's own
        // object the offset is always the identity, so a walker's capsule that moves every step
        // passes here as long as its scale stays the same.
        if (!c.body_ || &c.body_->object() != &object) return false;
        shape.scale = scale_of(object);
    }
    if (!(shape == c.applied_shape_)) return false;
    // Written only after the last refusal: sync() has to find the old stamp, or it would miss the
    // move.
    c.stamp_ = stamp;
    return true;
}

void PhysicsSystem::sync_colliders() {
    if (!shares_work(colliders_.size(), k_collider_grain)) {
        // Unshared, each collider is synced at its turn: a sync changes nothing that another
        // collider's own share reads.
        for (std::size_t i = 0; i < colliders_.size(); ++i)
            if (!sync_quietly(*colliders_[i])) sync(*colliders_[i]);
        return;
    }
    // `pending_` carries each refusal over to the loop below, which runs sync() on one thread in
    // list order.
    parallel_for(colliders_.size(), k_collider_grain, [this](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            colliders_[i]->pending_ = !sync_quietly(*colliders_[i]);
    });
    for (Collider* c : colliders_)
        if (c->pending_) {
            c->pending_ = false;
            sync(*c);
        }
}

void PhysicsSystem::fixed_step(double dt) {
    // Bodies go first because attaching or moving a collider places it relative to where its body
    // stands in the simulation.
    sync_bodies();
    sync_colliders();
    physics_.step(static_cast<float>(dt));
    for (Rigidbody* b : bodies_) {
        // Kinematic bodies follow their objects and are never written back.
        if (b->applied_.kind != BodyKind::dynamic) continue;
        const Pose pose = physics_.pose(b->id_);
        // A dynamic body that did not move leaves its object untouched, so the stamps of the
        // objects below it do not change on its account.
        if (!same(pose, b->written_)) {
            b->written_ = pose;
            b->object().set_position(pose.position);
            b->object().set_rotation(pose.rotation);
        }
        // Taken after the write, so that the next sync_bodies() does not mistake the simulation's
        // own motion for a teleport by code.
        b->stamp_ = stamp_of(b->object());
    }
}

// ---- events

void PhysicsSystem::gather_receivers(const Collider& c) {
    receivers_.clear();
    const auto& own = c.object().behaviours();
    receivers_.insert(receivers_.end(), own.begin(), own.end());
    // Without the second test, a collider on its body's own object would call each behaviour
    // twice.
    if (c.body_ && &c.body_->object() != &c.object()) {
        const auto& body = c.body_->object().behaviours();
        receivers_.insert(receivers_.end(), body.begin(), body.end());
    }
}

void PhysicsSystem::after_fixed_step() {
    using Kind = ContactEvent::Kind;
    // One side of a pair hears about the other, if both are still in the simulation (an earlier
    // hook may have disabled either).
    const auto trigger = [this](ColliderId self, ColliderId other,
                                void (*hook)(Behaviour&, Collider&)) {
        // Looked up anew for each side, since the hooks of the first side may have removed a
        // collider; `receivers_` is likewise filled again for each side.
        Collider* s = collider(self);
        Collider* o = collider(other);
        if (!s || !o) return;
        gather_receivers(*s);
        for (Behaviour* b : receivers_) hook(*b, *o);
    };
    const auto collision = [this](ColliderId self, ColliderId other) {
        Collider* s = collider(self);
        Collider* o = collider(other);
        if (!s || !o) return;
        // Collision hooks get a scene object, not a collider: for a collider on a child of a body,
        // that is the body's object.
        SceneObject& other_object = o->body_ ? o->body_->object() : o->object();
        gather_receivers(*s);
        for (Behaviour* b : receivers_) World::call_collision_enter(*b, other_object);
    };
    // The events are a view into the simulation's own list, which the next step() refills, so a
    // hook must not step the simulation.
    for (const ContactEvent& e : physics_.events()) {
        switch (e.kind) {
        case Kind::trigger_enter:
            trigger(e.a, e.b, &World::call_trigger_enter);
            trigger(e.b, e.a, &World::call_trigger_enter);
            break;
        case Kind::trigger_stay:
            trigger(e.a, e.b, &World::call_trigger_stay);
            trigger(e.b, e.a, &World::call_trigger_stay);
            break;
        case Kind::trigger_exit:
            trigger(e.a, e.b, &World::call_trigger_exit);
            trigger(e.b, e.a, &World::call_trigger_exit);
            break;
        case Kind::collision_enter:
            collision(e.a, e.b);
            collision(e.b, e.a);
            break;
        case Kind::collision_stay:
        case Kind::collision_exit:
            break; // behaviours have no hooks for them
        }
    }
}

// The strings are the names scene files refer to, so they have to stay the same for existing
// scenes to load.
void register_physics_types() {
    Registry& r = Registry::shared();
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<Rigidbody>("Rigidbody");
    r.add<CameraClearance>("CameraClearance");
}

} // namespace toni
