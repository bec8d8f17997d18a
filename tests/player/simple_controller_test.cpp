/*
 * Steps a game world frame by frame and checks what the player controller writes to the animator's
 * five booleans, which clip plays and how far the player moves or turns. The fixture registers the
 * types, completes the player while he is detached, adopts him and takes one step, so a test
 * starts with a controller that has already ticked. Tests then push joystick events or call
 * Attack() and step, because results appear as game time advances.
 */
#include "game/player/characterController.h"
#include "game/player/register_player_types.h"
#include "platform/animation/animator.h"
#include "platform/input/input_system.h"
#include "platform/runtime/services.h"
#include "tests/support/test_world.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace toni {
namespace {

// Position links a name to its slot in Parameters and in k_idle, k_run and k_attack: slot 2 is
// "Attack", the one true slot in k_attack. Reordering the names means reordering those constants.
constexpr std::array<const char*, 5> k_parameters = {"idle", "run", "Attack", "injury", "die"};
using Parameters = std::array<bool, 5>;

// "Aladdine" on the shipped simple player controller with its controller behaviour, started and
// standing in the idle clip.
class SimpleControllerTest : public testing::TestWorld {
protected:
    SimpleControllerTest() {
        register_platform_types();
        register_player_types();
        install_services(world);
        input = world.system<InputSystem>();
        SceneObject& o = world.create_detached("Aladdine", nullptr);
        o.set_tag("Player");
        o.add_component<Animator>().controller_name = "simple_player";
        controller = &o.add_component<characterController>();
        world.adopt(o);
        player = &o;
        step();
    }

    Animator& anim() const { return *player->get_component<Animator>(); }
    const std::string& clip() const { return anim().current_clip_name(); }
    Parameters parameters() const {
        Parameters p{};
        for (size_t i = 0; i < p.size(); ++i) p[i] = anim().get_bool(k_parameters[i]);
        return p;
    }
    void set_all(bool value) {
        for (const char* name : k_parameters) anim().set_bool(name, value);
    }
    void touch_joystick(Vec2 deflection) {
        input->push(InputEvent::joystick_event(true, deflection));
    }
    void release_joystick() { input->push(InputEvent::joystick_event(false)); }
    // Frames until `seconds` of game time have passed since `from`.
    void run_until(double from, double seconds) {
        while (world.time_seconds() - from < seconds - 1e-9) step();
    }
    // Degrees from +z towards +x: forward (1, 0, 0) gives atan2(1, 0) = 90. The result wraps at
    // 180, so the turn rows stay below that and can be compared by plain subtraction.
    float yaw() const {
        const Vec3 f = player->forward();
        return std::atan2(f.x, f.z) * k_rad_to_deg;
    }

    static constexpr Parameters k_idle{true, false, false, false, false};
    static constexpr Parameters k_run{false, true, false, false, false};
    static constexpr Parameters k_attack{false, false, true, false, false};

    InputSystem* input = nullptr;
    SceneObject* player = nullptr;
    characterController* controller = nullptr;
};

// ---- free frames

TEST_F(SimpleControllerTest, AFreeFrameWritesAllFiveParametersEveryFrame) {
    struct Row {
        const char* what;
        bool joystick;
        Parameters wanted;
        const char* clip;
    };
    for (Row row : {Row{"no input", false, k_idle, "idle correct"},
                    Row{"joystick", true, k_run, "walking"}}) {
        if (row.joystick) touch_joystick({0.0f, 0.0f});
        // Even frames start with all five true and odd frames with all five false, so a parameter
        // left unwritten would show the wrong value within two frames. The joystick row has zero
        // deflection: the touch itself must select run.
        for (int frame = 0; frame < 20; ++frame) {
            // Whatever someone else wrote is overwritten in the next tick.
            set_all(frame % 2 == 0);
            step();
            EXPECT_EQ(parameters(), row.wanted) << row.what << ", frame " << frame;
        }
        EXPECT_EQ(clip(), row.clip) << row.what;
        release_joystick();
        step();
    }
}

TEST_F(SimpleControllerTest, WalksAndTurnsAtTheSequencersRates) {
    struct Row {
        const char* what;
        Vec2 deflection;
        float metres;  // along the start's forward
        float degrees; // clockwise
    };
    // The rows scale linearly: 0.5 of 8 metres a second gives 4, and -0.6 of 150 degrees a second
    // gives -90.
    for (Row row :
         {Row{"forward", {0.0f, 1.0f}, 8.0f, 0.0f}, Row{"half forward", {0.0f, 0.5f}, 4.0f, 0.0f},
          Row{"turn right", {1.0f, 0.0f}, 0.0f, 150.0f},
          Row{"turn left", {-0.6f, 0.0f}, 0.0f, -90.0f}}) {
        player->set_position(Vec3(0.0f));
        player->set_rotation(k_identity);
        touch_joystick(row.deflection);
        step(); // the first frame with the finger on the joystick
        const Vec3 from = player->position();
        const float yaw_from = yaw();
        run_frames(60); // one second
        EXPECT_NEAR(glm::dot(player->position() - from, Vec3(0, 0, 1)), row.metres, 1e-3f)
            << row.what;
        EXPECT_NEAR(yaw() - yaw_from, row.degrees, 1e-2f) << row.what;
        release_joystick();
        step();
    }
}

TEST_F(SimpleControllerTest, ADeadCharacterWithNoInputWritesNothingAndDoesNotMove) {
    // The test writes this state itself, so finding it unchanged after 30 frames shows that the
    // controller wrote nothing. The second half repeats the check with the joystick deflected on
    // both axes.
    controller->in_death_mode = true;
    anim().set_bool("die", true);
    anim().set_bool("idle", false);
    run_frames(30);
    EXPECT_EQ(parameters(), (Parameters{false, false, false, false, true}));
    EXPECT_EQ(clip(), "death");

    const Vec3 at = player->position();
    touch_joystick({0.3f, 1.0f});
    run_frames(30);
    EXPECT_EQ(player->position(), at);
    EXPECT_EQ(parameters(), (Parameters{false, false, false, false, true}));
}

// ---- the attack

TEST_F(SimpleControllerTest, AnAttackLocksMovementForFourSeconds) {
    const double at = world.time_seconds();
    controller->Attack();
    EXPECT_TRUE(controller->in_attack_mode);
    EXPECT_EQ(parameters(), k_attack);
    touch_joystick({0.0f, 1.0f});
    const Vec3 where = player->position();
    // Stops one 60 Hz frame short of the four seconds, so the next step() is the one that ends the
    // attack.
    run_until(at, 4.0 - 1.0 / 60);
    // Locked: neither the moving nor the standing branch writes or moves.
    EXPECT_EQ(player->position(), where);
    EXPECT_EQ(parameters(), k_attack);
    EXPECT_EQ(clip(), "attack 3 big");
    EXPECT_TRUE(controller->in_attack_mode);

    step(); // 4 s: the sequence sets idle and frees the character after this frame's tick
    EXPECT_FALSE(controller->in_attack_mode);
    EXPECT_EQ(parameters(), k_idle);
    EXPECT_EQ(player->position(), where);
    // The joystick has been held since the attack began, so the first free frame goes straight to
    // run.
    step();
    EXPECT_EQ(parameters(), k_run);
    EXPECT_NE(player->position(), where);
}

TEST_F(SimpleControllerTest, OverlappingAttacksRunTheirOwnFourSecondsAndTheFirstToEndFrees) {
    // The first sequence spans 0 to 4 s and the second 2 to 6 s. They share one in_attack_mode
    // flag, so it drops at 4 s with two seconds of the second still to go.
    const double first = world.time_seconds();
    controller->Attack();
    run_until(first, 2.0);
    set_all(false); // as if another writer had cleared the attack
    const double second = world.time_seconds();
    controller->Attack();
    EXPECT_EQ(parameters(), k_attack); // restarted

    run_until(first, 4.0);
    EXPECT_FALSE(controller->in_attack_mode) << "the first sequence clears the lock";
    EXPECT_EQ(parameters(), k_idle);

    // A guard locks it again; the second sequence, still running, ends that lock as well.
    step();
    controller->in_attack_mode = true;
    // The lock keeps the controller's tick from overwriting injury, so its change to false at 6 s
    // comes from the second sequence.
    anim().set_bool("injury", true);
    run_until(second, 4.0 - 1.0 / 60);
    EXPECT_TRUE(controller->in_attack_mode);
    step();
    EXPECT_FALSE(controller->in_attack_mode);
    EXPECT_TRUE(anim().get_bool("idle"));
    EXPECT_FALSE(anim().get_bool("injury")); // update_animator writes all five
}

} // namespace
} // namespace toni
