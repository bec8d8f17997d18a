/*
 * Sets up a small playable scene for the car tests: ground, a parking place far below it, the
 * controls, the player and a navigation mesh. Objects are built detached with their children and
 * adopted when complete. The game code finds parts by child index, so the order in which children
 * are created is part of the setup. Tests then add cars with car(), press buttons through act()
 * and move time on with run_until().
 */
#include "tests/player/car_world.h"

#include "game/npc/register_npc_types.h"
#include "game/player/register_player_types.h"
#include "game/player/stop_moving_car.h"
#include "game/shared/mThirdPersonCharacter.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/static_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/services.h"
#include "tests/support/car_fixture.h"

#include <utility>

namespace toni::testing {
namespace {

constexpr int k_ground = 8, k_player = 10, k_civilians = 12, k_vehicles = 13;

struct Actor : Behaviour {
    std::function<void()> action;
    void update() override {
        // The action is taken out before it is called, so it runs once, and one that sets a new
        // action does not have it wiped afterwards.
        if (action) std::exchange(action, nullptr)();
    }
};

SceneObject& child(World& w, const std::string& name, SceneObject& parent) {
    return w.create_detached(name, &parent);
}

} // namespace

CarWorld::CarWorld() {
    register_platform_types();
    register_npc_types();
    register_player_types();
    install_services(world);
    reset_game_state();
    GameManager::Player_Health = 100;

    auto& ground = world.create_detached("ground", nullptr);
    ground.set_layer(k_ground);
    ground.set_position({0, -0.5f, 0});
    ground.add_component<BoxCollider>().size = {120, 1, 120};
    world.adopt(ground);
    auto& floor = world.create_detached("parking floor", nullptr);
    floor.set_position({0, -50.5f, 1000});
    // The box is centred at y -50.5 and 1 thick, so its top is at -50, level with the parking
    // point, and a body moved there has a floor.
    floor.add_component<BoxCollider>().size = {200, 1, 200};
    world.adopt(floor);
    auto& park = world.create_detached("parking", nullptr);
    park.set_position({0, -50, 1000});
    world.adopt(park);
    parking = &park;

    // The controls.
    auto& walk = world.create_detached("walk controls", nullptr);
    world.adopt(walk);
    auto& analog = world.create_detached("joystick", nullptr);
    analog.add_component<VirtualJoystick>();
    world.adopt(analog);
    auto& drive = world.create_detached("driving controls", nullptr);
    drive.set_active(false);
    const char* names[] = {"throttle", "brake", "left", "right", "leave"};
    const char* axes[] = {"Vertical", "Vertical", "Horizontal", "Horizontal", nullptr};
    const float values[] = {1, -1, -1, 1, 0};
    for (int i = 0; i < 5; ++i) {
        auto& b = child(world, names[i], drive);
        // "leave" has no axis and stays a plain object; the tests call EXit_Car() directly.
        if (!axes[i]) continue;
        auto& button = b.add_component<TouchButton>();
        button.axis_name = axes[i];
        button.axis_value = values[i];
    }
    world.adopt(drive);
    walk_ui = &walk;
    analog_ui = &analog;
    car_ui = &drive;

    // "Toni".
    auto& p = world.create_detached("Toni", nullptr);
    p.set_tag("Player");
    p.set_layer(k_player);
    auto& capsule = p.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = {0, 0.9f, 0};
    p.add_component<Rigidbody>().freeze_rotation = true;
    p.add_component<Animator>().controller_name = "player";
    toni = &p.add_component<toni_animation>();
    actions = &p.add_component<player_behaviour>();
    // Ten children, because the tests read index 9 as the part that is switched off during a ride,
    // and index 2 serves as the gun.
    for (int i = 0; i < 10; ++i) {
        auto& c = child(world, "part" + std::to_string(i), p);
        if (i == 2) c.set_active(false); // the gun, drawn for car entries
    }
    // The same layer car() gives its cars, so the search for a vehicle can hit them.
    actions->Vechile = LayerMask::of({k_vehicles});
    actions->Beatable = LayerMask::of({11});
    actions->gun = p.child(2);
    actions->Move_tmp_location_during_car = &park;
    actions->Walk_Controll_Ui = &walk;
    actions->Analog_Ui = &analog;
    actions->Car_Controll_Ui = &drive;
    // Beside a car at the origin, whose entrance lies at x -2.4.
    p.set_position({-3, 0, 0});
    world.adopt(p);
    player = &p;

    world.create_object("Actor").add_component<Actor>();
    NavGeometry geometry;
    // Must come after the ground and parking floor are adopted; cars added later by car() are not
    // in this geometry.
    gather_static_colliders(world, geometry);
    world.system<NavigationSystem>()->build(geometry);
    step();
}

CarWorld::~CarWorld() {
    // Also reset on the way out, so a test ending in mid-ride does not pass its game state on.
    reset_game_state();
}

SceneObject& CarWorld::car(const std::string& name, const Vec3& position, float yaw) {
    auto& o = detached_car(world, name, position, yaw, k_vehicles);
    o.add_component<stop_moving_car>();
    // Six fillers put the driver at index 6, the entrance at 7 and the camera at 8. When the
    // driver is destroyed the last two move down to 6 and 7.
    for (int i = 0; i < 6; ++i) child(world, "part" + std::to_string(i), o);
    auto& driver = child(world, "driver", o);
    driver.set_layer(k_civilians);
    driver.set_local_position({-0.45f, 0.5f, 0.2f});
    auto& capsule = driver.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = {0, 0.9f, 0};
    auto& body = driver.add_component<Rigidbody>();
    body.use_gravity = false;
    driver.add_component<NavMeshAgent>().set_enabled(false);
    driver.add_component<Animator>().controller_name = "driver";
    driver.add_component<mThirdPersonCharacter>();
    driver.add_component<person_in_car>();
    auto& entrance = child(world, "entrance", o);
    // 1.5 out from the car's side, which is at x -0.9.
    entrance.set_local_position({-1.5f - 0.9f, 0, 0.2f});
    auto& camera = child(world, "car camera", o);
    camera.set_local_position({0, 3, -7});
    camera.set_active(false);
    world.adopt(o);
    return o;
}

// Runs the action inside a frame, from Actor's update, as game code would run. The step also moves
// time on, so the clock afterwards reads one frame later than the press.
void CarWorld::act(std::function<void()> action) {
    world.find("Actor")->get_component<Actor>()->action = std::move(action);
    step();
}

// Stops at the first frame at or after t, so it can end almost a frame late, and takes no step if
// t has passed. The 1e-9 keeps rounding in the summed frame times from costing an extra frame.
void CarWorld::run_until(double t) {
    while (world.time_seconds() + 1e-9 < t) step();
}

} // namespace toni::testing
