/*
 * Holds the clip poses to two rules: a clip named in the figures' animator files has a pose, and
 * the pose at a chosen second has the shape its clip needs. The first test reads the controllers
 * from the assets directory, so a new controller or clip is checked with no change here. The
 * second asks pose_for_clip for single moments and judges each with a predicate.
 */
#include "platform/render/figure_pose.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace toni {
namespace {

// Every clip a character's animator can play has a pose of its own (the UI panels' animators
// are not figures).
TEST(FigurePoseTest, EveryCharacterClipHasAPose) {
    const std::filesystem::path dir = std::filesystem::path(TONI_ASSETS_DIR) / "animators";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().stem().string();
        if (name.ends_with("_panel")) continue;
        std::ifstream in(entry.path());
        const nlohmann::json controller = nlohmann::json::parse(in);
        // at() throws on a controller without states, which fails the test, while a state without
        // a clip is simply passed over.
        for (const auto& state : controller.at("states"))
            if (state.contains("clip")) {
                const std::string clip = state["clip"].at("name").get<std::string>();
                EXPECT_TRUE(has_pose(clip)) << name << ": " << clip;
            }
    }
}

TEST(FigurePoseTest, PosesMoveTheWayTheirClipsSay) {
    struct Case {
        const char* clip;
        float seconds;
        bool (*holds)(const FigurePose&);
        const char* what;
    };
    const Case cases[] = {
        {"Running", 0.15f,
         [](const FigurePose& p) {
             // A product below zero means opposite signs, so either leg may lead, but a figure
             // standing still, with swings of 0, does not pass.
             return p.leg_swing[0] * p.leg_swing[1] < 0 && p.arm_swing[0] * p.leg_swing[0] < 0;
         },
         "legs swing against each other, each arm against its leg"},
        {"Zombie Death", 3.0f, [](const FigurePose& p) { return p.fall == 90.0f; },
         "lying on the back once dead"},
        {"Zombie Death", 0.0f, [](const FigurePose& p) { return p.fall == 0.0f; },
         "standing as the death begins"},
        {"Sitting", 1.0f, [](const FigurePose& p) { return p.leg_swing[0] >= 80; },
         "thighs forward in the seat"},
        {"Punching", 1.0f / 6.0f,
         [](const FigurePose& p) { return std::max(p.arm_swing[0], p.arm_swing[1]) > 80; },
         "a fist thrown forward"},
        {"Jump", 0.4f, [](const FigurePose& p) { return p.lift > 0.3f; }, "off the ground"},
        {"no such clip", 1.0f, [](const FigurePose& p) { return p.fall == 0 && p.lift == 0; },
         "an unknown clip stands"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(pose_for_clip(c.clip, c.seconds))) << c.clip << ": " << c.what;
}

} // namespace
} // namespace toni
