#include "platform/animation/animator.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/physics/camera_clearance.h"
#include "platform/physics/collider.h"
#include "platform/render/scene_instances.h"
#include "platform/runtime/services.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace toni::testing {
namespace {

class SceneInstancesTest : public TestWorld {
protected:
    SceneInstancesTest() { install_services(world); }

    SceneObject& character(const std::string& name, const std::string& controller) {
        SceneObject& o = world.create_detached(name, nullptr);
        o.add_component<CapsuleCollider>();
        o.add_component<Animator>().controller_name = controller;
        world.adopt(o);
        return o;
    }
    // The shirt: the torso is the first box of a figure.
    Color shirt_of(const SceneObject& figure) {
        instances.gather(world);
        for (const MeshInstance& m : instances.of(MeshKind::box))
            if (glm::length(Vec3(m.model[3]) - figure.position()) < 1.5f) return m.color;
        ADD_FAILURE() << "no torso for " << figure.name();
        return {};
    }

    SceneInstances instances;
};

// Each kind of character wears its own colours; civilians each a shirt of their own.
TEST_F(SceneInstancesTest, CharactersAreToldApartByTheirClothes) {
    const char* const controllers[] = {"player", "soldier", "guard", "policeman", "driver"};
    std::set<std::tuple<float, float, float>> shirts;
    float x = 0;
    for (const char* controller : controllers) {
        SceneObject& o = character(controller, controller);
        o.set_position({x += 10, 0, 0});
        const Color c = shirt_of(o);
        shirts.insert({c.x, c.y, c.z});
    }
    EXPECT_EQ(shirts.size(), std::size(controllers));

    std::set<std::tuple<float, float, float>> civilian_shirts;
    for (const char* name : {"Civillian", "civilian_07(Clone)", "civilian_12(Clone)"}) {
        SceneObject& o = character(name, "civilian");
        o.set_position({x += 10, 0, 0});
        const Color c = shirt_of(o);
        civilian_shirts.insert({c.x, c.y, c.z});
    }
    EXPECT_EQ(civilian_shirts.size(), 3u);
}

// A figure is a torso and a head (boxes) and four limbs: an animator on a capsule, or one
// playing a character's controller without a capsule (the dancers); a UI panel's animator is
// no figure.
TEST_F(SceneInstancesTest, WhatIsDrawnAsAFigure) {
    struct Case {
        const char* controller;
        bool capsule;
        size_t limbs;
    };
    const Case cases[] = {{"player", true, 4},
                          {"dancer", false, 4},
                          {"pause_panel", false, 0},
                          {"pause_panel", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        SceneObject& o = world.create_detached("someone", nullptr);
        if (c.capsule) o.add_component<CapsuleCollider>();
        o.add_component<Animator>().controller_name = c.controller;
        world.adopt(o);
        instances.gather(world);
        EXPECT_EQ(instances.of(MeshKind::limb).size(), c.limbs);
        EXPECT_EQ(instances.of(MeshKind::box).size(), c.limbs / 2);
        world.destroy(o);
        step();
    }
}

// Someone between the drawn camera and whom it follows is drawn see-through; the rest solid.
TEST_F(SceneInstancesTest, ACharacterInTheCamerasWayIsDrawnFaded) {
    SceneObject& toni = character("Toni", "player");
    SceneObject& camera = world.create_object("player_camera");
    camera.set_parent(&toni, false);
    camera.set_local_position({0, 3, -6});
    camera.add_component<Camera>();
    auto& clearance = camera.add_component<CameraClearance>();
    clearance.fading_mask = LayerMask::of({LayerTable::shared().index_of("civilians")});
    SceneObject& in_the_way = character("civilian_01", "civilian");
    in_the_way.set_layer(LayerTable::shared().index_of("civilians"));
    in_the_way.set_position({0, 0, -2.5f});
    in_the_way.get_component<CapsuleCollider>()->center = {0, 0.9f, 0}; // standing on the ground
    SceneObject& aside = character("civilian_02", "civilian");
    aside.set_layer(LayerTable::shared().index_of("civilians"));
    aside.set_position({6, 0, -2.5f});
    for (int i = 0; i < 3; ++i) step();
    EXPECT_LT(shirt_of(in_the_way).w, 1.0f);
    EXPECT_EQ(shirt_of(aside).w, 1.0f);
    EXPECT_EQ(shirt_of(toni).w, 1.0f);
}

} // namespace
} // namespace toni::testing
