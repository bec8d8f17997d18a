#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace toni {

// One mission item: the name its spawned object carries (and the English mission text lists),
// and the description the Arabic mission text uses.
struct MissionItem {
    std::string_view english_name;
    std::string_view arabic_description;
};

// The mission item catalogue. Its order is fixed: the level managers' item templates, the bag's
// sprites and every index into it follow it.
inline constexpr std::array<MissionItem, 6> k_mission_items{{
    {"Stolen coke bag", "حقيبة مخدرات مسروقة"},
    {"important file that contains priceless papers", "ملف يحتوى على اوراق مهمة للغاية"},
    {"1 million $ money bag", "حقيبة تحتوى على مليون دولار"},
    {"Nuclear weopens bag to be delievered to Zorvek", "حقيبة أسلحة نووية ضائعة"},
    {"Saw to cut some meat", "منشار كهربائى"},
    {"my Shopping bags", "حقائب تسوق"},
}};

inline constexpr std::size_t k_mission_item_count = k_mission_items.size();

// The English names in catalogue order, as the behaviours keep them in their own fields.
template <class Names>
Names mission_item_names() {
    Names names{};
    for (std::size_t i = 0; i < k_mission_item_count; ++i)
        names[i] = typename Names::value_type(k_mission_items[i].english_name);
    return names;
}

} // namespace toni
