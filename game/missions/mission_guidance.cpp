/*
 * Turns the mission state in GameManager and the level manager into what the FeedbackBoard shows:
 * health, a target position and a line of text. publish drives it all, calling find_items to
 * refresh a small cache of spawned items when the mission number or collected count has moved. It
 * then picks the closest usable item, or the manager's own position once enough are collected. The
 * text is rebuilt only after comparing with what was last said.
 */
#include "game/missions/mission_guidance.h"

#include "game/missions/LevelManager.h"
#include "game/shared/log_panel.h"
#include "game/shared/mission_items.h"
#include "game/state/GameManager.h"
#include "platform/core/feedback.h"
#include "platform/core/world.h"

#include <string>

namespace toni {

using GM = GameManager;

const char* back_to_base_text(bool arabic) {
    return arabic ? "عد إلى القاعدة" : "Back to the base";
}

const char* mission_complete_text(bool arabic) {
    return arabic ? "اكتملت المهمة" : "Mission complete";
}

namespace {

// The catalogue entry of a spawned item's name; the first one when the name is not listed.
const MissionItem& catalogue_item(const std::string& name) {
    for (const MissionItem& item : k_mission_items)
        if (item.english_name == name) return item;
    return k_mission_items[0];
}

} // namespace

// Names with no object in the world are skipped, so slots and name indexes can differ: if the
// second of three names is missing, slots 0 and 1 hold name indexes 0 and 2. Names beyond the
// eighth found item are ignored. The mission number and count saved at the end are what publish
// compares to decide on the next search.
void MissionGuidance::find_items(const LevelManager& manager) {
    item_count_ = 0;
    const auto& names = manager.list_inventory_names_on_scene;
    for (std::size_t i = 0; i < names.size() && item_count_ < k_max_items; ++i) {
        if (SceneObject* item = manager.world().find(names[i])) {
            items_[item_count_] = item;
            item_names_[item_count_++] = i;
        }
    }
    mission_ = GM::general_mission_number;
    collected_ = GM::inventory_collected_in_current_mission;
}

void MissionGuidance::publish(const LevelManager& manager, FeedbackBoard& board) {
    const SceneObject* player = manager.Player.get();
    // Health goes out before the early return below, so the bar stays current while the objective
    // is hidden. A Player_Health of 75 is sent as 0.75.
    board.set_health(GM::Player_Health / 100.0f, manager.txt_heart);
    if (!player || !GM::GAME_STARTED || manager.busy()) {
        board.hide_objective();
        mission_ = -1; // the items are found again once play starts
        return;
    }
    if (mission_ != GM::general_mission_number ||
        collected_ != GM::inventory_collected_in_current_mission)
        find_items(manager);

    const int wanted = GM::inventory_wanted_in_this_mission;
    const int collected = GM::inventory_collected_in_current_mission;
    const bool arabic = is_arabic(manager.Language_Code);
    const Vec3 from = player->position();
    int nearest = -1;
    float best = 0.0f;
    if (collected < wanted) {
        for (std::size_t i = 0; i < item_count_; ++i) {
            const SceneObject* item = items_[i].get();
            // A cached item can be gone, switched off or about to be destroyed before the next
            // search, and must not be pointed at.
            if (!item || !item->active_in_hierarchy() || item->pending_destroy()) continue;
            const float d = glm::length(item->position() - from);
            // The first usable item always wins because nearest is still -1; after that only a
            // strictly shorter distance replaces it. Distances 12, 7 and 9 leave slot 1.
            if (nearest < 0 || d < best) {
                nearest = static_cast<int>(i);
                best = d;
            }
        }
    }
    const bool to_base = collected >= wanted;
    if (to_base)
        board.set_objective_target(true, manager.object().position(), true);
    else if (nearest >= 0)
        board.set_objective_target(true, items_[static_cast<std::size_t>(nearest)]->position(),
                                   false);
    else
        board.set_objective_target(false, Vec3(0.0f), false);

    // -1 stands both for heading to base and for no item found. The two cannot be confused,
    // because collected and wanted are compared as well and they decide to_base. The shown test
    // forces a rewrite after the objective was hidden, even when nothing else changed.
    const int item_said = to_base ? -1 : nearest;
    if (item_said == said_item_ && collected == said_collected_ && wanted == said_wanted_ &&
        arabic == said_arabic_ && board.objective().shown)
        return;
    said_item_ = item_said;
    said_collected_ = collected;
    said_wanted_ = wanted;
    said_arabic_ = arabic;
    std::string text;
    if (to_base) {
        text = back_to_base_text(arabic);
    } else {
        text = arabic ? "ابحث عن: " : "Find: ";
        if (nearest >= 0) {
            const std::string& name =
                manager
                    .list_inventory_names_on_scene[item_names_[static_cast<std::size_t>(nearest)]];
            const MissionItem& item = catalogue_item(name);
            // English shows the spawned name itself, so the catalogue's fallback entry affects the
            // Arabic text only.
            text += arabic ? std::string(item.arabic_description) : name;
        }
        text += " (" + std::to_string(collected) + "/" + std::to_string(wanted) + ")";
    }
    board.set_objective(text, arabic);
}

} // namespace toni
