/*
 * Starts, empties, fills and stops SDL's event queue for tests; starting comes first, and events
 * pushed here stay queued until polled or flushed.
 */
#include "tests/input/sdl_events.h"

#include <SDL.h>

#include <cstdio>
#include <initializer_list>

namespace toni::testing {

bool start_sdl_events() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_EVENTS) == 0) return true;
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return false;
}

void stop_sdl_events() {
    SDL_Quit();
}

void flush_sdl_events() {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool push_pad_a_press() {
    for (const Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        // SDL answers 1 for a queued event, 0 for a filtered one.
        if (SDL_PushEvent(&e) != 1) return false;
    }
    return true;
}

} // namespace toni::testing
