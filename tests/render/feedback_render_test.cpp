#include "game/frontend/PauseMenuBehaviour.h"
#include "game/inventory/inventory_bag.h"
#include "game/missions/LevelManager.h"
#include "game/npc/man1_behaviour.h"
#include "game/player/GunShoot.h"
#include "game/player/player_behaviour.h"
#include "game/state/GameManager.h"
#include "platform/core/camera.h"
#include "platform/core/feedback.h"
#include "platform/physics/collider.h"
#include "platform/render/feedback_overlay.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/render/support/render_world.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace toni::testing {
namespace {

using GM = GameManager;

// The city in play, drawn, with the answers the game gives the player.
class FeedbackRenderTest : public RenderWorld {
protected:
    void play(const char* language) {
        store.set_string("Language", language);
        start_scene("1");
        for (int i = 0; i < 60 * 12 && !GM::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GM::GAME_STARTED);
        run_frames(2);
    }
    LevelManager& manager() const { return *world.find("gate")->get_component<LevelManager>(); }
    SceneObject& player() const { return *manager().Player; }
    FeedbackBoard& board() const { return *world.system<FeedbackBoard>(); }
    // The heart's label as laid out, in pixels from the left (the test window is the UI's size).
    ScreenRect heart_label() const {
        const UiSystem& ui = *world.system<UiSystem>();
        return world.find("Canvas/top_panel/txt_heart")
            ->get_component<RectTransform>()
            ->screen_rect(ui.screen_size(), ui.scale());
    }
    man1_behaviour& a_soldier() const {
        for (SceneObject* o : world.all_objects())
            if (auto* s = o->get_component<man1_behaviour>(); s && o->active_in_hierarchy())
                return *s;
        throw std::runtime_error("no soldier");
    }
    void step_physics() {
        const uint64_t steps = world.fixed_step_count();
        while (world.fixed_step_count() == steps) step();
    }
    // A soldier at the player drains them while they stand, until they are hurt.
    void hurt_by_a_soldier() {
        man1_behaviour& soldier = a_soldier();
        const float health = GM::Player_Health;
        for (int i = 0; i < 20 && GM::Player_Health >= health; ++i) {
            soldier.object().set_position(player().position());
            step_physics();
        }
        ASSERT_LT(GM::Player_Health, health);
    }
    // Turns the player to face `target` on the ground.
    void face(const Vec3& target) {
        const Vec3 d = target - player().position();
        player().set_rotation(euler(0.0f, std::atan2(d.x, d.z) / k_deg_to_rad, 0.0f));
    }
    static bool yellow(Rgb p) { return p.r > 220 && p.g > 180 && p.b < 90; }
};

TEST_F(FeedbackRenderTest, AShotFlashesAtTheMuzzleLeavesATracerAndFlashesTheSoldierHit) {
    play("EN");
    man1_behaviour& soldier = a_soldier();
    SceneObject& gun = *player().find_child("gun_mount");
    // The soldier stands in the line of fire, 6 m ahead of the muzzle.
    const Vec3 muzzle = gun.get_component<GunShoot>()->gunEnd->position();
    soldier.object().set_position(Vec3(muzzle.x, 0.6f, muzzle.z) + player().forward() * 6.0f);
    step_physics();
    gun.get_component<GunShoot>()->Shoot();
    run_frames(2); // the rays go 0.01 s after the press
    const FeedbackEvent* shot = board().latest(FeedbackKind::shot);
    const FeedbackEvent* hit = board().latest(FeedbackKind::hit);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->subject.get(), &soldier.object());
    EXPECT_EQ(soldier.enemy_health, -1);
    EXPECT_LT(glm::distance(shot->to, hit->at), 1e-3f); // the tracer ends on the soldier
    const Pixels p = shoot("feedback_fight_shot");
    const int flash = count_pixels(p, 0, 0, k_width, k_height, [](Rgb px) {
        return px.r > 240 && px.g > 200 && px.b > 120 && px.b < 220;
    });
    const int red = count_pixels(p, 0, k_height / 4, k_width, k_height,
                                 [](Rgb px) { return px.r > 200 && px.g < 120 && px.b < 100; });
    EXPECT_GT(flash, 150) << "the muzzle flash and tracer";
    EXPECT_GT(red, 150) << "the flash on the soldier";
}

// The world's effects are drawn at their depth: a wall between the camera and a shot hides the
// part of its tracer and the muzzle flash behind it, and the rest still shows.
TEST_F(FeedbackRenderTest, AWallHidesTheTracerAndTheFlashBehindIt) {
    SceneObject& eye = world.create_object("eye");
    eye.add_component<Camera>();
    SceneObject& wall = world.create_object("wall");
    wall.add_component<BoxCollider>().size = {2.0f, 3.0f, 0.2f};
    wall.set_position({0.0f, 1.0f, 6.0f});
    step();
    // A shot across the view 4 m behind the wall, from behind its middle to the right.
    board().post(FeedbackKind::shot, {0.0f, 0.5f, 10.0f}, {6.0f, 0.5f, 10.0f});
    const Pixels p = shoot("feedback_tracer_behind_wall");
    const auto bright = [](Rgb px) { return px.r > 230 && px.g > 200 && px.b > 110; };
    // The wall covers the middle fifth of the screen or so; the flash lies in its middle.
    const FrameView& view = renderer->render(world, frame_time);
    renderer->present();
    const auto column = [&](float x) {
        const glm::vec4 clip =
            view.projection * view.view * glm::vec4(x, wall.position().y, wall.position().z, 1);
        return static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * k_width);
    };
    const int left = column(-1.0f) + 4, right = column(1.0f) - 4;
    ASSERT_LT(left, k_width / 2);
    ASSERT_GT(right, k_width / 2);
    EXPECT_EQ(count_pixels(p, left, 0, right, k_height, bright), 0) << "hidden by the wall";
    EXPECT_GT(count_pixels(p, right + 8, 0, k_width, k_height, bright), 100) << "the rest shows";
}

TEST_F(FeedbackRenderTest, ThePlayerHurtFlashesTheScreenEdgesAndTheBarShowsTheHealthLeft) {
    play("EN");
    const Pixels before = shoot("feedback_unhurt");
    auto red_edges = [](const Pixels& p) {
        return count_pixels(p, 0, 0, 12, p.height,
                            [](Rgb px) { return px.r > px.g + 60 && px.r > px.b + 60; });
    };
    EXPECT_LT(red_edges(before), 50);
    ASSERT_NO_FATAL_FAILURE(hurt_by_a_soldier());
    step();
    ASSERT_NE(board().latest(FeedbackKind::hurt), nullptr);
    const Pixels p = shoot("feedback_player_hurt");
    EXPECT_GT(red_edges(p), 12 * k_height / 3);
    EXPECT_TRUE(renderer->ui().feedback().health_bar_shown);
    EXPECT_NEAR(board().health(), GM::Player_Health / 100.0f, 1e-6f);
}

// Paused, the game is dimmed behind the pause panel: the hurt flash the pause holds and the
// objective line with it, while the top bar stays as it is.
TEST_F(FeedbackRenderTest, PausedTheHurtFlashAndTheObjectiveLineAreDimmedWithTheGame) {
    play("EN");
    ASSERT_NO_FATAL_FAILURE(hurt_by_a_soldier());
    // The red of the flash down the left edge, and the white of the objective's letters (under
    // the flash's band along the top).
    auto red = [](const Pixels& p) {
        long sum = 0;
        for (int y = 0; y < p.height; ++y) sum += pixel(p, 2, y).r;
        return sum / p.height;
    };
    auto letters = [](const Pixels& p) {
        return count_pixels(p, k_width / 2 - 250, 70, k_width / 2 + 250, 106,
                            [](Rgb px) { return px.r + px.g + px.b > 600; });
    };
    const Pixels playing = shoot("feedback_hurt_playing");
    ASSERT_TRUE(renderer->ui().feedback().objective_shown);
    ASSERT_GT(letters(playing), 100);
    world.find("pause_menu")->get_component<PauseMenuBehaviour>()->pause();
    run_frames(30); // the panel's own animation runs in real time
    ASSERT_EQ(world.time_scale(), 0.0f);
    const Pixels paused = shoot("feedback_hurt_paused");
    EXPECT_LT(red(paused), red(playing) * 0.6) << "the flash is dimmed with the game";
    EXPECT_EQ(letters(paused), 0) << "the objective line is dimmed with the game";
    EXPECT_TRUE(renderer->ui().feedback().health_bar_shown);
}

// The health bar starts where the heart's number starts: at the label's left in English, at
// its right in Arabic, where the mirrored HUD reads from.
TEST_F(FeedbackRenderTest, TheHealthBarStartsUnderTheHeartsNumberInEnglish) {
    play("EN");
    shoot("feedback_health_bar_en");
    const FeedbackPlacement& bar = renderer->ui().feedback();
    ASSERT_TRUE(bar.health_bar_shown);
    EXPECT_NEAR(bar.health_bar_left, heart_label().min.x, 1.0f);
}

TEST_F(FeedbackRenderTest, TheHealthBarStartsUnderTheHeartsNumberInArabic) {
    play("AR");
    shoot("feedback_health_bar_ar");
    const FeedbackPlacement& bar = renderer->ui().feedback();
    ASSERT_TRUE(bar.health_bar_shown);
    EXPECT_NEAR(bar.health_bar_right, heart_label().max.x, 1.0f);
}

TEST_F(FeedbackRenderTest, TheBaseShowsTheMissionCompleteBanner) {
    play("EN");
    player().get_component<inventory_bag>()->Collecting_Execution(
        manager().list_inventory_names_on_scene.at(0));
    player().set_position(world.find("gate")->position());
    step_physics();
    run_frames(10);
    ASSERT_TRUE(board().banner_up());
    const Pixels p = shoot("feedback_banner");
    EXPECT_TRUE(renderer->ui().feedback().banner_shown);
    const int text = count_pixels(p, k_width / 4, k_height * 15 / 100, k_width * 3 / 4,
                                  k_height * 35 / 100, yellow);
    EXPECT_GT(text, 800) << "the banner's letters";
}

// The Take car button is greyed away from cars and shown in full at a parked car's door; the
// gun's marker stands over where the shot landed while the camera turns away from it.
TEST_F(FeedbackRenderTest, TheTakeCarButtonAndTheGunsMarkerShowWhatTheyWouldDo) {
    play("EN");
    const Graphic& face = *world.find("Canvas/walk_controls/Take car")->get_component<Graphic>();
    EXPECT_LT(face.color().w, 0.5f) << "greyed with no car in reach";
    player().set_position(world.find("car_parked_1")->child(7)->position());
    step_physics();
    step();
    EXPECT_GT(face.color().w, 0.5f);
    player().set_position(manager().Respawn_point->position());
    step_physics();
    step();
    EXPECT_LT(face.color().w, 0.5f);

    SceneObject& marker = *world.find("Canvas/walk_controls")->root().find_child("target_marker");
    player().find_child("gun_mount")->get_component<GunShoot>()->Shoot();
    run_frames(3);
    ASSERT_TRUE(marker.active_self());
    const UiSystem& ui = *world.system<UiSystem>();
    auto marker_x = [&] {
        return marker.get_component<RectTransform>()
            ->screen_rect(ui.screen_size(), ui.scale())
            .min.x;
    };
    const float ahead = marker_x();
    EXPECT_NEAR(ahead, ui.screen_size().x / 2 - 48 * ui.scale(), 0.2f * ui.screen_size().x);
    player().set_rotation(player().rotation() * euler(0.0f, 40.0f, 0.0f)); // turn right
    run_frames(3);
    EXPECT_LT(marker_x(), ahead - 100.0f) << "the landing point slides to the left";
    shoot("feedback_marker_turned");
}

// A soldier that sees the player is marked over its head for a moment; the player's punch
// landing on it flashes at its chest; an item taken sparkles where it lay.
TEST_F(FeedbackRenderTest, AChaseIsMarkedAPunchFlashesAndAPickupSparkles) {
    play("EN");
    man1_behaviour* watcher = nullptr;
    for (SceneObject* o : world.all_objects())
        if (auto* s = o->get_component<man1_behaviour>();
            s && o->active_in_hierarchy() && !s->stop_patrol_start_chase)
            watcher = s;
    ASSERT_NE(watcher, nullptr);
    auto head_pixels = [&](const Pixels& p, const FrameView& view) {
        const glm::vec4 clip = view.projection * view.view *
                               glm::vec4(watcher->object().position() + Vec3(0, 2.3f, 0), 1);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * k_width);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * k_height);
        return count_pixels(p, std::max(x - 30, 0), std::max(y - 30, 0), std::min(x + 30, k_width),
                            std::min(y + 30, k_height),
                            [](Rgb px) { return px.r > 190 && px.g < 70 && px.b < 70; });
    };
    // It stands 4 m ahead of the player, facing them.
    for (int i = 0; i < 30 && !board().latest(FeedbackKind::chase); ++i) {
        watcher->object().set_position(player().position() + player().forward() * 4.0f);
        const Vec3 back = -player().forward();
        watcher->object().set_rotation(
            euler(0.0f, std::atan2(back.x, back.z) / k_deg_to_rad, 0.0f));
        step_physics();
    }
    const FeedbackEvent* chase = board().latest(FeedbackKind::chase);
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->subject.get(), &watcher->object());
    run_frames(10);
    const Pixels marked = shoot("feedback_chase_mark");
    const FrameView view = renderer->render(world, frame_time);
    EXPECT_GT(head_pixels(marked, view), 150) << "the mark over the soldier's head";
    run_game_seconds(2.5);
    watcher->object().set_position(player().position() + player().forward() * 4.0f);
    step();
    const Pixels later = shoot("feedback_chase_mark_gone");
    EXPECT_LT(head_pixels(later, renderer->render(world, frame_time)), 40);

    // The player punches the soldier standing in their reach.
    watcher->enemy_health = 100.0f; // lasts the punch out
    player().get_component<player_behaviour>()->punch();
    for (int i = 0; i < 200 && !board().latest(FeedbackKind::punch); ++i) {
        watcher->object().set_position(player().position() + player().forward() * 0.8f);
        step_physics();
    }
    const FeedbackEvent* punch = board().latest(FeedbackKind::punch);
    ASSERT_NE(punch, nullptr);
    EXPECT_EQ(punch->subject.get(), &watcher->object());
    const Pixels impact = shoot("feedback_punch_impact");
    const int white =
        count_pixels(impact, k_width / 3, k_height / 4, k_width * 2 / 3, k_height * 3 / 4,
                     [](Rgb px) { return px.r > 235 && px.g > 235 && px.b > 235; });
    EXPECT_GT(white, 40) << "the impact's rays";

    // The player walks into the item, lying ahead on the right, and steps back to look at it.
    const std::string& name = manager().list_inventory_names_on_scene.at(0);
    SceneObject& item = *world.find(name);
    const Vec3 stand = player().position();
    item.set_position(stand + player().forward() * 4.0f + player().right() * 1.5f);
    player().set_position(item.position());
    for (int i = 0; i < 10 && GM::inventory_collected_in_current_mission == 0; ++i) step_physics();
    ASSERT_EQ(GM::inventory_collected_in_current_mission, 1);
    const FeedbackEvent* pickup = board().latest(FeedbackKind::pickup);
    ASSERT_NE(pickup, nullptr);
    EXPECT_LT(glm::distance(pickup->at, item.position()), 0.5f);
    const Vec3 lay = pickup->at + Vec3(0.0f, 0.6f, 0.0f);
    player().set_position(stand);
    run_frames(4);
    auto gold = [&](const Pixels& p, const FrameView& view) {
        const glm::vec4 clip = view.projection * view.view * glm::vec4(lay, 1);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * k_width);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * k_height);
        return count_pixels(p, std::max(x - 40, 0), std::max(y - 40, 0), std::min(x + 40, k_width),
                            std::min(y + 40, k_height), yellow);
    };
    const Pixels sparkle = shoot("feedback_pickup_sparkle");
    const int during = gold(sparkle, renderer->render(world, frame_time));
    run_game_seconds(1.0);
    const Pixels after = shoot("feedback_pickup_sparkle_over");
    EXPECT_GT(during - gold(after, renderer->render(world, frame_time)), 30) << "the sparkle";
}

struct ArrowRow {
    const char* language;
    const char* name;
};
class ObjectiveArrowTest : public FeedbackRenderTest,
                           public ::testing::WithParamInterface<ArrowRow> {};

// Facing the item, the arrow points up the screen; with the item on the player's right, to the
// right; the objective line is drawn above it in the stored language.
TEST_P(ObjectiveArrowTest, TheArrowPointsAtTheNearestWantedItem) {
    play(GetParam().language);
    const Objective& objective = board().objective();
    ASSERT_TRUE(objective.shown && objective.has_target);
    EXPECT_EQ(objective.right_to_left, std::string(GetParam().language) == "AR");
    const Vec3 item = objective.target;
    EXPECT_EQ(item, world.find(manager().list_inventory_names_on_scene.at(0))->position());

    // The arrow is a triangle, wide at its base: the balance of its yellow pixels about the
    // disc's centre, as (right, up) counts, leans away from the tip.
    auto balance = [&](const Pixels& p, Vec2 c) {
        int up = 0, right = 0;
        const int r = 18;
        for (int y = static_cast<int>(c.y) - r; y < static_cast<int>(c.y) + r; ++y)
            for (int x = static_cast<int>(c.x) - r; x < static_cast<int>(c.x) + r; ++x)
                if (yellow(pixel(p, x, y))) {
                    up += y < c.y ? 1 : -1;
                    right += x > c.x ? 1 : -1;
                }
        return Vec2(static_cast<float>(right), static_cast<float>(up));
    };
    face(item);
    run_frames(3);
    const Pixels ahead = shoot(std::string("feedback_arrow_ahead_") + GetParam().name);
    const FeedbackPlacement& at = renderer->ui().feedback();
    ASSERT_TRUE(at.arrow_shown && at.objective_shown);
    EXPECT_NEAR(at.arrow_angle, 0.0f, 0.2f);
    const Vec2 l = balance(ahead, at.arrow_centre);
    EXPECT_LT(l.y, -15.0f); // the tip up
    EXPECT_LT(std::abs(l.x), std::abs(l.y));

    // The item off to the right: the player faces 90 degrees to its left.
    const Vec3 d = item - player().position();
    face(player().position() + Vec3(-d.z, 0.0f, d.x));
    run_frames(3);
    const Pixels right = shoot(std::string("feedback_arrow_right_") + GetParam().name);
    const Vec2 r = balance(right, renderer->ui().feedback().arrow_centre);
    EXPECT_LT(r.x, -15.0f); // the tip to the right
    EXPECT_LT(std::abs(r.y), std::abs(r.x));
}

INSTANTIATE_TEST_SUITE_P(Languages, ObjectiveArrowTest,
                         ::testing::Values(ArrowRow{"EN", "en"}, ArrowRow{"AR", "ar"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni::testing
