#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace toni {

// The pickup type table. A pickup's scene-object name is its type; the type's index picks its
// picture among the pickup sprites. The order is fixed: six coin colours, then the big, cup and
// small jars in six colours each (black, blue, green, pink, red, yellow), then the lamp.
inline constexpr std::array<std::string_view, 25> k_pickup_types{
    "Coin_black_evil", "Coin_blue",      "Coin_green",     "Coin_pink",        "Coin_red",
    "Coin_yellow",     "jar_big_black",  "jar_big_blue",   "jar_big_green",    "jar_big_pink",
    "jar_big_red",     "jar_big_yellow", "jar_cup_black",  "jar_cup_blue",     "jar_cup_green",
    "jar_cup_pink",    "jar_cup_red",    "jar_cup_yellow", "jar_small_black",  "jar_small_blue",
    "jar_small_green", "jar_small_pink", "jar_small_red",  "jar_small_yellow", "lamp",
};

inline constexpr std::size_t k_pickup_type_count = k_pickup_types.size();

} // namespace toni
