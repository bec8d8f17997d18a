#pragma once

#include "platform/core/layers.h"
#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class btRigidBody;

namespace toni {

// Handles into a PhysicsWorld. A default-made handle names nothing; a handle whose collider or
// body is gone is no longer valid() (the slot's generation moved on).
struct ColliderId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
    bool operator==(const ColliderId&) const = default;
};

struct BodyId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
    bool operator==(const BodyId&) const = default;
};

// A rigid placement (no scale).
struct Pose {
    Vec3 position{0.0f};
    Quat rotation = k_identity;
};

enum class BodyKind : uint8_t {
    dynamic,   // simulated: gravity, forces, contacts
    kinematic, // moved only by code; pushes dynamic bodies, takes part in triggers
};

struct BodySettings {
    BodyKind kind = BodyKind::dynamic;
    float mass = 1.0f; // kg, > 0
    bool use_gravity = true;
    bool freeze_rotation = false; // physics never turns the body
    // Off: no contacts and no trigger events; queries still see its colliders.
    bool detect_collisions = true;
};

enum class ShapeKind : uint8_t { box, sphere, capsule };

// A collider's shape, in the frame of the scene object that carries it.
struct Shape {
    ShapeKind kind = ShapeKind::box;
    Vec3 center{0.0f};   // metres, in the object's frame before scaling
    Vec3 size{1.0f};     // box: full edge lengths, metres
    float radius = 0.5f; // sphere and capsule, metres
    float height = 2.0f; // capsule: total height with both caps, along the object's y, metres
    Vec3 scale{1.0f};    // the object's lossy scale

    static Shape box(const Vec3& size, const Vec3& center = Vec3(0.0f));
    static Shape sphere(float radius, const Vec3& center = Vec3(0.0f));
    static Shape capsule(float radius, float height, const Vec3& center = Vec3(0.0f));

    bool operator==(const Shape&) const = default;
};

struct ColliderSettings {
    Shape shape;
    bool is_trigger = false;
    bool enabled = true;
    int layer = 0;        // 0..31
    void* user = nullptr; // the owner's own pointer, handed back with user()
};

// Whether a query sees trigger colliders.
enum class QueryTriggers : uint8_t {
    use_global, // the world's queries_hit_triggers() setting (on unless changed)
    hit,
    ignore,
};

struct RayHit {
    ColliderId collider;
    Vec3 point{0.0f};      // world
    Vec3 normal{0.0f};     // world, unit, facing the query
    float distance = 0.0f; // metres from the origin; sweeps: how far the sphere's centre moved
};

struct ContactEvent {
    enum class Kind : uint8_t {
        trigger_enter,
        trigger_stay,
        trigger_exit,
        collision_enter,
        collision_stay,
        collision_exit,
    };
    Kind kind;
    ColliderId a; // trigger events: a trigger
    ColliderId b;
};

// The simulation: bodies, colliders, fixed steps, contact and trigger events, and queries.
// Colliders without a body are static. A body's colliders may sit on other scene objects than
// the body's own; each is placed by its offset from the body.
class PhysicsWorld {
public:
    static constexpr float k_gravity = -9.81f; // m/s², along y

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- bodies
    BodyId create_body(const BodySettings& settings, const Pose& pose);
    // Its colliders stay where they are, as static colliders.
    void destroy_body(BodyId body);
    bool valid(BodyId body) const;
    const BodySettings& settings(BodyId body) const;
    void set_kind(BodyId body, BodyKind kind);
    void set_mass(BodyId body, float mass);
    void set_use_gravity(BodyId body, bool on);
    void set_freeze_rotation(BodyId body, bool on);
    void set_detect_collisions(BodyId body, bool on);
    // A teleport: queries see the new pose at once, contacts and triggers from the next step.
    void set_pose(BodyId body, const Pose& pose);
    // set_pose() in two halves, for teleporting many bodies over several threads: threads may
    // place different bodies at once, then each placed body is filed, one at a time, in the
    // order the teleports are meant to happen. Between the two the body is not to be asked
    // about or changed otherwise.
    void place_body(BodyId body, const Pose& pose);
    void file_body(BodyId body);
    Pose pose(BodyId body) const;
    // m/s. A kinematic body reports zero and ignores a set velocity.
    Vec3 velocity(BodyId body) const;
    void set_velocity(BodyId body, const Vec3& velocity);
    Vec3 angular_velocity(BodyId body) const; // rad/s
    void set_angular_velocity(BodyId body, const Vec3& velocity);
    // Newtons. Forces add up until the next step, which applies force/mass as acceleration
    // over that one step and then clears them.
    void add_force(BodyId body, const Vec3& force);

    // ---- colliders
    // A static collider whose scene object is at `pose`.
    ColliderId create_collider(const ColliderSettings& settings, const Pose& pose);
    // Gone at once, without exit events.
    void destroy_collider(ColliderId collider);
    bool valid(ColliderId collider) const;
    const ColliderSettings& settings(ColliderId collider) const;
    // Onto `body`, its scene object at `offset` from the body's object.
    void attach(ColliderId collider, BodyId body, const Pose& offset);
    // Static again, its scene object at `pose`.
    void detach(ColliderId collider, const Pose& pose);
    // The collider's scene object: its world pose for a static collider, its offset from the
    // body for an attached one. Like a body's pose, a teleport.
    void set_pose(ColliderId collider, const Pose& pose);
    void set_shape(ColliderId collider, const Shape& shape);
    // Changing either while overlapping ends the overlap without an exit; overlapping after
    // the change is a new enter.
    void set_trigger(ColliderId collider, bool is_trigger);
    void set_enabled(ColliderId collider, bool enabled);
    void set_layer(ColliderId collider, int layer);
    void set_user(ColliderId collider, void* user);
    void* user(ColliderId collider) const;
    // user(), or null for a collider that is not valid(): one look for a query's answer.
    void* user_if_valid(ColliderId collider) const;
    BodyId body(ColliderId collider) const; // default BodyId when static
    // The collider's scene object in the world.
    Pose world_pose(ColliderId collider) const;

    // ---- simulation
    // One fixed step of dt seconds; afterwards events() holds what it found.
    void step(float dt);
    // Exits, then enters, then stays of trigger pairs, then the same for collision pairs;
    // within each, pairs in the order they were first found. A new pair has its enter and a
    // stay in the same step.
    std::span<const ContactEvent> events() const;

    // ---- queries
    bool queries_hit_triggers() const;
    void set_queries_hit_triggers(bool on);
    // Grows with every change that may change a query's answer (colliders added, removed,
    // moved, reshaped, on other layers, the trigger setting); velocities and forces do not.
    // Queries only read the world: several threads may ask at once while nobody changes it.
    uint64_t query_version() const;

    // The nearest collider on `mask` along the ray within max_distance (a hit at exactly
    // max_distance counts). Colliders that contain the origin are not hit. Only the direction
    // of `direction` matters.
    std::optional<RayHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                  LayerMask mask = LayerMask::default_query(),
                                  QueryTriggers triggers = QueryTriggers::use_global) const;
    // Every collider on `mask` touching or inside the sphere, in creation order, into `out`
    // (cleared first; keep it between calls and nothing is allocated).
    void overlap_sphere(const Vec3& center, float radius, LayerMask mask,
                        std::vector<ColliderId>& out,
                        QueryTriggers triggers = QueryTriggers::use_global) const;
    // The first collider a sphere meets moving from `origin` along `direction` for up to
    // max_distance. Colliders the sphere already touches at the origin are not hit.
    std::optional<RayHit> sphere_cast(const Vec3& origin, float radius, const Vec3& direction,
                                      float max_distance,
                                      LayerMask mask = LayerMask::default_query(),
                                      QueryTriggers triggers = QueryTriggers::use_global) const;
    // Whether sphere_cast() would hit anything, found with less work: it needs only one.
    bool sphere_cast_meets(const Vec3& origin, float radius, const Vec3& direction,
                           float max_distance, LayerMask mask = LayerMask::default_query(),
                           QueryTriggers triggers = QueryTriggers::use_global) const;

private:
    friend btRigidBody* bullet_rigid_body(PhysicsWorld& world, BodyId body); // physics_internal.h

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace toni
