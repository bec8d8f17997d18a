#include "game/player/player_behaviour.h"
#include "platform/core/appearance.h"
#include "platform/core/camera.h"
#include "platform/core/scene_file.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/physics/collider.h"
#include "platform/render/model_library.h"
#include "platform/render/scene_instances.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "tests/render/support/render_world.h"
#include "tests/support/allocation_count.h"

#include <gtest/gtest.h>

namespace toni::testing {
namespace {

constexpr Color k_red{1.0f, 0.15f, 0.1f, 1};
constexpr Color k_blue{0.2f, 0.45f, 1.0f, 1};
constexpr Color k_player_shirt{1.0f, 0.78f, 0.05f, 1};

class RenderTest : public RenderWorld {
protected:
    SceneObject& coin(const char* name, Vec3 at, const Color& color) {
        SceneObject& o = world.create_object(name);
        auto& look = o.add_component<Appearance>();
        look.model = "coin";
        look.spin = true;
        look.color = color;
        o.set_position(at);
        return o;
    }
    // Mean x of the pixels of this hue; -1 when there are none.
    static float mean_x(const Pixels& p, const Color& color) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (same_hue(pixel(p, x, y), color)) {
                    sum += x;
                    ++n;
                }
        return n ? static_cast<float>(sum / n) : -1.0f;
    }
};

// The world is left-handed: what lies on the camera's right (+x when it faces +z) is drawn on
// the right of the screen, and what lies above is drawn above.
TEST_F(RenderTest, RightAndUpInTheWorldAreRightAndUpOnTheScreen) {
    SceneObject& eye = world.create_object("eye");
    eye.add_component<Camera>();
    struct Case {
        Quat facing;
        Vec3 right; // the camera's right in the world
    };
    for (const Case& c : {Case{k_identity, {1, 0, 0}}, Case{euler(0, 90, 0), {0, 0, -1}}}) {
        eye.set_rotation(c.facing);
        const Vec3 ahead = forward_of(c.facing) * 6.0f;
        SceneObject& right = coin("Coin_red", ahead + c.right * 2.0f + Vec3(0, 1, 0), k_red);
        SceneObject& left = coin("Coin_blue", ahead - c.right * 2.0f - Vec3(0, 1, 0), k_blue);
        const Pixels p = shoot("handedness");
        ASSERT_FALSE(p.rgba.empty());
        const float red_x = mean_x(p, k_red), blue_x = mean_x(p, k_blue);
        ASSERT_GE(red_x, 0);
        ASSERT_GE(blue_x, 0);
        EXPECT_GT(red_x, k_width / 2.0f);
        EXPECT_LT(blue_x, k_width / 2.0f);
        // The red coin is the higher one: its rows come first.
        const int top_half_red = count_pixels(p, 0, 0, k_width, k_height / 2,
                                              [](Rgb px) { return same_hue(px, k_red); });
        EXPECT_GT(top_half_red, 0);
        world.destroy(right);
        world.destroy(left);
        step();
    }
}

// Soldiers and civilians side by side: the soldiers in olive with helmets, the civilians in
// clothes of their own and none of them olive.
TEST_F(RenderTest, SoldiersAndCiviliansAreToldApartSideBySide) {
    SceneObject& eye = world.create_object("eye");
    eye.set_position({0, 1.4f, -5});
    eye.add_component<Camera>();
    constexpr Color k_olive{0.3f, 0.38f, 0.16f, 1};
    const char* const soldiers[] = {"soldier_01", "soldier_02"};
    const char* const civilians[] = {"civilian_01", "civilian_02", "civilian_03"};
    float x = -2.4f;
    for (const char* name : soldiers) {
        world.instantiate(world.templates().get(name), {x, 0, 0}, euler(0, 180, 0));
        x += 1.2f;
    }
    x += 0.4f;
    for (const char* name : civilians) {
        world.instantiate(world.templates().get(name), {x, 0, 0}, euler(0, 180, 0));
        x += 1.2f;
    }
    step();
    const Pixels p = shoot("soldiers_and_civilians");
    ASSERT_FALSE(p.rgba.empty());
    const auto olive = [&](Rgb px) { return same_hue(px, k_olive, 0.05f); };
    // The soldiers stand left of the middle, the civilians right of it.
    EXPECT_GT(count_pixels(p, 0, 0, k_width / 2, k_height, olive), 800);
    EXPECT_LT(count_pixels(p, k_width / 2 + 60, 0, k_width, k_height, olive), 40);
    int colourful = 0;
    for (int y = 0; y < k_height; y += 2)
        for (int xx = k_width / 2 + 60; xx < k_width; xx += 2) {
            const Rgb px = pixel(p, xx, y);
            colourful += std::max({px.r, px.g, px.b}) - std::min({px.r, px.g, px.b}) > 60;
        }
    EXPECT_GT(colourful, 300) << "the civilians' clothes";
}

TEST_F(RenderTest, TheNightSkyIsDarkWithStarsAndTheDaySkyIsBright) {
    SceneObject& eye = world.create_object("eye");
    eye.add_component<Camera>();
    eye.set_rotation(euler(-30, 0, 0)); // looking up
    SceneObject& sky = world.create_object("Sky");
    world.create_object("SkyDay").set_parent(&sky);
    SceneObject& night = world.create_object("SkyNight");
    night.set_parent(&sky);
    struct Case {
        bool night;
        int min_brightness, max_brightness; // of the top row's mean r + g + b
    };
    for (const Case& c : {Case{false, 300, 765}, Case{true, 0, 90}}) {
        night.set_active(c.night);
        sky.child(0)->set_active(!c.night);
        const Pixels p = shoot(c.night ? "sky_night" : "sky_day");
        ASSERT_FALSE(p.rgba.empty());
        long sum = 0;
        for (int x = 0; x < p.width; ++x) {
            const Rgb px = pixel(p, x, 0);
            sum += px.r + px.g + px.b;
        }
        const long mean = sum / p.width;
        EXPECT_GE(mean, c.min_brightness);
        EXPECT_LE(mean, c.max_brightness);
        const int stars = count_pixels(p, 0, 0, k_width, k_height / 3, [](Rgb px) {
            return px.r > 150 && px.g > 150 && px.b > 150;
        });
        if (c.night) {
            EXPECT_GT(stars, 20);
        }
    }
}

TEST_F(RenderTest, TheMainMenuIsNotBlank) {
    start_scene("MainMenu");
    run_game_seconds(0.5);
    const Pixels p = shoot("main_menu");
    ASSERT_FALSE(p.rgba.empty());
    const Rgb first = pixel(p, 0, 0);
    const int different = count_pixels(p, 0, 0, k_width, k_height, [&](Rgb px) {
        return std::abs(px.r - first.r) + std::abs(px.g - first.g) + std::abs(px.b - first.b) > 30;
    });
    EXPECT_GT(different, k_width * k_height / 20);
}

// Into the city's first mission, a second's run forward, and the camera behind the player.
TEST_F(RenderTest, TheCityShowsThePlayerInFrontOfTheCamera) {
    world.system<InputSystem>()->play_script(parse_input_script(
        R"({"clock": "game", "events": [
            {"time": 9.0, "joystick": [0, 1]},
            {"time": 9.3, "joystick": "release"}]})",
        "city walk"));
    start_scene("1");
    run_game_seconds(10.5);
    // The sky's colour, where the UI's top panel does not cover it.
    renderer->render_scene(world, frame_time);
    const Rgb sky = pixel(renderer->pixels(), k_width / 2, 2);
    renderer->present();
    const Pixels p = shoot("city_player");
    ASSERT_FALSE(p.rgba.empty());
    // The middle of the screen is street, buildings and the player, not sky.
    const int cx0 = k_width * 2 / 5, cx1 = k_width * 3 / 5, cy0 = k_height * 2 / 5,
              cy1 = k_height * 3 / 5;
    const int sky_like = count_pixels(p, cx0, cy0, cx1, cy1, [&](Rgb px) {
        return std::abs(px.r - sky.r) + std::abs(px.g - sky.g) + std::abs(px.b - sky.b) < 40;
    });
    EXPECT_LT(sky_like, (cx1 - cx0) * (cy1 - cy0) / 3);
    const int shirt = count_pixels(p, 0, 0, k_width, k_height,
                                   [](Rgb px) { return same_hue(px, k_player_shirt); });
    EXPECT_GT(shirt, 300) << "the player's shirt";

    // Every pickup and skull of the city the camera sees is drawn as its model, where it lies.
    size_t pickups = 0;
    const SceneInstances& drawn = renderer->instances();
    const Camera& camera = *active_camera(world);
    const glm::mat4 view_projection =
        camera.projection_matrix(static_cast<float>(k_width) / k_height) * camera.view_matrix();
    for (const SceneObject* o : world.all_objects()) {
        const Appearance* look = o->get_component<Appearance>();
        if (!o->active_in_hierarchy() || !look || !look->spin) continue;
        const glm::vec4 clip = view_projection * glm::vec4(o->position(), 1.0f);
        const bool in_view = clip.w > 0 && std::abs(clip.x) < clip.w && std::abs(clip.y) < clip.w;
        if (!in_view) continue;
        ++pickups;
        const int id = drawn.models().find(look->model);
        ASSERT_GE(id, 0) << o->name() << ": " << look->model;
        bool found = false;
        for (const MeshInstance& m : drawn.of_model(id))
            found = found || glm::length(Vec3(m.model[3]) - o->position()) < 0.3f;
        EXPECT_TRUE(found) << o->name();
    }
    EXPECT_GE(pickups, 3u);
}

// The player walks to a parked car's door and takes it through the Take car button: the car's
// camera draws the car.
// The city after dark, as the skull's trap leaves it: a dark sky, and the street lamps near the
// player shining warm and lighting the street under them.
TEST_F(RenderTest, AtNightTheStreetLampsAreLit) {
    start_scene("1");
    run_game_seconds(10.5);
    const auto warm = [](Rgb px) { return px.r > 150 && px.r > px.b + 70 && px.g > px.b + 20; };
    const Pixels day = shoot("city_day");
    ASSERT_FALSE(day.rgba.empty());
    SceneObject* sky = world.find("Sky");
    ASSERT_NE(sky, nullptr);
    for (SceneObject* s : sky->children()) s->set_active(s->name() == "SkyNight");
    step();
    const Pixels night = shoot("city_night");
    ASSERT_FALSE(night.rgba.empty());
    EXPECT_FALSE(renderer->instances().lamps().empty());
    const Rgb top = pixel(night, k_width / 2, 2);
    EXPECT_LT(top.r + top.g + top.b, 120) << "the night sky";
    const int lit_night = count_pixels(night, 0, 0, k_width, k_height, warm);
    const int lit_day = count_pixels(day, 0, 0, k_width, k_height, warm);
    EXPECT_GT(lit_night, 400) << "lamps and the light they throw";
    EXPECT_GT(lit_night, lit_day) << "warm light belongs to the night";
}

// A street lamp in view at night: its head shines, and the street under it lies in a warm pool
// of light much brighter than the same street halfway to the next lamp; by day neither is warm.
TEST_F(RenderTest, AStreetLampInViewLightsAWarmPoolOfStreetUnderIt) {
    start_scene("1");
    run_game_seconds(10.5);
    SceneObject* sky = world.find("Sky");
    ASSERT_NE(sky, nullptr);
    const SceneObject& lamp = *world.find("lamp_0_1");
    const SceneObject& next = *world.find("lamp_0_0"); // 20 m down the street
    SceneObject& eye = world.create_object("eye");
    eye.add_component<Camera>();
    const Vec3 along = glm::normalize(next.position() - lamp.position());
    // On the road (where the lamp's arm reaches), back along the street, looking at the lamp.
    eye.set_position(lamp.position() - along * 12.0f + lamp.forward() * 4.0f + Vec3(0, 2.5f, 0));
    const Vec3 look = lamp.position() + along * 3.0f + Vec3(0, 1.5f, 0) - eye.position();
    eye.set_rotation(euler(-std::asin(look.y / glm::length(look)) / k_deg_to_rad,
                           std::atan2(look.x, look.z) / k_deg_to_rad, 0.0f));
    struct Spot {
        int x, y;
    };
    const auto on_screen = [&](const Vec3& p) {
        const Camera& camera = *active_camera(world);
        const glm::vec4 clip = camera.projection_matrix(static_cast<float>(k_width) / k_height) *
                               camera.view_matrix() * glm::vec4(p, 1.0f);
        EXPECT_GT(clip.w, 0.0f);
        return Spot{static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * k_width),
                    static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * k_height)};
    };
    // Mean colour of the square of 2r + 1 pixels a side around a spot.
    const auto mean = [](const Pixels& p, Spot s, int r) {
        long sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = std::max(s.y - r, 0); y <= std::min(s.y + r, p.height - 1); ++y)
            for (int x = std::max(s.x - r, 0); x <= std::min(s.x + r, p.width - 1); ++x) {
                const Rgb px = pixel(p, x, y);
                sum[0] += px.r;
                sum[1] += px.g;
                sum[2] += px.b;
                ++n;
            }
        return n ? Rgb{static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n),
                       static_cast<int>(sum[2] / n)}
                 : Rgb{0, 0, 0};
    };
    for (SceneObject* s : sky->children()) s->set_active(s->name() == "SkyNight");
    step();
    renderer->render_scene(world, frame_time); // the lamps nearest this view
    renderer->present();
    ASSERT_FALSE(renderer->instances().lamps().empty());
    Vec3 head = renderer->instances().lamps()[0];
    for (const Vec3& l : renderer->instances().lamps())
        if (glm::distance(l, lamp.position()) < glm::distance(head, lamp.position())) head = l;
    ASSERT_LT(glm::distance(head, lamp.position()), 6.0f) << "the lamp in view shines";
    const Vec3 ground(head.x, lamp.position().y, head.z);
    const Spot pool = on_screen(ground), halfway = on_screen(ground + along * 10.0f),
               light = on_screen(head);
    const Pixels night = shoot("city_night_lamp");
    ASSERT_FALSE(night.rgba.empty());
    const Rgb under = mean(night, pool, 12), away = mean(night, halfway, 6),
              bulb = mean(night, light, 2);
    const auto brightness = [](Rgb c) { return c.r + c.g + c.b; };
    EXPECT_GT(brightness(under), 2 * brightness(away) + 60) << "the pool of light";
    EXPECT_GT(under.r, under.b + 40) << "warm";
    EXPECT_GT(brightness(bulb), 500) << "the lamp's head";

    for (SceneObject* s : sky->children()) s->set_active(s->name() == "SkyDay");
    step();
    const Pixels day = shoot("city_day_lamp");
    const Rgb day_under = mean(day, pool, 12);
    EXPECT_LT(day_under.r - day_under.b, 40) << "the street by day";
}

TEST_F(RenderTest, ThePlayerInACarIsSeenThroughTheCarCamera) {
    start_scene("1");
    run_game_seconds(9.0);
    SceneObject& toni = *world.find("Toni");
    SceneObject& car = *world.find("car_parked_1");
    toni.set_position(car.child(7)->position());
    step();
    ASSERT_TRUE(world.system<UiSystem>()->tap("Canvas/walk_controls/Take car"));
    run_game_seconds(10.0);
    ASSERT_TRUE(toni.get_component<player_behaviour>()->riding());
    ASSERT_NE(active_camera(world), nullptr);
    EXPECT_EQ(&active_camera(world)->object(), car.child(8));

    const Pixels p = shoot("city_car");
    ASSERT_FALSE(p.rgba.empty());
    // The car's paint: the colour of the body drawn at its place.
    Color paint{};
    const ModelLibrary& models = renderer->instances().models();
    for (const char* body : {"car_sedan", "car_hatch", "car_pickup"})
        for (const MeshInstance& m : renderer->instances().of_model(models.find(body)))
            if (glm::length(Vec3(m.model[3]) - car.position()) < 0.1f) paint = m.color;
    ASSERT_NE(paint, Color{}) << "no body drawn for the car";
    const int body = count_pixels(p, 0, k_height / 3, k_width, k_height,
                                  [&](Rgb px) { return same_hue(px, shown_by_day(paint)); });
    EXPECT_GT(body, k_width * k_height / 60) << "the car body fills the lower screen";
}

// A car's wheels are drawn where the car physics puts them: the front pair steered, every
// wheel turning about its axle as the car rolls.
TEST_F(RenderTest, CarWheelsSteerAndSpin) {
    start_scene("1");
    run_game_seconds(1.0);
    SceneObject& car = *world.find("car_parked_1");
    car.get_component<AiDriving>()->set_enabled(false);
    auto& body = *car.get_component<CarBody>();
    // The wheel drawn at a wheel object's place; its x axis is the axle, its y the spin.
    auto wheel = [&](int k) -> glm::mat4 {
        const Vec3 at = body.wheels[static_cast<size_t>(k)]->position();
        const int wheel_model = renderer->instances().models().find("wheel");
        for (const MeshInstance& m : renderer->instances().of_model(wheel_model))
            if (glm::length(Vec3(m.model[3]) - at) < 1e-3f) return m.model;
        ADD_FAILURE() << "no wheel drawn at wheel " << k;
        return glm::mat4(1.0f);
    };
    auto axle_angle = [&](int k) {
        const Vec3 axle = glm::normalize(Vec3(wheel(k)[0]));
        return std::acos(std::clamp(std::abs(glm::dot(axle, car.right())), 0.0f, 1.0f)) *
               k_rad_to_deg;
    };
    renderer->render_scene(world, frame_time);
    const Vec3 spoke_before = glm::normalize(Vec3(wheel(2)[1]));
    for (int i = 0; i < 60; ++i) {
        body.move(1.0f, 1.0f, 0.0f, 0.0f); // full right, full throttle
        step();
    }
    ASSERT_GT(body.speed(), 1.0f);
    renderer->render_scene(world, frame_time);
    EXPECT_NEAR(axle_angle(0), body.max_steer_angle, 3.0f) << "front left steered";
    EXPECT_NEAR(axle_angle(1), body.max_steer_angle, 3.0f) << "front right steered";
    EXPECT_LT(axle_angle(2), 3.0f) << "rear wheels straight";
    const Vec3 spoke_after = glm::normalize(Vec3(wheel(2)[1]));
    EXPECT_LT(glm::dot(spoke_before, spoke_after), 0.99f) << "the rear wheel has turned";
    renderer->present();
}

// With four samples a pixel the slanted edge of a box against the sky is smoothed: the pixels
// along it take colours between the box's and the sky's; with one, each row steps from one to
// the other. Only the edge changes.
TEST_F(RenderTest, MultisamplingSmoothsEdgesAndNothingElse) {
    SceneObject& eye = world.create_object("eye");
    eye.add_component<Camera>();
    SceneObject& box = world.create_object("box");
    box.add_component<BoxCollider>().size = {2.0f, 2.0f, 0.2f};
    box.set_position({0.0f, 0.0f, 6.0f});
    box.set_rotation(euler(0.0f, 0.0f, 12.0f));
    // Pixels that differ from both their left and right neighbours and lie between them.
    const auto mixed = [](const Pixels& p) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 1; x + 1 < p.width; ++x) {
                const Rgb a = pixel(p, x - 1, y), m = pixel(p, x, y), b = pixel(p, x + 1, y);
                const int da = std::abs(m.r - a.r) + std::abs(m.g - a.g) + std::abs(m.b - a.b);
                const int db = std::abs(m.r - b.r) + std::abs(m.g - b.g) + std::abs(m.b - b.b);
                const int ab = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                n += da > 12 && db > 12 && da + db <= ab + 6;
            }
        return n;
    };
    step();
    const Pixels hard = shoot("msaa_edge_1");
    ASSERT_EQ(renderer->msaa(), 1);
    renderer = std::make_unique<Renderer>(*window, 4);
    ASSERT_EQ(renderer->msaa(), 4);
    const Pixels smooth = shoot("msaa_edge_4");
    ASSERT_FALSE(hard.rgba.empty());
    ASSERT_FALSE(smooth.rgba.empty());
    EXPECT_LT(mixed(hard), 40);
    EXPECT_GT(mixed(smooth), 300) << "the two steep edges, some 200 rows each";
    // Away from the edges (the sky's top row, the box's middle) the pictures agree.
    const Rgb sky_hard = pixel(hard, k_width / 2, 0), sky_smooth = pixel(smooth, k_width / 2, 0);
    const Rgb box_hard = pixel(hard, k_width / 2, k_height / 2),
              box_smooth = pixel(smooth, k_width / 2, k_height / 2);
    EXPECT_NEAR(sky_hard.r + sky_hard.g + sky_hard.b, sky_smooth.r + sky_smooth.g + sky_smooth.b,
                6);
    EXPECT_NEAR(box_hard.r + box_hard.g + box_hard.b, box_smooth.r + box_smooth.g + box_smooth.b,
                6);
}

// Once its lists and buffers have grown, drawing the city allocates nothing.
TEST_F(RenderTest, ASteadyFrameAllocatesNothing) {
    start_scene("1");
    run_game_seconds(10.0);
    ASSERT_TRUE(renderer);
    for (int i = 0; i < 2; ++i) {
        step();
        renderer->render(world, frame_time);
        renderer->present();
    }
    step();
    const long drawing = allocations_during([&] { renderer->render(world, frame_time); });
    renderer->present();
    EXPECT_EQ(drawing, 0);
}

} // namespace
} // namespace toni::testing
