/*
 * Greys the button's face and icon while the player has no car in reach. The first call of show()
 * looks the graphics up and saves their own colours; later calls recolour them only when the
 * wanted look differs from the last one applied.
 */
#include "game/player/take_car_look.h"

#include "game/player/player_behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/ui/graphic.h"

namespace toni {

void TakeCarLook::find(SceneObject& walk_controls) {
    // Set before the search, so a missing button is not searched for again every frame.
    looked_ = true;
    SceneObject* button = walk_controls.find_child(k_button);
    if (!button) return;
    graphics_[0] = button->get_component<Graphic>();
    SceneObject* icon = button->child_count() > 0 ? button->child(0) : nullptr;
    graphics_[1] = icon ? icon->get_component<Graphic>() : nullptr;
    for (std::size_t i = 0; i < graphics_.size(); ++i)
        if (Graphic* g = graphics_[i].get()) colors_[i] = g->color();
}

void TakeCarLook::show(const player_behaviour& player, SceneObject* walk_controls) {
    if (!walk_controls) return;
    if (!looked_) find(*walk_controls);
    if (!graphics_[0]) return;
    // While the walking controls are hidden (driving) nothing is shown to change.
    if (!walk_controls->active_in_hierarchy()) return;
    const bool greyed = !player.car_in_reach(found_);
    if (greyed == greyed_) return;
    greyed_ = greyed;
    for (std::size_t i = 0; i < graphics_.size(); ++i) {
        Graphic* g = graphics_[i].get();
        if (!g) continue;
        Color c = colors_[i];
        // The grey keeps the graphic's own transparency in proportion: an alpha of 0.8 becomes 0.8
        // * 0.35 = 0.28.
        if (greyed) c = Color(0.6f, 0.6f, 0.6f, c.w * k_greyed_alpha);
        g->set_color(c);
    }
}

} // namespace toni
