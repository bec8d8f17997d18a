#include "platform/vehicles/car_body.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/vehicle_system.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace toni {
namespace {

btVector3 to_bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 from_bt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
btTransform to_bt(const Vec3& p, const Quat& q) {
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), to_bt(p));
}

// Metres: how far past the ray's end a wheel still counts its hit (rounding at the end).
constexpr float k_ray_slack = 1e-4f;
// Newtons on each wheel that always resist rolling, so a coasting car slows down and stops.
constexpr float k_rolling_resistance = 120.0f;
// m/s: below this forward speed the foot brake reverses instead of braking.
constexpr float k_reverse_below = 1.0f;

// The wheels' rays go through the world's own queries: Bullet's narrowphase does not see the
// scene's colliders the way the queries do, and the car's own body must not hold itself up.
struct QueryRaycaster : btVehicleRaycaster {
    const PhysicsWorld* physics = nullptr;
    LayerMask mask;

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        const Vec3 origin = from_bt(from);
        const Vec3 span = from_bt(to) - origin;
        const float length = glm::length(span);
        if (!(length > 0)) return nullptr;
        const auto hit =
            physics->raycast(origin, span, length + k_ray_slack, mask, QueryTriggers::ignore);
        if (!hit) return nullptr;
        result.m_hitPointInWorld = to_bt(hit->point);
        result.m_hitNormalInWorld = to_bt(hit->normal);
        result.m_distFraction = std::min(hit->distance / length, 1.0f);
        // Any non-null value: the vehicle treats the ground as fixed.
        return this;
    }
};

} // namespace

struct CarBody::Rig {
    PhysicsSystem* physics = nullptr;
    Rigidbody* body = nullptr;
    BodyId body_id;
    btRigidBody* chassis = nullptr;
    QueryRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

CarBody::CarBody()
    : ground_mask(LayerTable::shared().mask_of({"Default", "ground", "buildings"})) {}

CarBody::~CarBody() = default;

void CarBody::declare(TypeBuilder<CarBody>& type) {
    type.field("engine_force", &CarBody::engine_force)
        .field("reverse_force", &CarBody::reverse_force)
        .field("brake_force", &CarBody::brake_force)
        .field("hand_brake_force", &CarBody::hand_brake_force)
        .field("top_speed", &CarBody::top_speed)
        .field("max_steer_angle", &CarBody::max_steer_angle)
        .field("half_track", &CarBody::half_track)
        .field("front_axle", &CarBody::front_axle)
        .field("rear_axle", &CarBody::rear_axle)
        .field("mount_height", &CarBody::mount_height)
        .field("wheel_radius", &CarBody::wheel_radius)
        .field("suspension_rest", &CarBody::suspension_rest)
        .field("suspension_stiffness", &CarBody::suspension_stiffness)
        .field("wheel_grip", &CarBody::wheel_grip)
        .field("ground_mask", &CarBody::ground_mask)
        .field("wheels", &CarBody::wheels);
}

bool CarBody::built() const {
    return rig_ && rig_->vehicle;
}

int CarBody::wheels_on_ground() const {
    if (!built()) return 0;
    int n = 0;
    for (int i = 0; i < rig_->vehicle->getNumWheels(); ++i)
        if (rig_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
    return n;
}

void CarBody::on_enable() {
    system_ = world().system<VehicleSystem>();
    if (system_) system_->add(*this);
}

void CarBody::on_disable() {
    if (system_) system_->remove(*this);
    system_ = nullptr;
    rig_.reset();
    speed_ = forward_speed_ = 0.0f;
}

// Finds the Bullet body of the object's Rigidbody once the physics has it, and hangs the wheels
// on it. False while there is nothing to build on yet.
bool CarBody::build() {
    auto* physics = world().system<PhysicsSystem>();
    auto* body = object().get_component<Rigidbody>();
    if (!physics || !body || !body->is_active_and_enabled() || body->is_kinematic) return false;
    Collider* own = nullptr;
    for (Collider* c : object().get_components<Collider>())
        if (c->attached_rigidbody() == body && c->is_active_and_enabled() && !c->is_trigger) {
            own = c;
            break;
        }
    if (!own) return false;
    // The body's handle is found through the collider it carries, by a query at its centre.
    PhysicsWorld& sim = physics->simulation();
    std::vector<ColliderId> found;
    sim.overlap_sphere(own->object().transform_point(own->center), 0.01f,
                       LayerMask::of({own->object().layer()}), found, QueryTriggers::ignore);
    BodyId body_id;
    for (ColliderId id : found)
        if (physics->collider(id) == own) body_id = sim.body(id);
    btRigidBody* chassis = body_id ? bullet_rigid_body(sim, body_id) : nullptr;
    if (!chassis) return false;

    auto rig = std::make_unique<Rig>();
    rig->physics = physics;
    rig->body = body;
    rig->body_id = body_id;
    rig->chassis = chassis;
    rig->raycaster.physics = &sim;
    rig->raycaster.mask = ground_mask;
    rig->tuning.m_suspensionStiffness = suspension_stiffness;
    rig->tuning.m_suspensionCompression = 4.4f;
    rig->tuning.m_suspensionDamping = 2.3f;
    rig->tuning.m_frictionSlip = wheel_grip;
    rig->tuning.m_maxSuspensionTravelCm = suspension_rest * 100.0f;
    rig->tuning.m_maxSuspensionForce = 20.0f * body->mass * std::abs(PhysicsWorld::k_gravity);
    rig->vehicle = std::make_unique<btRaycastVehicle>(rig->tuning, chassis, &rig->raycaster);
    rig->vehicle->setCoordinateSystem(0, 1, 2);

    // Wheel mounts are given in the car object's frame; Bullet wants them in the chassis frame.
    const btTransform object_pose = to_bt(object().position(), object().rotation());
    const btTransform to_chassis = chassis->getWorldTransform().inverse() * object_pose;
    const btVector3 down = to_chassis.getBasis() * btVector3(0, -1, 0);
    const btVector3 axle = to_chassis.getBasis() * btVector3(-1, 0, 0);
    const Vec3 mounts[4] = {{-half_track, mount_height, front_axle},
                            {half_track, mount_height, front_axle},
                            {-half_track, mount_height, rear_axle},
                            {half_track, mount_height, rear_axle}};
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = rig->vehicle->addWheel(to_chassis * to_bt(mounts[i]), down, axle,
                                                suspension_rest, wheel_radius, rig->tuning, i < 2);
        w.m_rollInfluence = 0.1f;
    }
    rig_ = std::move(rig);
    return true;
}

void CarBody::step(float dt) {
    if (rig_ && (!rig_->body->is_active_and_enabled() ||
                 bullet_rigid_body(rig_->physics->simulation(), rig_->body_id) != rig_->chassis))
        rig_.reset();
    if (!rig_ && !build()) return;
    btRaycastVehicle& v = *rig_->vehicle;
    btRigidBody& chassis = *rig_->chassis;

    const Vec3 velocity = from_bt(chassis.getLinearVelocity());
    const Vec3 forward = object().forward();
    forward_speed_ = glm::dot(velocity, forward);
    speed_ = glm::length(velocity);

    const float steer = std::clamp(command_.steering, -1.0f, 1.0f) * max_steer_angle * k_deg_to_rad;
    const float throttle = std::clamp(command_.throttle, 0.0f, 1.0f);
    const float foot = -std::clamp(command_.foot_brake, -1.0f, 0.0f);
    const float hand = std::clamp(command_.hand_brake, 0.0f, 1.0f);

    float drive = 0.0f; // newtons on each rear wheel
    float brake = k_rolling_resistance;
    if (hand > 0.0f) {
        brake = std::max({brake, hand * hand_brake_force, foot * brake_force});
    } else {
        if (forward_speed_ < top_speed) drive = throttle * engine_force;
        if (foot > 0.0f) {
            if (forward_speed_ > k_reverse_below)
                brake = std::max(brake, foot * brake_force);
            else if (forward_speed_ > -top_speed / 3.0f)
                drive -= foot * reverse_force;
        }
    }
    for (int i = 0; i < 4; ++i) {
        v.setSteeringValue(i < 2 ? steer : 0.0f, i);
        const bool driven = i >= 2;
        v.applyEngineForce(driven ? drive : 0.0f, i);
        // Bullet caps each wheel's rolling impulse per step; a driven wheel pushing ignores it.
        v.setBrake(driven && drive != 0.0f ? 0.0f : brake * dt, i);
    }
    v.updateVehicle(dt);

    for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
        SceneObject* wheel = wheels[i].get();
        if (!wheel) continue;
        const btTransform& t = v.getWheelTransformWS(static_cast<int>(i));
        const btQuaternion q = t.getRotation();
        wheel->set_position(from_bt(t.getOrigin()));
        wheel->set_rotation(Quat(q.w(), q.x(), q.y(), q.z()));
    }
}

} // namespace toni
