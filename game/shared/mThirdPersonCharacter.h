#pragma once

#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/planned_queries.h"
#include "platform/physics/rigidbody.h"

namespace toni {

// The motor of every walking non-player character: turns it towards the wanted direction,
// keeps track of the ground, lets root motion carry it while grounded, adds gravity in the air
// and keeps its capsule out of low ceilings. Needs a Rigidbody, a CapsuleCollider and an
// Animator on the same object.
class mThirdPersonCharacter : public Behaviour, private QueryPlanner {
public:
    // ---- tuning, set per character in the scene
    float m_MovingTurnSpeed = 360;      // turn rate factor at full forward amount
    float m_StationaryTurnSpeed = 180;  // turn rate factor standing
    float m_JumpPower = 12;             // upward speed of a jump, units per second
    float m_GravityMultiplier = 2;      // 1..4: gravity is multiplied by this in the air
    float m_MoveSpeedMultiplier = 1;    // scale on the animation's root motion
    float m_GroundCheckDistance = 0.1f; // current length of the ground ray, units

    // ---- run-time state. Each part's reference is followed by the part as the motor last
    // found it through it, to read it each frame without reaching its life token: a crowd's
    // are far apart in memory. What the root-motion hook reads comes first, together.
    Ref<Rigidbody> m_Rigidbody;

private:
    mutable RefCache<Rigidbody> body_seen_;

public:
    Ref<Animator> m_Animator;

private:
    mutable RefCache<Animator> animator_seen_;
    World* world_ = nullptr; // its object's, set when enabled

public:
    bool m_IsGrounded = false;
    bool m_Crouching = false;
    Ref<CapsuleCollider> m_Capsule;

private:
    mutable RefCache<CapsuleCollider> capsule_seen_;

public:
    float m_OrigGroundCheckDistance = 0;
    static constexpr float k_Half = 0.5f;
    float m_TurnAmount = 0;    // radians from forward to the wanted direction
    float m_ForwardAmount = 0; // forward part of the wanted direction
    Vec3 m_GroundNormal{0.0f};
    float m_CapsuleHeight = 0;
    Vec3 m_CapsuleCenter{0.0f};

    static void declare(TypeBuilder<mThirdPersonCharacter>& t);

    void start() override;
    // `move`: the wanted direction in world space; its length, capped at 1, is the forward
    // amount.
    void Move(Vec3 move, bool crouch, bool jump);

    bool has_root_motion_hook() const override { return true; }
    void on_animator_move() override;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    // The ground ray and the head-room sweep of the coming Move, found in bulk beforehand.
    enum PlannedQuery { k_ground_probe, k_head_room, k_planned_queries };
    void plan_queries() override;
    Vec3 ground_probe_origin() const;
    // The head-room sweep's sphere radius; 0 without a capsule.
    float head_room_radius() const;

    void CheckGroundStatus();
    void ApplyExtraTurnRotation();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    // The upward sphere probe both head-room checks use.
    bool head_room_blocked() const;

    // The three parts, through what was last found.
    Animator* animator() const { return animator_seen_.get(m_Animator); }
    Rigidbody* body() const { return body_seen_.get(m_Rigidbody); }
    CapsuleCollider* capsule() const { return capsule_seen_.get(m_Capsule); }

    bool head_room_clear_ = false; // this Move's crouch check probed and found room
};

} // namespace toni
