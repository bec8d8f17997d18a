/*
 * Picks the picture for one slot and runs the timed showing of a slot panel, as a sequence
 * suspended between show and hide.
 */
#include "game/inventory/slot_panel.h"

#include <algorithm>

namespace toni {

const std::string& slot_sprite(const std::vector<std::string>& sprites, int type,
                               const std::string& fallback) {
    const bool known = type >= 0 && type < static_cast<int>(sprites.size());
    return known ? sprites[static_cast<size_t>(type)] : fallback;
}

Sequence show_slot_panel(std::span<const Ref<SceneObject>> slots, Ref<SceneObject> panel, int shown,
                         float seconds) {
    // Asking for 12 of 8 slots shows 8; zero or less shows the panel alone.
    shown = std::min(shown, static_cast<int>(slots.size()));
    for (int i = 0; i < shown; ++i) {
        SceneObject& slot = *slots[static_cast<size_t>(i)];
        if (!slot.active_self()) slot.set_active(true);
    }
    panel->set_active(true);
    co_await wait_seconds(seconds);
    panel->set_active(false);
}

} // namespace toni
