#pragma once

#include "platform/core/math.h"
#include "platform/render/model_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

inline constexpr size_t k_max_outfit_slots = 16; // materials of the humanoid

// A character's colour for each material of the humanoid; alpha 0 for what it does not wear.
using Palette = std::array<Color, k_max_outfit_slots>;

// The clothes of each kind of character (assets/outfits.json).
class OutfitTable {
public:
    // Throws std::runtime_error naming the file and the fault (a slot the model lacks).
    static OutfitTable load(const std::string& path, const ModelData& humanoid);

    // The palette of a character of `outfit` (an unknown one dresses as a civilian); `seed`
    // picks among a slot's colours; a `shirt` with alpha above 0 replaces the shirt's.
    void palette(std::string_view outfit, uint32_t seed, const Color& shirt, Palette& out) const;

private:
    struct Slot {
        std::vector<Color> choices; // none: not worn
        int same_as = -1;           // another slot's pick ("sleeves": "shirt")
    };
    struct Kind {
        std::string name;
        std::vector<Slot> slots; // by material
    };
    std::vector<Kind> kinds_;
    size_t fallback_ = 0;
    int shirt_ = -1, sleeves_ = -1;
};

} // namespace toni
