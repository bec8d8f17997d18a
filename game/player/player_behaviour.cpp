/*
 * Runs the punch and the taking and leaving of a car as button operations on the player. Enter_Car
 * starts a timed sequence that searches for a car, stops it, sends its driver out, moves the
 * player to the door and swaps the walking camera and controls for the driving ones; EXit_Car
 * starts the one that swaps them back. The two share riding_, which allows an exit,
 * can_try_to_ride_car, which allows an entry, and ride_number_, by which an exit cancels the rest
 * of an entry.
 */
#include "game/player/player_behaviour.h"

#include "game/player/person_in_car.h"
#include "game/player/stop_moving_car.h"
#include "game/player/toni_animation.h"
#include "platform/audio/sound_cue.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/player_driving.h"

namespace toni {

namespace {
constexpr float k_car_reach = 5.0f;   // metres around the point above the player
constexpr float k_punch_reach = 1.0f; // metres
constexpr float k_search_height = 1.0f;
} // namespace

void player_behaviour::declare(TypeBuilder<player_behaviour>& type) {
    type.field("Vechile", &player_behaviour::Vechile)
        .field("dur_attack_gun", &player_behaviour::dur_attack_gun)
        .field("dur_exit_car", &player_behaviour::dur_exit_car)
        .field("person_in_car_index_at_car", &player_behaviour::person_in_car_index_at_car)
        .field("car_camera_index_at_car", &player_behaviour::car_camera_index_at_car)
        .field("car_entrance_index_at_car", &player_behaviour::car_entrance_index_at_car)
        .field("player_camera_index_in_player", &player_behaviour::player_camera_index_in_player)
        .field("Move_tmp_location_during_car", &player_behaviour::Move_tmp_location_during_car)
        .required()
        .field("index_brake", &player_behaviour::index_brake)
        .field("gun", &player_behaviour::gun)
        .required()
        .field("Walk_Controll_Ui", &player_behaviour::Walk_Controll_Ui)
        .required()
        .field("Analog_Ui", &player_behaviour::Analog_Ui)
        .required()
        .field("Car_Controll_Ui", &player_behaviour::Car_Controll_Ui)
        .required()
        .field("Beatable", &player_behaviour::Beatable)
        .carry(&player_behaviour::Current_Vechile_obj)
        .carry(&player_behaviour::can_try_to_ride_car)
        .carry(&player_behaviour::transform_position_in_car)
        .carry(&player_behaviour::transform_rotation_in_car)
        .operation("punch", &player_behaviour::punch)
        .operation("Enter_Car", &player_behaviour::Enter_Car)
        .operation("EXit_Car", &player_behaviour::EXit_Car)
        .operation("jump", &player_behaviour::jump)
        .check([](const player_behaviour& p) -> std::string {
            // Follows the same path to the brake that co_enter_car later takes without null
            // checks, so a scene wired differently is reported here.
            const SceneObject* ui = p.Car_Controll_Ui.get();
            const SceneObject* brake = ui ? ui->child(p.index_brake) : nullptr;
            if (!brake || !brake->get_component<TouchButton>())
                return "player_behaviour: Car_Controll_Ui child " + std::to_string(p.index_brake) +
                       " must be the brake touch button";
            return {};
        });
}

// Dereferenced unchecked, so this object must carry a toni_animation.
toni_animation& player_behaviour::sequencer() const {
    return *object().get_component<toni_animation>();
}

void player_behaviour::punch() {
    sequencer().hand_attack();
}

void player_behaviour::Enter_Car() {
    log_debug("Enter_Car");
    start_sequence(co_enter_car());
}

void player_behaviour::EXit_Car() {
    log_debug("EXit_Car");
    // Only a ride in progress has a car to leave.
    if (riding_) start_sequence(co_exit_car());
}

bool player_behaviour::search(float radius, LayerMask mask, const char* after_query,
                              bool log_each) {
    const Vec3 centre = object().position() + Vec3(0.0f, k_search_height, 0.0f);
    physics::overlap_sphere(world(), centre, radius, mask, found_);
    if (after_query) log_debug(after_query);
    for (Collider* c : found_) {
        SceneObject& o = c->object();
        if (log_each) log_debug("overlap " + o.name() + " tag " + o.tag());
        // The first collider with a different name wins, and distances are not compared. When
        // there is none, Current_Vechile_obj keeps its earlier value, so a caller has to test the
        // result before using it.
        if (o.name() != object().name()) {
            Current_Vechile_obj = &o;
            return true;
        }
    }
    return false;
}

bool player_behaviour::car_in_reach(std::vector<Collider*>& found) const {
    if (!can_try_to_ride_car || riding_) return false;
    const Vec3 centre = object().position() + Vec3(0.0f, k_search_height, 0.0f);
    physics::overlap_sphere(world(), centre, k_car_reach, Vechile, found);
    // Settles on the first collider not named like the player, as search does, so the answer
    // concerns the same car that an entry would pick. If that car's driver is leaving, no further
    // collider is tried.
    for (Collider* c : found)
        if (c->object().name() != object().name()) return driver_seated(c->object().root());
    return false;
}

void player_behaviour::late_update() {
    take_car_look_.show(*this, Walk_Controll_Ui.get());
}

// More than a test: success also stores the collider's object in Current_Vechile_obj, which
// co_enter_car reads next.
bool player_behaviour::is_car_found() {
    return search(k_car_reach, Vechile, "Check if car found", false);
}

bool player_behaviour::is_beatable_found() {
    return search(k_punch_reach, Beatable, nullptr, true);
}

bool player_behaviour::driver_seated(const SceneObject& car) const {
    const SceneObject* driver = car.child(person_in_car_index_at_car);
    const person_in_car* person = driver ? driver->get_component<person_in_car>() : nullptr;
    // is_leaving covers a driver sent out by co_exit; pending_destroy covers one being removed for
    // another reason.
    return person && !person->is_leaving() && !driver->pending_destroy();
}

// The order in the guard matters: is_car_found has to succeed first, because it sets the
// Current_Vechile_obj that driver_seated is given. A refused entry has changed nothing else when
// it returns.
Sequence player_behaviour::co_enter_car() {
    // A car whose driver has gone or is leaving counts as no car at all.
    if (!is_car_found() || !can_try_to_ride_car || !driver_seated(Current_Vechile_obj->root())) {
        log_debug("no car");
        co_await wait_seconds(0.1f);
        co_return;
    }
    toni_animation& toni = sequencer();
    // Cleared before the first wait, so a second Enter_Car during this entry stops at the guard;
    // co_exit_car sets it again.
    can_try_to_ride_car = false;
    // An exit begun before the entry's last step ends this entry: it leaves the player at the
    // door, and the steps still to come would take the body off to the parking point again.
    const uint32_t ride = ++ride_number_;
    // If this entry took number 1, an exit raises the count to 2 and the next check ends the
    // entry.
    const auto left = [this, ride] { return ride != ride_number_; };
    gun->set_active(true);
    toni.gun_attack();
    co_await wait_seconds(dur_attack_gun);

    SceneObject& car = Current_Vechile_obj->root();
    log_debug("Detected:" + Current_Vechile_obj->name());
    auto* stopper = car.get_component<stop_moving_car>();
    stopper->start_sequence(stopper->co_stop_car());
    co_await wait_seconds(0.5f);

    auto* driver = car.child(person_in_car_index_at_car)->get_component<person_in_car>();
    driver->start_sequence(driver->co_exit());
    play_cue(car, "car_door");
    co_await wait_seconds(dur_exit_car);

    SceneObject* entrance = car.child(car_entrance_index_at_car);
    // Kept as handles so that the exit can tell when the car, its entrance or its camera has been
    // destroyed during the ride.
    ride_car_ = &car;
    ride_entrance_ = entrance;
    ride_camera_ = car.child(car_camera_index_at_car);
    // World-space values, which stay usable at exit even if the entrance point no longer exists.
    transform_position_in_car = entrance->position();
    transform_rotation_in_car = entrance->euler_angles_world();
    toni.keep_running = true;
    object().set_position(transform_position_in_car);
    object().set_rotation(entrance->rotation());
    co_await wait_seconds(2.0f);

    ride_camera_->set_active(true);
    object().child(player_camera_index_in_player)->set_active(false);
    Walk_Controll_Ui->set_active(false);
    Analog_Ui->set_local_rotation(euler(0.0f, 90.0f, 0.0f));
    Analog_Ui->set_active(false);
    Car_Controll_Ui->set_active(true);
    car.get_component<PlayerDriving>()->set_enabled(true);
    car.get_component<AiDriving>()->set_enabled(false);
    // From here EXit_Car is accepted, so each later wait is followed by a left() check; the
    // earlier waits need none, as no exit can start before this.
    riding_ = true;
    co_await wait_seconds(0.1f);
    if (left()) co_return;

    Ref<TouchButton> brake = Car_Controll_Ui->child(index_brake)->get_component<TouchButton>();
    // The button is given -1, then 0 after 0.1 s. It is tested again before the second call
    // because it may be gone by then.
    brake->help_switch_me(-1);
    co_await wait_seconds(0.1f);
    if (left()) co_return;

    if (brake) brake->help_switch_me(0);
    play_cue(car, "car_door");
    // The body stays at the door until now, 2.2 s after it was placed there plus the entry's first
    // waits on that spot.
    object().set_position(Move_tmp_location_during_car->position());
    co_await wait_seconds(2.0f);
    if (left()) co_return;

    // An exit also clears keep_running and puts the gun away, so an entry cut short before this
    // step leaves neither on.
    toni.keep_running = false;
    gun->set_active(false);
    co_await wait_seconds(0.1f);
}

Sequence player_behaviour::co_exit_car() {
    // Cleared before the first wait, so another EXit_Car press starts nothing. can_try_to_ride_car
    // stays false until the controls are back, which keeps a new entry from starting halfway
    // through this one.
    riding_ = false;
    ++ride_number_;         // whatever is left of the entry does nothing
    gun->set_active(false); // put away here when the exit cut the entry short
    if (SceneObject* car = ride_car_.get()) play_cue(*car, "car_door");
    // At the door; where it was at entry when the car has gone since.
    if (SceneObject* entrance = ride_entrance_.get()) {
        object().set_position(entrance->position());
        object().set_rotation(entrance->rotation());
    } else {
        // Only the position is restored here; the player keeps its present heading.
        object().set_position(transform_position_in_car);
    }
    co_await wait_seconds(1.0f);

    object().child(player_camera_index_in_player)->set_active(true);
    // The camera and the car are looked up again after the wait and tested separately, since
    // either may have been destroyed; the player's own controls come back regardless.
    if (SceneObject* camera = ride_camera_.get()) camera->set_active(false);
    Car_Controll_Ui->set_active(false);
    Walk_Controll_Ui->set_active(true);
    Analog_Ui->set_active(true);
    // Undoes the 90 degree turn about y that the entry gave the panel.
    Analog_Ui->set_local_rotation(k_identity);
    if (auto* joystick = Analog_Ui->get_component<VirtualJoystick>())
        joystick->register_virtual_axes();
    // Only the player's driving is switched off; AiDriving, disabled at entry, is not turned back
    // on here.
    if (SceneObject* car = ride_car_.get()) car->get_component<PlayerDriving>()->set_enabled(false);
    toni_animation& toni = sequencer();
    toni.duo_animation = true;
    toni.keep_running = false;
    can_try_to_ride_car = true;
    person_in_car_is_destroyed = false;
    // Dropped last because the steps above still read them; the next entry fills them again.
    ride_car_.reset();
    ride_entrance_.reset();
    ride_camera_.reset();
    co_await wait_seconds(0.1f);
}

} // namespace toni
