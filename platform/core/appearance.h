#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <string>

namespace toni {

// How an object looks: what the renderer draws for it and how the minimap marks it. Data only,
// so headless scenes load it too; objects without one draw their solid box colliders.
class Appearance : public Component {
public:
    // "model": "figure", "car", "road", "none" (its children draw it), or a model of
    // assets/models by its file's name
    std::string model;
    std::string outfit;      // "outfit": a figure's clothes ("player", "soldier", "civilian", ...)
    Color color{0, 0, 0, 0}; // "color": a model's paint or a figure's shirt; alpha 0: its own
    std::string marker;      // "marker": on the minimap, "player", "base", "soldier" or none
    bool spin = false;       // "spin": a pickup, bobbing where it stands as its Rotator turns it

    static void declare(TypeBuilder<Appearance>& type);

    bool has_color() const { return color.w > 0; }
};

void register_appearance_type();

} // namespace toni
