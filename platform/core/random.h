#pragma once

#include <cstdint>

namespace toni {

// The game's one random generator. Same seed, same draws, on every platform.
void seed_random(uint64_t seed);
// The seed the generator was last given (the clock's at start-up unless --seed fixed it).
uint64_t random_seed();

// An integer r with a <= r < b; a when b <= a. Every call consumes one draw.
int random_range(int a, int b);
// A float in [a, b].
float random_range(float a, float b);

} // namespace toni
