#include "game/missions/traffic_light.h"
#include "platform/core/scene_object.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace toni::testing {
namespace {

class TrafficLightTest : public TestWorld {
protected:
    // A light with its three lamps, `offset` seconds into its cycle (8 s green, 2 s amber,
    // 10 s red).
    TrafficLight& light(float offset) {
        SceneObject& o = world.create_detached("traffic_light", nullptr);
        for (const char* lamp : {"red", "amber", "green"})
            world.create_object(lamp).set_parent(&o, false);
        auto& cycle = o.add_component<TrafficLight>();
        cycle.offset = offset;
        world.adopt(o);
        return cycle;
    }
    static const char* lit(const TrafficLight& light) {
        const char* shown = "none";
        int count = 0;
        for (const char* lamp : {"red", "amber", "green"})
            if (light.object().find_child(lamp)->active_self()) {
                shown = lamp;
                ++count;
            }
        return count == 1 ? shown : "several";
    }
};

// Stepped through two cycles in game time, each light shows one lamp at a time, green, amber,
// red; the light across the crossing, half a cycle on, shows red while the first does not.
TEST_F(TrafficLightTest, CyclesGreenAmberRedInGameTime) {
    TrafficLight& along = light(0);
    TrafficLight& across = light(10);
    struct Moment {
        double at;
        const char *along, *across;
    };
    const Moment moments[] = {
        {0.5, "green", "red"},  {7.5, "green", "red"},  {8.5, "amber", "red"},
        {9.5, "amber", "red"},  {10.5, "red", "green"}, {18.5, "red", "amber"},
        {20.5, "green", "red"}, {28.5, "amber", "red"}, {39.5, "red", "amber"}};
    for (const Moment& m : moments) {
        while (world.time_seconds() < m.at) step();
        SCOPED_TRACE(m.at);
        EXPECT_STREQ(lit(along), m.along);
        EXPECT_STREQ(lit(across), m.across);
    }
    EXPECT_EQ(along.phase_at(-1.0), TrafficLight::Phase::red) << "before time 0 it cycles too";
    EXPECT_EQ(along.phase_at(8.0), TrafficLight::Phase::amber);
    EXPECT_EQ(along.phase_at(20.0 * 1000 + 3), TrafficLight::Phase::green);
}

} // namespace
} // namespace toni::testing
