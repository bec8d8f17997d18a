#pragma once

namespace toni {

// The car engine sound's gate: while false, cars make no engine sound. True at program start;
// only the mission loading writes it (false from its first step to its last).
inline bool start_audio = true;

} // namespace toni
