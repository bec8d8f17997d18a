/*
 * Builds small worlds of characters, pickups and boxes without a window and checks what
 * SceneInstances makes of them for drawing. A test places objects, steps the world where time or a
 * removal matters, and calls gather; the figures, colours and per-pass lists it then reads are
 * those of that latest gather. Figures come in the order their characters were made, so the newest
 * is the last. The tests cover outfits, what is drawn at all, cross-fades between clips, culling
 * for the lit and shadow passes, and fading in front of the camera.
 */
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/animator_state.h"
#include "platform/core/appearance.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/physics/camera_clearance.h"
#include "platform/physics/collider.h"
#include "platform/render/model_library.h"
#include "platform/render/scene_instances.h"
#include "platform/render/skeleton_pose.h"
#include "platform/runtime/services.h"
#include "tests/support/test_world.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace toni::testing {
namespace {

// The services go in before a test makes its first object. The world comes from the base class, so
// it is built before `instances` and outlives it.
class SceneInstancesTest : public TestWorld {
protected:
    SceneInstancesTest() { install_services(world); }

    // Made detached and adopted last, so that the collider, model and outfit are all in place when
    // the object joins the world. The world owns it; the reference holds until the test destroys
    // it.
    SceneObject& character(const std::string& name, const std::string& outfit) {
        SceneObject& o = world.create_detached(name, nullptr);
        o.add_component<CapsuleCollider>();
        auto& look = o.add_component<Appearance>();
        look.model = "figure";
        look.outfit = outfit;
        world.adopt(o);
        return o;
    }
    int material(const char* name) const {
        return instances.models().at(instances.humanoid()).material_index(name);
    }
    // The colour the last figure gathered wears in `slot`.
    Color last(const char* slot) {
        // Gathers afresh, so a character added or a colour changed since the last call counts.
        // There must be at least one figure, as the index is the count less one.
        instances.gather(world);
        return instances.figure_color(instances.figure_count() - 1,
                                      static_cast<size_t>(material(slot)));
    }

    SceneInstances instances;
};

// Each kind of character wears its outfit's colours; a soldier's helmet, vest and rifle are
// his own; civilians vary, none in a soldier's olive, unless their appearance gives a shirt.
TEST_F(SceneInstancesTest, CharactersAreToldApartByTheirClothes) {
    const char* const outfits[] = {"player", "soldier", "guard", "policeman", "driver"};
    // Tuples, because a set needs an ordering. Equal shirts collapse into one entry, so two
    // outfits sharing a colour would leave four entries instead of five.
    std::set<std::tuple<float, float, float>> shirts;
    for (const char* outfit : outfits) {
        character(outfit, outfit);
        const Color c = last("shirt");
        shirts.insert({c.x, c.y, c.z});
        // The alpha of a slot tells whether the part is worn: 0 means it is not.
        EXPECT_EQ(last("helmet").w > 0, std::string(outfit) == "soldier") << outfit;
        EXPECT_EQ(last("rifle").w > 0, std::string(outfit) == "soldier") << outfit;
    }
    EXPECT_EQ(shirts.size(), std::size(outfits));

    const Color olive = [&] {
        character("soldier_01", "soldier");
        return last("shirt");
    }();
    std::set<std::tuple<float, float, float>> civilian_shirts;
    // All 25 share one outfit and differ in name and in order of making. Shirts may repeat, as
    // long as six different ones turn up.
    for (int k = 1; k <= 25; ++k) {
        character("civilian_" + std::to_string(k) + "(Clone)", "civilian");
        const Color c = last("shirt");
        civilian_shirts.insert({c.x, c.y, c.z});
        // Distance in RGB, alpha left out: a shirt 0.12 away from the olive in each channel is
        // about 0.21 away and just passes.
        EXPECT_GT(glm::length(Vec3(c) - Vec3(olive)), 0.2f) << k;
        EXPECT_EQ(last("vest").w, 0.0f);
    }
    EXPECT_GE(civilian_shirts.size(), 6u);

    SceneObject& given = character("civilian_03(Clone)", "civilian");
    // Set after the character has joined the world; the gather inside last() still picks it up,
    // and the colour must come through unchanged.
    given.get_component<Appearance>()->color = {0.1f, 0.2f, 0.9f, 1};
    EXPECT_EQ(last("shirt"), Color(0.1f, 0.2f, 0.9f, 1));
}

// A character is drawn for the appearance that asks for one, whatever it stands on; an animator
// alone (a UI panel's) draws nothing. Pickups show their model, turning.
TEST_F(SceneInstancesTest, WhatIsDrawnForAnAppearance) {
    struct Case {
        const char* model;
        bool capsule;
        size_t figures;
    };
    // Each case gets the animator, so the last one has nothing else to be drawn for; the second
    // shows that a figure needs no collider.
    const Case cases[] = {{"figure", true, 1}, {"figure", false, 1}, {nullptr, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model ? c.model : "no appearance");
        SceneObject& o = world.create_detached("someone", nullptr);
        if (c.capsule) o.add_component<CapsuleCollider>();
        o.add_component<Animator>().controller_name = "pause_panel";
        if (c.model) o.add_component<Appearance>().model = c.model;
        world.adopt(o);
        instances.gather(world);
        EXPECT_EQ(instances.figure_count(), c.figures);
        // Destroyed, and a frame run, before the next case, whose count must be of its own object
        // alone.
        world.destroy(o);
        step();
    }

    SceneObject& coin = world.create_object("Coin_red");
    auto& look = coin.add_component<Appearance>();
    look.model = "coin";
    look.spin = true;
    const int id = instances.models().find("coin");
    instances.gather(world);
    ASSERT_EQ(instances.of_model(id).size(), 1u);
    // A copy, since the next gather renews the list it is read from.
    const glm::mat4 before = instances.of_model(id)[0].model;
    step(0.25);
    instances.gather(world);
    EXPECT_NE(instances.of_model(id)[0].model, before) << "it turns";
    // The coin is the only object left, so the one gem counted is what it falls back to.
    look.model = "no such model";
    instances.gather(world);
    EXPECT_EQ(instances.of(MeshKind::gem).size(), 1u) << "a missing model still shows";
}

// A character cross-fades from one clip to the next for its transition's duration: halfway, its
// skin is the two clips' poses blended half and half, unlike either; once it is over, the new
// clip's alone.
TEST_F(SceneInstancesTest, ACharacterCrossFadesForItsTransitionsDuration) {
    const std::string text = R"({
      "parameters": [{"name": "run", "type": "bool"}],
      "default_state": "Idle",
      "states": [{"name": "Idle", "clip": {"name": "Idle", "length": 2.0, "loop": true}},
                 {"name": "Running", "clip": {"name": "Running", "length": 0.8, "loop": true}}],
      "transitions": [{"from": "Idle", "to": "Running", "duration": 0.4,
                       "conditions": [{"parameter": "run", "mode": "true"}]}]})";
    SceneObject& walker = character("civilian_01(Clone)", "civilian");
    auto& animator = walker.add_component<Animator>();
    animator.set_controller(std::make_shared<const AnimatorController>(
        parse_animator_controller(text, "fade", "fade")));
    const ModelData& human = instances.models().at(instances.humanoid());
    // Three vec4 rows a joint. The vector is given this size before skin_rows writes through the
    // bare pointer.
    const size_t rows = human.joints.size() * 3;
    // The skin of the clip `clip` at `seconds`, blended by `weight` towards `other` at
    // `other_seconds`.
    const auto skin = [&](const char* clip, float seconds, const char* other, float other_seconds,
                          float weight) {
        SkeletonPose pose, next;
        // Each clip is sampled over a rest pose of its own. The blend ends up in `pose`, which is
        // the one skinned: weight 0 keeps the first clip, 1 gives the other.
        rest_pose(human, pose);
        sample_clip(*human.clip(clip), seconds, pose);
        rest_pose(human, next);
        sample_clip(*human.clip(other), other_seconds, next);
        blend_pose(pose, next, weight, human.joints.size());
        std::vector<glm::vec4> out(rows);
        skin_rows(human, pose, glm::mat4(1.0f), out.data());
        return out;
    };
    // The walker is the only figure, so its rows start at texel 0. The largest distance is taken
    // rather than a mean, so that one wrong joint is not averaged away.
    const auto largest_difference = [&](const std::vector<glm::vec4>& a) {
        instances.gather(world);
        float d = 0;
        for (size_t k = 0; k < rows; ++k)
            d = std::max(d, glm::length(instances.figure_texels()[k] - a[k]));
        return d;
    };
    // Half a second of Idle first, so that the fade starts from a clip already under way. The next
    // 0.2 s are half of the 0.4 s transition, hence a progress of 0.5.
    step(0.5);
    animator.set_bool("run", true);
    step(0.2);
    // A reference, so the checks after the later step read the state as it is then.
    const AnimatorState& state = *animator.state();
    ASSERT_TRUE(state.in_transition());
    ASSERT_NEAR(state.transition_progress(), 0.5f, 1e-3f);
    // Normalized time counts clip lengths: 0.35 of the 2 s Idle clip is 0.7 s. The next state's
    // time is already in seconds and is used as it is.
    const float idle = static_cast<float>(state.normalized_time() * 2.0);
    const float running = static_cast<float>(state.next_state_time());
    EXPECT_LT(largest_difference(skin("Idle", idle, "Running", running, 0.5f)), 1e-4f);
    // Weights 0 and 1 must miss clearly; otherwise two clips that look alike would let the
    // half-and-half check pass for nothing.
    EXPECT_GT(largest_difference(skin("Idle", idle, "Running", running, 0.0f)), 0.02f);
    EXPECT_GT(largest_difference(skin("Idle", idle, "Running", running, 1.0f)), 0.02f);
    // Now 0.5 s since the parameter was set, past the 0.4 s of the fade.
    step(0.3);
    ASSERT_FALSE(state.in_transition());
    ASSERT_TRUE(state.is_state("Running"));
    // Running loops, so whole rounds are taken off: 1.25 lengths are 1.0 s, which is 0.2 s into
    // the 0.8 s clip.
    const float now = static_cast<float>(std::fmod(state.normalized_time() * 0.8, 0.8));
    EXPECT_LT(largest_difference(skin("Running", now, "Running", now, 0.0f)), 1e-4f);
}

// With a view, each pass gets what it needs: the lit pass what is in view, the shadow map what
// may cast a shadow into the view (the sun falls towards +x and +z). Near characters in view get
// the full mesh, far ones the far mesh.
TEST_F(SceneInstancesTest, EachPassDrawsWhatTheViewNeeds) {
    Culling culling;
    // At z = 10 the view reaches about 9.7 m to either side (10 x tan 0.5 x 16/9). Things a little
    // outside still count as in view: the shed at x = 12.5 in the right-hand case does.
    culling.view_projection =
        glm::perspectiveLH_NO(1.0f, 16.0f / 9.0f, 0.3f, 1000.0f); // looking along +z from 0
    // Measured from z = 14, the place at z = 60 is 46 m away and inside the radius, while z = 150
    // is 136 m away and casts nothing. The one at z = -40 is 54 m away, inside, but its shadows
    // fall far short of the view.
    culling.shadow_centre = {0, 0, 14};
    culling.shadow_radius = 64;
    // Points at the sun, so shadows go the other way: a point h metres up lands 0.45h further
    // along x and 0.3h along z. The top of the 6 m shed lands 2.7 m and 1.8 m on.
    culling.to_light = glm::normalize(Vec3(-0.45f, 1.0f, -0.3f));
    const int lamp = instances.models().find("street_lamp");
    struct Case {
        const char* where;
        Vec3 at;
        size_t lamps, lamp_shadows;
        size_t near, far, figure_shadows;
        size_t boxes, box_shadows;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 10}, 1, 1, 1, 0, 1, 1, 1},
        {"ahead, far", {0, 0, 60}, 1, 1, 0, 1, 1, 1, 1},
        {"ahead, past the shadow map", {0, 0, 150}, 1, 0, 0, 1, 0, 1, 0},
        {"behind, in the shadow map", {0, 0, -40}, 0, 0, 0, 0, 0, 0, 0},
        {"left of the view, its shadow falling in it", {-14, 0, 10}, 1, 1, 0, 0, 1, 0, 1},
        {"right of the view, its shadow falling away", {15.5f, 0, 10}, 1, 1, 0, 0, 0, 1, 1},
        {"far to the side", {300, 0, 10}, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SceneObject& post = world.create_object("lamp");
        post.set_position(c.at);
        post.add_component<Appearance>().model = "street_lamp";
        SceneObject& walker = character("civilian_01(Clone)", "civilian");
        walker.set_position(c.at + Vec3(1, 0, 0));
        SceneObject& shed = world.create_object("shed"); // 2 m wide and 6 m tall
        // Lifted by half its height to stand on the ground. It has no appearance and still counts
        // as a box.
        shed.set_position(c.at + Vec3(-3, 3, 0));
        shed.add_component<BoxCollider>().size = {2, 6, 2};
        instances.gather(world, &culling);
        EXPECT_EQ(instances.of_model(lamp).size(), c.lamps);
        EXPECT_EQ(instances.shadow_of_model(lamp).size(), c.lamp_shadows);
        EXPECT_EQ(instances.near_figures().count, c.near);
        EXPECT_EQ(instances.far_figures().count, c.far);
        EXPECT_EQ(instances.shadow_figures().count, c.figure_shadows);
        // A figure wanted by both passes is held once: ahead, one near figure and one shadow
        // figure make a count of 1, not 2. Left of the view, the shadow alone keeps it.
        EXPECT_EQ(instances.figure_count(), std::max(c.near + c.far, c.figure_shadows));
        EXPECT_EQ(instances.of(MeshKind::box).size(), c.boxes);
        EXPECT_EQ(instances.shadow_of(MeshKind::box).size(), c.box_shadows);
        world.destroy(post);
        world.destroy(walker);
        world.destroy(shed);
        step();
    }
}

// Someone between the drawn camera and whom it follows is drawn see-through; the rest solid.
TEST_F(SceneInstancesTest, ACharacterInTheCamerasWayIsDrawnFaded) {
    SceneObject& toni = character("Toni", "player");
    SceneObject& camera = world.create_object("player_camera");
    camera.set_parent(&toni, false);
    // The straight line from here to Toni's origin passes z = -2.5 at a height of 1.25 m, where
    // the first civilian stands; the second is 6 m to the side.
    camera.set_local_position({0, 3, -6});
    camera.add_component<Camera>();
    auto& clearance = camera.add_component<CameraClearance>();
    // Both civilians are put on this layer, so only where they stand can tell them apart.
    clearance.fading_mask = LayerMask::of({LayerTable::shared().index_of("civilians")});
    SceneObject& in_the_way = character("civilian_01", "civilian");
    in_the_way.set_layer(LayerTable::shared().index_of("civilians"));
    in_the_way.set_position({0, 0, -2.5f});
    in_the_way.get_component<CapsuleCollider>()->center = {0, 0.9f, 0}; // standing on the ground
    SceneObject& aside = character("civilian_02", "civilian");
    aside.set_layer(LayerTable::shared().index_of("civilians"));
    aside.set_position({6, 0, -2.5f});
    // A few frames for the fade to get going; the check asks for an alpha below 1, not for a final
    // value.
    for (int i = 0; i < 3; ++i) step();
    instances.gather(world);
    ASSERT_EQ(instances.figure_count(), 3u); // in the order they were made
    const auto shirt = static_cast<size_t>(material("shirt"));
    EXPECT_EQ(instances.figure_color(0, shirt).w, 1.0f) << toni.name();
    EXPECT_LT(instances.figure_color(1, shirt).w, 1.0f) << in_the_way.name();
    EXPECT_EQ(instances.figure_color(2, shirt).w, 1.0f) << aside.name();
}

} // namespace
} // namespace toni::testing
