/*
 * Drives a simulated car on flat ground and checks its body, its AI, the player's controls and the
 * engine sound. Commands reach CarBody either straight from a test or from a driving component,
 * and take effect as the world is stepped. Tests that send their own commands first disable the
 * AI, which otherwise holds the car braked or follows a circuit. Most tests let the car settle for
 * a second before measuring.
 */
#include "platform/audio/audio_source.h"
#include "platform/input/input_system.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/car_engine_sound.h"
#include "platform/vehicles/player_driving.h"
#include "tests/vehicles/vehicle_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace toni::testing {
namespace {

class CarBodyTest : public VehicleWorld {
protected:
    // The base class is constructed first, so the ground exists before the car is made. The world
    // owns the car; the reference and pointers here only borrow it.
    CarBodyTest() : self(car("car", {0, 0.1f, 0})) {
        body = self.get_component<CarBody>();
        ai = self.get_component<AiDriving>();
    }
    // Takes the car away from the AI and holds `command` every physics tick.
    void drive(const CarCommand& command, double seconds) {
        // The AI stays disabled after this returns; a test that wants it back must enable it
        // again.
        ai->set_enabled(false);
        double t = 0;
        // The small slack keeps rounding in the summed time from adding a tick, so a call with
        // exactly one frame_time makes exactly one step.
        while (t + 1e-9 < seconds) {
            body->move(command);
            step();
            t += frame_time;
        }
    }

    SceneObject& self;
    CarBody* body = nullptr;
    AiDriving* ai = nullptr;
};

TEST_F(CarBodyTest, SettlesOnItsFourWheelsAndStaysBraked) {
    run_seconds(3);
    ASSERT_TRUE(body->built());
    EXPECT_EQ(body->wheels_on_ground(), 4);
    const Vec3 rest = self.position();
    EXPECT_NEAR(rest.y, 0.0f, 0.15f); // the origin sits at road level
    EXPECT_LT(body->speed(), 0.05f);
    run_seconds(5);
    // Two centimetres in five seconds: a braked car must not creep.
    EXPECT_LT(glm::length(self.position() - rest), 0.02f);
    EXPECT_NEAR(yaw_of(self), 0.0f, 0.5f);
}

TEST_F(CarBodyTest, ThrottleDrivesForwardAndTheFootBrakeStopsIt) {
    run_seconds(1);
    // The four values are steering, throttle, foot brake and hand brake; full foot brake is -1,
    // not 1.
    drive({0, 1, 0, 0}, 4);
    EXPECT_GT(self.position().z, 15.0f);
    EXPECT_NEAR(self.position().x, 0.0f, 0.5f);
    EXPECT_GT(body->forward_speed(), 8.0f);
    // Full foot brake: about 10 m/s² until nearly standing (then it would reverse).
    const float from = body->forward_speed();
    double braking = 0;
    while (body->forward_speed() > 1.0f && braking < 5) {
        drive({0, 0, -1, 0}, frame_time);
        braking += frame_time;
    }
    // The bounds stand for a mean deceleration of roughly 8 to 14 m/s². From 12 m/s, braking must
    // take between 0.86 and 1.5 seconds.
    EXPECT_LT(braking, from / 8.0f);
    EXPECT_GT(braking, from / 14.0f);
}

TEST_F(CarBodyTest, StandingFootBrakeReverses) {
    run_seconds(1);
    drive({0, 0, -1, 0}, 3);
    EXPECT_LT(body->forward_speed(), -2.0f);
    EXPECT_LT(self.position().z, -2.0f);
}

TEST_F(CarBodyTest, SteeringTurnsTheWayItIsAsked) {
    struct Case {
        float steering;
        float yaw_sign; // clockwise seen from above is positive
    };
    // Multiplying by yaw_sign makes the left turn's negative yaw and x positive, so both
    // directions share the same limits.
    for (const Case c : {Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}}) {
        SCOPED_TRACE(c.steering);
        self.set_position({0, 0.1f, 0});
        self.set_rotation(k_identity);
        run_seconds(1);
        drive({0, 0.6f, 0, 0}, 2);
        drive({c.steering, 0.4f, 0, 0}, 2);
        EXPECT_GT(yaw_of(self) * c.yaw_sign, 20.0f);
        EXPECT_GT(self.position().x * c.yaw_sign, 1.0f);
        // Both brakes bring the car to rest before the next round puts it back at the start.
        drive({0, 0, -1, 1}, 4);
    }
}

TEST_F(CarBodyTest, HandBrakeCutsTheEngine) {
    run_seconds(1);
    drive({0, 1, 0, 1}, 3);
    EXPECT_LT(body->speed(), 0.1f);
}

// The AI's hand-brake flag: a car driving at speed comes to rest and stays there.
TEST_F(CarBodyTest, BrakedAiCarComesToRestAndStays) {
    run_seconds(1);
    drive({0, 1, 0, 0}, 3);
    // Without this check, a car that never got moving would pass the rest of the test.
    ASSERT_GT(body->speed(), 6.0f);
    // The drive call above left the AI disabled, so it has to be enabled before its flag can act.
    ai->set_enabled(true);
    ai->hand_brake_now = true;
    run_seconds(4);
    EXPECT_LT(body->speed(), 0.05f);
    const Vec3 rest = self.position();
    run_seconds(10);
    EXPECT_LT(glm::length(self.position() - rest), 0.02f);
    EXPECT_EQ(body->command().hand_brake, 1.0f);
    EXPECT_EQ(body->command().foot_brake, -1.0f);
    EXPECT_EQ(body->command().throttle, 0.0f);
    EXPECT_EQ(body->command().steering, 0.0f);
}

TEST_F(CarBodyTest, AiFollowsItsCircuitInOrder) {
    // A 60 × 40 rectangle, driven clockwise seen from above, starting along +z.
    auto& loop = circuit({{0, 0, 20}, {0, 0, 40}, {30, 0, 40}, {30, 0, 0}, {0, 0, 0}});
    ai->circuit = &loop;
    std::vector<int> targets;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        step();
        // Records a target only when it changes, which leaves the order of visits without repeats.
        if (targets.empty() || targets.back() != ai->target_index())
            targets.push_back(ai->target_index());
        // The y of the up vector is the cosine of the tilt, so 0.8 allows about 37 degrees.
        ASSERT_GT(self.up().y, 0.8f) << "the car tipped over at frame " << frame;
    }
    // Six entries mean five changes, enough to go round all five waypoints and back to the first;
    // after index 4 comes (4 + 1) % 5 = 0.
    ASSERT_GE(targets.size(), 6u);
    for (size_t i = 1; i < targets.size(); ++i)
        EXPECT_EQ(targets[i], (targets[i - 1] + 1) % 5) << i;
    // Braking for good from a drive: the AI holds the car where it stopped.
    ai->hand_brake_now = true;
    run_seconds(5);
    const Vec3 rest = self.position();
    run_seconds(5);
    EXPECT_LT(glm::length(self.position() - rest), 0.02f);
}

TEST_F(CarBodyTest, PlayerDrivingFollowsTheAxes) {
    ai->set_enabled(false);
    self.get_component<PlayerDriving>()->set_enabled(true);
    InputSystem& input = *world.system<InputSystem>();
    InputEvent e;
    e.kind = InputEvent::Kind::axis;
    e.axis = Axis::vertical;
    e.value.x = 1.0f;
    // One event serves the whole three seconds, so the axis has to hold its value until the next
    // event.
    input.push(e);
    run_seconds(3);
    EXPECT_GT(self.position().z, 5.0f);
    e.value.x = -1.0f;
    input.push(e);
    run_seconds(4);
    // There is only an upper limit because pulling back brakes first and then reverses, and a
    // negative speed is fine.
    EXPECT_LT(body->forward_speed(), 0.5f);
}

TEST_F(CarBodyTest, EngineIsSilentWhileTheGateIsClosed) {
    auto* source = self.get_component<AudioSource>();
    run_seconds(1);
    bool gate = false;
    // The sound reads a local variable through this pointer; the fixture's destructor clears it
    // after the test.
    engine_sound_gate = &gate;
    ai->set_enabled(false);
    double t = 0;
    while (t < 3) {
        body->move(0, 1, 0, 0);
        step();
        t += frame_time;
        ASSERT_EQ(source->volume(), 0.0f) << "at " << t;
    }
    gate = true;
    body->move(0, 1, 0, 0);
    step();
    EXPECT_GT(source->volume(), self.get_component<CarEngineSound>()->idle_volume);
    EXPECT_GT(source->pitch(), self.get_component<CarEngineSound>()->low_pitch);
    EXPECT_TRUE(source->is_playing());
}

TEST_F(CarBodyTest, ACopyDrivesOnItsOwn) {
    run_seconds(1);
    SceneObject& copy = world.instantiate(self, {10, 0.1f, 0}, k_identity);
    run_seconds(2);
    auto* copy_body = copy.get_component<CarBody>();
    ASSERT_TRUE(copy_body->built());
    EXPECT_EQ(copy_body->wheels_on_ground(), 4);
    copy.get_component<AiDriving>()->set_enabled(false);
    for (int i = 0; i < 120; ++i) {
        copy_body->move(0, 1, 0, 0);
        step();
    }
    EXPECT_GT(copy.position().z, 3.0f);
    // The original must stay put while its copy drives off, which would fail if the two shared a
    // physics body or commands.
    EXPECT_NEAR(self.position().z, 0.0f, 0.05f);
}

} // namespace
} // namespace toni::testing
