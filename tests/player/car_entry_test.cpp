#include "game/player/person_in_car.h"
#include "game/player/player_behaviour.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/player_driving.h"
#include "tests/player/car_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace toni::testing {
namespace {

constexpr double k_entry = 0.56 + 0.5 + 4.18 + 2 + 0.1 + 0.1 + 2 + 0.1; // seconds
constexpr double k_frames = 8.0 / 60.0; // the slack of eight frames the waits may add

class CarEntryTest : public CarWorld {
protected:
    CarEntryTest() : taxi(car("taxi", {0, 0, 0})) { run_seconds(1); }

    int count(const std::string& text) const {
        const auto lines = log_texts();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    // Presses "Take car" now; returns the game time it was pressed at.
    double enter() {
        act([&] { actions->Enter_Car(); });
        return world.time_seconds() - frame_time;
    }
    void leave() {
        act([&] { actions->EXit_Car(); });
    }
    float distance_to(const SceneObject& o) const {
        return glm::length(player->position() - o.position());
    }

    SceneObject& taxi;
};

TEST_F(CarEntryTest, FindsACarWithinFiveUnitsOfThePointAboveThePlayer) {
    struct Case {
        float gap; // from the point 1 above the player to the car's collider
        bool found;
    };
    for (const Case c : {Case{4.9f, true}, Case{5.1f, false}}) {
        SCOPED_TRACE(c.gap);
        player->set_position({-0.9f - c.gap, 0, taxi.position().z});
        step();
        log.clear();
        act([&] { EXPECT_EQ(actions->is_car_found(), c.found); });
        EXPECT_TRUE(logged("Check if car found"));
    }
    act([&] { actions->Enter_Car(); });
    run_seconds(0.2);
    EXPECT_TRUE(logged("no car"));
    EXPECT_FALSE(actions->gun->active_self());
    EXPECT_TRUE(actions->can_try_to_ride_car);

    player->set_position({-0.9f - 4.9f, 0, taxi.position().z});
    step();
    const double t0 = enter();
    EXPECT_FALSE(actions->can_try_to_ride_car);
    EXPECT_TRUE(actions->gun->active_self());
    run_until(t0 + 0.56 + k_frames);
    EXPECT_TRUE(logged("Detected:taxi"));
}

TEST_F(CarEntryTest, TheWholeEntryTakesItsWaitsAndEndsInTheDriversSeat) {
    SceneObject* entrance = taxi.child(7);
    SceneObject* camera = taxi.child(8);
    const double t0 = enter();
    EXPECT_TRUE(logged("Enter_Car"));
    run_until(t0 + 0.56 + 0.5 + k_frames);
    EXPECT_TRUE(taxi.get_component<AiDriving>()->hand_brake_now);
    EXPECT_TRUE(taxi.child(6)->get_component<person_in_car>()->is_leaving());

    // At the door, running on the spot, until the cameras switch.
    run_until(t0 + 5.24 + k_frames);
    EXPECT_LT(distance_to(*entrance), 0.05f);
    EXPECT_TRUE(toni->keep_running);
    EXPECT_FALSE(camera->active_self());
    run_until(t0 + 7.24 + k_frames);
    EXPECT_TRUE(camera->active_self());
    EXPECT_FALSE(player->child(9)->active_self());
    EXPECT_FALSE(walk_ui->active_self());
    EXPECT_FALSE(analog_ui->active_self());
    EXPECT_TRUE(car_ui->active_self());
    EXPECT_TRUE(taxi.get_component<PlayerDriving>()->enabled());
    EXPECT_FALSE(taxi.get_component<AiDriving>()->enabled());

    run_until(t0 + 7.44 + k_frames);
    EXPECT_LT(distance_to(*parking), 0.3f);
    run_until(t0 + 9.40);
    EXPECT_TRUE(actions->gun->active_self());
    const size_t before_end = world.live_sequence_count(); // the entry and the running driver

    run_until(t0 + k_entry + k_frames);
    EXPECT_EQ(world.live_sequence_count(), before_end - 1) << "the entry has ended";
    EXPECT_FALSE(actions->gun->active_self());
    EXPECT_FALSE(toni->keep_running);
    EXPECT_TRUE(camera->active_self());
    EXPECT_TRUE(car_ui->active_self());
    EXPECT_LT(player->position().z - parking->position().z, 200.0f);
    EXPECT_GT(player->position().y, parking->position().y - 1.0f);
    EXPECT_TRUE(actions->riding());
    EXPECT_FALSE(actions->can_try_to_ride_car);
}

TEST_F(CarEntryTest, ASecondEntryDuringAnEntryOrARideFindsNoCar) {
    const double t0 = enter();
    for (double at : {3.0, 8.0, 12.0}) {
        SCOPED_TRACE(at);
        run_until(t0 + at);
        log.clear();
        act([&] { actions->Enter_Car(); });
        EXPECT_TRUE(logged("no car"));
    }
    EXPECT_EQ(count("Detected:taxi"), 0) << "cleared above";
    EXPECT_TRUE(actions->riding());
}

TEST_F(CarEntryTest, LeavingWithNoRideInProgressOnlyWritesItsLine) {
    const Vec3 here = player->position();
    leave();
    run_seconds(1.5);
    EXPECT_TRUE(logged("EXit_Car"));
    EXPECT_LT(glm::length(player->position() - here), 0.01f);
    EXPECT_TRUE(player->child(9)->active_self());

    // During an entry: the entry goes on to the seat undisturbed.
    const double t0 = enter();
    run_until(t0 + 3);
    leave();
    run_until(t0 + k_entry + k_frames);
    EXPECT_TRUE(actions->riding());
    EXPECT_TRUE(taxi.child(8)->active_self());
    EXPECT_FALSE(player->child(9)->active_self());
}

// The entrance point and camera are children 7 and 8 while the running driver lives, 6 and 7
// once it is gone; the exit uses the ones the entry took either way.
TEST_F(CarEntryTest, LeavingPutsThePlayerAtTheDoorBeforeAndAfterTheDriverIsGone) {
    struct Case {
        double leave_at; // seconds after pressing "Take car"
        int entrance_child;
        int camera_child;
        bool driver_gone;
    };
    for (const Case c : {Case{12, 7, 8, false}, Case{25, 6, 7, true}}) {
        SCOPED_TRACE(c.leave_at);
        SceneObject& cab = car("cab" + std::to_string(c.entrance_child), {20, 0, 0});
        run_seconds(1);
        player->set_position({20 - 3.0f, 0, 0});
        step();
        const double t0 = enter();
        run_until(t0 + c.leave_at);
        EXPECT_EQ(player_behaviour::person_in_car_is_destroyed, c.driver_gone);
        SceneObject* entrance = cab.child(c.entrance_child);
        SceneObject* camera = cab.child(c.camera_child);
        ASSERT_EQ(entrance->name(), "entrance");
        ASSERT_EQ(camera->name(), "car camera");
        ASSERT_TRUE(camera->active_self());
        leave();
        EXPECT_LT(distance_to(*entrance), 0.05f);
        run_seconds(1 + k_frames);
        EXPECT_FALSE(camera->active_self());
        EXPECT_TRUE(player->child(9)->active_self());
        EXPECT_FALSE(car_ui->active_self());
        EXPECT_TRUE(walk_ui->active_self());
        EXPECT_TRUE(analog_ui->active_self());
        EXPECT_EQ(analog_ui->local_rotation(), k_identity);
        EXPECT_TRUE(actions->can_try_to_ride_car);
        EXPECT_FALSE(player_behaviour::person_in_car_is_destroyed);
        EXPECT_TRUE(toni->duo_animation);
        // Nothing commands the car any more.
        EXPECT_FALSE(cab.get_component<PlayerDriving>()->enabled());
        EXPECT_FALSE(cab.get_component<AiDriving>()->enabled());
        world.destroy(cab);
        run_seconds(0.1);
    }
}

TEST_F(CarEntryTest, ACarWhoseDriverHasLeftIsNoCar) {
    const double t0 = enter();
    run_until(t0 + 12);
    leave();
    run_seconds(1.5);
    log.clear();
    act([&] { actions->Enter_Car(); });
    run_seconds(0.5);
    EXPECT_TRUE(logged("no car"));
    EXPECT_FALSE(logged("Detected:taxi"));
    EXPECT_FALSE(actions->gun->active_self());
    EXPECT_TRUE(actions->can_try_to_ride_car);
}

// Leave car pressed at each step boundary of the entry, a frame before or after the step. Before
// the ride has begun (the cameras switched) it does nothing and the entry goes on to the seat;
// from then on it ends the entry wherever it is: the player stays at the door, on foot, and can
// take another car.
TEST_F(CarEntryTest, LeavingAtEachStepOfTheEntryLeavesThePlayerAtTheDoorOrInTheSeat) {
    struct Case {
        double leave_at; // seconds after pressing "Take car"; each wait may add a frame
        bool left;       // the exit ran
    };
    const double frame = 1.0 / 60.0;
    const Case cases[] = {
        {0.56 + 2 * frame, false}, // the car stopped
        {1.06 + 3 * frame, false}, // the driver climbing out
        {5.24 + 4 * frame, false}, // at the door
        {7.24 - 3 * frame, false}, // just before the ride
        {7.24 + 5 * frame, true},  // the cameras switched
        {7.34 + 6 * frame, true},  // the brake pressed
        {7.44 - frame, true},      // just before the body is parked
        {7.44 + 7 * frame, true},  // the body parked
        {9.44 + 8 * frame, true},  // the gun put away
        {k_entry + 9 * frame, true},
    };
    int k = 0;
    for (const Case c : cases) {
        SCOPED_TRACE(c.leave_at);
        ++k;
        SceneObject& cab = car("cab" + std::to_string(k), {20, 0, -20});
        run_seconds(1);
        player->set_position(cab.position() + Vec3(-3, 0, 0));
        step();
        SceneObject& entrance = *cab.child(7);
        SceneObject& camera = *cab.child(8);
        const double t0 = enter();
        run_until(t0 + c.leave_at);
        leave();
        if (c.left) {
            EXPECT_LT(distance_to(entrance), 0.05f);
        }
        run_until(t0 + k_entry + 2);

        EXPECT_EQ(actions->riding(), !c.left);
        EXPECT_EQ(camera.active_self(), !c.left);
        EXPECT_EQ(player->child(9)->active_self(), c.left);
        EXPECT_EQ(walk_ui->active_self(), c.left);
        EXPECT_EQ(car_ui->active_self(), !c.left);
        EXPECT_EQ(actions->can_try_to_ride_car, c.left);
        EXPECT_FALSE(actions->gun->active_self());
        EXPECT_FALSE(toni->keep_running);
        if (!c.left) {
            EXPECT_LT(glm::length(player->position() - parking->position()), 200.0f);
            leave();
            run_seconds(1.5);
        }
        const Vec3 at = player->position();

        EXPECT_LT(
            glm::length(Vec2(at.x, at.z) - Vec2(entrance.position().x, entrance.position().z)),
            1.0f);

        // Another car by the door is taken.
        world.destroy(cab);
        SceneObject& next = car("next" + std::to_string(k), at + Vec3(3, 0, 0));
        run_seconds(1);
        log.clear();
        const double t1 = enter();
        run_until(t1 + 0.56 + k_frames);
        EXPECT_TRUE(logged("Detected:next" + std::to_string(k)));

        run_until(t1 + k_entry + k_frames);
        EXPECT_TRUE(actions->riding());
        leave();
        run_seconds(1.5);
        world.destroy(next);
        run_seconds(0.1);
    }
}

TEST_F(CarEntryTest, PunchPlaysThePunch) {
    act([&] { actions->punch(); });
    run_seconds(0.3);
    EXPECT_TRUE(toni->anim->get_bool("attack_hand") || !toni->duo_animation);
}

} // namespace
} // namespace toni::testing
