#include "platform/animation/animator.h"
#include "platform/core/appearance.h"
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

    SceneObject& character(const std::string& name, const std::string& outfit) {
        SceneObject& o = world.create_detached(name, nullptr);
        o.add_component<CapsuleCollider>();
        o.add_component<Animator>().controller_name = outfit;
        auto& look = o.add_component<Appearance>();
        look.model = "figure";
        look.outfit = outfit;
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

// Each kind of character wears its outfit's colours; civilians each a shirt of their own, unless
// their appearance gives one.
TEST_F(SceneInstancesTest, CharactersAreToldApartByTheirClothes) {
    const char* const outfits[] = {"player", "soldier", "guard", "policeman", "driver"};
    std::set<std::tuple<float, float, float>> shirts;
    float x = 0;
    for (const char* outfit : outfits) {
        SceneObject& o = character(outfit, outfit);
        o.set_position({x += 10, 0, 0});
        const Color c = shirt_of(o);
        shirts.insert({c.x, c.y, c.z});
    }
    EXPECT_EQ(shirts.size(), std::size(outfits));

    SceneObject& given = character("civilian_03(Clone)", "civilian");
    given.set_position({x += 10, 0, 0});
    given.get_component<Appearance>()->color = {0.1f, 0.2f, 0.9f, 1};
    EXPECT_EQ(shirt_of(given), Color(0.1f, 0.2f, 0.9f, 1));

    std::set<std::tuple<float, float, float>> civilian_shirts;
    for (const char* name : {"Civillian", "civilian_07(Clone)", "civilian_12(Clone)"}) {
        SceneObject& o = character(name, "civilian");
        o.set_position({x += 10, 0, 0});
        const Color c = shirt_of(o);
        civilian_shirts.insert({c.x, c.y, c.z});
    }
    EXPECT_EQ(civilian_shirts.size(), 3u);
}

// A figure is a torso and a head (boxes) and four limbs, drawn for the appearance that asks for
// one, whatever it stands on or plays; an animator alone (a UI panel's) draws nothing.
TEST_F(SceneInstancesTest, WhatIsDrawnAsAFigure) {
    struct Case {
        const char* model;
        bool capsule;
        size_t limbs;
    };
    const Case cases[] = {{"figure", true, 4}, {"figure", false, 4}, {nullptr, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model ? c.model : "no appearance");
        SceneObject& o = world.create_detached("someone", nullptr);
        if (c.capsule) o.add_component<CapsuleCollider>();
        o.add_component<Animator>().controller_name = "pause_panel";
        if (c.model) o.add_component<Appearance>().model = c.model;
        world.adopt(o);
        instances.gather(world);
        EXPECT_EQ(instances.of(MeshKind::limb).size(), c.limbs);
        EXPECT_EQ(instances.of(MeshKind::box).size(), c.limbs / 2);
        world.destroy(o);
        step();
    }
}

} // namespace
} // namespace toni::testing
