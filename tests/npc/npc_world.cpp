/*
 * Assembles the physical objects that NPC tests stand on and walk with; each helper builds its
 * object detached, completes it and only then hands it to the world.
 */
#include "tests/npc/npc_world.h"

#include "game/npc/register_npc_types.h"
#include "game/shared/mThirdPersonCharacter.h"
#include "platform/animation/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/services.h"

namespace toni::testing {

NpcWorld::NpcWorld() {
    install_services(world);
    register_platform_types();
    register_npc_types();
}

SceneObject& NpcWorld::box(const std::string& name, const Vec3& centre, const Vec3& size) {
    auto& o = world.create_detached(name, nullptr);
    o.set_position(centre);
    o.add_component<BoxCollider>().size = size;
    // Adoption comes last, so the object goes live with its position and collider size already
    // set.
    world.adopt(o);
    return o;
}

SceneObject& NpcWorld::ground(const Vec3& size) {
    // The default height of 1 puts the centre at y = -0.5.
    return box("ground", {0, -size.y / 2, 0}, size);
}

SceneObject& NpcWorld::character(const std::string& name, const Vec3& feet,
                                 const char* controller) {
    auto& o = world.create_detached(name, nullptr);
    o.set_position(feet);
    auto& capsule = o.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    // Half the height, so the capsule spans 0 to 1.8 above the feet.
    capsule.center = {0, 0.9f, 0};
    o.add_component<Rigidbody>();
    o.add_component<Animator>().controller_name = controller;
    o.add_component<mThirdPersonCharacter>();
    world.adopt(o);
    return o;
}

} // namespace toni::testing
