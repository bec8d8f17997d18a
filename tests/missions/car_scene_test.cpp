/*
 * Loads the two car scenes and checks their cars first at rest, then in use. Cars are told apart
 * by their AiDriving circuit: one without a circuit is parked, one with a circuit drives round its
 * waypoints. The parameterised tests run on both scenes and cover the layout of the cars, the
 * wiring of the player's controls, thirty seconds of standing still, and one full ride from
 * Enter_Car to the Leave car button. The last test runs on the city alone and follows the circuit
 * cars frame by frame. Children of a car are reached by index, so their order matters throughout:
 * 6 is the driver, 7 the entrance, 8 the car's camera.
 */
#include "game/missions/LevelManager.h"
#include "game/player/person_in_car.h"
#include "game/player/player_behaviour.h"
#include "game/player/stop_moving_car.h"
#include "game/shared/mThirdPersonCharacter.h"
#include "game/state/GameManager.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/layers.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/touch_button.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/selectable.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/car_engine_sound.h"
#include "platform/vehicles/player_driving.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <cmath>

namespace toni {
namespace {

// One scene and its expected counts. `cars` includes the parked ones, so {"1", 4, 2} means two
// parked and two on a circuit, and {"14", 1, 1} leaves none on a circuit.
struct CarSceneCase {
    const char* index;
    int cars;
    int parked; // standing without a circuit
};

int layer(const char* name) {
    return LayerTable::shared().index_of(name);
}

// The cars of the two mission scenes as the game loads them, and the player's car actions.
class CarSceneTest : public testing::MissionWorld,
                     public ::testing::WithParamInterface<CarSceneCase> {
protected:
    void SetUp() override { start_scene(GetParam().index); }

    // Splits the scene's cars by whether they have a circuit. `!` binds before `==`, so a null
    // circuit gives true and matches `parked` = true. Templates are skipped, and whatever has a
    // CarBody must also have an AiDriving, which is read without a null check.
    std::vector<SceneObject*> cars(bool parked) const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : world.all_objects())
            if (!o->is_template() && o->get_component<CarBody>() &&
                !o->get_component<AiDriving>()->circuit == parked)
                out.push_back(o);
        return out;
    }
    // Steps until the game reports its start, for at most 720 frames, which is 12 s at 60 frames a
    // second.
    void run_until_started() {
        for (int i = 0; i < 60 * 12 && !GameManager::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GameManager::GAME_STARTED);
    }
    player_behaviour& actions() const {
        return *manager().Player->get_component<player_behaviour>();
    }
};

TEST_P(CarSceneTest, HoldsItsCarsLaidOutAsTheCarTemplate) {
    EXPECT_EQ(cars(true).size() + cars(false).size(), static_cast<size_t>(GetParam().cars));
    EXPECT_EQ(cars(true).size(), static_cast<size_t>(GetParam().parked));
    std::vector<SceneObject*> all = cars(true);
    for (SceneObject* c : cars(false)) all.push_back(c);
    for (SceneObject* car : all) {
        SCOPED_TRACE(car->name());
        EXPECT_EQ(car->layer(), layer("vehicles"));
        EXPECT_EQ(car->tag(), "Untagged");
        auto* box = car->get_component<BoxCollider>();
        // ASSERT rather than EXPECT wherever the component is dereferenced afterwards: a missing
        // one ends the test instead of crashing it.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size, Vec3(1.8f, 1.0f, 4.2f));
        EXPECT_EQ(box->center, Vec3(0, 0.95f, 0));
        ASSERT_NE(car->get_component<Rigidbody>(), nullptr);
        EXPECT_FLOAT_EQ(car->get_component<Rigidbody>()->mass, 800.0f);
        EXPECT_FALSE(car->get_component<Rigidbody>()->is_kinematic);
        // Holds for parked cars too: they stand because they have no circuit, not because their
        // AiDriving is off.
        EXPECT_TRUE(car->get_component<AiDriving>()->enabled());
        ASSERT_NE(car->get_component<PlayerDriving>(), nullptr);
        EXPECT_FALSE(car->get_component<PlayerDriving>()->enabled());
        EXPECT_NE(car->get_component<CarEngineSound>(), nullptr);
        ASSERT_NE(car->get_component<AudioSource>(), nullptr);
        EXPECT_EQ(car->get_component<AudioSource>()->clip_name(), "engine_loop");
        EXPECT_NE(car->get_component<stop_moving_car>(), nullptr);

        // Children 0-5 carry no collider: only the body's box is on the vehicles layer.
        ASSERT_EQ(car->child_count(), 9);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(car->child(i)->get_component<Collider>(), nullptr);
        SceneObject& driver = *car->child(6);
        EXPECT_EQ(driver.layer(), layer("civilians"));
        EXPECT_NE(driver.get_component<person_in_car>(), nullptr);
        EXPECT_NE(driver.get_component<CapsuleCollider>(), nullptr);
        ASSERT_NE(driver.get_component<NavMeshAgent>(), nullptr);
        EXPECT_FALSE(driver.get_component<NavMeshAgent>()->enabled());
        ASSERT_NE(driver.get_component<Rigidbody>(), nullptr);
        EXPECT_FALSE(driver.get_component<Rigidbody>()->use_gravity);
        EXPECT_FALSE(driver.get_component<Rigidbody>()->detect_collisions); // seated
        EXPECT_NE(driver.get_component<mThirdPersonCharacter>(), nullptr);
        ASSERT_NE(driver.get_component<Animator>(), nullptr);
        EXPECT_EQ(driver.get_component<Animator>()->controller_name, "driver");
        // The entrance at road level beside the driver's door, outside the body's box.
        const Vec3 door = car->child(7)->local_position();
        EXPECT_FLOAT_EQ(door.y, 0.0f);
        // The driver's door is on the negative x side. With the box 1.8 m wide the limit is -0.9 -
        // 1.0 = -1.9, so the entrance is over a metre clear of the body.
        EXPECT_LT(door.x, -box->size.x / 2 - 1.0f);
        EXPECT_FALSE(car->child(8)->active_self());
    }

    // Circuit waypoints lie on road centre lines: at least 5 m (half a road) from every block.
    const SceneObject& blocks = object("buildings");
    // In a scene without circuit cars this loop has nothing to check.
    for (SceneObject* car : cars(false)) {
        const SceneObject& loop = *car->get_component<AiDriving>()->circuit;
        ASSERT_GE(loop.child_count(), 4);
        for (int i = 0; i < loop.child_count(); ++i) {
            const Vec3 p = loop.child(i)->position();
            EXPECT_FLOAT_EQ(p.y, 0.0f);
            for (int b = 0; b < blocks.child_count(); ++b) {
                const SceneObject& block = *blocks.child(b);
                const Vec3 half = block.get_component<BoxCollider>()->size * 0.5f;
                // On each axis, the distance from the waypoint to the block's face, negative when
                // it lies within the block's span; the larger one decides. With half sizes of 4 m,
                // a waypoint 9 m off in x and 2 m off in z gives max(5, -2) = 5. This takes the
                // blocks as aligned with the axes.
                const float gap = std::max(std::abs(p.x - block.position().x) - half.x,
                                           std::abs(p.z - block.position().z) - half.z);
                // The millimetre of slack keeps a waypoint at exactly 5 m from failing on float
                // rounding.
                EXPECT_GE(gap, 5.0f - 1e-3f) << loop.child(i)->name() << " by " << block.name();
            }
        }
    }
}

TEST_P(CarSceneTest, ToniCarriesTheCarActionsAndTheDrivingControlsWaitHidden) {
    const LevelManager& m = manager();
    const player_behaviour& p = actions();
    EXPECT_EQ(p.Vechile, LayerMask::of({layer("vehicles")}));
    EXPECT_EQ(p.Beatable, LayerMask::of({layer("soldiers")}));
    EXPECT_EQ(p.gun.get(), m.Player->child(2));
    EXPECT_EQ(p.Walk_Controll_Ui, m.walk_controller_panel);
    EXPECT_EQ(p.Analog_Ui, m.Analog);
    // The index the player's actions keep for the camera has to lead to the same object the level
    // manager calls MainCam, so reordering the player's children breaks this.
    EXPECT_EQ(m.Player->child(p.player_camera_index_in_player), m.MainCam.get());

    SceneObject& drive = *p.Car_Controll_Ui;
    EXPECT_FALSE(drive.active_self());
    ASSERT_EQ(drive.child_count(), 5);
    struct Pedal {
        const char* axis;
        float value;
    };
    // In the order of the panel's first four children, since the loop pairs them by index. The
    // fifth child is a Button, not an axis control, and is checked further down.
    const Pedal pedals[] = {
        {"Vertical", 1}, {"Vertical", -1}, {"Horizontal", -1}, {"Horizontal", 1}};
    for (int i = 0; i < 4; ++i) {
        auto* b = drive.child(i)->get_component<TouchButton>();
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->axis_name, pedals[i].axis) << i;
        EXPECT_FLOAT_EQ(b->axis_value, pedals[i].value) << i;
    }
    // The buttons that call the player's actions reach them.
    for (SceneObject* o : {drive.child(4), p.Walk_Controll_Ui->find_child("Punch"),
                           p.Walk_Controll_Ui->find_child("Take car")}) {
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->get_component<Button>(), nullptr) << o->name();
        EXPECT_EQ(o->get_component<Button>()->binding_problems(), std::vector<std::string>{})
            << o->name();
    }

    // The parking point is off the walkable mesh, above a floor of its own.
    const Vec3 park = p.Move_tmp_location_during_car->position();
    // Only filled in because the call needs somewhere to write; the test uses just the returned
    // false.
    Vec3 nearest;
    ASSERT_NE(world.system<NavigationSystem>()->mesh(), nullptr);
    EXPECT_FALSE(world.system<NavigationSystem>()->mesh()->nearest_point(park, nearest));
    const SceneObject& floor = object("parking/floor");
    const Vec3 half = floor.get_component<BoxCollider>()->size * 0.5f;
    // Centre height plus half the box height is the floor's top face, which must be level with the
    // parking point for the body to stand there.
    EXPECT_FLOAT_EQ(floor.position().y + half.y, park.y);
    EXPECT_LT(std::abs(floor.position().x - park.x), half.x);
}

TEST_P(CarSceneTest, ParkedCarsStayPutWithTheirDriversSeatedFor30Seconds) {
    run_seconds(1); // settled on their springs
    // Where a car and its driver are after the first second. Measuring from here keeps the initial
    // drop onto the springs out of the 5 cm allowance.
    struct Start {
        SceneObject* car;
        Vec3 at, forward, seat;
    };
    std::vector<Start> starts;
    for (SceneObject* car : cars(true))
        starts.push_back({car, car->position(), car->forward(), car->child(6)->position()});
    // Without a parked car the loop below would check nothing and the test would pass.
    ASSERT_FALSE(starts.empty());
    run_seconds(30);
    for (const Start& s : starts) {
        SCOPED_TRACE(s.car->name());
        EXPECT_LT(glm::distance(s.car->position(), s.at), 0.05f);
        // Both are unit vectors, so the dot product is the cosine of the turn: 0.9999 allows about
        // 0.8 degrees.
        EXPECT_GT(glm::dot(s.car->forward(), s.forward), 0.9999f);
        EXPECT_LT(glm::distance(s.car->child(6)->position(), s.seat), 0.05f);
        EXPECT_EQ(s.car->get_component<CarBody>()->wheels_on_ground(), 4);
    }
}

// Follows one ride through its states: the player is put at the entrance, Enter_Car starts the
// entry, riding() turns true, the body waits at the parking point, and a tap on the button brings
// everything back. The same panels, cameras and driving components are checked after both changes,
// so whatever entering switches has to be switched back, apart from AiDriving.
TEST_P(CarSceneTest, TheNearestParkedCarIsTakenAndLeft) {
    run_until_started();
    SceneObject& toni = *manager().Player;
    std::vector<SceneObject*> parked = cars(true);
    const auto by_distance = [&](SceneObject* a, SceneObject* b) {
        return glm::distance(a->position(), toni.position()) <
               glm::distance(b->position(), toni.position());
    };
    // Dereferencing the result needs at least one parked car, which both scenes in the table have.
    SceneObject& car = **std::min_element(parked.begin(), parked.end(), by_distance);
    SceneObject& entrance = *car.child(7);
    SceneObject& camera = *car.child(8);
    toni.set_position(entrance.position());
    step();

    player_behaviour& p = actions();
    p.Enter_Car();
    // Enter_Car only begins the entry, so the test steps until riding() holds and gives up after
    // 10 s of world time.
    const double t0 = world.time_seconds();
    while (!p.riding() && world.time_seconds() < t0 + 10) step();
    ASSERT_TRUE(p.riding());
    EXPECT_TRUE(logged("Detected:" + car.name()));
    EXPECT_TRUE(car.child(6)->get_component<person_in_car>()->is_leaving());
    EXPECT_TRUE(camera.active_self());
    EXPECT_FALSE(manager().MainCam->active_self());
    EXPECT_TRUE(p.Car_Controll_Ui->active_self());
    EXPECT_FALSE(p.Walk_Controll_Ui->active_self());
    EXPECT_FALSE(p.Analog_Ui->active_self());
    EXPECT_TRUE(car.get_component<PlayerDriving>()->enabled());
    // PlayerDriving and AiDriving must not both be on, or two drivers would control one car.
    EXPECT_FALSE(car.get_component<AiDriving>()->enabled());

    // The body waits on the parking floor for the rest of the entry and beyond.
    run_seconds(4);
    const Vec3 park = p.Move_tmp_location_during_car->position();
    EXPECT_LT(glm::distance(toni.position(), park), 0.2f);

    // Leave car, from its button.
    const double tap_at = world.time_seconds() + 0.5;
    // Script times are world times, so the tap is set half a second ahead of now. The 2 s run then
    // covers the tap and the exit after it.
    world.system<InputSystem>()->play_script(
        parse_input_script(R"({"events": [{"time": )" + std::to_string(tap_at) +
                               R"(, "tap": "Canvas/driving_controls/Leave car"}]})",
                           "leave.json"));
    run_seconds(2);
    EXPECT_TRUE(logged("EXit_Car"));
    EXPECT_FALSE(p.riding());
    // Height is left out. The entrance is read again here, so the comparison follows the car if it
    // has moved.
    EXPECT_LT(glm::distance(Vec2(toni.position().x, toni.position().z),
                            Vec2(entrance.position().x, entrance.position().z)),
              0.2f);
    EXPECT_FALSE(camera.active_self());
    EXPECT_TRUE(manager().MainCam->active_self());
    EXPECT_FALSE(p.Car_Controll_Ui->active_self());
    EXPECT_TRUE(p.Walk_Controll_Ui->active_self());
    EXPECT_TRUE(p.Analog_Ui->active_self());
    EXPECT_FALSE(car.get_component<PlayerDriving>()->enabled());
    // Unlike before the ride, AiDriving stays off: the car left behind has nobody driving it.
    EXPECT_FALSE(car.get_component<AiDriving>()->enabled());
    EXPECT_TRUE(p.can_try_to_ride_car);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CarSceneTest,
                         ::testing::Values(CarSceneCase{"1", 4, 2}, CarSceneCase{"14", 1, 1}),
                         [](const auto& info) {
                             // Compared as a std::string, because == on two char pointers would
                             // compare addresses. The result becomes part of the test's name, so
                             // it must be unique and made of letters, digits or underscores.
                             return std::string(info.param.index) == "1" ? "City" : "Mission2";
                         });

// ---- the city's circuit

class CityCircuitTest : public testing::MissionWorld {};

// The distance along x and z from `p` to the closed polyline through the loop's waypoints.
float off_loop(const SceneObject& loop, const Vec3& p) {
    float best = INFINITY;
    const int n = loop.child_count();
    for (int i = 0; i < n; ++i) {
        const Vec2 a(loop.child(i)->position().x, loop.child(i)->position().z);
        // The modulo closes the loop: with eight waypoints, i = 7 pairs the last with waypoint 0.
        const Vec2 b(loop.child((i + 1) % n)->position().x, loop.child((i + 1) % n)->position().z);
        const Vec2 q(p.x, p.z);
        // How far along the segment the nearest point lies, clamped to its ends. For a = (0, 0), b
        // = (40, 0) and q = (10, 2), t is 400 / 1600 = 0.25 and the distance 2; for q = (50, 0), t
        // is cut from 1.25 to 1 and the distance is 10. Neighbouring waypoints must not coincide,
        // or this divides by zero.
        const float t = std::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        best = std::min(best, glm::distance(q, a + t * (b - a)));
    }
    return best;
}

TEST_F(CityCircuitTest, CircuitCarsDriveRoundTheirLoopInOrderOnTheRoad) {
    start_scene("1");
    // What is gathered per car over the run. A `last_target` of -1 means no target seen yet, so
    // the first one is recorded without counting as passed.
    struct Track {
        SceneObject* car;
        int last_target = -1;
        int passed = 0;
        float worst = 0;
    };
    std::vector<Track> tracks;
    for (SceneObject* o : world.all_objects())
        if (!o->is_template() && o->get_component<AiDriving>() &&
            o->get_component<AiDriving>()->circuit)
            tracks.push_back({o});
    ASSERT_EQ(tracks.size(), 2u);
    // 40 s, looked at after each frame so that a change of target is compared with the one just
    // before it.
    for (int frame = 0; frame < 60 * 40; ++frame) {
        step();
        for (Track& t : tracks) {
            const AiDriving& ai = *t.car->get_component<AiDriving>();
            const int n = ai.circuit->child_count();
            if (ai.target_index() != t.last_target) {
                if (t.last_target >= 0) {
                    // The next waypoint in order, with the last followed by 0; a skipped or
                    // reversed waypoint fails here.
                    EXPECT_EQ(ai.target_index(), (t.last_target + 1) % n) << t.car->name();
                    // Counts changes of target. After eight on an eight-point loop the car is
                    // heading for its first target again, so a ninth shows it has begun another
                    // round.
                    ++t.passed;
                }
                t.last_target = ai.target_index();
            }
            t.worst = std::max(t.worst, off_loop(*ai.circuit, t.car->position()));
        }
    }
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.car->name());
        // More than once round its eight waypoints, never more than 3 m off the centre line
        // of a road 10 m wide.
        EXPECT_GT(t.passed, 8);
        EXPECT_LT(t.worst, 3.0f);
    }
}

} // namespace
} // namespace toni
