#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/registry.h"
#include "tests/support/test_world.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace toni {
namespace {

using testing::TestWorld;

class SceneObjectTest : public TestWorld {};

TEST_F(SceneObjectTest, FindSeesOnlyActiveObjects) {
    auto& a = world.create_object("A");
    auto& b = world.create_detached("B", &a);
    world.create_detached("C", &b);
    EXPECT_EQ(world.find("C"), b.child(0));
    EXPECT_EQ(world.find("A/B/C"), b.child(0));
    EXPECT_EQ(world.find("B/C"), b.child(0)); // the head may be anywhere
    EXPECT_EQ(world.find("/B/C"), nullptr);   // unless the path is rooted
    EXPECT_EQ(world.find("/A/B"), &b);
    b.set_active(false);
    EXPECT_EQ(world.find("C"), nullptr);
    EXPECT_EQ(world.find("B"), nullptr);
    EXPECT_EQ(a.child(0), &b); // children by index count inactive ones
    b.set_active(true);
    EXPECT_NE(world.find("C"), nullptr);
}

TEST_F(SceneObjectTest, FindWithSeveralMatchesTakesTheEarliest) {
    auto& first = world.create_object("twin");
    world.create_object("twin");
    EXPECT_EQ(world.find("twin"), &first);
}

TEST_F(SceneObjectTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    struct Destroyer : Behaviour {
        Ref<SceneObject> victim;
        bool seen_after = false;
        void update() override {
            if (!victim) return;
            world().destroy(*victim);
            seen_after = world().find("victim") != nullptr;
        }
    };
    auto& parent = world.create_object("parent");
    world.create_detached("first", &parent);
    auto& victim = world.create_detached("victim", &parent);
    auto& child = world.create_detached("grandchild", &victim);
    world.create_detached("last", &parent);
    auto& d = world.create_object("d").add_component<Destroyer>();
    d.victim = victim;
    Ref<SceneObject> child_ref(child);
    step();
    EXPECT_TRUE(d.seen_after); // still found in the frame it was destroyed
    EXPECT_FALSE(d.victim);
    EXPECT_FALSE(child_ref); // children go with it
    ASSERT_EQ(parent.child_count(), 2);
    EXPECT_EQ(parent.child(1)->name(), "last"); // later siblings moved down only now
}

TEST_F(SceneObjectTest, TransformsFollowTheLeftHandedConventions) {
    auto& o = world.create_object("o");
    o.set_rotation(euler(0, 90, 0));
    EXPECT_NEAR(o.forward().x, 1.0f, 1e-6);
    EXPECT_NEAR(o.forward().z, 0.0f, 1e-6);
    o.set_rotation(k_identity);
    o.rotate({0, 30, 0}); // a positive turn is clockwise from above: towards +x
    EXPECT_GT(o.forward().x, 0.4f);
    auto& child = world.create_detached("child", &o);
    o.set_position({1, 0, 0});
    o.set_rotation(euler(0, 90, 0));
    child.set_local_position({0, 0, 2});
    const Vec3 p = child.position();
    EXPECT_NEAR(p.x, 3.0f, 1e-5);
    EXPECT_NEAR(p.z, 0.0f, 1e-5);
    child.set_position({1, 5, -2});
    EXPECT_NEAR(child.local_position().y, 5.0f, 1e-5);
    EXPECT_NEAR(child.position().z, -2.0f, 1e-5);
    const Vec3 e = euler_angles(euler(10, 250, 30));
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 250, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

// A turn about y alone is worked out without the products with the two identity turns; it must
// give the very bits the products give, or replays of recorded games would drift.
TEST(EulerTest, TurnAboutYAloneGivesTheBitsOfTheFullProduct) {
    auto full_product = [](float x, float y, float z) {
        return axis_turn(y, Vec3(0, 1, 0)) * axis_turn(x, Vec3(1, 0, 0)) *
               axis_turn(z, Vec3(0, 0, 1));
    };
    auto bits = [](const Quat& q) {
        return std::array<std::uint32_t, 4>{
            std::bit_cast<std::uint32_t>(q.w), std::bit_cast<std::uint32_t>(q.x),
            std::bit_cast<std::uint32_t>(q.y), std::bit_cast<std::uint32_t>(q.z)};
    };
    std::vector<float> angles = {0.0f,
                                 -0.0f,
                                 1e-45f,
                                 -1e-45f,
                                 1e-30f,
                                 180.0f,
                                 -180.0f,
                                 360.0f,
                                 -540.0f,
                                 1e30f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    std::uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        const float any = std::bit_cast<float>(state);
        angles.push_back(any);
        angles.push_back(static_cast<float>(static_cast<std::int32_t>(state)) * 1e-6f);
    }
    for (float y : angles) {
        ASSERT_EQ(bits(euler_y(y)), bits(full_product(0.0f, y, 0.0f))) << "y " << y;
        for (float x : {0.0f, -0.0f})
            for (float z : {0.0f, -0.0f})
                ASSERT_EQ(bits(euler(x, y, z)), bits(full_product(x, y, z)))
                    << "y " << y << " x " << x << " z " << z;
    }
}

struct Holder : Behaviour {
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    int awakes = 0;
    void on_awake() override { ++awakes; }
    static void declare(TypeBuilder<Holder>& t) {
        t.field("inside", &Holder::inside)
            .field("outside", &Holder::outside)
            .field("awakes", &Holder::awakes);
    }
};

TEST_F(SceneObjectTest, InstantiateCopiesAHierarchyAndPointsItsReferencesAtTheCopy) {
    Registry::shared().add<Holder>("Holder");
    auto& outside = world.create_object("outside");
    auto& original = world.create_object("soldier");
    original.set_local_scale({2, 2, 2});
    auto& gun = world.create_detached("gun", &original);
    auto& h = original.add_component<Holder>();
    h.inside = gun;
    h.outside = outside;
    auto& copy = world.instantiate(original, {5, 0.6f, 5}, euler(0, 45, 0));
    EXPECT_EQ(copy.name(), "soldier(Clone)");
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.local_scale(), Vec3(2, 2, 2));
    EXPECT_EQ(copy.position(), Vec3(5, 0.6f, 5));
    auto* hc = copy.get_component<Holder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->awakes,
              2); // the original's count carried over, plus its own awake inside the call
    EXPECT_EQ(hc->inside.get(), copy.child(0));
    EXPECT_EQ(hc->outside.get(), &outside);
}

// A component as a designer would write one: fields declared to the registry, runtime state
// beside them, and no copy code anywhere (components cannot be copied any other way).
struct Crate : Behaviour {
    float weight = 1;                   // declared first
    std::vector<Ref<SceneObject>> lids; // added later, declared with the others
    std::string label;                  // added later still
    std::unique_ptr<int> runtime_state; // taken at awake; a copy starts without it
    void on_awake() override { runtime_state = std::make_unique<int>(7); }
    static void declare(TypeBuilder<Crate>& t) {
        t.field("weight", &Crate::weight).field("lids", &Crate::lids).field("label", &Crate::label);
    }
};

TEST_F(SceneObjectTest, ACopyGetsEveryDeclaredFieldAndNoneOfTheRuntimeState) {
    static_assert(!std::is_copy_constructible_v<Crate>);
    Registry::shared().add<Crate>("Crate");
    auto& original = world.create_object("crate");
    auto& lid = world.create_detached("lid", &original);
    auto& crate = original.add_component<Crate>();
    crate.weight = 4;
    crate.lids = {lid, Ref<SceneObject>(original)};
    crate.label = "fragile";
    crate.set_enabled(false);
    ASSERT_NE(crate.runtime_state, nullptr);

    auto* copy = world.instantiate(original, {0, 0, 0}, k_identity).get_component<Crate>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->weight, 4);
    EXPECT_EQ(copy->label, "fragile");
    ASSERT_EQ(copy->lids.size(), 2u);
    EXPECT_EQ(copy->lids[0].get(), copy->object().child(0)) << "points inside the copy";
    EXPECT_EQ(copy->lids[1].get(), &copy->object());
    EXPECT_FALSE(copy->enabled());
    EXPECT_EQ(*copy->runtime_state, 7) << "its own, from its own awake";
    EXPECT_NE(copy->runtime_state, crate.runtime_state);
}

struct Base : Object {};
struct Derived : Base {};

TEST(RefTest, ConvertsUpwardOnlyAndAssertsOnAStaleTarget) {
    static_assert(std::is_constructible_v<Ref<Base>, Ref<Derived>>);
    static_assert(!std::is_constructible_v<Ref<Derived>, Ref<Base>>);
    auto d = std::make_unique<Derived>();
    Ref<Derived> ref(d.get());
    Ref<Base> up = ref;
    EXPECT_EQ(up.get(), d.get());
    d.reset();
    EXPECT_EQ(up.get(), nullptr);
#ifndef NDEBUG
    EXPECT_DEATH((void)*up, "destroyed or missing");
#endif
}

// A cache beside a reference answers as the reference would: after the reference is pointed
// elsewhere, after its object dies, and after an empty answer, when a new object comes.
TEST(RefTest, ACacheAnswersAsItsReferenceDoes) {
    auto a = std::make_unique<Derived>();
    auto b = std::make_unique<Derived>();
    Ref<Base> ref(a.get());
    RefCache<Base> cache;
    EXPECT_EQ(cache.get(ref), a.get());
    EXPECT_EQ(cache.get(ref), a.get());
    ref = Ref<Base>(b.get());
    EXPECT_EQ(cache.get(ref), b.get());
    a.reset(); // another object's end
    EXPECT_EQ(cache.get(ref), b.get());
    b.reset();
    EXPECT_EQ(cache.get(ref), nullptr);
    ref = nullptr;
    EXPECT_EQ(cache.get(ref), nullptr);
    auto c = std::make_unique<Derived>();
    ref = Ref<Base>(c.get());
    EXPECT_EQ(cache.get(ref), c.get());
}

} // namespace
} // namespace toni
