#pragma once

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"

#include <span>
#include <string>
#include <vector>

namespace toni {

// What the mission item bag and the pickup panel share: a panel of picture slots.

// The position of `name` in `table`, or `none`.
template <class Table>
int index_in(const Table& table, const std::string& name, int none) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == name) return static_cast<int>(i);
    return none;
}

// Sprite `type` of `sprites`, or `fallback` for a type without one.
const std::string& slot_sprite(const std::vector<std::string>& sprites, int type,
                               const std::string& fallback);

// Shows the first `shown` slots (never more than there are) with the panel for `seconds`, then
// hides the panel again.
Sequence show_slot_panel(std::span<const Ref<SceneObject>> slots, Ref<SceneObject> panel, int shown,
                         float seconds);

} // namespace toni
