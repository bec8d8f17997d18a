#include "tests/player/player_world.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace toni {
namespace {

struct FramePattern {
    const char* name;
    std::vector<double> frames; // real frame times, repeated for as long as the walk lasts
};

void PrintTo(const FramePattern& p, std::ostream* os) {
    *os << p.name;
}

// The player, built as the Toni template is, walking backwards into a building's face at a
// slant, so that he slides along it: however the frames fall between physics steps, no frame
// shows his capsule inside the building (the camera's probes start in his body).
class WallTest : public testing::PlayerWorld, public ::testing::WithParamInterface<FramePattern> {
protected:
    static constexpr float k_radius = 0.4f;

    WallTest() {
        SceneObject& ground = world.create_object("ground");
        ground.set_position(Vec3(0.0f, -0.5f, 0.0f));
        ground.add_component<BoxCollider>().size = Vec3(220.0f, 1.0f, 220.0f);
        // Like the city's building_4_4: its face towards -z at z = -15, x from -15 to -5.
        SceneObject& building = world.create_object("building");
        building.set_position(Vec3(-10.0f, 0.0f, -10.0f));
        auto& box = building.add_component<BoxCollider>();
        box.size = Vec3(10.0f, 5.0f, 10.0f);
        box.center = Vec3(0.0f, 2.5f, 0.0f);

        auto& capsule = player->add_component<CapsuleCollider>();
        capsule.radius = k_radius;
        capsule.height = 1.8f;
        capsule.center = Vec3(0.0f, 0.9f, 0.0f);
        auto& body = player->add_component<Rigidbody>();
        body.mass = 70.0f;
        body.freeze_rotation = true;
        // Where a window run had him at his first backward step, facing 120.6 degrees:
        // backwards is 30 degrees into the face.
        player->set_position(Vec3(-4.824f, 0.0f, -15.838f));
        player->set_rotation(glm::angleAxis(glm::radians(120.6f), Vec3(0.0f, 1.0f, 0.0f)));
        run_frames(10); // settles on the ground
    }
};

TEST_P(WallTest, WalkingBackwardsAlongAFaceNeverPutsHimInsideTheBuilding) {
    const FramePattern& p = GetParam();
    hold(Key::s);
    double t = 0;
    float deepest = -1e9f; // how far his capsule reached past the face
    for (size_t i = 0; t < 2.0; ++i) {
        const double dt = p.frames[i % p.frames.size()];
        step(dt);
        t += dt;
        const Vec3 at = player->position();
        if (at.x > -15.0f && at.x < -5.0f) deepest = std::max(deepest, at.z + 15.0f + k_radius);
    }
    EXPECT_LT(deepest, 0.01f) << "his capsule reached into the building";
    // He slid along the face rather than stopping at it.
    EXPECT_LT(player->position().x, -12.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WallTest,
    ::testing::Values(
        // From a window run at 1280x720 in which the camera ended up inside the building.
        FramePattern{"window_run",
                     {0.0432, 0.0241, 0.0275, 0.032,  0.0211, 0.0309, 0.0288, 0.0361,
                      0.0289, 0.0292, 0.0266, 0.0283, 0.0269, 0.0272, 0.0226, 0.0242,
                      0.0214, 0.0171, 0.0267, 0.0175, 0.0276, 0.0283, 0.0194, 0.0222,
                      0.0261, 0.0376, 0.0301, 0.0313, 0.0295, 0.0314, 0.0343, 0.0234,
                      0.0258, 0.026,  0.022,  0.0376, 0.0299, 0.0343, 0.0282, 0.0292,
                      0.0284, 0.0198, 0.0267, 0.05,   0.0886, 0.0188, 0.0308, 0.0264}},
        FramePattern{"fps60", {1.0 / 60.0}}, FramePattern{"fps30", {1.0 / 30.0}},
        FramePattern{"stalls", {0.012, 0.1, 0.012, 0.2}}),
    [](const ::testing::TestParamInfo<FramePattern>& info) { return info.param.name; });

} // namespace
} // namespace toni
