#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/register_input_types.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/register_ui_types.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <string>

namespace toni::testing {

// A test world with the UI on a 1000 x 500 screen (one pixel per canvas unit) and the input
// system. Events pushed between frames are taken by the next frame.
class InputTest : public TestWorld {
protected:
    static void SetUpTestSuite() {
        register_ui_types();
        register_input_types();
    }

    InputTest() : ui(world.add_system<UiSystem>()), input(world.add_system<InputSystem>()) {
        ui.set_reference_height(500);
        ui.set_screen_size({1000, 500});
    }

    // A UI element of `size` units whose centre sits `position` units from the bottom-left
    // corner of the screen (or from the centre of its parent).
    SceneObject& element(const std::string& name, Vec2 size, Vec2 position,
                         SceneObject* parent = nullptr) {
        SceneObject& o = world.create_object(name);
        if (parent) o.set_parent(parent, false);
        auto& rect = o.add_component<RectTransform>();
        if (!parent) rect.set_anchors(Vec2(0.0f), Vec2(0.0f));
        rect.set_size(size);
        rect.set_anchored_position(position);
        return o;
    }

    void key(Key k, bool down) { input.push(InputEvent::key_event(k, down)); }
    void finger(InputEvent::Kind kind, Vec2 point, int pointer = 1) {
        input.push(InputEvent::pointer_event(kind, pointer, point));
    }

    UiSystem& ui;
    InputSystem& input;
};

} // namespace toni::testing
