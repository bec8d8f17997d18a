#pragma once

#include "game/player/take_car_look.h"
#include "game/state/game_state.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"

#include <cstdint>
#include <vector>

namespace toni {

class Collider;
class toni_animation;

// The player's actions bound to on-screen buttons, on "Toni" beside toni_animation: the punch,
// and taking a car from its driver and leaving it again.
//
// A car is the root of a collider on the `Vechile` layers. Under it, child 6 is the driver
// (person_in_car), child 7 the entrance point and child 8 the car's camera; the root carries
// stop_moving_car and the car's AI and player driving. The entrance point and camera taken at
// entry are the ones used at exit, whatever happened to the car's children meanwhile.
class player_behaviour : public Behaviour {
public:
    LayerMask Vechile;                    // scene: layers cars are found on
    float dur_attack_gun = 0.56f;         // seconds: the gun attack before the car is stopped
    float dur_exit_car = 4.18f;           // seconds: the driver climbing out
    Ref<SceneObject> Current_Vechile_obj; // what the last search found
    int person_in_car_index_at_car = 6;   // child of the car's root: the driver
    static inline bool& person_in_car_is_destroyed = game_state.person_in_car_is_destroyed;
    int car_camera_index_at_car = 8;       // child of the car's root: its camera
    int car_entrance_index_at_car = 7;     // child of the car's root: the driver's door
    int player_camera_index_in_player = 9; // child of the player: the player's camera
    bool can_try_to_ride_car = true;       // false from an entry's start until leaving the car
    Vec3 transform_position_in_car{0.0f};  // the entrance point, recorded at entry
    Vec3 transform_rotation_in_car{0.0f};  // Euler degrees given to the player at the door
    Ref<SceneObject> Move_tmp_location_during_car; // scene: where the body waits while driving
    int index_brake = 1;               // child of Car_Controll_Ui: the brake touch button
    Ref<SceneObject> gun;              // scene: drawn while taking a car
    Ref<SceneObject> Walk_Controll_Ui; // scene: walking controls (on foot)
    Ref<SceneObject> Analog_Ui;        // scene: the joystick panel (on foot)
    Ref<SceneObject> Car_Controll_Ui;  // scene: driving controls (in a car)
    LayerMask Beatable;                // scene: layers punch targets are found on

    player_behaviour() = default;

    static void declare(TypeBuilder<player_behaviour>& type);

    void punch();
    void Enter_Car();
    void EXit_Car();
    bool is_car_found();
    bool is_beatable_found();
    void jump() {}

    // Entry step 4 done and the exit not yet begun.
    bool riding() const { return riding_; }
    // Whether Enter_Car would find a car to take now (a car in reach with its driver seated,
    // and no ride under way). Looks only: Current_Vechile_obj stays as it is.
    bool car_in_reach(std::vector<Collider*>& found) const;

    void late_update() override; // the Take car button's look

private:
    Sequence co_enter_car();
    Sequence co_exit_car();
    // The first collider within `radius` of the point 1 above the player on `mask` that is not
    // named like the player goes into Current_Vechile_obj. `after_query`: a line written once the
    // query is made; `log_each`: a line for each collider looked at.
    bool search(float radius, LayerMask mask, const char* after_query, bool log_each);
    // The car's driver is there and still seated.
    bool driver_seated(const SceneObject& car) const;
    toni_animation& sequencer() const;

    bool riding_ = false;
    uint32_t ride_number_ = 0; // counts entries and exits: an entry goes on while it is its own
    Ref<SceneObject> ride_car_;
    Ref<SceneObject> ride_entrance_;
    Ref<SceneObject> ride_camera_;
    std::vector<Collider*> found_; // kept between searches
    TakeCarLook take_car_look_;
};

} // namespace toni
