/*
 * Hands the language choice to the UI system; a world without one is left alone.
 */
#include "game/shared/ui_language.h"

#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace toni {

void show_ui_in_language(World& world, bool arabic) {
    if (auto* ui = world.system<UiSystem>()) ui->set_right_to_left(arabic);
}

} // namespace toni
