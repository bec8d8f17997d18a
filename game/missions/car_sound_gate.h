#pragma once

// The car engine sound's gate lives with the car physics (start_audio): while false, cars make no
// engine sound. Only the mission loading writes it (false from its first step to its last).
#include "platform/vehicles/car_engine_sound.h"
