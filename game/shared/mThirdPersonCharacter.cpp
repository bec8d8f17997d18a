/*
 * Move() turns a world-space direction into turn and forward amounts in the character's own space,
 * probes the ground, takes the grounded or airborne path, then fits the capsule to crouching and
 * head room. plan_queries() announces the two probes beforehand with the same slots and shapes
 * that Move() asks for. Between moves, on_animator_move() turns the animation's displacement into
 * body velocity while the character is grounded. start() must come first: it saves the standing
 * capsule and ground-ray length that later steps restore.
 */
#include "game/shared/mThirdPersonCharacter.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/queries.h"

#include <algorithm>
#include <cmath>

namespace toni {

namespace {
const Vec3 k_up{0, 1, 0};
const Vec3 k_gravity{0, PhysicsWorld::k_gravity, 0};

// Dividing by the squared length lets the normal have any length; one close to zero defines no
// plane, so the vector comes back unchanged.
Vec3 project_on_plane(const Vec3& v, const Vec3& normal) {
    const float sq = glm::dot(normal, normal);
    if (sq < 1e-12f) return v;
    return v - normal * (glm::dot(v, normal) / sq);
}

// The angle from forward (+z) to `v` about y, radians. Straight ahead it is v.x itself (a
// signed zero), as the C library gives it; most walkers want to go straight ahead.
float turn_to(const Vec3& v) {
    return v.x == 0.0f && v.z > 0.0f ? v.x : std::atan2(v.x, v.z);
}
} // namespace

void mThirdPersonCharacter::declare(TypeBuilder<mThirdPersonCharacter>& t) {
    t.field("m_MovingTurnSpeed", &mThirdPersonCharacter::m_MovingTurnSpeed)
        .field("m_StationaryTurnSpeed", &mThirdPersonCharacter::m_StationaryTurnSpeed)
        .field("m_JumpPower", &mThirdPersonCharacter::m_JumpPower)
        .field("m_GravityMultiplier", &mThirdPersonCharacter::m_GravityMultiplier)
        .field("m_MoveSpeedMultiplier", &mThirdPersonCharacter::m_MoveSpeedMultiplier)
        .field("m_GroundCheckDistance", &mThirdPersonCharacter::m_GroundCheckDistance);
}

void mThirdPersonCharacter::start() {
    m_Animator = object().get_component<Animator>();
    m_Rigidbody = object().get_component<Rigidbody>();
    m_Capsule = object().get_component<CapsuleCollider>();
    if (m_Capsule) {
        m_CapsuleHeight = m_Capsule->height;
        m_CapsuleCenter = m_Capsule->center;
    }
    // Keeps physics from tipping the character over; its turning comes from
    // ApplyExtraTurnRotation.
    if (m_Rigidbody) m_Rigidbody->freeze_rotation = true;
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void mThirdPersonCharacter::on_enable() {
    world_ = &world();
    join_planning(world(), k_planned_queries, PlanningPass::update, true);
}

void mThirdPersonCharacter::on_disable() {
    leave_planning();
}

Vec3 mThirdPersonCharacter::ground_probe_origin() const {
    // Raised so that the ray starts above the feet. With a check distance of 0.1 it ends exactly
    // at the object's position; a longer one reaches below it.
    return object().position() + k_up * 0.1f;
}

float mThirdPersonCharacter::head_room_radius() const {
    const CapsuleCollider* c = capsule();
    return c ? c->radius * k_Half : 0.0f;
}

void mThirdPersonCharacter::plan_queries() {
    // Until start() has run, the parts and the standing height are not set.
    if (!started()) return;
    plan_raycast(k_ground_probe, ground_probe_origin(), -k_up, m_GroundCheckDistance,
                 LayerMask::default_query());
    if (!capsule()) return;
    const float r = head_room_radius();
    // The sweep carries the sphere's centre up to the full standing height. For a capsule of
    // radius 0.4 and height 2, r is 0.2 and the centre travels 1.8, from 0.2 to 2.
    plan_sphere_cast(k_head_room, object().position() + k_up * r, r, k_up, m_CapsuleHeight - r,
                     LayerMask::all(), QueryTriggers::ignore);
}

void mThirdPersonCharacter::Move(Vec3 move, bool crouch, bool jump) {
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    move = glm::inverse(object().rotation()) * move;
    CheckGroundStatus();
    move = project_on_plane(move, m_GroundNormal);
    m_TurnAmount = turn_to(move);
    m_ForwardAmount = move.z;

    ApplyExtraTurnRotation();

    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();

    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    // The result holds for this Move only; by the next one the character or a ceiling may have
    // moved.
    head_room_clear_ = false;
}

void mThirdPersonCharacter::CheckGroundStatus() {
    const auto hit = raycast(world(), k_ground_probe, ground_probe_origin(), -k_up,
                             m_GroundCheckDistance, LayerMask::default_query());
    m_IsGrounded = hit.has_value();
    m_GroundNormal = hit ? hit->normal : k_up;
    if (Animator* a = animator()) a->apply_root_motion = m_IsGrounded;
}

void mThirdPersonCharacter::ApplyExtraTurnRotation() {
    const float blend = std::clamp(m_ForwardAmount, 0.0f, 1.0f);
    // Walking backwards clamps to the stationary rate. With the defaults, a forward amount of 0.5
    // gives 270, so a turn amount of 1 rotates 5.4 degrees in 0.02 s.
    const float turn_speed =
        m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * blend;
    object().rotate({0, m_TurnAmount * turn_speed * object().world().delta_time(), 0});
}

void mThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    if (!jump || crouch) return;
    Animator* a = animator();
    if (!a || !a->is_state("Grounded")) return;
    if (Rigidbody* b = body()) {
        const Vec3 v = b->velocity();
        b->set_velocity({v.x, m_JumpPower, v.z});
    }
    // Dropped at once instead of at the next ground probe, so the rest of this Move and the
    // root-motion hook already treat the character as airborne.
    m_IsGrounded = false;
    a->apply_root_motion = false;
    m_GroundCheckDistance = 0.1f;
}

void mThirdPersonCharacter::HandleAirborneMovement() {
    Rigidbody* b = body();
    if (!b) return;
    // One share of gravity is taken off, leaving only the extra: a multiplier of 2 adds k_gravity
    // once, and 1 adds nothing.
    b->add_force(k_gravity * m_GravityMultiplier - k_gravity);
    // While rising, the ray ends 0.09 above the feet, so the ground just left does not count as a
    // landing. The full length returns once the body falls.
    m_GroundCheckDistance = b->velocity().y < 0 ? m_OrigGroundCheckDistance : 0.01f;
}

bool mThirdPersonCharacter::head_room_blocked() const {
    const CapsuleCollider* c = capsule();
    if (!c) return false;
    const float r = c->radius * k_Half;
    return sphere_cast_meets(world(), k_head_room, object().position() + k_up * r, r, k_up,
                             m_CapsuleHeight - r, LayerMask::all(), QueryTriggers::ignore);
}

void mThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    CapsuleCollider* c = capsule();
    if (!c) return;
    if (m_IsGrounded && crouch) {
        // The capsule is halved once per crouch; without this it would shrink again on every Move.
        if (m_Crouching) return;
        c->height = c->height / 2.0f;
        c->center = c->center / 2.0f;
        m_Crouching = true;
        return;
    }
    if (head_room_blocked()) {
        m_Crouching = true;
        return;
    }
    head_room_clear_ = true;
    c->height = m_CapsuleHeight;
    c->center = m_CapsuleCenter;
    m_Crouching = false;
}

void mThirdPersonCharacter::PreventStandingInLowHeadroom() {
    // Nothing moved since the crouch check found the head room clear: the same probe would too.
    if (!m_Crouching && !head_room_clear_ && head_room_blocked()) m_Crouching = true;
}

void mThirdPersonCharacter::on_animator_move() {
    const float dt = (world_ ? *world_ : world()).delta_time();
    // The time divides the displacement below, so a paused frame must stop here.
    if (!m_IsGrounded || dt <= 0) return;
    Animator* a = animator();
    Rigidbody* b = body();
    if (!a || !b) return;
    Vec3 v = a->delta_position() * m_MoveSpeedMultiplier / dt;
    // Root motion steers only the horizontal speed; the vertical speed stays with physics.
    v.y = b->velocity().y;
    b->set_velocity(v);
}

} // namespace toni
