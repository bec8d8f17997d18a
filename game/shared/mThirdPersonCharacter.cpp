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
    if (m_Rigidbody) m_Rigidbody->freeze_rotation = true;
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void mThirdPersonCharacter::on_enable() {
    join_planning(world(), k_planned_queries, PlanningPass::update, true);
}

void mThirdPersonCharacter::on_disable() {
    leave_planning();
}

Vec3 mThirdPersonCharacter::ground_probe_origin() const {
    return object().position() + k_up * 0.1f;
}

float mThirdPersonCharacter::head_room_radius() const {
    return m_Capsule ? m_Capsule->radius * k_Half : 0.0f;
}

void mThirdPersonCharacter::plan_queries() {
    if (!started()) return;
    plan_raycast(k_ground_probe, ground_probe_origin(), -k_up, m_GroundCheckDistance,
                 LayerMask::default_query());
    if (!m_Capsule) return;
    const float r = head_room_radius();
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
    head_room_clear_ = false;
}

void mThirdPersonCharacter::CheckGroundStatus() {
    const auto hit = raycast(world(), k_ground_probe, ground_probe_origin(), -k_up,
                             m_GroundCheckDistance, LayerMask::default_query());
    m_IsGrounded = hit.has_value();
    m_GroundNormal = hit ? hit->normal : k_up;
    if (Animator* animator = m_Animator.get()) animator->apply_root_motion = m_IsGrounded;
}

void mThirdPersonCharacter::ApplyExtraTurnRotation() {
    const float blend = std::clamp(m_ForwardAmount, 0.0f, 1.0f);
    const float turn_speed =
        m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * blend;
    object().rotate({0, m_TurnAmount * turn_speed * world().delta_time(), 0});
}

void mThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    if (!jump || crouch || !m_Animator || !m_Animator->is_state("Grounded")) return;
    if (m_Rigidbody) {
        const Vec3 v = m_Rigidbody->velocity();
        m_Rigidbody->set_velocity({v.x, m_JumpPower, v.z});
    }
    m_IsGrounded = false;
    m_Animator->apply_root_motion = false;
    m_GroundCheckDistance = 0.1f;
}

void mThirdPersonCharacter::HandleAirborneMovement() {
    if (!m_Rigidbody) return;
    m_Rigidbody->add_force(k_gravity * m_GravityMultiplier - k_gravity);
    m_GroundCheckDistance = m_Rigidbody->velocity().y < 0 ? m_OrigGroundCheckDistance : 0.01f;
}

bool mThirdPersonCharacter::head_room_blocked() const {
    const CapsuleCollider* capsule = m_Capsule.get();
    if (!capsule) return false;
    const float r = capsule->radius * k_Half;
    return sphere_cast_meets(world(), k_head_room, object().position() + k_up * r, r, k_up,
                             m_CapsuleHeight - r, LayerMask::all(), QueryTriggers::ignore);
}

void mThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    CapsuleCollider* capsule = m_Capsule.get();
    if (!capsule) return;
    if (m_IsGrounded && crouch) {
        if (m_Crouching) return;
        capsule->height = capsule->height / 2.0f;
        capsule->center = capsule->center / 2.0f;
        m_Crouching = true;
        return;
    }
    if (head_room_blocked()) {
        m_Crouching = true;
        return;
    }
    head_room_clear_ = true;
    capsule->height = m_CapsuleHeight;
    capsule->center = m_CapsuleCenter;
    m_Crouching = false;
}

void mThirdPersonCharacter::PreventStandingInLowHeadroom() {
    // Nothing moved since the crouch check found the head room clear: the same probe would too.
    if (!m_Crouching && !head_room_clear_ && head_room_blocked()) m_Crouching = true;
}

void mThirdPersonCharacter::on_animator_move() {
    const float dt = world().delta_time();
    Animator* animator = m_Animator.get();
    Rigidbody* body = m_Rigidbody.get();
    if (!m_IsGrounded || dt <= 0 || !animator || !body) return;
    Vec3 v = animator->delta_position() * m_MoveSpeedMultiplier / dt;
    v.y = body->velocity().y;
    body->set_velocity(v);
}

} // namespace toni
