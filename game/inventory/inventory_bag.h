#pragma once

#include "game/shared/mission_items.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/graphic.h"

#include <array>
#include <string>
#include <vector>

namespace toni {

// The player's mission item bag: counts each collected item towards the mission, shows its
// picture in the next slot of the bag panel for a while and sends the player back to the base
// through the log panel.
class inventory_bag : public Behaviour {
public:
    static constexpr int k_slots = 6;
    static constexpr int k_no_type = 999; // index_of_inventory_type of an unknown name
    static constexpr float k_panel_seconds = 5.0f;
    static constexpr float k_message_seconds = 15.0f;

    // ---- editor fields
    Ref<SceneObject> inventory_panel;           // children 0 to 5 are the slots, each an image
    std::vector<std::string> inventory_Sprites; // sprite i pictures catalogue item i; >= 6
    std::string Default_Sprite;                 // the picture of an empty slot
    Ref<SceneObject> txt_Log;                   // the log panel's label

    static void declare(TypeBuilder<inventory_bag>& t);

    void start() override;

    // Counts one collected item, puts it into its slot and shows the panel and the message.
    void Collecting_Execution(const std::string& collected_obj_name);
    // Every slot back to the empty picture and hidden, and the panel hidden.
    void reset_inventory_panel();
    // The catalogue index of `name`, or k_no_type.
    int index_of_inventory_type(const std::string& name) const;
    // Slot adapter_nu (0 to 5) shows sprite inventory_sprite_type, or the empty picture for a
    // type without a sprite; other slots change nothing.
    void sprite_pos(int inventory_sprite_type, int adapter_nu);
    // One slot per wanted item shown with the panel, for 5 s.
    Sequence show_inventory_panel();
    // The log panel message in the stored language ("AR" when absent); the label is emptied,
    // not hidden, when it ends.
    Sequence Write_Log(std::string msj_en, std::string msj_ar, float display_seconds);

private:
    Ref<Image>& image_of_slot(int slot);

    Ref<Image> images_1, images_2, images_3, images_4, images_5, images_6; // start hook
    std::array<Ref<SceneObject>, k_slots> inventory_img_adapters;          // start hook
    std::array<std::string, k_mission_item_count> inventory_names_in_game =
        mission_item_names<std::array<std::string, k_mission_item_count>>();
};

} // namespace toni
