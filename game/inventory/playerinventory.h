#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/graphic.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// The player's pickups: walking into a coin, jar or lamp takes it, puts its picture into the
// next slot of the pickup panel, shows the panel for a while and names the pickup on the log
// panel. A skull is a trap: it turns the sky to night and warns the player, and stays.
//
// The scene's sky is the root object "Sky": one child per sky the scene has ("SkyDay",
// "SkyNight"), and the one active child is the sky in place.
class playerinventory : public Behaviour {
public:
    static constexpr int k_slots = 8;
    static constexpr int k_no_type = 999; // index_of_inventory_type of an unknown name
    static constexpr float k_panel_seconds = 5.0f;
    static constexpr float k_pickup_message_seconds = 15.0f;
    static constexpr float k_skull_message_seconds = 5.0f;
    static constexpr std::string_view k_sky_holder = "Sky";

    // ---- editor fields
    Ref<SceneObject> SkyNight;                  // the night sky: a child of the root "Sky"
    Ref<SceneObject> inventory_panel;           // children 0 to 7 are the slots, each an image
    std::vector<std::string> inventory_Sprites; // sprite i pictures pickup type i; 25
    std::string Default_Sprite;                 // the picture of an empty slot
    Ref<SceneObject> txt_Log;                   // the log panel's label

    // Names of the pickups taken, in the order taken; kept in memory only.
    std::vector<std::string> my_invevtory_bag_by_name;
    // Pickups taken here; not the mission's item count.
    int inventory_collected_in_current_mission = 0;

    static void declare(TypeBuilder<playerinventory>& t);

    void start() override;
    // The other collider's tag decides: "coin", "lamp", "jar" are taken, "skull" springs the
    // trap, anything else is ignored.
    void on_trigger_enter(Collider& other) override;

    // Every slot back to the empty picture and hidden, and the panel hidden; the count and the
    // list stay.
    void reset_inventory_panel();
    // The type table index of `name` (exact, case-sensitive), or k_no_type.
    int index_of_inventory_type(const std::string& name) const;
    // Slot adapter_nu (0 to 7) shows sprite inventory_sprite_type, or the empty picture for a
    // type without a sprite; other slots change nothing.
    void sprite_pos(int inventory_sprite_type, int adapter_nu);
    // The panel with one slot per wanted mission item at least, for 5 s.
    Sequence show_inventory_panel();
    // The log panel message in the stored language ("AR" when absent); the label is emptied,
    // not hidden, when it ends.
    Sequence Write_Log(std::string msj_en, std::string msj_ar, float display_seconds);

private:
    void take_pickup(SceneObject& pickup, const char* message_en);
    void skull_trap();
    Ref<Image>& image_of_slot(int slot);

    Ref<Image> images_1, images_2, images_3, images_4, images_5, images_6, images_7,
        images_8;                                                 // start hook
    std::array<Ref<SceneObject>, k_slots> inventory_img_adapters; // start hook
};

} // namespace toni
