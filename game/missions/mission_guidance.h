#pragma once

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

#include <array>
#include <cstddef>

namespace toni {

class FeedbackBoard;
class LevelManager;

// The objective line and the way to it, taken from what the level manager already holds: while
// wanted items are missing, "find" the nearest one still lying in the city; once they are all
// in the bag, back to the base. Also hands the board the player's health for the bar beside the
// heart. The text is written again only when what it says changes.
class MissionGuidance {
public:
    static constexpr std::size_t k_max_items = 8;

    // Called once a frame, after the updates.
    void publish(const LevelManager& manager, FeedbackBoard& board);

private:
    // The spawned items of this mission, found again when the mission or the count changes.
    void find_items(const LevelManager& manager);

    std::array<Ref<SceneObject>, k_max_items> items_{};
    std::array<std::size_t, k_max_items> item_names_{}; // index into the manager's names
    std::size_t item_count_ = 0;
    int mission_ = -1, collected_ = -1;
    // What the text says now.
    int said_item_ = -2, said_collected_ = -1, said_wanted_ = -1;
    bool said_arabic_ = false;
};

// The texts, in the manager's language.
const char* back_to_base_text(bool arabic);
const char* mission_complete_text(bool arabic); // followed by " +<reward>"

} // namespace toni
