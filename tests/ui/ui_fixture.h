#pragma once

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/register_ui_types.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace toni::testing {

// A test world with the UI system on a 1000 x 500 screen (one pixel per canvas unit).
class UiTest : public TestWorld {
protected:
    static void SetUpTestSuite() { register_ui_types(); }

    UiTest() : ui(world.add_system<UiSystem>()) {
        ui.set_reference_height(500);
        ui.set_screen_size({1000, 500});
    }

    // A UI object: `size` units, its pivot `position` units from the centre of its parent.
    SceneObject& element(const std::string& name, SceneObject* parent = nullptr,
                         Vec2 size = {100, 100}, Vec2 position = {0, 0}) {
        SceneObject& o = world.create_object(name);
        if (parent) o.set_parent(parent, false);
        auto& rect = o.add_component<RectTransform>();
        rect.set_size(size);
        rect.set_anchored_position(position);
        return o;
    }

    // Builds the scene from JSON text.
    void load_scene_text(const std::string& json) {
        const std::string path =
            ::testing::TempDir() + "ui_scene_" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << json;
        world.load_scene_file_now(path);
        std::remove(path.c_str());
    }

    UiSystem& ui;
};

} // namespace toni::testing
