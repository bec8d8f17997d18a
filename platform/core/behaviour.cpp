/*
 * Hands sequences to the world, with this behaviour as owner.
 */
#include "platform/core/behaviour.h"

#include "platform/core/world.h"

namespace toni {

void Behaviour::start_sequence(Sequence sequence) {
    world().start_sequence(*this, std::move(sequence));
}

} // namespace toni
