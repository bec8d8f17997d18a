#pragma once

// Real SDL events for tests outside this folder that play input through SdlInputDevice, so that
// SDL's header stays with the input service.
namespace toni::testing {

// SDL's event queue, without its signal handlers; false (and the reason on stderr) when it fails.
bool start_sdl_events();
void stop_sdl_events();
void flush_sdl_events();
// A press and release of a gamepad's A button, queued for the next poll; false when refused.
bool push_pad_a_press();

} // namespace toni::testing
