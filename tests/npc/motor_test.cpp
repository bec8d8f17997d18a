/*
 * Drives the character motor by calling Move directly and reads back its public state. Most tests
 * begin with a character that has settled on flat ground; the falling test starts one high in the
 * air instead. Between them they cover the forward and turn amounts, turning speed, the ground ray
 * during a jump, extra gravity, crouching under a ceiling and root motion. Move acts at once on
 * the state it sets, while velocity and landing need world steps in between.
 */
#include "game/shared/mThirdPersonCharacter.h"
#include "tests/npc/npc_world.h"

#include <cmath>
#include <numbers>

namespace toni {
namespace {

class MotorTest : public testing::NpcWorld {
protected:
    // Creates the ground as well, so a test calls it once. The motor belongs to the world's
    // object, and the reference lasts no longer than that object.
    mThirdPersonCharacter& standing_character() {
        ground();
        auto& o = character("walker", {0, 0, 0});
        run_frames(30); // started and settled on the ground
        auto* motor = o.get_component<mThirdPersonCharacter>();
        EXPECT_TRUE(motor->started());
        return *motor;
    }
};

TEST_F(MotorTest, MoveGivesForwardAndTurnAmounts) {
    struct Case {
        const char* what;
        Vec3 move;
        float forward;
        float turn; // radians, magnitude
    };
    // Moves are in world axes for a character facing +z. The turn is the angle from that facing:
    // {1, 0, 0} gives pi/2 and no forward part. Directly behind could be pi or -pi, so only the
    // magnitude is compared.
    const Case cases[] = {
        {"half ahead", {0, 0, 0.5f}, 0.5f, 0},
        {"long ahead is capped", {0, 0, 3}, 1, 0},
        {"straight behind", {0, 0, -1}, -1, std::numbers::pi_v<float>},
        {"straight up on flat ground", {0, 1, 0}, 0, 0},
        {"nothing", {0, 0, 0}, 0, 0},
        {"sideways", {1, 0, 0}, 0, std::numbers::pi_v<float> / 2},
    };
    auto& motor = standing_character();
    for (const Case& c : cases) {
        // Move also turns the object, so without this reset each case would be measured from the
        // facing the last one left.
        motor.object().set_rotation(k_identity);
        motor.Move(c.move, false, false);
        EXPECT_TRUE(motor.m_IsGrounded) << c.what;
        EXPECT_NEAR(motor.m_ForwardAmount, c.forward, 1e-5) << c.what;
        EXPECT_NEAR(std::abs(motor.m_TurnAmount), c.turn, 1e-5) << c.what;
    }
}

TEST_F(MotorTest, TurnRateBlendsFromStandingToMoving) {
    struct Case {
        const char* what;
        Vec3 move;
        float degrees_per_second;
    };
    const float pi = std::numbers::pi_v<float>;
    // Both cases expect 180 degrees per second for each radian of turn, as neither has a positive
    // forward amount. Behind, that is pi * 180, about 565.
    const Case cases[] = {
        {"sideways while standing: pi/2 at the standing rate", {1, 0, 0}, pi / 2 * 180}, // ~283
        {"behind: the standing rate", {0, 0, -1}, pi * 180},
    };
    auto& motor = standing_character();
    for (const Case& c : cases) {
        motor.object().set_rotation(k_identity);
        world.step(0.01); // the next frame's delta is what Move turns by
        // Reset again so that a turn made during the step is not counted as part of the next Move.
        motor.object().set_rotation(k_identity);
        motor.Move(c.move, false, false);
        // Yaw is folded into a magnitude: 350 degrees becomes -10 and then 10. At about 565
        // degrees per second, a frame of 0.01 s turns less than 6, so the fold cannot mistake the
        // direction.
        const float turned = std::abs(motor.object().euler_angles_world().y > 180
                                          ? motor.object().euler_angles_world().y - 360
                                          : motor.object().euler_angles_world().y);
        EXPECT_NEAR(turned / world.delta_time(), c.degrees_per_second, 1.0f) << c.what;
    }
}

TEST_F(MotorTest, RisingAfterAJumpTheGroundRayIsShort) {
    auto& motor = standing_character();
    motor.Move({0, 0, 0}, false, true);
    // The jump must take the character off the ground within the same call, before any step.
    EXPECT_FALSE(motor.m_IsGrounded);
    EXPECT_FLOAT_EQ(motor.m_GroundCheckDistance, 0.1f);
    bool saw_rising = false, landed = false;
    for (int i = 0; i < 240 && !landed; ++i) {
        step();
        motor.Move({0, 0, 0}, false, false);
        const float vy = motor.m_Rigidbody->velocity().y;
        // The band of 0.1 either side of zero leaves the top of the jump unchecked, where rising
        // and falling are hard to tell apart.
        if (!motor.m_IsGrounded && vy > 0.1f) {
            saw_rising = true;
            // A ray of full length could still reach the ground just left and end the jump at
            // once.
            EXPECT_FLOAT_EQ(motor.m_GroundCheckDistance, 0.01f);
        }
        if (!motor.m_IsGrounded && vy < -0.1f) {
            EXPECT_FLOAT_EQ(motor.m_GroundCheckDistance, 0.1f);
        }
        // Contact counts as a landing only after a rise was seen; otherwise the loop could stop
        // before take-off.
        landed = saw_rising && motor.m_IsGrounded;
    }
    EXPECT_TRUE(saw_rising);
    EXPECT_TRUE(landed);
}

TEST_F(MotorTest, AirborneFallsWithTheMultipliedGravity) {
    ground();
    auto& o = character("faller", {0, 30, 0});
    auto& motor = *o.get_component<mThirdPersonCharacter>();
    // Lets the character start before Move is first called.
    step();
    for (int i = 0; i < 30; ++i) {
        motor.Move({0, 0, 0}, false, false);
        step();
    }
    EXPECT_FALSE(motor.m_IsGrounded);
    // Twice gravity over about half a second, instead of once.
    EXPECT_LT(motor.m_Rigidbody->velocity().y, -9.81f * 0.45f * 1.5f);
}

TEST_F(MotorTest, UnderALowCeilingTheCapsuleKeepsItsSizeAndCrouchingStaysSet) {
    auto& motor = standing_character();
    motor.Move({0, 0, 0}, true, false); // crouch: half height
    EXPECT_TRUE(motor.m_Crouching);
    EXPECT_FLOAT_EQ(motor.m_Capsule->height, 0.9f);
    box("ceiling", {0, 1.5f, 0}, {4, 0.2f, 4}); // underside at 1.4, below standing height
    run_frames(2);
    // Repeated so that a capsule halved again on a later call, to 0.45, would show.
    for (int i = 0; i < 3; ++i) {
        motor.Move({0, 0, 0}, false, false);
        EXPECT_TRUE(motor.m_Crouching);
        EXPECT_FLOAT_EQ(motor.m_Capsule->height, 0.9f);
    }
    world.destroy(*world.find("ceiling"));
    run_frames(2);
    motor.Move({0, 0, 0}, false, false);
    EXPECT_FALSE(motor.m_Crouching);
    EXPECT_FLOAT_EQ(motor.m_Capsule->height, 1.8f);
}

// The character asks to stand on every call. If the check for headroom met its own capsule, it
// would be left crouching.
TEST_F(MotorTest, OwnCapsuleNeverCountsAsALowCeiling) {
    auto& motor = standing_character();
    for (int i = 0; i < 5; ++i) {
        motor.Move({0, 0, 1}, false, false);
        step();
    }
    EXPECT_FALSE(motor.m_Crouching);
}

TEST_F(MotorTest, GroundedRootMotionSetsTheBodysVelocity) {
    auto& motor = standing_character();
    // Starts the body from rest, so that any sideways speed after the step comes from the move.
    motor.m_Rigidbody->set_velocity({0, 0, 0});
    motor.Move({0, 0, 1}, false, false);
    EXPECT_TRUE(motor.m_Animator->apply_root_motion);
    step();
    // The walking clip carries no root motion: the hook holds the body still on the ground.
    EXPECT_NEAR(
        glm::length(Vec3(motor.m_Rigidbody->velocity().x, 0, motor.m_Rigidbody->velocity().z)),
        0.0f, 1e-4);
}

} // namespace
} // namespace toni
