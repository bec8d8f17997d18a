/*
 * Holds the interface to no heap allocations once it has settled. Each check first runs the same
 * work uncounted, so that buffers can grow, and then counts calls of operator new while it is
 * repeated. A last test shows that the counter does notice an allocation.
 */
#include "tests/support/allocation_count.h"
#include "tests/ui/ui_fixture.h"

#include "platform/ui/arabic_text.h"
#include "platform/ui/selectable.h"

#include <memory>

namespace toni {
namespace {

using testing::UiTest;

class UiAllocationTest : public UiTest {};

TEST_F(UiAllocationTest, QuietFramesAllocateNothing) {
    SceneObject& hud = element("hud");
    hud.add_component<Panel>();
    SceneObject& log_label = element("txt_Log", &hud);
    log_label.add_component<Text>();
    auto& shaping = log_label.add_component<ArabicText>();
    shaping.set_source_text("المهمة لم تكتمل عليك استكمال البحث اتبع الخريطة");
    SceneObject& pause = element("pause", &hud);
    pause.add_component<Image>();
    int clicks = 0;
    pause.add_component<Button>().on_click().add([&] { ++clicks; });
    element("music", &hud).add_component<Toggle>();
    run_frames(3);

    const long baseline = testing::allocations_during([&] { run_frames(50); });
    EXPECT_EQ(baseline, 0) << "the frame itself allocates; the checks below compare with it";

    // Declared outside the counted work so that its capacity, grown by the first call, is reused
    // by the later ones.
    std::vector<UiDrawItem> items;
    ui.collect_draw_list(items);
    ui.tap(pause);
    step();
    EXPECT_EQ(testing::allocations_during([&] {
                  for (int i = 0; i < 50; ++i) {
                      ui.collect_draw_list(items);
                      ui.tap(pause);
                      ui.press_back();
                      step();
                  }
              }),
              baseline);
    // One tap while warming up and 50 in the counted loop.
    EXPECT_EQ(clicks, 51);

    // Reshaping a label of the same length reuses the buffers too.
    shaping.set_source_text("المهمة لم تكتمل عليك استكمال البحث اتبع الخريطة");
    step();
    EXPECT_EQ(testing::allocations_during([&] {
                  shaping.set_source_text("المهمة لم تكتمل عليك استكمال البحث اتبع الخريطة");
                  step();
              }),
              0);
}

} // namespace
} // namespace toni

namespace toni {
namespace {

// The counter the allocation tests rely on does see an allocation.
TEST(AllocationCount, SeesAnAllocationMadeWhileCounting) {
    // Being static, the pointer outlives the lambda and can be used there without a capture; the
    // stored result also keeps the allocation from being optimised away.
    static std::unique_ptr<int> kept;
    EXPECT_GE(testing::allocations_during([] { kept = std::make_unique<int>(7); }), 1);
}

} // namespace
} // namespace toni
