/*
 * Keeps the list of enabled cars, steps them in list order, and registers the vehicle component
 * types.
 */
#include "platform/vehicles/vehicle_system.h"

#include "platform/core/registry.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/car_engine_sound.h"
#include "platform/vehicles/player_driving.h"

namespace toni {

void VehicleSystem::fixed_step(double dt) {
    for (CarBody* car : cars_) car->step(static_cast<float>(dt));
}

void VehicleSystem::add(CarBody& car) {
    car.index_ = cars_.size();
    cars_.push_back(&car);
}

// Fills the gap with the last car, so no other car moves: removing A from A, B, C leaves C, B. The
// car must be in the list.
void VehicleSystem::remove(CarBody& car) {
    CarBody* last = cars_.back();
    cars_[car.index_] = last;
    last->index_ = car.index_;
    cars_.pop_back();
}

void register_vehicle_types() {
    Registry& r = Registry::shared();
    r.add<CarBody>("CarBody");
    r.add<PlayerDriving>("PlayerDriving");
    r.add<AiDriving>("AiDriving");
    r.add<CarEngineSound>("CarEngineSound");
}

} // namespace toni
