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
    std::string model;  // "model": "figure", "car", "pickup", "base", "road" or a model file's name
    std::string outfit; // "outfit": a figure's clothes ("player", "soldier", "civilian", ...)
    Color color{0, 0, 0, 0}; // "color": a pickup's or a shirt's; alpha 0 picks one by the name
    std::string marker;      // "marker": on the minimap, "player", "base", "soldier" or none

    Appearance() = default;
    Appearance(const Appearance& other) = default;

    static void declare(TypeBuilder<Appearance>& type);

    bool has_color() const { return color.w > 0; }
};

void register_appearance_type();

} // namespace toni
