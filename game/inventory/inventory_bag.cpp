/*
 * Records collected mission items and mirrors them in a panel of six slots. start caches the slot
 * objects and their images, which the other steps rely on. Collecting_Execution then raises the
 * count in GameManager, derives the slot from it, sets the picture and starts two sequences, one
 * for the panel and one for the message.
 */
#include "game/inventory/inventory_bag.h"

#include "game/inventory/slot_panel.h"

#include "game/shared/log_panel.h"
#include "game/state/GameManager.h"
#include "game/state/settings_keys.h"

#include <algorithm>
#include <stdexcept>

namespace toni {

namespace {
const char* const k_collected_en = "Collected, comeback to our base";
const char* const k_collected_ar = "  لقد حصلنا عليها عد الى المقر ";
} // namespace

void inventory_bag::declare(TypeBuilder<inventory_bag>& t) {
    t.field("inventory_panel", &inventory_bag::inventory_panel)
        .field("inventory_Sprites", &inventory_bag::inventory_Sprites, k_mission_item_count)
        .field("Default_Sprite", &inventory_bag::Default_Sprite)
        .field("txt_Log", &inventory_bag::txt_Log)
        .check([](const inventory_bag& b) -> std::string {
            // An unset panel is counted as having enough slots and passes here; start throws for
            // it instead.
            const int n = b.inventory_panel ? b.inventory_panel->child_count() : k_slots;
            if (n >= k_slots) return "";
            return "field 'inventory_panel': needs " + std::to_string(k_slots) +
                   " slot children, has " + std::to_string(n);
        });
}

// Maps a slot number to one of the separate image fields through a table of member pointers. The
// index is not checked, so callers must keep it within 0 to 5.
Ref<Image>& inventory_bag::image_of_slot(int slot) {
    static constexpr Ref<Image> inventory_bag::*k_images[k_slots] = {
        &inventory_bag::images_1, &inventory_bag::images_2, &inventory_bag::images_3,
        &inventory_bag::images_4, &inventory_bag::images_5, &inventory_bag::images_6};
    return this->*k_images[slot];
}

void inventory_bag::start() {
    if (!inventory_panel)
        throw std::runtime_error("inventory_bag on '" + object().name() + "': no inventory_panel");
    // Child order in the panel fixes the slot numbers: child 0 takes the first item. A gap or a
    // child without an image stops start here, so later code can use the cached references
    // directly.
    for (int i = 0; i < k_slots; ++i) {
        SceneObject* slot = inventory_panel->child(i);
        Image* image = slot ? slot->get_component<Image>() : nullptr;
        if (!image)
            throw std::runtime_error("bag panel '" + inventory_panel->name() + "': slot " +
                                     std::to_string(i) + " is missing or has no image");
        inventory_img_adapters[static_cast<size_t>(i)] = slot;
        image_of_slot(i) = image;
    }
}

void inventory_bag::Collecting_Execution(const std::string& collected_obj_name) {
    // The count lives in GameManager, not in this bag, so slots continue from whatever value it
    // already holds.
    const int count = ++GameManager::inventory_collected_in_current_mission;
    GameManager::Register_int_in_Pref(std::string(k_inventory_collected_in_current_mission.name),
                                      count);
    GameManager::add_to_my_invevtory_bag_by_name(collected_obj_name);
    // The third item makes the count 3 and goes into slot 2.
    const int slot = count - 1;
    // A bag holds six pictures; a seventh item in one mission is still counted and listed.
    if (slot >= 0 && slot < k_slots)
        inventory_img_adapters[static_cast<size_t>(slot)]->set_active(true);
    // Needs no range test of its own: sprite_pos ignores a slot of 6 or more.
    sprite_pos(index_of_inventory_type(collected_obj_name), slot);
    start_sequence(show_inventory_panel());
    start_sequence(Write_Log(k_collected_en, k_collected_ar, k_message_seconds));
}

// Clears the display but not the count. If three items were counted before the reset, the next one
// still goes into slot 3.
void inventory_bag::reset_inventory_panel() {
    for (int i = 0; i < k_slots; ++i) {
        image_of_slot(i)->set_sprite(Default_Sprite);
        inventory_img_adapters[static_cast<size_t>(i)]->set_active(false);
    }
    inventory_panel->set_active(false);
}

int inventory_bag::index_of_inventory_type(const std::string& name) const {
    // k_no_type is 999, far beyond the catalogue, so an unknown name cannot pass for a real item's
    // index.
    return index_in(inventory_names_in_game, name, k_no_type);
}

void inventory_bag::sprite_pos(int inventory_sprite_type, int adapter_nu) {
    if (adapter_nu < 0 || adapter_nu >= k_slots) return;
    // A name outside the catalogue has no sprite: its slot shows the empty picture.
    image_of_slot(adapter_nu)
        ->set_sprite(slot_sprite(inventory_Sprites, inventory_sprite_type, Default_Sprite));
}

Sequence inventory_bag::show_inventory_panel() {
    return show_slot_panel(inventory_img_adapters, inventory_panel,
                           GameManager::inventory_wanted_in_this_mission, k_panel_seconds);
}

Sequence inventory_bag::Write_Log(std::string msj_en, std::string msj_ar, float display_seconds) {
    // The language is read at each call, so a changed setting applies from the next message on.
    return log_panel_message(txt_Log, stored_language_is_arabic(k_language), std::move(msj_en),
                             std::move(msj_ar), display_seconds, LogPanelEnd::empty_text);
}

} // namespace toni
