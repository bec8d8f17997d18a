#include "game/player/player_behaviour.h"
#include "platform/core/random.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/player_driving.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace toni {
namespace {

// The city with seed 25. From the respawn point 10 m south of the base the script walks the
// player to the parked car north of crossing (3, 3), takes it with the Take car button, drives
// it north along its road with the throttle and brake, and leaves it with the Leave car button.
// Entries sit half a frame (at 60 fps) off the frame times; at 8 m/s and 150 degrees/s a frame
// walks 2/15 m or turns 2.5 degrees.
//
//   8.51 s  turn right 180 degrees (72 frames), to face south
//   9.71 s  walk 10 m (75 frames) to crossing (4, 3)
//  10.96 s  turn right 90 degrees (36 frames), to face west
//  11.56 s  walk 14 m (105 frames), to 2.6 m beside the car; let go at 13.31 s
//  13.51 s  Take car: in the driver's seat 7.24 s later, the entry over at 23.05 s
//  23.51 s  full throttle for 3.25 s, then full brake for 2.5 s, to a standstill
//  30.01 s  Leave car
constexpr uint64_t k_seed = 25;
const char* const k_car = "car_parked_1";
const std::string k_script = std::string(TONI_MISSION_FIXTURES) + "/city_car_ride.json";
constexpr double k_leave_at = 30.0083;
constexpr double k_seconds = 32.0; // the exit's 1.1 s and some

class CityCarRideTest : public testing::MissionWorld {};

TEST_F(CityCarRideTest, TheScriptTakesTheParkedCarDrivesIt50MetresUpTheRoadAndLeavesIt) {
    seed_random(k_seed);
    world.system<InputSystem>()->play_script(load_input_script(k_script));
    start_scene("1");
    SceneObject& toni = *world.find("Toni");
    auto& actions = *toni.get_component<player_behaviour>();
    SceneObject& car = *world.find(k_car);
    const Vec3 start = car.position(), ahead = car.forward();
    const Vec3 park = actions.Move_tmp_location_during_car->position();

    float farthest = 0, widest = 0, lowest = 0, parked_off = 0;
    bool rode = false;
    while (world.time_seconds() < k_seconds) {
        step();
        const Vec3 d = car.position() - start;
        farthest = std::max(farthest, glm::dot(d, ahead));
        widest = std::max(widest, glm::length(d - ahead * glm::dot(d, ahead)));
        lowest = std::min(lowest, d.y);
        // While driving, the body waits on the parking floor.
        if (actions.riding() && actions.Car_Controll_Ui->active_self()) {
            rode = true;
            if (world.time_seconds() > 23.1)
                parked_off = std::max(parked_off, glm::distance(toni.position(), park));
        }
        if (world.time_seconds() > k_leave_at - 0.1 && world.time_seconds() < k_leave_at) {
            EXPECT_LT(car.get_component<CarBody>()->speed(), 0.3f) << "standing before leaving";
        }
    }
    EXPECT_TRUE(world.system<InputSystem>()->script_finished());
    EXPECT_TRUE(logged("Detected:" + std::string(k_car)));
    EXPECT_TRUE(logged("EXit_Car"));
    EXPECT_TRUE(rode);
    EXPECT_LT(parked_off, 0.2f);

    // Up its own road: 50 m and more ahead, never more than 1 m to the side, on its wheels.
    EXPECT_GE(farthest, 50.0f);
    EXPECT_LT(widest, 1.0f);
    EXPECT_GT(lowest, -0.1f);

    // Out again at the driver's door, on foot, and nothing drives the car.
    EXPECT_FALSE(actions.riding());
    EXPECT_TRUE(actions.can_try_to_ride_car);
    const Vec3 door = car.child(7)->position(); // the driver has not been removed yet
    EXPECT_LT(glm::distance(Vec2(toni.position().x, toni.position().z), Vec2(door.x, door.z)),
              0.3f);
    EXPECT_TRUE(actions.Walk_Controll_Ui->active_self());
    EXPECT_FALSE(actions.Car_Controll_Ui->active_self());
    EXPECT_FALSE(car.get_component<PlayerDriving>()->enabled());
    EXPECT_FALSE(car.get_component<AiDriving>()->enabled());
}

TEST(CityCarRideProgram, TheHeadlessRunWithTheScriptTakesAndLeavesTheCar) {
    const std::string log = ::testing::TempDir() + "city_car_ride_" + std::to_string(getpid());
    const std::string prefs = log + ".db";
    const testing::ProgramRun result = testing::run_program(
        "--headless --scene 1 --seed " + std::to_string(k_seed) + " --input " + k_script +
        " --seconds " + std::to_string(k_seconds) + " --log-file " + log + " --prefs " + prefs);
    ASSERT_EQ(result.code, 0) << result.output;

    // In this order, once each.
    const std::vector<std::string> wanted = {"READY", "Enter_Car", "Check if car found",
                                             "Detected:" + std::string(k_car), "EXit_Car"};
    size_t at = 0;
    for (const auto& [level, text] : testing::log_file_lines(log)) {
        if (at < wanted.size() && text == wanted[at]) ++at;
        EXPECT_NE(level, "ERROR") << text;
        EXPECT_NE(text, "no car");
    }
    EXPECT_EQ(at, wanted.size()) << "missing: " << (at < wanted.size() ? wanted[at] : "");
    std::remove(log.c_str());
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((prefs + suffix).c_str());
}

} // namespace
} // namespace toni
