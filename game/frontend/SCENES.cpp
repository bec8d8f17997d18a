/*
 * Turns button operations into scene loads. The numbered operations go through load with a build
 * index, while scenemenu asks for its scene by name, so reordering the build list changes where
 * the numbered buttons lead but not the menu button.
 */
#include "game/frontend/SCENES.h"

#include "platform/core/world.h"

namespace toni {

void SCENES::declare(TypeBuilder<SCENES>& t) {
    t.operation("scene1", &SCENES::scene1)
        .operation("scene2", &SCENES::scene2)
        .operation("scene3", &SCENES::scene3)
        .operation("scene4", &SCENES::scene4)
        .operation("scene5", &SCENES::scene5)
        .operation("scene6", &SCENES::scene6)
        .operation("scene7", &SCENES::scene7)
        .operation("scene8", &SCENES::scene8)
        .operation("scene9", &SCENES::scene9)
        .operation("scene10", &SCENES::scene10)
        .operation("scene11", &SCENES::scene11)
        .operation("scene12", &SCENES::scene12)
        .operation("scene13", &SCENES::scene13)
        .operation("scene14", &SCENES::scene14)
        .operation("scenemenu", &SCENES::scenemenu);
}

// The index goes to the world as given, with no range check here.
void SCENES::load(int build_index) {
    world().load_scene(build_index);
}

void SCENES::scenemenu() {
    world().load_scene("MainMenu");
}

} // namespace toni
