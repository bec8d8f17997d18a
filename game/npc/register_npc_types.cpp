/*
 * Adds seven character behaviours to the shared registry, each under a string equal to its class
 * name; the string is written separately from the template argument, so renaming a class does not
 * change the name used to look it up.
 */
#include "game/npc/register_npc_types.h"

#include "game/npc/CivilianBehaviour.h"
#include "game/npc/EnemyVisibility.h"
#include "game/npc/Patrol.h"
#include "game/npc/man1_behaviour.h"
#include "game/npc/police_border.h"
#include "game/npc/testnav.h"
#include "game/shared/mThirdPersonCharacter.h"
#include "platform/core/registry.h"

namespace toni {

void register_npc_types() {
    Registry& r = Registry::shared();
    r.add<mThirdPersonCharacter>("mThirdPersonCharacter");
    r.add<CivilianBehaviour>("CivilianBehaviour");
    r.add<testnav>("testnav");
    r.add<Patrol>("Patrol");
    r.add<police_border>("police_border");
    r.add<man1_behaviour>("man1_behaviour");
    r.add<EnemyVisibility>("EnemyVisibility");
}

} // namespace toni
