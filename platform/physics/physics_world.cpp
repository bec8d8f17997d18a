#include "platform/physics/physics_world.h"

#include "platform/core/log.h"
#include "platform/physics/pair_tracker.h"
#include "platform/physics/shape_geometry.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>
#include <string>

namespace toni {

namespace {

constexpr uint32_t k_none = UINT32_MAX;

// Broadphase groups decide which kinds of collision object may pair at all; layers play no
// part there (every layer pair collides) and filter queries only. Pairs that can give no event
// and no contact never form: static with static, kinematic solids with static solids or each
// other.
enum Group : int {
    g_static_solid = 1 << 0,
    g_static_trigger = 1 << 1,
    g_dynamic = 1 << 2,      // a dynamic body's solid colliders (its Bullet rigid body)
    g_kinematic = 1 << 3,    // a kinematic body's solid colliders (its Bullet rigid body)
    g_body_trigger = 1 << 4, // a trigger on a body of either kind
    g_query = 1 << 5,
};
constexpr int k_all_objects =
    g_static_solid | g_static_trigger | g_dynamic | g_kinematic | g_body_trigger;

int mask_of(int group) {
    switch (group) {
    case g_static_solid:
        return g_dynamic | g_body_trigger | g_query;
    case g_static_trigger:
        return g_dynamic | g_kinematic | g_body_trigger | g_query;
    case g_dynamic:
        return k_all_objects | g_query;
    case g_kinematic:
        return g_static_trigger | g_dynamic | g_body_trigger | g_query;
    default:
        return k_all_objects | g_query; // g_body_trigger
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
    };

    struct BodySlot {
        uint32_t generation = 0;
        bool alive = false;
        BodySettings settings;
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
        Vec3 force{0.0f};               // N, summed until the next step
        uint32_t child_layers = 0;      // layers of the compound's children, to skip it early
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    SameBodyFilter filter;

    std::vector<ColliderSlot> colliders;
    std::vector<uint32_t> free_colliders;
    std::vector<BodySlot> bodies;
    std::vector<uint32_t> free_bodies;
    uint32_t next_serial = 1;

    PairTracker pairs;
    std::vector<PairTracker::Event> raw_events;
    std::vector<ContactEvent> events;
    bool hit_triggers = true;
    // Overlap results before sorting: (serial, slot).
    mutable std::vector<std::pair<uint32_t, uint32_t>> overlap_scratch;

    Impl() {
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

    static btTransform shape_offset(const ColliderSlot& c) {
        return btTransform(btQuaternion::getIdentity(), to_bt(c.geometry.center));
    }
    // The collider's scene object in the world.
    Pose object_pose(const ColliderSlot& c) const {
        if (c.body == k_none) return c.pose;
        return compose(from_bt(object_transform(bodies[c.body])), c.pose);
    }
    // The frame surface_distance() works in: the shape's centre, the object's axes.
    Pose shape_frame(const ColliderSlot& c) const {
        Pose p = object_pose(c);
        p.position += p.rotation * c.geometry.center;
        return p;
    }
    float distance_to(const ColliderSlot& c, const Vec3& world_point) const {
        const Pose f = shape_frame(c);
        return surface_distance(c.geometry,
                                glm::conjugate(f.rotation) * (world_point - f.position));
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
        return b.settings.detect_collisions ? mask_of(group) : g_query;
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

    void refresh_child_layers(BodySlot& b) {
        b.child_layers = 0;
        for (uint32_t s : b.children) b.child_layers |= 1u << colliders[s].settings.layer;
    }

    // After the body moved: its box in the broadphase and its triggers follow.
    void body_moved(BodySlot& b) {
        world.updateSingleAabb(b.rigid.get());
        const btTransform t = object_transform(b);
        for (uint32_t s : b.attached) {
            ColliderSlot& c = colliders[s];
            if (!c.in_world || c.child >= 0) continue;
            c.object->setWorldTransform(t * to_bt(c.pose) * shape_offset(c));
            world.updateSingleAabb(c.object.get());
        }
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
            refresh_child_layers(b);
            refresh_body_shape(b);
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
            mask = b.settings.detect_collisions ? mask_of(group) : g_query;
            o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o.setWorldTransform(object_transform(b) * to_bt(c.pose) * shape_offset(c));
            o.setUserIndex2(static_cast<int>(c.body));
        }
        world.addCollisionObject(&o, group, mask);
        o.forceActivationState(c.body == k_none ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }

    // Out of the simulation; its pairs end without exit events.
    void remove_from_sim(uint32_t slot) {
        ColliderSlot& c = colliders[slot];
        if (!c.in_world) return;
        c.in_world = false;
        pairs.forget(c.serial);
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
        refresh_child_layers(b);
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

    void collect_events() {
        pairs.begin_step();
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            const btCollisionObject* o0 = manifold->getBody0();
            const btCollisionObject* o1 = manifold->getBody1();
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
                    pairs.found(c1.serial, static_cast<uint32_t>(s1), c0.serial,
                                static_cast<uint32_t>(s0), trigger);
                else
                    pairs.found(c0.serial, static_cast<uint32_t>(s0), c1.serial,
                                static_cast<uint32_t>(s1), trigger);
            }
            // Bullet keeps old points and only refreshes them, and a point from the far side
            // of a trigger goes on reading "inside" while the other collider passes through
            // and out. Nothing resolves trigger contacts, so the next step starts them afresh.
            if (!o0->hasContactResponse() || !o1->hasContactResponse()) manifold->clearManifold();
        }
        pairs.end_step(raw_events);
        events.clear();
        for (const auto& e : raw_events) events.push_back({e.kind, id_of(e.a), id_of(e.b)});
    }

    // ---- queries

    bool sees(const ColliderSlot& c, LayerMask mask, bool triggers) const {
        return mask.contains(c.settings.layer) && (triggers || !c.settings.is_trigger);
    }
    // The one collider a collision object stands for; nullptr for a compound of several.
    const ColliderSlot* lone_collider(const btCollisionObject* o) const {
        if (o->getUserIndex() >= 0) return &colliders[static_cast<uint32_t>(o->getUserIndex())];
        const BodySlot& b = bodies[static_cast<uint32_t>(o->getUserIndex2())];
        if (uses_compound(b)) return nullptr;
        return b.children.empty() ? nullptr : &colliders[b.children[0]];
    }
    // Whether a query starting at `origin` need ask Bullet about the object: something on it is
    // on the mask, and it is not one collider the query starts in (the distance from its
    // surface is at most `start_distance`; a ray starts in what contains its origin, a sphere
    // in what it touches). Bullet's search from inside a shape is the costliest it makes.
    bool worth_testing(const btCollisionObject* o, LayerMask mask, bool triggers,
                       const Vec3& origin, float start_distance, bool touching_counts) const {
        if (const ColliderSlot* c = lone_collider(o)) {
            if (!sees(*c, mask, triggers)) return false;
            const float d = distance_to(*c, origin);
            return touching_counts ? d > start_distance : d >= start_distance;
        }
        return (bodies[static_cast<uint32_t>(o->getUserIndex2())].child_layers & mask.bits) != 0;
    }
    bool triggers_seen(QueryTriggers t) const {
        return t == QueryTriggers::hit || (t == QueryTriggers::use_global && hit_triggers);
    }
    static int query_mask(bool triggers) {
        return triggers ? k_all_objects : (k_all_objects & ~(g_static_trigger | g_body_trigger));
    }

    // ---- query callbacks

    static bool proxy_passes(const btBroadphaseProxy* proxy, int group, int mask) {
        return (proxy->m_collisionFilterGroup & mask) && (group & proxy->m_collisionFilterMask);
    }

    // Nearest hit of a ray, skipping colliders off the mask or containing the origin.
    struct RayQuery : btCollisionWorld::RayResultCallback {
        const Impl& w;
        LayerMask mask;
        bool triggers;
        Vec3 origin;
        int best = -1;
        btVector3 normal{0, 0, 0};

        RayQuery(const Impl& world, LayerMask m, bool t, const Vec3& o)
            : w(world), mask(m), triggers(t), origin(o) {
            m_collisionFilterGroup = g_query;
            m_collisionFilterMask = query_mask(t);
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy_passes(proxy, m_collisionFilterGroup, m_collisionFilterMask) &&
                   w.worth_testing(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                   mask, triggers, origin, 0.0f, false);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                                 bool normal_in_world) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const int slot = w.collider_of(r.m_collisionObject, child);
            if (slot < 0) return m_closestHitFraction;
            const ColliderSlot& c = w.colliders[static_cast<uint32_t>(slot)];
            if (!w.sees(c, mask, triggers) || w.distance_to(c, origin) < 0)
                return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = slot;
            normal = normal_in_world
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    };

    // First hit of a swept sphere, skipping colliders it touches at the start.
    struct SweepQuery : btCollisionWorld::ConvexResultCallback {
        const Impl& w;
        LayerMask mask;
        bool triggers;
        Vec3 origin;
        float radius;
        int best = -1;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 0, 0};

        SweepQuery(const Impl& world, LayerMask m, bool t, const Vec3& o, float r)
            : w(world), mask(m), triggers(t), origin(o), radius(r) {
            m_collisionFilterGroup = g_query;
            m_collisionFilterMask = query_mask(t);
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy_passes(proxy, m_collisionFilterGroup, m_collisionFilterMask) &&
                   w.worth_testing(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                   mask, triggers, origin, radius, true);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                 bool normal_in_world) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const int slot = w.collider_of(r.m_hitCollisionObject, child);
            if (slot < 0) return m_closestHitFraction;
            const ColliderSlot& c = w.colliders[static_cast<uint32_t>(slot)];
            if (!w.sees(c, mask, triggers) || w.distance_to(c, origin) <= radius)
                return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            best = slot;
            point = r.m_hitPointLocal; // Bullet hands the point over in world space
            normal = normal_in_world ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                           r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    };

    // Broadphase candidates for a sphere overlap. The broadphase's own box query builds a fresh
    // stack on every call; a ray of zero length swept with the sphere's box walks the same tree on
    // the broadphase's kept stack instead.
    struct OverlapQuery : btBroadphaseRayCallback {
        const Impl& w;
        LayerMask mask;
        bool triggers;
        Vec3 center;
        float radius;
        int group_mask;

        OverlapQuery(const Impl& world, LayerMask m, bool t, const Vec3& c, float r)
            : w(world), mask(m), triggers(t), center(c), radius(r), group_mask(query_mask(t)) {
            m_rayDirectionInverse = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
            m_signs[0] = m_signs[1] = m_signs[2] = 0;
            m_lambda_max = 1;
        }
        void consider(uint32_t slot) const {
            const ColliderSlot& c = w.colliders[slot];
            if (w.sees(c, mask, triggers) && w.distance_to(c, center) <= radius)
                w.overlap_scratch.emplace_back(c.serial, slot);
        }
        bool process(const btBroadphaseProxy* proxy) override {
            if (!proxy_passes(proxy, g_query, group_mask)) return true;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() >= 0) {
                consider(static_cast<uint32_t>(o->getUserIndex()));
            } else {
                for (uint32_t s : w.bodies[static_cast<uint32_t>(o->getUserIndex2())].children)
                    consider(s);
            }
            return true;
        }
    };
};

namespace {

bool usable_direction(const Vec3& direction, float max_distance, LayerMask mask) {
    const float len2 = glm::dot(direction, direction);
    return !mask.empty() && max_distance >= 0 && len2 > 0 && std::isfinite(len2);
}

// Bullet needs finite ends; an endless query reaches this far.
constexpr float k_max_query_distance = 1e6f; // metres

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
        c.in_world = false;
        w.add_to_sim(s);
    }
}

void PhysicsWorld::set_pose(BodyId id, const Pose& pose) {
    Impl& w = *impl_;
    Impl::BodySlot& b = w.body(id);
    const btTransform t = to_bt(pose) * b.frame;
    b.rigid->setWorldTransform(t);
    // No velocity from the jump (Bullet derives a kinematic body's velocity from it).
    b.rigid->setInterpolationWorldTransform(t);
    w.body_moved(b);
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
        return;
    }
    const btTransform base =
        c.body == k_none ? to_bt(c.pose) : Impl::object_transform(w.bodies[c.body]) * to_bt(c.pose);
    c.object->setWorldTransform(base * Impl::shape_offset(c));
    w.world.updateSingleAabb(c.object.get());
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
    if (c.in_world) w.reshape_in_sim(c);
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
    if (c.child >= 0) w.refresh_child_layers(w.bodies[c.body]);
}

void PhysicsWorld::set_user(ColliderId id, void* user) {
    impl_->collider(id).settings.user = user;
}
void* PhysicsWorld::user(ColliderId id) const {
    return impl_->collider(id).settings.user;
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
    for (Impl::BodySlot& b : w.bodies)
        if (b.alive && b.settings.kind == BodyKind::dynamic) w.body_moved(b);
    w.collect_events();
}

std::span<const ContactEvent> PhysicsWorld::events() const {
    return impl_->events;
}

bool PhysicsWorld::queries_hit_triggers() const {
    return impl_->hit_triggers;
}
void PhysicsWorld::set_queries_hit_triggers(bool on) {
    impl_->hit_triggers = on;
}

namespace {
// Metres a ray reaches past its length to find a surface that ends it exactly.
constexpr float k_ray_slack = 1e-3f;
} // namespace

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                            float max_distance, LayerMask mask,
                                            QueryTriggers triggers) const {
    if (!usable_direction(direction, max_distance, mask)) return std::nullopt;
    const Impl& w = *impl_;
    const float limit = std::min(max_distance, k_max_query_distance);
    // A surface exactly at the end of the ray counts; cast a hair further so that rounding
    // cannot lose it, then refuse what lies beyond the limit.
    const float reach = limit + k_ray_slack;
    const Vec3 to = origin + glm::normalize(direction) * reach;
    Impl::RayQuery q(w, mask, w.triggers_seen(triggers), origin);
    w.world.rayTest(to_bt(origin), to_bt(to), q);
    if (q.best < 0) return std::nullopt;
    const float distance = q.m_closestHitFraction * reach;
    if (distance > limit + k_ray_slack * 0.01f) return std::nullopt;
    RayHit hit;
    hit.collider = w.id_of(static_cast<uint32_t>(q.best));
    hit.distance = std::min(distance, limit);
    hit.point = origin + glm::normalize(direction) * hit.distance;
    hit.normal = glm::normalize(from_bt(q.normal));
    return hit;
}

void PhysicsWorld::overlap_sphere(const Vec3& center, float radius, LayerMask mask,
                                  std::vector<ColliderId>& out, QueryTriggers triggers) const {
    out.clear();
    if (mask.empty() || !(radius >= 0)) return;
    Impl& w = *impl_; // the broadphase keeps its walk stack between queries
    w.overlap_scratch.clear();
    Impl::OverlapQuery q(w, mask, w.triggers_seen(triggers), center, radius);
    const btVector3 r(radius, radius, radius);
    w.broadphase.rayTest(to_bt(center), to_bt(center), q, -r, r);
    std::sort(w.overlap_scratch.begin(), w.overlap_scratch.end());
    for (const auto& [serial, slot] : w.overlap_scratch) out.push_back(w.id_of(slot));
}

std::optional<RayHit> PhysicsWorld::sphere_cast(const Vec3& origin, float radius,
                                                const Vec3& direction, float max_distance,
                                                LayerMask mask, QueryTriggers triggers) const {
    if (!usable_direction(direction, max_distance, mask) || !(radius > 0)) return std::nullopt;
    const Impl& w = *impl_;
    const float reach = std::min(max_distance, k_max_query_distance);
    const Vec3 dir = glm::normalize(direction);
    Impl::SweepQuery q(w, mask, w.triggers_seen(triggers), origin, radius);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    const btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * reach));
    w.world.convexSweepTest(&sphere, from, to, q);
    if (q.best < 0) return std::nullopt;
    RayHit hit;
    hit.collider = w.id_of(static_cast<uint32_t>(q.best));
    hit.distance = q.m_closestHitFraction * reach;
    hit.point = from_bt(q.point);
    hit.normal = glm::normalize(from_bt(q.normal));
    return hit;
}

} // namespace toni
