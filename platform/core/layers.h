#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace toni {

inline constexpr int k_layer_count = 32;
inline constexpr int k_ignore_raycast_layer = 2;

// A set of layers: bit i is layer i.
struct LayerMask {
    uint32_t bits = 0;

    static constexpr LayerMask all() { return {0xffffffffu}; }
    static constexpr LayerMask none() { return {0u}; }
    // What queries see unless told otherwise: every layer but "Ignore Raycast".
    static constexpr LayerMask default_query() { return {~(1u << k_ignore_raycast_layer)}; }
    static constexpr LayerMask of(std::initializer_list<int> layers) {
        uint32_t b = 0;
        for (int l : layers) b |= 1u << l;
        return {b};
    }
    constexpr bool contains(int layer) const { return (bits >> layer) & 1u; }
    constexpr bool empty() const { return bits == 0; }
    constexpr bool operator==(const LayerMask&) const = default;
};

// Layer names, from assets/layers.json. Unnamed layers have an empty name.
class LayerTable {
public:
    // Throws SceneError naming the file and the entry at fault.
    static LayerTable load(const std::string& path);
    static LayerTable& shared(); // loaded from the assets folder on first use

    // -1 when no layer has that name.
    int index_of(std::string_view name) const;
    // The layers of these names; a name the table lacks adds none.
    LayerMask mask_of(std::initializer_list<std::string_view> names) const;
    const std::string& name_of(int layer) const { return names_[layer]; }

private:
    std::array<std::string, k_layer_count> names_;
};

} // namespace toni
