/*
 * Turns the player's first touch into one pickup: on_collision_enter filters the contact, and
 * co_collision credits the bag, gives feedback and later removes the item.
 */
#include "game/inventory/an_inventory.h"

#include "game/inventory/inventory_bag.h"
#include "platform/audio/sound_cue.h"
#include "platform/core/feedback.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <stdexcept>

namespace toni {

void an_inventory::on_collision_enter(SceneObject& other) {
    if (!other.compare_tag(Player) || collsion_happened) return;
    // Set before the sequence starts, as the item stays in the scene during the delay and could be
    // hit again.
    collsion_happened = true;
    log_debug("player got inventory");
    start_sequence(co_collision(other));
}

Sequence an_inventory::co_collision(Ref<SceneObject> other) {
    auto* bag = other->get_component<inventory_bag>();
    if (!bag) throw std::runtime_error("'" + other->name() + "' has no inventory_bag");
    // The bag looks items up by the root's name, not the collider object's.
    Ref<SceneObject> item = object().root();
    bag->Collecting_Execution(item->name());
    post_feedback(world(), FeedbackKind::pickup, item->position());
    play_cue(*other, "pickup");
    co_await wait_seconds(k_destroy_delay);
    world().destroy(*item);
}

} // namespace toni
