/*
 * Handles what the player touches: coins, lamps and jars are collected, while a skull turns the
 * scene to night. on_trigger_enter sorts contacts by tag, and take_pickup counts the object, fills
 * a panel slot, gives feedback and destroys it. The panel and log messages run as sequences beside
 * the game. start must have cached the slots before the first pickup or reset.
 */
#include "game/inventory/playerinventory.h"

#include "game/inventory/slot_panel.h"
#include "platform/audio/sound_cue.h"
#include "platform/core/feedback.h"

#include "game/inventory/pickup_types.h"
#include "game/shared/log_panel.h"
#include "game/state/GameManager.h"
#include "game/state/settings_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <stdexcept>

namespace toni {

namespace {
// Has no Arabic counterpart: skull_trap passes an empty string in its place.
const char* const k_skull_warning = "Oooh ! don't touch skulls again it contains Voodoo";
} // namespace

void playerinventory::declare(TypeBuilder<playerinventory>& t) {
    t.field("SkyNight", &playerinventory::SkyNight)
        .field("inventory_panel", &playerinventory::inventory_panel)
        .field("inventory_Sprites", &playerinventory::inventory_Sprites, k_pickup_type_count)
        .field("Default_Sprite", &playerinventory::Default_Sprite)
        .field("txt_Log", &playerinventory::txt_Log)
        .operation("reset_inventory_panel", &playerinventory::reset_inventory_panel)
        .check([](const playerinventory& p) -> std::string {
            // An unset panel passes this check and is reported by start. The checks run in turn,
            // and the first failure is the one returned.
            const int n = p.inventory_panel ? p.inventory_panel->child_count() : k_slots;
            if (n < k_slots)
                return "field 'inventory_panel': needs " + std::to_string(k_slots) +
                       " slot children, has " + std::to_string(n);
            // skull_trap switches the children of SkyNight's parent. Without a parent it would
            // follow a null pointer, and under another parent it would hide unrelated objects, so
            // the holder must be a root object with the expected name.
            const SceneObject* holder = p.SkyNight ? p.SkyNight->parent() : nullptr;
            if (p.SkyNight && (!holder || holder->parent() || holder->name() != k_sky_holder))
                return "field 'SkyNight': must be a child of the root object \"" +
                       std::string(k_sky_holder) + "\"";
            return "";
        });
}

// The eight image fields are reached by number through member pointers. The slot must be 0 to 7,
// as nothing here checks it.
Ref<Image>& playerinventory::image_of_slot(int slot) {
    static constexpr Ref<Image> playerinventory::*k_images[k_slots] = {
        &playerinventory::images_1, &playerinventory::images_2, &playerinventory::images_3,
        &playerinventory::images_4, &playerinventory::images_5, &playerinventory::images_6,
        &playerinventory::images_7, &playerinventory::images_8};
    return this->*k_images[slot];
}

void playerinventory::start() {
    if (!inventory_panel)
        throw std::runtime_error("playerinventory on '" + object().name() +
                                 "': no inventory_panel");
    // Fills both caches from the panel's first eight children, in child order. Throwing on a bad
    // slot lets take_pickup and reset_inventory_panel use the entries without null checks.
    for (int i = 0; i < k_slots; ++i) {
        SceneObject* slot = inventory_panel->child(i);
        Image* image = slot ? slot->get_component<Image>() : nullptr;
        if (!image)
            throw std::runtime_error("pickup panel '" + inventory_panel->name() + "': slot " +
                                     std::to_string(i) + " is missing or has no image");
        inventory_img_adapters[static_cast<size_t>(i)] = slot;
        image_of_slot(i) = image;
    }
}

// The first matching tag decides, and an object with none of these tags is ignored.
void playerinventory::on_trigger_enter(Collider& other) {
    SceneObject& pickup = other.object();
    if (pickup.compare_tag("coin")) {
        take_pickup(pickup, "Player Collected coin");
        log_debug("Player earned coin");
    } else if (pickup.compare_tag("lamp")) {
        log_debug("Player got a lamp");
        take_pickup(pickup, "Player Collected lamp");
    } else if (pickup.compare_tag("jar")) {
        log_debug("Player got a jar");
        take_pickup(pickup, "Player Collected jar");
    } else if (pickup.compare_tag("skull")) {
        skull_trap();
    }
}

// Takes one pickup from count to removal. The object's name serves both as its entry in the list
// and as its type for choosing the picture.
void playerinventory::take_pickup(SceneObject& pickup, const char* message_en) {
    const int count = ++inventory_collected_in_current_mission;
    my_invevtory_bag_by_name.push_back(pickup.name());
    // Count 1 fills slot 0 and count 8 fills slot 7. Count 9 gives slot 8, which the test below
    // and sprite_pos both turn away.
    const int slot = count - 1;
    // The panel holds eight pictures; a ninth pickup is still taken, counted and listed.
    if (slot < k_slots) inventory_img_adapters[static_cast<size_t>(slot)]->set_active(true);
    sprite_pos(index_of_inventory_type(pickup.name()), slot);
    post_feedback(world(), FeedbackKind::pickup, pickup.position());
    // Played on this object, which stays, and not on the pickup, which is about to be destroyed.
    play_cue(object(), "pickup");
    // Comes after the steps that read the pickup's name and position; the sequences below do not
    // use it.
    world().destroy(pickup);
    start_sequence(show_inventory_panel());
    // Pickup messages have no Arabic text: in Arabic the label stays empty while they last.
    start_sequence(Write_Log(message_en, "", k_pickup_message_seconds));
}

// Leaves the skull in place and the count unchanged, so touching a skull again repeats the
// warning.
void playerinventory::skull_trap() {
    log_debug("Night");
    // The declared check accepts an unset SkyNight, so its absence is caught here, before the
    // parent is used.
    if (!SkyNight) throw std::runtime_error("playerinventory: no SkyNight");
    // Night for the rest of the scene: nothing puts the day back.
    for (SceneObject* sky : SkyNight->parent()->children()) sky->set_active(sky == SkyNight.get());
    start_sequence(Write_Log(k_skull_warning, "", k_skull_message_seconds));
}

// Also offered to scene files as an operation. It empties and hides the slots but keeps the count
// and the list of names, so the next pickup takes the slot after the last one counted.
void playerinventory::reset_inventory_panel() {
    for (int i = 0; i < k_slots; ++i) {
        image_of_slot(i)->set_sprite(Default_Sprite);
        inventory_img_adapters[static_cast<size_t>(i)]->set_active(false);
    }
    inventory_panel->set_active(false);
}

int playerinventory::index_of_inventory_type(const std::string& name) const {
    // "Coin_green" gives 2 and "lamp" gives 24; a name not in the table gives k_no_type.
    return index_in(k_pickup_types, name, k_no_type);
}

void playerinventory::sprite_pos(int inventory_sprite_type, int adapter_nu) {
    // Slots outside 0 to 7 are dropped silently, which lets take_pickup call this for a ninth
    // pickup.
    if (adapter_nu < 0 || adapter_nu >= k_slots) return;
    // A name outside the type table has no sprite: its slot shows the empty picture.
    image_of_slot(adapter_nu)
        ->set_sprite(slot_sprite(inventory_Sprites, inventory_sprite_type, Default_Sprite));
}

Sequence playerinventory::show_inventory_panel() {
    // The number passed on is the mission's wanted count, not the number of pickups taken so far.
    return show_slot_panel(inventory_img_adapters, inventory_panel,
                           GameManager::inventory_wanted_in_this_mission, k_panel_seconds);
}

Sequence playerinventory::Write_Log(std::string msj_en, std::string msj_ar, float display_seconds) {
    // The stored language is looked up for each message, and the label is emptied at the end, not
    // hidden, ready for the next one.
    return log_panel_message(txt_Log, stored_language_is_arabic(k_language), std::move(msj_en),
                             std::move(msj_ar), display_seconds, LogPanelEnd::empty_text);
}

} // namespace toni
