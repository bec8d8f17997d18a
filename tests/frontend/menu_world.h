#pragma once

#include "game/missions/LevelManager.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <span>
#include <string>

namespace toni::testing {

// The level manager of the pause menu's test scene: it has the loading panel and nothing else,
// and starts no mission.
class TestLevelManager : public LevelManager {
public:
    TestLevelManager() : LevelManager("pause menu tests") {}
    static void declare(TypeBuilder<TestLevelManager>& t) {
        t.field<Ref<SceneObject>>("loading_panel", &TestLevelManager::loading_panel).required();
    }
    void start() override {}

protected:
    std::span<const CountBand> inventory_count_table() const override { return {}; }
    std::span<const CountBand> soldier_count_table() const override { return {}; }
};

// A test world for the menus, panels and scenes of the front end on the game's own assets: every
// service of the program (sound on the dummy driver unless the environment asks for another),
// every component type known, and the menus' class-wide flags back at their program-start
// values.
//
// The build table is read once per process. These tests need the game's own; ctest runs each
// test in a process of its own, so they never share one with tests of fixture assets.
class MenuWorld : public TestWorld {
protected:
    static void SetUpTestSuite();
    MenuWorld();

    // The object at a path from a root ("Canvas/Menu/Play"), active or not.
    SceneObject& object(const std::string& path) const;
    Text& label(const std::string& path) const { return *object(path).get_component<Text>(); }
    // Taps the control on `path` and runs the frame that delivers the tap.
    void tap(const std::string& path);
    // Presses the back key and runs the frame that sees it.
    void press_back();
    // Runs frames until the scene the world is in has been left, for at most `seconds`; the
    // number of frames run.
    int frames_until_scene_changes(double seconds);

    UiSystem& ui() const { return *world.system<UiSystem>(); }
    AudioSystem& audio() const { return *world.system<AudioSystem>(); }
};

} // namespace toni::testing
