#include "platform/physics/physics_world.h"

#include "platform/core/log.h"
#include "platform/core/workers.h"
#include "platform/physics/capsule_box_algorithm.h"
#include "platform/physics/grid_broadphase.h"
#include "platform/physics/island_solver.h"
#include "platform/physics/pair_tracker.h"
#include "platform/physics/parallel_dispatcher.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/query_index.h"
#include "platform/physics/shape_geometry.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace toni {

namespace {

constexpr uint32_t k_none = UINT32_MAX;

// Broadphase groups decide which kinds of collision object may pair at all; layers play no
// part there (every layer pair collides). Pairs that can give no event and no contact never form:
// static with static, kinematic solids with static solids or each other. Queries do not go
// through Bullet (see QueryIndex).
enum Group : int {
    g_static_solid = 1 << 0,
    g_static_trigger = 1 << 1,
    g_dynamic = 1 << 2,      // a dynamic body's solid colliders (its Bullet rigid body)
    g_kinematic = 1 << 3,    // a kinematic body's solid colliders (its Bullet rigid body)
    g_body_trigger = 1 << 4, // a trigger on a body of either kind
};
constexpr int k_all_objects =
    g_static_solid | g_static_trigger | g_dynamic | g_kinematic | g_body_trigger;

int mask_of(int group) {
    switch (group) {
    case g_static_solid:
        return g_dynamic | g_body_trigger;
    case g_static_trigger:
        return g_dynamic | g_kinematic | g_body_trigger;
    case g_dynamic:
        return k_all_objects;
    case g_kinematic:
        return g_static_trigger | g_dynamic | g_body_trigger;
    default:
        return k_all_objects; // g_body_trigger
    }
}

btVector3 to_bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 from_bt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
btTransform to_bt(const Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       to_bt(p.position));
}
Pose from_bt(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return {from_bt(t.getOrigin()), Quat(q.w(), q.x(), q.y(), q.z())};
}
Pose compose(const Pose& parent, const Pose& local) {
    return {parent.position + parent.rotation * local.position, parent.rotation * local.rotation};
}
bool same_bits(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

// Builds the Bullet shape for `g`, in place when `shape` already holds one of the same kind
// (a capsule whose height changes every frame allocates nothing).
void build_shape(std::unique_ptr<btConvexShape>& shape, const ScaledShape& g, bool same_kind) {
    if (shape && same_kind) {
        switch (g.kind) {
        case ShapeKind::box: {
            auto* box = static_cast<btBoxShape*>(shape.get());
            box->~btBoxShape();
            new (box) btBoxShape(to_bt(g.half_extents));
            return;
        }
        case ShapeKind::sphere:
            static_cast<btSphereShape*>(shape.get())->setUnscaledRadius(g.radius);
            return;
        case ShapeKind::capsule: {
            auto* capsule = static_cast<btCapsuleShape*>(shape.get());
            capsule->~btCapsuleShape();
            new (capsule) btCapsuleShape(g.radius, 2.0f * g.half_segment);
            return;
        }
        }
    }
    switch (g.kind) {
    case ShapeKind::box:
        shape = std::make_unique<btBoxShape>(to_bt(g.half_extents));
        break;
    case ShapeKind::sphere:
        shape = std::make_unique<btSphereShape>(g.radius);
        break;
    case ShapeKind::capsule:
        shape = std::make_unique<btCapsuleShape>(g.radius, 2.0f * g.half_segment);
        break;
    }
}

// Keeps pairs from ever forming between two colliders of the same body.
struct SameBodyFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const int b0 = static_cast<btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
        const int b1 = static_cast<btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
        return b0 < 0 || b0 != b1;
    }
};

} // namespace

Shape Shape::box(const Vec3& size, const Vec3& center) {
    Shape s;
    s.kind = ShapeKind::box;
    s.size = size;
    s.center = center;
    return s;
}
Shape Shape::sphere(float radius, const Vec3& center) {
    Shape s;
    s.kind = ShapeKind::sphere;
    s.radius = radius;
    s.center = center;
    return s;
}
Shape Shape::capsule(float radius, float height, const Vec3& center) {
    Shape s;
    s.kind = ShapeKind::capsule;
    s.radius = radius;
    s.height = height;
    s.center = center;
    return s;
}

struct PhysicsWorld::Impl {
    struct ColliderSlot {
        uint32_t generation = 0;
        bool alive = false;
        uint32_t serial = 0; // creation order, never reused
        ColliderSettings settings;
        ScaledShape geometry;
        Pose pose; // static: the object's world pose; attached: its offset from the body
        uint32_t body = k_none;
        int child = -1; // index among the body's compound children while in it
        bool in_world = false;
        std::unique_ptr<btConvexShape> shape;
        std::unique_ptr<btCollisionObject> object; // static colliders and triggers on bodies
        // On a body: what its body object's rotation alone makes of the shape's frame, kept for
        // the next placement turned the same. Good while `turned_by`, `turned_pose` and
        // `turned_center` are what it was made from.
        struct Turn {
            Quat turned_by{0.0f, 0.0f, 0.0f, 0.0f};
            Pose turned_pose;
            Vec3 turned_center{0.0f};
            Vec3 offset{0.0f}; // the pose's position turned
            Vec3 centre{0.0f}; // the shape's centre turned with the pose
            Quat rotation = k_identity;
        } turn;
    };

    struct BodySlot {
        // What every step's passes over all bodies read first, together.
        uint32_t generation = 0;
        bool alive = false;
        BodySettings settings;
        Vec3 force{0.0f};             // N, summed until the next step
        bool moved = false;           // teleported since the last step's boxes
        bool filed_as_placed = false; // no collider left its columns at the last placement
        // Holds every solid collider of the body. A body with exactly one uses that collider's
        // shape itself instead: Bullet's compound pairs allocate each time they form.
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> rigid;
        // The rigid body's frame in the body object's frame: the lone collider's placement, or
        // identity with the compound.
        btTransform frame = btTransform::getIdentity();
        btTransform frame_inverse = btTransform::getIdentity();
        std::vector<uint32_t> children; // collider slot of each compound child, in child order
        std::vector<uint32_t> attached; // every collider on the body
        // What the last placement's rotation alone made of the rigid body's transform, kept for
        // the next placement turned the same (a walker mostly only moves): the basis, the
        // frame's offset turned, and the rotation made unit. Dropped when the frame changes.
        struct Turn {
            bool usable = false;
            Quat rotation{0.0f, 0.0f, 0.0f, 0.0f};
            btMatrix3x3 basis;
            btVector3 offset;
            Quat unit = k_identity;
        } turn;
    };

    // Bullet's world with some of its passes taken over. Boxes: only what moved gets a new one
    // (every dynamic body, the kinematic bodies code teleported), once a step, not each object
    // of an awake body every step plus again at each teleport. Kinematic velocities: Bullet
    // derives them from the last two placements, but a teleport carries no velocity, so they
    // stay zero and there is nothing to derive.
    struct Simulation : btDiscreteDynamicsWorld {
        Impl& owner;
        Simulation(Impl& o, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                   btCollisionConfiguration* c)
            : btDiscreteDynamicsWorld(d, b, s, c), owner(o) {}
        void updateAabbs() override { owner.update_boxes(); }
        void saveKinematicState(btScalar) override {}
        // Bullet's passes over the moving bodies touch each body alone, so they run over the
        // worker threads: the prediction before contacts, the predictive contacts' own
        // prediction, and the move after the solver. A body that sweeps for continuous
        // collision reads the others and adds contacts, so then Bullet's serial passes run.
        void predictUnconstraintMotion(btScalar dt) override {
            for_chunks([dt](btRigidBody** bodies, int n) {
                for (int i = 0; i < n; ++i) {
                    btRigidBody* body = bodies[i];
                    if (body->isStaticOrKinematicObject()) continue;
                    body->applyDamping(dt);
                    body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
                }
            });
        }
        void createPredictiveContacts(btScalar dt) override {
            if (sweeps()) {
                btDiscreteDynamicsWorld::createPredictiveContacts(dt);
                return;
            }
            releasePredictiveContacts();
            for_chunks([this, dt](btRigidBody** bodies, int n) {
                createPredictiveContactsInternal(bodies, n, dt);
            });
        }
        void integrateTransforms(btScalar dt) override {
            if (sweeps() || m_applySpeculativeContactRestitution) {
                btDiscreteDynamicsWorld::integrateTransforms(dt);
                return;
            }
            for_chunks([this, dt](btRigidBody** bodies, int n) {
                integrateTransformsInternal(bodies, n, dt);
            });
        }

        bool sweeps() const {
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) return true;
            return false;
        }
        template <class Fn>
        void for_chunks(const Fn& fn) {
            const auto n = static_cast<std::size_t>(m_nonStaticRigidBodies.size());
            if (n == 0) return;
            btRigidBody** bodies = &m_nonStaticRigidBodies[0];
            parallel_for(n, 512, [&](std::size_t begin, std::size_t end) {
                fn(bodies + begin, static_cast<int>(end - begin));
            });
        }
    };

    btDefaultCollisionConfiguration config;
    CapsuleBoxAlgorithm::CreateFunc capsule_box, box_capsule; // outlive the dispatcher
    ParallelDispatcher dispatcher{&config};
    GridBroadphase broadphase;
    IslandSolver solver;
    Simulation world{*this, &dispatcher, &broadphase, &solver, &config};
    SameBodyFilter filter;
    QueryIndex index; // what queries see, by collider slot

    std::vector<ColliderSlot> colliders;
    std::vector<uint32_t> free_colliders;
    std::vector<BodySlot> bodies;
    std::vector<uint32_t> free_bodies;
    uint32_t next_serial = 1;

    PairTracker pairs;
    std::vector<PairTracker::Event> raw_events;
    std::vector<ContactEvent> events;
    // A contact point's pair as the tracker hears of it.
    struct FoundPair {
        uint32_t serial_a, slot_a, serial_b, slot_b;
        bool trigger;
    };
    static constexpr int k_points = MANIFOLD_CACHE_SIZE; // a manifold's most contact points
    std::vector<FoundPair> found_pairs; // k_points per manifold, kept between steps
    std::vector<uint8_t> found_counts;  // by manifold
    std::vector<uint32_t> moved_bodies; // body slots with `moved` set
    // A teleported kinematic body's new broadphase box (see find_kinematic_box()).
    struct KinematicBox {
        enum State : uint8_t { placed, to_file, whole } state = whole;
        btVector3 lo, hi;
    };
    std::vector<KinematicBox> moved_boxes; // by place in moved_bodies, kept between steps
    struct DynamicBox {
        btVector3 lo, hi;
        bool usable = false;
        bool held = false; // set on the workers: inside its fat box, with no triggers
    };
    std::vector<DynamicBox> dynamic_boxes; // by body slot, kept between steps
    // The live dynamic bodies' slots in slot order, for the passes that move only those (a
    // crowd of kinematic walkers has nothing for them); made again after a body comes, goes or
    // changes kind.
    std::vector<uint32_t> dynamic_slots;
    bool dynamic_slots_stale = false;
    bool hit_triggers = true;
    uint64_t setting_changes = 0; // of hit_triggers
    uint64_t moves_in_place = 0;  // bodies placed again within the query index's columns
    // Overlap results before sorting: slots, then (serial, slot).
    mutable std::vector<uint32_t> overlap_found;
    mutable std::vector<std::pair<uint32_t, uint32_t>> overlap_scratch;

    Impl() {
        CapsuleBoxAlgorithm::install(dispatcher, capsule_box, box_capsule);
        world.setGravity(btVector3(0, k_gravity, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static objects are kept asleep and their boxes refreshed only when they move.
        world.setForceUpdateAllAabbs(false);
    }
    ~Impl() {
        for (auto& c : colliders)
            if (c.in_world && c.child < 0) world.removeCollisionObject(c.object.get());
        for (auto& b : bodies)
            if (b.alive) world.removeRigidBody(b.rigid.get());
    }

    ColliderSlot& collider(ColliderId id) {
        assert(valid(id));
        return colliders[id.index];
    }
    const ColliderSlot& collider(ColliderId id) const {
        assert(valid(id));
        return colliders[id.index];
    }
    BodySlot& body(BodyId id) {
        assert(valid(id));
        return bodies[id.index];
    }
    const BodySlot& body(BodyId id) const {
        assert(valid(id));
        return bodies[id.index];
    }
    bool valid(ColliderId id) const {
        return id.index < colliders.size() && colliders[id.index].alive &&
               colliders[id.index].generation == id.generation;
    }
    bool valid(BodyId id) const {
        return id.index < bodies.size() && bodies[id.index].alive &&
               bodies[id.index].generation == id.generation;
    }
    ColliderId id_of(uint32_t slot) const { return {slot, colliders[slot].generation}; }
    const std::vector<uint32_t>& dynamic_bodies() {
        if (dynamic_slots_stale) {
            dynamic_slots.clear();
            for (uint32_t s = 0; s < bodies.size(); ++s)
                if (bodies[s].alive && bodies[s].settings.kind == BodyKind::dynamic)
                    dynamic_slots.push_back(s);
            dynamic_slots_stale = false;
        }
        return dynamic_slots;
    }

    static btTransform shape_offset(const ColliderSlot& c) {
        return btTransform(btQuaternion::getIdentity(), to_bt(c.geometry.center));
    }
    // The collider's scene object in the world.
    Pose object_pose(const ColliderSlot& c) const {
        if (c.body == k_none) return c.pose;
        return compose(from_bt(object_transform(bodies[c.body])), c.pose);
    }
    // The frame the shape functions work in: the shape's centre, the object's axes. For an
    // attached collider, `body_object` is its body's object in the world.
    static Pose shape_frame(const ColliderSlot& c, const Pose& body_object) {
        Pose p = c.body == k_none ? c.pose : compose(body_object, c.pose);
        p.position += p.rotation * c.geometry.center;
        return p;
    }
    // shape_frame() for a collider on a body, its rotation's share taken from the collider's
    // turn when that was made for the same rotation, pose and centre; the same numbers.
    static Pose shape_frame_on_body(ColliderSlot& c, const Pose& body_object) {
        ColliderSlot::Turn& t = c.turn;
        if (!same_bits(t.turned_by, body_object.rotation) ||
            std::memcmp(&t.turned_pose, &c.pose, sizeof(Pose)) != 0 ||
            std::memcmp(&t.turned_center, &c.geometry.center, sizeof(Vec3)) != 0) {
            t.turned_by = body_object.rotation;
            t.turned_pose = c.pose;
            t.turned_center = c.geometry.center;
            t.offset = body_object.rotation * c.pose.position;
            t.rotation = body_object.rotation * c.pose.rotation;
            t.centre = t.rotation * c.geometry.center;
        }
        return {body_object.position + t.offset + t.centre, t.rotation};
    }
    Pose shape_frame(const ColliderSlot& c) const {
        return shape_frame(c,
                           c.body == k_none ? Pose{} : from_bt(object_transform(bodies[c.body])));
    }

    // ---- bodies

    static btTransform object_transform(const BodySlot& b) {
        return b.rigid->getWorldTransform() * b.frame_inverse;
    }
    static bool uses_compound(const BodySlot& b) {
        return b.rigid->getCollisionShape() == b.compound.get();
    }

    int body_group(const BodySlot& b) const {
        return b.settings.kind == BodyKind::dynamic ? g_dynamic : g_kinematic;
    }
    int body_mask(const BodySlot& b, int group) const {
        return b.settings.detect_collisions ? mask_of(group) : 0;
    }

    void add_rigid(BodySlot& b) {
        const int group = body_group(b);
        world.addRigidBody(b.rigid.get(), group, body_mask(b, group));
        b.rigid->forceActivationState(DISABLE_DEACTIVATION);
    }

    // Mass, inertia, kind flags, gravity and rotation freeze from the settings.
    void refresh_dynamics(BodySlot& b) {
        btRigidBody& r = *b.rigid;
        int flags = r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.settings.kind == BodyKind::kinematic) {
            r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            r.setMassProps(0, btVector3(0, 0, 0));
            r.setLinearVelocity(btVector3(0, 0, 0));
            r.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            r.setCollisionFlags(flags);
            btVector3 inertia(0, 0, 0);
            r.getCollisionShape()->calculateLocalInertia(b.settings.mass, inertia);
            r.setMassProps(b.settings.mass, inertia);
        }
        r.setAngularFactor(b.settings.freeze_rotation ? 0.0f : 1.0f);
        if (b.settings.freeze_rotation) r.setAngularVelocity(btVector3(0, 0, 0));
        r.updateInertiaTensor();
        if (b.settings.use_gravity) {
            r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(world.getGravity());
        } else {
            r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(btVector3(0, 0, 0));
        }
    }

    // The body's box in the broadphase, and its triggers placed where it is now.
    void place_in_broadphase(BodySlot& b) {
        world.updateSingleAabb(b.rigid.get());
        place_triggers_in_broadphase(b);
    }
    void place_triggers_in_broadphase(BodySlot& b) {
        if (!has_triggers(b)) return;
        const btTransform t = object_transform(b);
        for (uint32_t s : b.attached) {
            ColliderSlot& c = colliders[s];
            if (!c.in_world || c.child >= 0) continue;
            c.object->setWorldTransform(t * to_bt(c.pose) * shape_offset(c));
            world.updateSingleAabb(c.object.get());
        }
    }
    bool has_triggers(const BodySlot& b) const {
        for (uint32_t s : b.attached)
            if (colliders[s].in_world && colliders[s].child < 0) return true;
        return false;
    }
    // The same for a kinematic body, from the boxes queries keep for its colliders (around
    // the shapes themselves, so never smaller than Bullet's) with Bullet's contact threshold
    // added, instead of asking each Bullet object for its box.
    void place_kinematic_in_broadphase(BodySlot& b) {
        const Vec3 gap(gContactBreakingThreshold);
        QueryIndex::Box solid;
        bool any_solid = false;
        for (uint32_t s : b.attached) {
            ColliderSlot& c = colliders[s];
            if (!c.in_world) continue;
            const QueryIndex::Box& box = index.bounds(s);
            if (c.child >= 0) {
                solid.lo = any_solid ? glm::min(solid.lo, box.lo) : box.lo;
                solid.hi = any_solid ? glm::max(solid.hi, box.hi) : box.hi;
                any_solid = true;
                continue;
            }
            c.object->setWorldTransform(object_transform(b) * to_bt(c.pose) * shape_offset(c));
            broadphase.setAabb(c.object->getBroadphaseHandle(), to_bt(box.lo - gap),
                               to_bt(box.hi + gap), &dispatcher);
        }
        if (any_solid)
            broadphase.setAabb(b.rigid->getBroadphaseHandle(), to_bt(solid.lo - gap),
                               to_bt(solid.hi + gap), &dispatcher);
        else
            world.updateSingleAabb(b.rigid.get());
    }
    // The first half of place_kinematic_in_broadphase() for a body with solid colliders and
    // no triggers (a walker), safe on several threads at once: its box, set at once when it
    // stays inside the fat box it is filed by (nothing to file or pair), else kept for
    // file_kinematic_box().
    void find_kinematic_box(const BodySlot& b, KinematicBox& out) {
        out.state = KinematicBox::whole;
        QueryIndex::Box solid;
        bool any_solid = false;
        for (uint32_t s : b.attached) {
            const ColliderSlot& c = colliders[s];
            if (!c.in_world) continue;
            if (c.child < 0) return;
            const QueryIndex::Box& box = index.bounds(s);
            solid.lo = any_solid ? glm::min(solid.lo, box.lo) : box.lo;
            solid.hi = any_solid ? glm::max(solid.hi, box.hi) : box.hi;
            any_solid = true;
        }
        if (!any_solid) return;
        const Vec3 gap(gContactBreakingThreshold);
        out.lo = to_bt(solid.lo - gap);
        out.hi = to_bt(solid.hi + gap);
        btBroadphaseProxy* proxy = b.rigid->getBroadphaseHandle();
        if (broadphase.holds(proxy, out.lo, out.hi)) {
            broadphase.set_held(proxy, out.lo, out.hi);
            out.state = KinematicBox::placed;
        } else {
            out.state = KinematicBox::to_file;
        }
    }
    // A dynamic body's box as Bullet's own box pass makes it: around its shape where it is and
    // where Bullet predicts it goes, grown by the contact threshold. False when the box is too
    // large for Bullet to take (Bullet's pass itself then deals with the body).
    bool dynamic_box(const btRigidBody& r, btVector3& lo, btVector3& hi) const {
        const btVector3 gap(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
        r.getCollisionShape()->getAabb(r.getWorldTransform(), lo, hi);
        lo -= gap;
        hi += gap;
        if (world.getDispatchInfo().m_useContinuous && !r.isStaticOrKinematicObject()) {
            btVector3 lo2, hi2;
            r.getCollisionShape()->getAabb(r.getInterpolationWorldTransform(), lo2, hi2);
            lo.setMin(lo2 - gap);
            hi.setMax(hi2 + gap);
        }
        return r.isStaticObject() || (hi - lo).length2() < btScalar(1e12);
    }
    // Teleported kinematic bodies: their boxes found over the worker threads, those that file
    // or pair then dealt with in the order the bodies were teleported. Unshared, one pass does
    static constexpr std::size_t k_teleported_grain = 256;
    // the same with less work.
    void place_teleported() {
        if (!shares_work(moved_bodies.size(), k_teleported_grain)) {
            for (uint32_t s : moved_bodies) {
                BodySlot& b = bodies[s];
                b.moved = false;
                if (b.alive && b.settings.kind == BodyKind::kinematic)
                    place_kinematic_in_broadphase(b);
            }
            moved_bodies.clear();
            return;
        }
        moved_boxes.resize(moved_bodies.size());
        parallel_for(moved_bodies.size(), k_teleported_grain,
                     [this](std::size_t begin, std::size_t end) {
                         for (std::size_t i = begin; i < end; ++i) {
                             const BodySlot& b = bodies[moved_bodies[i]];
                             if (b.alive && b.settings.kind == BodyKind::kinematic)
                                 find_kinematic_box(b, moved_boxes[i]);
                         }
                     });
        for (std::size_t i = 0; i < moved_bodies.size(); ++i) {
            BodySlot& b = bodies[moved_bodies[i]];
            b.moved = false;
            if (!b.alive || b.settings.kind != BodyKind::kinematic) continue;
            const KinematicBox& box = moved_boxes[i];
            if (box.state == KinematicBox::to_file)
                broadphase.setAabb(b.rigid->getBroadphaseHandle(), box.lo, box.hi, &dispatcher);
            else if (box.state == KinematicBox::whole)
                place_kinematic_in_broadphase(b);
        }
        moved_bodies.clear();
    }
    // Bullet's box pass, inside each step before pairs are looked for: teleported bodies, then
    // every dynamic body (its box grown along the motion Bullet predicts), in slot order. The
    // dynamic bodies' boxes are found over the worker threads first.
    void update_boxes() {
        place_teleported();
        if (dynamic_boxes.size() < bodies.size()) dynamic_boxes.resize(bodies.size());
        const std::vector<uint32_t>& dynamic = dynamic_bodies();
        parallel_for(dynamic.size(), 128, [this, &dynamic](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const BodySlot& b = bodies[dynamic[i]];
                DynamicBox& box = dynamic_boxes[dynamic[i]];
                box.usable =
                    b.rigid->getBroadphaseHandle() && dynamic_box(*b.rigid, box.lo, box.hi);
                // A body at rest, or nearly, stays inside its fat box: nothing to file or pair.
                box.held = box.usable && !has_triggers(b) &&
                           broadphase.holds(b.rigid->getBroadphaseHandle(), box.lo, box.hi);
                if (box.held) broadphase.set_held(b.rigid->getBroadphaseHandle(), box.lo, box.hi);
            }
        });
        for (uint32_t s : dynamic) {
            BodySlot& b = bodies[s];
            const DynamicBox& box = dynamic_boxes[s];
            if (box.held) continue;
            if (!box.usable) {
                place_in_broadphase(b);
                continue;
            }
            broadphase.setAabb(b.rigid->getBroadphaseHandle(), box.lo, box.hi, &dispatcher);
            place_triggers_in_broadphase(b);
        }
    }
    // Queries see the body's colliders with its object at `object`, in two halves: threads may
    // place different bodies at once, rewriting there the records of colliders that stay in
    // their columns; then each body that left them is filed, one at a time.
    void place_in_index(BodySlot& b, const Pose& object) {
        b.filed_as_placed = true;
        for (uint32_t s : b.attached) {
            ColliderSlot& c = colliders[s];
            if (!c.in_world) continue;
            const bool in_place = index.shift(s, shape_frame_on_body(c, object));
            b.filed_as_placed = b.filed_as_placed && in_place;
        }
    }
    void file_in_index(const BodySlot& b) {
        // Mostly a walker stays in its columns: then its records were rewritten as it was
        // placed, and only the news that queries may answer differently is left.
        if (b.filed_as_placed) {
            ++moves_in_place;
            return;
        }
        for (uint32_t s : b.attached)
            if (colliders[s].in_world) index.file(s);
    }

    // ---- colliders in and out of the simulation

    void add_to_sim(uint32_t slot) {
        ColliderSlot& c = colliders[slot];
        if (c.in_world || !c.settings.enabled) return;
        c.in_world = true;
        if (c.body != k_none && !c.settings.is_trigger) {
            BodySlot& b = bodies[c.body];
            c.child = b.compound->getNumChildShapes();
            b.compound->addChildShape(to_bt(c.pose) * shape_offset(c), c.shape.get());
            b.children.push_back(slot);
            refresh_body_shape(b);
            index_collider(slot);
            return;
        }
        if (!c.object) c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *c.object;
        o.setCollisionShape(c.shape.get());
        o.setUserIndex(static_cast<int>(slot));
        int group;
        int mask;
        if (c.body == k_none) {
            group = c.settings.is_trigger ? g_static_trigger : g_static_solid;
            mask = mask_of(group);
            o.setCollisionFlags(
                btCollisionObject::CF_STATIC_OBJECT |
                (c.settings.is_trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
            o.setWorldTransform(to_bt(c.pose) * shape_offset(c));
            o.setUserIndex2(-1);
        } else {
            const BodySlot& b = bodies[c.body];
            group = g_body_trigger;
            mask = b.settings.detect_collisions ? mask_of(group) : 0;
            o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o.setWorldTransform(object_transform(b) * to_bt(c.pose) * shape_offset(c));
            o.setUserIndex2(static_cast<int>(c.body));
        }
        world.addCollisionObject(&o, group, mask);
        o.forceActivationState(c.body == k_none ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        index_collider(slot);
    }
    void index_collider(uint32_t slot) {
        const ColliderSlot& c = colliders[slot];
        index.insert(slot, c.geometry, shape_frame(c), c.settings.layer, c.settings.is_trigger,
                     c.serial);
    }

    // Out of the simulation; its pairs end without exit events.
    void remove_from_sim(uint32_t slot) {
        ColliderSlot& c = colliders[slot];
        if (!c.in_world) return;
        c.in_world = false;
        pairs.forget(c.serial);
        index.remove(slot);
        if (c.child < 0) {
            world.removeCollisionObject(c.object.get());
            return;
        }
        BodySlot& b = bodies[c.body];
        // The compound moves its last child into the hole; so do we.
        const int i = c.child;
        b.compound->removeChildShapeByIndex(i);
        b.children[i] = b.children.back();
        b.children.pop_back();
        if (i < static_cast<int>(b.children.size())) colliders[b.children[i]].child = i;
        c.child = -1;
        refresh_body_shape(b);
    }

    // Picks the rigid body's shape (the lone collider's, or the compound) and its frame, keeping
    // the body object where it is; then mass and the broadphase box follow.
    void refresh_body_shape(BodySlot& b) {
        const btTransform object = object_transform(b);
        btCollisionShape* shape = b.compound.get();
        b.frame = btTransform::getIdentity();
        if (b.children.size() == 1) {
            const ColliderSlot& c = colliders[b.children[0]];
            shape = c.shape.get();
            b.frame = to_bt(c.pose) * shape_offset(c);
        }
        b.frame_inverse = b.frame.inverse();
        b.turn.usable = false;
        const bool new_shape = shape != b.rigid->getCollisionShape();
        // Bullet caches per-shape pair data: a body changes shape out of the world.
        if (new_shape) {
            world.removeRigidBody(b.rigid.get());
            b.rigid->setCollisionShape(shape);
        }
        b.rigid->setWorldTransform(object * b.frame);
        b.rigid->setInterpolationWorldTransform(object * b.frame);
        refresh_dynamics(b);
        if (new_shape)
            add_rigid(b);
        else
            world.updateSingleAabb(b.rigid.get());
    }

    // Brings Bullet's copy of an in-simulation collider in line with its shape and pose.
    void reshape_in_sim(ColliderSlot& c) {
        if (c.child >= 0) {
            BodySlot& b = bodies[c.body];
            b.compound->updateChildTransform(c.child, to_bt(c.pose) * shape_offset(c), true);
            refresh_body_shape(b);
            drop_contact_caches(b.rigid.get());
            return;
        }
        const btTransform base =
            c.body == k_none ? to_bt(c.pose) : object_transform(bodies[c.body]) * to_bt(c.pose);
        c.object->setWorldTransform(base * shape_offset(c));
        world.updateSingleAabb(c.object.get());
        drop_contact_caches(c.object.get());
    }

    // Contact caches hold points of the old shape; the pairs stay and get fresh caches at the
    // next step, so no event changes.
    void drop_contact_caches(btCollisionObject* o) {
        if (o->getBroadphaseHandle())
            world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
    }

    // ---- events

    // Which collider a contact point belongs to: a body's compound names the child.
    int collider_of(const btCollisionObject* o, int child) const {
        if (o->getUserIndex() >= 0) return o->getUserIndex();
        const BodySlot& b = bodies[static_cast<uint32_t>(o->getUserIndex2())];
        if (!uses_compound(b)) return b.children.empty() ? -1 : static_cast<int>(b.children[0]);
        if (child < 0 || child >= static_cast<int>(b.children.size())) return -1;
        return static_cast<int>(b.children[static_cast<size_t>(child)]);
    }

    // The tracker's news from manifold `m`, into its share of found_pairs; safe on several
    // threads at once for different manifolds.
    void read_manifold(std::size_t m) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(static_cast<int>(m));
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        FoundPair* out = &found_pairs[m * k_points];
        uint8_t count = 0;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            const int s0 = collider_of(o0, point.m_index0);
            const int s1 = collider_of(o1, point.m_index1);
            if (s0 < 0 || s1 < 0) continue;
            const ColliderSlot& c0 = colliders[static_cast<uint32_t>(s0)];
            const ColliderSlot& c1 = colliders[static_cast<uint32_t>(s1)];
            const bool trigger = c0.settings.is_trigger || c1.settings.is_trigger;
            // Trigger pairs need true overlap; a solid contact counts once its point is
            // kept (within Bullet's contact distance), so resting bodies do not flicker.
            if (trigger && point.getDistance() > 0) continue;
            // The trigger side first; else the older collider.
            const bool swap = c0.settings.is_trigger == c1.settings.is_trigger
                                  ? c1.serial < c0.serial
                                  : c1.settings.is_trigger;
            if (swap)
                out[count++] = {c1.serial, static_cast<uint32_t>(s1), c0.serial,
                                static_cast<uint32_t>(s0), trigger};
            else
                out[count++] = {c0.serial, static_cast<uint32_t>(s0), c1.serial,
                                static_cast<uint32_t>(s1), trigger};
        }
        found_counts[m] = count;
        // Bullet keeps old points and only refreshes them, and a point from the far side
        // of a trigger goes on reading "inside" while the other collider passes through
        // and out. Nothing resolves trigger contacts, so the next step starts them afresh.
        if (!o0->hasContactResponse() || !o1->hasContactResponse()) manifold->clearManifold();
    }
    // The manifolds' points read over the worker threads, then handed to the pair tracker in
    // manifold order, as one walk over them would.
    void collect_events() {
        pairs.begin_step();
        const int manifolds = dispatcher.getNumManifolds();
        found_pairs.resize(static_cast<std::size_t>(manifolds) * k_points);
        found_counts.resize(static_cast<std::size_t>(manifolds));
        parallel_for(static_cast<std::size_t>(manifolds), 32,
                     [this](std::size_t begin, std::size_t end) {
                         for (std::size_t m = begin; m < end; ++m) read_manifold(m);
                     });
        for (std::size_t m = 0; m < found_counts.size(); ++m)
            for (uint8_t k = 0; k < found_counts[m]; ++k) {
                const FoundPair& f = found_pairs[m * k_points + k];
                pairs.found(f.serial_a, f.slot_a, f.serial_b, f.slot_b, f.trigger);
            }
        pairs.end_step(raw_events);
        events.clear();
        for (const auto& e : raw_events) events.push_back({e.kind, id_of(e.a), id_of(e.b)});
    }

    // ---- queries

    bool triggers_seen(QueryTriggers t) const {
        return t == QueryTriggers::hit || (t == QueryTriggers::use_global && hit_triggers);
    }
};

namespace {

bool usable_direction(const Vec3& direction, float max_distance, LayerMask mask) {
    const float len2 = glm::dot(direction, direction);
    return !mask.empty() && max_distance >= 0 && len2 > 0 && std::isfinite(len2);
}

// An endless query reaches this far.
constexpr float k_max_query_distance = 1e6f; // metres

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// ---- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::create_body(const BodySettings& settings, const Pose& pose) {
    Impl& w = *impl_;
    uint32_t slot;
    if (!w.free_bodies.empty()) {
        slot = w.free_bodies.back();
        w.free_bodies.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    Impl::BodySlot& b = w.bodies[slot];
    b.alive = true;
    b.settings = settings;
    w.dynamic_slots_stale = true;
    b.turn.usable = false;
    if (!(b.settings.mass > 0)) {
        log_error("physics: a body's mass must be above 0, not " + std::to_string(settings.mass) +
                  "; using 1");
        b.settings.mass = 1.0f;
    }
    b.compound = std::make_unique<btCompoundShape>(false);
    b.rigid = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(b.settings.mass, nullptr, b.compound.get()));
    b.rigid->setWorldTransform(to_bt(pose));
    b.rigid->setInterpolationWorldTransform(to_bt(pose));
    b.rigid->setUserIndex(-1);
    b.rigid->setUserIndex2(static_cast<int>(slot));
    b.rigid->setFriction(0.6f);
    b.force = Vec3(0.0f);
    w.refresh_dynamics(b);
    w.add_rigid(b);
    return {slot, b.generation};
}

void PhysicsWorld::destroy_body(BodyId id) {
    Impl& w = *impl_;
    Impl::BodySlot& b = w.body(id);
    const Pose body_pose = from_bt(Impl::object_transform(b));
    // Copied: detaching edits the list.
    const std::vector<uint32_t> attached = b.attached;
    for (uint32_t s : attached) detach(w.id_of(s), compose(body_pose, w.colliders[s].pose));
    w.world.removeRigidBody(b.rigid.get());
    b.rigid.reset();
    b.compound.reset();
    b.alive = false;
    ++b.generation;
    w.free_bodies.push_back(id.index);
    w.dynamic_slots_stale = true;
}

bool PhysicsWorld::valid(BodyId body) const {
    return impl_->valid(body);
}
const BodySettings& PhysicsWorld::settings(BodyId body) const {
    return impl_->body(body).settings;
}

void PhysicsWorld::set_kind(BodyId id, BodyKind kind) {
    Impl& w = *impl_;
    Impl::BodySlot& b = w.body(id);
    if (b.settings.kind == kind) return;
    // Bullet files bodies by kind when they are added: take it out and put it back.
    w.world.removeRigidBody(b.rigid.get());
    b.settings.kind = kind;
    w.dynamic_slots_stale = true;
    w.refresh_dynamics(b);
    w.add_rigid(b);
}

void PhysicsWorld::set_mass(BodyId id, float mass) {
    Impl::BodySlot& b = impl_->body(id);
    if (!(mass > 0)) {
        log_error("physics: a body's mass must be above 0, not " + std::to_string(mass));
        return;
    }
    b.settings.mass = mass;
    impl_->refresh_dynamics(b);
}

void PhysicsWorld::set_use_gravity(BodyId id, bool on) {
    Impl::BodySlot& b = impl_->body(id);
    b.settings.use_gravity = on;
    impl_->refresh_dynamics(b);
}

void PhysicsWorld::set_freeze_rotation(BodyId id, bool on) {
    Impl::BodySlot& b = impl_->body(id);
    b.settings.freeze_rotation = on;
    impl_->refresh_dynamics(b);
}

void PhysicsWorld::set_detect_collisions(BodyId id, bool on) {
    Impl& w = *impl_;
    Impl::BodySlot& b = w.body(id);
    if (b.settings.detect_collisions == on) return;
    b.settings.detect_collisions = on;
    w.world.removeRigidBody(b.rigid.get());
    w.add_rigid(b);
    // Its triggers carry the body's filter too; pairs end without exits, like disabling.
    for (uint32_t s : b.attached) {
        Impl::ColliderSlot& c = w.colliders[s];
        if (!c.in_world) continue;
        w.pairs.forget(c.serial);
        if (c.child >= 0) continue;
        w.world.removeCollisionObject(c.object.get());
        w.index.remove(s);
        c.in_world = false;
        w.add_to_sim(s);
    }
}

void PhysicsWorld::set_pose(BodyId id, const Pose& pose) {
    place_body(id, pose);
    file_body(id);
}

void PhysicsWorld::place_body(BodyId id, const Pose& pose) {
    Impl& w = *impl_;
    Impl::BodySlot& b = w.body(id);
    // to_bt(pose) * b.frame, its rotation's share kept from the last placement turned alike.
    Impl::BodySlot::Turn& turn = b.turn;
    if (!turn.usable || !same_bits(turn.rotation, pose.rotation)) {
        const btMatrix3x3 r(
            btQuaternion(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w));
        turn.usable = true;
        turn.rotation = pose.rotation;
        turn.basis = r * b.frame.getBasis();
        turn.offset = b.frame.getOrigin().dot3(r[0], r[1], r[2]);
        turn.unit = glm::normalize(pose.rotation);
    }
    const btTransform t(turn.basis, turn.offset + to_bt(pose.position));
    b.rigid->setWorldTransform(t);
    b.rigid->setInterpolationWorldTransform(t);
    w.place_in_index(b, {pose.position, turn.unit});
}

void PhysicsWorld::file_body(BodyId id) {
    Impl& w = *impl_;
    Impl::BodySlot& b = w.body(id);
    w.file_in_index(b);
    // Bullet's boxes follow at the next step, together.
    if (!b.moved) {
        b.moved = true;
        w.moved_bodies.push_back(id.index);
    }
}

Pose PhysicsWorld::pose(BodyId id) const {
    return from_bt(Impl::object_transform(impl_->body(id)));
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
    const Impl::BodySlot& b = impl_->body(id);
    if (b.settings.kind == BodyKind::kinematic) return Vec3(0.0f);
    return from_bt(b.rigid->getLinearVelocity());
}

void PhysicsWorld::set_velocity(BodyId id, const Vec3& velocity) {
    Impl::BodySlot& b = impl_->body(id);
    if (b.settings.kind == BodyKind::kinematic) return;
    b.rigid->setLinearVelocity(to_bt(velocity));
}

Vec3 PhysicsWorld::angular_velocity(BodyId id) const {
    const Impl::BodySlot& b = impl_->body(id);
    if (b.settings.kind == BodyKind::kinematic) return Vec3(0.0f);
    return from_bt(b.rigid->getAngularVelocity());
}

void PhysicsWorld::set_angular_velocity(BodyId id, const Vec3& velocity) {
    Impl::BodySlot& b = impl_->body(id);
    if (b.settings.kind == BodyKind::kinematic || b.settings.freeze_rotation) return;
    b.rigid->setAngularVelocity(to_bt(velocity));
}

void PhysicsWorld::add_force(BodyId id, const Vec3& force) {
    impl_->body(id).force += force;
}

ColliderId PhysicsWorld::create_collider(const ColliderSettings& settings, const Pose& pose) {
    Impl& w = *impl_;
    uint32_t slot;
    if (!w.free_colliders.empty()) {
        slot = w.free_colliders.back();
        w.free_colliders.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.colliders.size());
        w.colliders.emplace_back();
    }
    Impl::ColliderSlot& c = w.colliders[slot];
    c.alive = true;
    c.serial = w.next_serial++;
    c.settings = settings;
    if (settings.layer < 0 || settings.layer >= k_layer_count) {
        log_error("physics: layer " + std::to_string(settings.layer) + " is not 0..31; using 0");
        c.settings.layer = 0;
    }
    c.geometry = scale_shape(settings.shape);
    build_shape(c.shape, c.geometry, false);
    c.pose = pose;
    c.body = k_none;
    c.child = -1;
    w.add_to_sim(slot);
    return {slot, c.generation};
}

void PhysicsWorld::destroy_collider(ColliderId id) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    w.remove_from_sim(id.index);
    if (c.body != k_none) std::erase(w.bodies[c.body].attached, id.index);
    c.object.reset();
    c.shape.reset();
    c.body = k_none;
    c.alive = false;
    ++c.generation;
    w.free_colliders.push_back(id.index);
}

bool PhysicsWorld::valid(ColliderId collider) const {
    return impl_->valid(collider);
}
const ColliderSettings& PhysicsWorld::settings(ColliderId id) const {
    return impl_->collider(id).settings;
}

void PhysicsWorld::attach(ColliderId id, BodyId body_id, const Pose& offset) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    w.body(body_id); // checks the handle
    w.remove_from_sim(id.index);
    if (c.body != k_none) std::erase(w.bodies[c.body].attached, id.index);
    c.body = body_id.index;
    c.pose = offset;
    w.bodies[c.body].attached.push_back(id.index);
    w.add_to_sim(id.index);
}

void PhysicsWorld::detach(ColliderId id, const Pose& pose) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    w.remove_from_sim(id.index);
    if (c.body != k_none) std::erase(w.bodies[c.body].attached, id.index);
    c.body = k_none;
    c.pose = pose;
    w.add_to_sim(id.index);
}

void PhysicsWorld::set_pose(ColliderId id, const Pose& pose) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    c.pose = pose;
    if (!c.in_world) return;
    if (c.child >= 0) {
        Impl::BodySlot& b = w.bodies[c.body];
        b.compound->updateChildTransform(c.child, to_bt(c.pose) * Impl::shape_offset(c), true);
        w.refresh_body_shape(b);
    } else {
        const btTransform base = c.body == k_none
                                     ? to_bt(c.pose)
                                     : Impl::object_transform(w.bodies[c.body]) * to_bt(c.pose);
        c.object->setWorldTransform(base * Impl::shape_offset(c));
        w.world.updateSingleAabb(c.object.get());
    }
    w.index.move(id.index, w.shape_frame(c));
}

void PhysicsWorld::set_shape(ColliderId id, const Shape& shape) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    const ScaledShape g = scale_shape(shape);
    c.settings.shape = shape;
    if (g == c.geometry) return;
    const bool same_kind = g.kind == c.geometry.kind;
    if (!same_kind && c.in_world) {
        // A different kind of shape needs a different Bullet object: go out and back in.
        const bool was_in = c.in_world;
        w.remove_from_sim(id.index);
        c.geometry = g;
        build_shape(c.shape, g, false);
        if (was_in) w.add_to_sim(id.index);
        return;
    }
    c.geometry = g;
    build_shape(c.shape, g, same_kind);
    if (!c.in_world) return;
    w.reshape_in_sim(c);
    w.index.reshape(id.index, g, w.shape_frame(c));
}

void PhysicsWorld::set_trigger(ColliderId id, bool is_trigger) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    if (c.settings.is_trigger == is_trigger) return;
    w.remove_from_sim(id.index);
    c.settings.is_trigger = is_trigger;
    w.add_to_sim(id.index);
}

void PhysicsWorld::set_enabled(ColliderId id, bool enabled) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    if (c.settings.enabled == enabled) return;
    c.settings.enabled = enabled;
    if (enabled)
        w.add_to_sim(id.index);
    else
        w.remove_from_sim(id.index);
}

void PhysicsWorld::set_layer(ColliderId id, int layer) {
    Impl& w = *impl_;
    Impl::ColliderSlot& c = w.collider(id);
    if (layer < 0 || layer >= k_layer_count) {
        log_error("physics: layer " + std::to_string(layer) + " is not 0..31");
        return;
    }
    c.settings.layer = layer;
    if (c.in_world) w.index.set_layer(id.index, layer);
}

void PhysicsWorld::set_user(ColliderId id, void* user) {
    impl_->collider(id).settings.user = user;
}
void* PhysicsWorld::user(ColliderId id) const {
    return impl_->collider(id).settings.user;
}
void* PhysicsWorld::user_if_valid(ColliderId id) const {
    return impl_->valid(id) ? impl_->colliders[id.index].settings.user : nullptr;
}

BodyId PhysicsWorld::body(ColliderId id) const {
    const Impl::ColliderSlot& c = impl_->collider(id);
    if (c.body == k_none) return {};
    return {c.body, impl_->bodies[c.body].generation};
}

Pose PhysicsWorld::world_pose(ColliderId id) const {
    return impl_->object_pose(impl_->collider(id));
}

void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    for (Impl::BodySlot& b : w.bodies) {
        if (!b.alive) continue;
        if (b.settings.kind == BodyKind::dynamic && b.force != Vec3(0.0f))
            b.rigid->applyCentralForce(to_bt(b.force));
        b.force = Vec3(0.0f);
    }
    // No substeps and no interpolation: exactly one step of dt.
    w.world.stepSimulation(dt, 0, dt);
    // Queries see the dynamic bodies where the step left them: placed over the worker threads,
    // then filed in slot order where they left their columns.
    const std::vector<uint32_t>& dynamic = w.dynamic_bodies();
    parallel_for(dynamic.size(), 128, [&w, &dynamic](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Impl::BodySlot& b = w.bodies[dynamic[i]];
            w.place_in_index(b, from_bt(Impl::object_transform(b)));
        }
    });
    for (uint32_t s : dynamic) w.file_in_index(w.bodies[s]);
    w.collect_events();
}

std::span<const ContactEvent> PhysicsWorld::events() const {
    return impl_->events;
}

bool PhysicsWorld::queries_hit_triggers() const {
    return impl_->hit_triggers;
}
void PhysicsWorld::set_queries_hit_triggers(bool on) {
    if (impl_->hit_triggers != on) ++impl_->setting_changes;
    impl_->hit_triggers = on;
}
uint64_t PhysicsWorld::query_version() const {
    return impl_->index.version() + impl_->setting_changes + impl_->moves_in_place;
}

namespace {
// Metres a ray's hit may lie past its maximum distance and still count as right at it: a
// surface exactly at the end counts, and rounding must not push it out.
constexpr float k_end_slack = 1e-5f;
} // namespace

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                            float max_distance, LayerMask mask,
                                            QueryTriggers triggers) const {
    if (!usable_direction(direction, max_distance, mask) || !finite(origin)) return std::nullopt;
    const Impl& w = *impl_;
    const float limit = std::min(max_distance, k_max_query_distance);
    const Vec3 dir = glm::normalize(direction);
    const auto found =
        w.index.raycast(origin, dir, limit + k_end_slack, mask, w.triggers_seen(triggers));
    if (!found) return std::nullopt;
    RayHit hit;
    hit.collider = w.id_of(found->id);
    hit.distance = std::min(found->hit.distance, limit);
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(found->hit.normal);
    return hit;
}

void PhysicsWorld::overlap_sphere(const Vec3& center, float radius, LayerMask mask,
                                  std::vector<ColliderId>& out, QueryTriggers triggers) const {
    out.clear();
    if (mask.empty() || !(radius >= 0) || !finite(center)) return;
    const Impl& w = *impl_;
    w.overlap_found.clear();
    w.index.overlap(center, radius, mask, w.triggers_seen(triggers), w.overlap_found);
    w.overlap_scratch.clear();
    for (uint32_t slot : w.overlap_found)
        w.overlap_scratch.emplace_back(w.colliders[slot].serial, slot);
    std::sort(w.overlap_scratch.begin(), w.overlap_scratch.end());
    for (const auto& [serial, slot] : w.overlap_scratch) out.push_back(w.id_of(slot));
}

std::optional<RayHit> PhysicsWorld::sphere_cast(const Vec3& origin, float radius,
                                                const Vec3& direction, float max_distance,
                                                LayerMask mask, QueryTriggers triggers) const {
    if (!usable_direction(direction, max_distance, mask) || !(radius > 0) || !finite(origin))
        return std::nullopt;
    const Impl& w = *impl_;
    const float reach = std::min(max_distance, k_max_query_distance);
    const auto found = w.index.sweep(origin, radius, glm::normalize(direction), reach, mask,
                                     w.triggers_seen(triggers));
    if (!found) return std::nullopt;
    RayHit hit;
    hit.collider = w.id_of(found->id);
    hit.distance = found->hit.distance;
    hit.point = found->hit.point;
    hit.normal = glm::normalize(found->hit.normal);
    return hit;
}

bool PhysicsWorld::sphere_cast_meets(const Vec3& origin, float radius, const Vec3& direction,
                                     float max_distance, LayerMask mask,
                                     QueryTriggers triggers) const {
    if (!usable_direction(direction, max_distance, mask) || !(radius > 0) || !finite(origin))
        return false;
    const Impl& w = *impl_;
    const float reach = std::min(max_distance, k_max_query_distance);
    return w.index.sweep_meets(origin, radius, glm::normalize(direction), reach, mask,
                               w.triggers_seen(triggers));
}

btRigidBody* bullet_rigid_body(PhysicsWorld& world, BodyId body) {
    return world.impl_->valid(body) ? world.impl_->bodies[body.index].rigid.get() : nullptr;
}

} // namespace toni
