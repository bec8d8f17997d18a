#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "tests/physics/characters.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace toni {
namespace {

// Where everything stands after a crowd has pushed through itself for a while: dynamic
// characters packed close enough to shove each other (capsule pairs, reach triggers) and
// kinematic walkers teleported among them every step, enough of each for the bodies' sync,
// their boxes and the contact tests to be shared among the workers, in small chunks.
std::vector<float> crowd_after_steps(int threads) {
    set_worker_threads(threads);
    set_small_chunks(true);
    World world;
    auto& physics = world.add_system<PhysicsSystem>();
    SceneObject& ground = world.create_object("ground");
    ground.set_position(Vec3(0.0f, -0.5f, 0.0f));
    ground.add_component<BoxCollider>().size = Vec3(200.0f, 1.0f, 200.0f);
    std::vector<Rigidbody*> pushed;
    for (int i = 0; i < 320; ++i)
        pushed.push_back(&test::add_character(world, Vec3(0.7f * static_cast<float>(i % 16), 0.0f,
                                                          0.7f * static_cast<float>(i / 16))));
    // Apart from the walkers, pairs that shove each other: islands of their own, solved apart.
    for (int i = 0; i < 400; ++i)
        pushed.push_back(&test::add_character(
            world,
            Vec3(30.0f + 2.5f * static_cast<float>(i / 2 % 20) + 0.5f * static_cast<float>(i % 2),
                 0.0f, -60.0f + 3.0f * static_cast<float>(i / 40))));
    std::vector<SceneObject*> walkers;
    for (int i = 0; i < 300; ++i) {
        Rigidbody& body = test::add_character(world, Vec3(0.35f + 0.7f * static_cast<float>(i % 15),
                                                          0.0f, 0.9f * static_cast<float>(i / 15)));
        body.is_kinematic = true;
        walkers.push_back(&body.object());
    }
    std::vector<float> out;
    int events = 0;
    for (int step = 0; step < 30; ++step) {
        for (std::size_t i = 0; i < pushed.size(); ++i) {
            const float side = (i + static_cast<std::size_t>(step / 10)) % 2 == 0 ? 1.5f : -1.5f;
            pushed[i]->set_velocity(Vec3(side, pushed[i]->velocity().y, 0.5f * side));
        }
        for (SceneObject* w : walkers) w->set_position(w->position() + Vec3(0.0f, 0.0f, 0.03f));
        physics.fixed_step(0.02);
        physics.after_fixed_step();
        events += static_cast<int>(physics.simulation().events().size());
    }
    for (Rigidbody* b : pushed) {
        const Vec3 p = b->object().position();
        const Quat q = b->object().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    out.push_back(static_cast<float>(events));
    set_worker_threads(0);
    set_small_chunks(false);
    return out;
}

TEST(PhysicsThreads, ACrowdEndsBitForBitTheSameOnOneAndOnFourThreads) {
    const std::vector<float> one = crowd_after_steps(1);
    const std::vector<float> four = crowd_after_steps(4);
    ASSERT_EQ(one.size(), four.size());
    EXPECT_GT(one.back(), 0.0f); // the crowd met: contacts and triggers came and went
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
}

} // namespace
} // namespace toni
