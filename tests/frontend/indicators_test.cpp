/*
 * Steps loading indicators frame by frame and compares their rotation, image fill and texts with
 * values worked out from a 60 Hz frame. make() puts one indicator on a fresh object, and
 * rotation() and fill() read the result from the components beside it. The spinner and bar suites
 * carry a factory function in each case, so the same tests run over types that share only
 * Component. Many tests then freeze game time or hide the object to see which state is held.
 */
#include "game/frontend/Loading.h"
#include "game/frontend/Rotator.h"
#include "game/frontend/SimpleLoading.h"
#include "game/frontend/loadingbar.h"
#include "game/frontend/loadingcolorful.h"
#include "game/frontend/loadingtext.h"
#include "game/frontend/rotatetotate.h"
#include "game/frontend/simplerotate.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "tests/frontend/menu_world.h"

#include <cmath>
#include <functional>

namespace toni {
namespace {

// Loading indicators on an otherwise empty screen, at 60 frames a second.
class IndicatorTest : public testing::MenuWorld {
public:
    // An indicator on a rectangle with an image whose fill starts at `fill`; it starts in the
    // next frame.
    template <class T>
    T& make(float fill = 0.0f) {
        // The object stays detached until the rectangle, the image and T are all on it, so T never
        // starts without them. Since it starts only in the next frame, a caller can still set
        // fields such as speed on the returned reference.
        SceneObject& o = world.create_detached("indicator", nullptr);
        o.add_component<RectTransform>();
        o.add_component<Image>().set_fill_amount(fill);
        T& t = o.add_component<T>();
        world.adopt(o);
        return t;
    }
    static float rotation(Component& c) {
        return c.object().get_component<RectTransform>()->rotation();
    }
    static float fill(Component& c) { return c.object().get_component<Image>()->fill_amount(); }
    // For the case factories, which hold only an IndicatorTest reference and may need to create
    // further objects.
    World& game() { return world; }
    // Freezes game time from the next frame on.
    void freeze() {
        world.set_time_scale(0.0f);
        step();
    }
};

struct SpinCase {
    const char* name;
    std::function<Component&(IndicatorTest&)> make;
    float degrees_a_second;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as the struct.
void PrintTo(const SpinCase& c, std::ostream* os) {
    *os << c.name;
}

class SpinTest : public IndicatorTest, public ::testing::WithParamInterface<SpinCase> {
public:
    static std::vector<SpinCase> cases() {
        return {
            {"SimpleLoading",
             [](IndicatorTest& t) -> Component& { return t.make<SimpleLoading>(); }, -200.0f},
            {"rotatetotate", [](IndicatorTest& t) -> Component& { return t.make<rotatetotate>(); },
             200.0f},
            {"Loading", [](IndicatorTest& t) -> Component& { return t.make<Loading>(); }, 200.0f}};
    }
};

TEST_P(SpinTest, TurnsAtItsRateInGameTimeAndStandsStillWhilePaused) {
    Component& spinner = GetParam().make(*this);
    // 30 frames are half a second, so a rate of -200 should read -100 degrees. The frame in which
    // the spinner starts counts as a full one.
    run_frames(30);
    EXPECT_NEAR(rotation(spinner), GetParam().degrees_a_second / 2, 0.01f);
    freeze();
    const float held = rotation(spinner);
    run_frames(30);
    EXPECT_EQ(rotation(spinner), held);
}

// The case's name becomes part of the test's name, so it must be unique within the suite and use
// only characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Spinners, SpinTest, ::testing::ValuesIn(SpinTest::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndicatorTest, SimplerotateTicksInWholeFifthsOfATurnClockwise) {
    simplerotate& s = make<simplerotate>();
    float last = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        step();
        // One step is 360 / 5 = 72 degrees, so -216 reads as 3. The rotation is not wrapped at a
        // full turn: after 100 steps it stands at -7200 and still gives the count.
        const float steps = -rotation(s) / 72.0f;
        EXPECT_EQ(steps, std::round(steps)) << "frame " << frame;
        EXPECT_LE(rotation(s), last);
        last = rotation(s);
    }
    // 200 counted a second: about 100 steps in half a second.
    EXPECT_NEAR(-rotation(s) / 72.0f, 100.0f, 1.0f);
    freeze();
    run_frames(10);
    EXPECT_EQ(rotation(s), last);
}

TEST_F(IndicatorTest, TheLoadingRingPulsesOnceAFrameWhateverTheFrameTime) {
    Loading& ring = make<Loading>();
    std::vector<float> fills;
    // One pulse takes about 90 frames: 60 to open, 29 to close and one standing still at each
    // turn. 200 frames therefore hold a peak, the trough after it and the climb that follows.
    for (int frame = 0; frame < 200; ++frame) {
        step();
        fills.push_back(fill(ring));
    }
    // Opens by 0.005 a frame up to 0.3, closes by 0.01 a frame to below 0.02, opens again.
    EXPECT_NEAR(fills[0], 0.005f, 1e-6f);
    EXPECT_NEAR(fills[1] - fills[0], 0.005f, 1e-6f);
    const auto top = std::max_element(fills.begin(), fills.end());
    // The ring turns only once it has reached 0.3, so it can overshoot by less than one step of
    // 0.005.
    EXPECT_GE(*top, 0.3f);
    EXPECT_LT(*top, 0.3f + 0.005f);
    const size_t peak = static_cast<size_t>(top - fills.begin());
    EXPECT_EQ(fills[peak + 1], fills[peak]) << "the frame that turns it round";
    EXPECT_NEAR(fills[peak + 1] - fills[peak + 2], 0.01f, 1e-6f);
    // Searched from the peak on, because the very first fills, starting at 0.005, are lower than
    // any trough.
    const auto bottom = std::min_element(fills.begin() + static_cast<long>(peak), fills.end());
    EXPECT_LT(*bottom, 0.02f);
    // The last closing step starts from 0.02 or more and takes off 0.01, which keeps the trough
    // between 0.01 and 0.02.
    EXPECT_GE(*bottom, 0.01f);
    const size_t trough = static_cast<size_t>(bottom - fills.begin());
    ASSERT_LT(trough + 2, fills.size());
    // The frame after the trough only turns the ring round, as at the peak, so the first rise
    // shows between the second and third of these frames.
    EXPECT_NEAR(fills[trough + 2] - fills[trough + 1], 0.005f, 1e-6f) << "climbs again";

    // Paused: the ring stands, the pulse goes on.
    freeze();
    const float turned = rotation(ring);
    const float before = fill(ring);
    run_frames(3);
    EXPECT_EQ(rotation(ring), turned);
    EXPECT_NE(fill(ring), before);
}

struct BarCase {
    const char* name;
    std::function<Component&(IndicatorTest&, float speed)> make;
};
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class BarTest : public IndicatorTest, public ::testing::WithParamInterface<BarCase> {
public:
    static std::vector<BarCase> cases() {
        return {{"loadingbar",
                 [](IndicatorTest& t, float speed) -> Component& {
                     // Starts at 0.6 so that a start hook which failed to empty the bar would
                     // show.
                     auto& b = t.make<loadingbar>(0.6f);
                     b.speed = speed;
                     return b;
                 }},
                {"loadingcolorful",
                 [](IndicatorTest& t, float speed) -> Component& {
                     auto& b = t.make<loadingcolorful>(0.6f);
                     b.speed = speed;
                     return b;
                 }},
                {"loadingtext", [](IndicatorTest& t, float speed) -> Component& {
                     // Built by hand instead of with make(), because this bar also writes to two
                     // labels; both pointers are set before the object is adopted.
                     World& w = t.game();
                     Text& percent = w.create_object("percent").add_component<Text>();
                     Text& phase = w.create_object("phase").add_component<Text>();
                     SceneObject& o = w.create_detached("indicator", nullptr);
                     o.add_component<RectTransform>();
                     o.add_component<Image>().set_fill_amount(0.6f);
                     auto& b = o.add_component<loadingtext>();
                     b.speed = speed;
                     b.text = &percent;
                     b.textNormal = &phase;
                     w.adopt(o);
                     return b;
                 }}};
    }
};

TEST_P(BarTest, FillsFromEmptyToExactlyFullInTwoSecondsAtHalfSpeedThenStartsAgain) {
    Component& bar = GetParam().make(*this, 0.5f);
    step();
    EXPECT_NEAR(fill(bar), 0.5f / 60.0f, 1e-6f) << "the start hook empties it first";
    int frames = 1;
    // At 0.5 a second a frame adds 0.5 / 60, so a full bar takes 120 frames, give or take one for
    // rounding. The limit of 200 ends the loop if a bar never fills.
    while (fill(bar) < 1.0f && frames < 200) {
        step();
        ++frames;
    }
    EXPECT_EQ(fill(bar), 1.0f) << "the clamp makes a full bar exactly 1";
    EXPECT_NEAR(frames, 120, 1);
    // The frame after a full bar only resets it to 0; filling resumes in the frame after that.
    step();
    EXPECT_EQ(fill(bar), 0.0f);
    step();
    EXPECT_NEAR(fill(bar), 0.5f / 60.0f, 1e-6f);
}

TEST_P(BarTest, ABarWithoutSpeedNeverMoves) {
    Component& bar = GetParam().make(*this, 0.0f);
    run_frames(120);
    // The bar was made with a fill of 0.6, so 0 means the start hook emptied it and nothing was
    // added since.
    EXPECT_EQ(fill(bar), 0.0f);
}

TEST_P(BarTest, IsFrozenWhilePausedAndKeepsItsFillWhileHidden) {
    Component& bar = GetParam().make(*this, 0.5f);
    run_frames(30);
    const float at = fill(bar);
    freeze();
    run_frames(30);
    EXPECT_EQ(fill(bar), at);
    // Game time runs again before the bar is hidden, so in the next 30 frames only being inactive
    // can hold the fill. Had showing it run the start hook again, the fill would be back at 0.
    world.set_time_scale(1.0f);
    bar.object().set_active(false);
    run_frames(30);
    bar.object().set_active(true);
    EXPECT_EQ(fill(bar), at) << "showing it again resumes where it was";
    step();
    EXPECT_GT(fill(bar), at);
}

INSTANTIATE_TEST_SUITE_P(Bars, BarTest, ::testing::ValuesIn(BarTest::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndicatorTest, TheTextBarShowsItsPercentageAndPhaseThroughACycle) {
    Text& percent = world.create_object("percent").add_component<Text>();
    Text& phase = world.create_object("phase").add_component<Text>();
    // A text the bar itself does not write in this test, so it shows whether the label was
    // touched.
    phase.set_text("ready");
    SceneObject& o = world.create_detached("bar", nullptr);
    o.add_component<RectTransform>();
    Image& image = o.add_component<Image>();
    auto& bar = o.add_component<loadingtext>();
    bar.speed = 0.5f;
    bar.text = &percent;
    bar.textNormal = &phase;
    world.adopt(o);

    step();
    EXPECT_EQ(percent.text(), "0%");
    EXPECT_EQ(phase.text(), "ready") << "left alone at 0%";
    std::vector<std::string> phases;
    std::string last_percent;
    while (image.fill_amount() < 1.0f) {
        step();
        // Keeps each phase once, in the order shown. "ready" is not among them, as the second
        // frame already brings the fill to 1.67%, which is past 0%.
        if (phases.empty() || phases.back() != phase.text()) phases.push_back(phase.text());
        const int p = static_cast<int>(image.fill_amount() * 100.0f);
        EXPECT_EQ(percent.text(), std::to_string(p) + "%");
        // Loading runs up to 33, Downloading from 34 to 67 and the last phase from 68. The
        // reference is bound to a temporary string, which lives as long as the reference does.
        const std::string& name = p <= 33   ? "Loading..."
                                  : p <= 67 ? "Downloading..."
                                            : "Please wait...";
        if (p > 0) {
            EXPECT_EQ(phase.text(), name) << p;
        }
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"Loading...", "Downloading...", "Please wait..."}));
    EXPECT_EQ(percent.text(), "100%");
    step();
    EXPECT_EQ(percent.text(), "0%");
    EXPECT_EQ(image.fill_amount(), 0.0f);
    EXPECT_EQ(phase.text(), "Please wait...") << "nothing else that frame";
}

TEST_F(IndicatorTest, APercentageIsTheWholePartOfTheFill) {
    Text& percent = world.create_object("percent").add_component<Text>();
    Text& phase = world.create_object("phase").add_component<Text>();
    SceneObject& o = world.create_detached("bar", nullptr);
    o.add_component<RectTransform>();
    Image& image = o.add_component<Image>();
    auto& bar = o.add_component<loadingtext>();
    // Without speed the bar adds nothing, so the fills set by hand below stay exactly as given.
    // The step before the loop gets the start hook's emptying out of the way.
    bar.speed = 0.0f;
    bar.text = &percent;
    bar.textNormal = &phase;
    world.adopt(o);
    step();
    // 0.3399 is the telling case: 33.99 is cut to 33 and stays in the first phase, where rounding
    // would give 34 and the second.
    for (auto [f, shown, name] :
         {std::tuple{0.375f, "37%", "Downloading..."}, std::tuple{0.3399f, "33%", "Loading..."},
          std::tuple{0.68f, "68%", "Please wait..."}, std::tuple{0.01f, "1%", "Loading..."}}) {
        image.set_fill_amount(f);
        step();
        EXPECT_EQ(percent.text(), shown) << f;
        EXPECT_EQ(phase.text(), name) << f;
    }
}

TEST_F(IndicatorTest, HiddenIndicatorsKeepTheirCountsAndDirection) {
    simplerotate& s = make<simplerotate>();
    // From 0.29 the ring needs only two or three frames to reach 0.3 and one to turn, so it is
    // closing by the fifth.
    Loading& ring = make<Loading>(0.29f);
    run_frames(5); // the ring has turned round and closes
    const float ticked = rotation(s);
    const float closing_at = fill(ring);
    s.object().set_active(false);
    ring.object().set_active(false);
    run_frames(30);
    s.object().set_active(true);
    ring.object().set_active(true);
    step();
    EXPECT_LE(rotation(s), ticked);
    // 200 counts a second make 3.33 a frame, so a single frame can turn it by at most 4 steps.
    // Counting through the 30 hidden frames would have added about 100.
    EXPECT_GE(rotation(s), ticked - 72.0f * 4) << "goes on from its count";
    EXPECT_NEAR(fill(ring), closing_at - 0.01f, 1e-6f) << "still closing";
}

TEST_F(IndicatorTest, RotatorTurnsItsObjectAboutItsOwnAxesInGameTime) {
    // A plain object with no rectangle or image, since Rotator turns the object itself; make()
    // would not fit here.
    SceneObject& o = world.create_detached("decoration", nullptr);
    auto& r = o.add_component<Rotator>();
    r.direction = Vec3(1, 0, 0);
    r.speed = 90;
    world.adopt(o);
    run_frames(30);
    // 90 degrees a second for half a second about the x axis gives 45.
    EXPECT_NEAR(o.local_euler_angles().x, 45.0f, 0.01f);
    freeze();
    const Quat held = o.local_rotation();
    run_frames(30);
    EXPECT_EQ(o.local_rotation(), held);
}

} // namespace
} // namespace toni
