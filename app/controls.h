#pragma once

namespace toni {

class InputSystem;

// The keyboard's keys for the on-screen buttons (a game controller's buttons press the same
// keys): space Jump, f Punch, control Fire, e Take car or Leave car. Escape, the back key,
// pauses on its own.
void bind_game_keys(InputSystem& input);

} // namespace toni
