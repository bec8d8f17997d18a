#pragma once

#include "platform/core/system.h"

#include <cstddef>
#include <vector>

namespace toni {

class CarBody;

// Steps every car's raycast vehicle right after each physics step (where Bullet runs its own
// vehicle actions), so the springs, engine and brakes act over the next step. Install it after
// the PhysicsSystem.
class VehicleSystem : public System {
public:
    void fixed_step(double dt) override;
    size_t car_count() const { return cars_.size(); }

private:
    friend class CarBody;
    void add(CarBody& car);
    void remove(CarBody& car);

    std::vector<CarBody*> cars_;
};

// Makes CarBody, PlayerDriving, AiDriving and CarEngineSound known to scene files.
void register_vehicle_types();

} // namespace toni
