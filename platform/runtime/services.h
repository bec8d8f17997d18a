#pragma once

namespace toni {

class World;

// Gives a world every runtime service the game runs on (physics, navigation over the scene's
// static colliders, animation, the user interface, sound, page fetches, ads over the local
// provider, input), in frame order. Page fetches and ads read assets/config.json.
void install_services(World& world);

// Makes every runtime component (colliders, bodies, agents, animators, UI elements, on-screen
// controls) known to scene files.
void register_platform_types();

} // namespace toni
