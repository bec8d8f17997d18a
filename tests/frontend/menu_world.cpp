/*
 * Builds a test world for front-end scenes and drives it like a player would. Assets and component
 * types are registered once per suite, and the constructor then gives the world of each test its
 * services and resets the game state. The input helpers step one frame after their input, so a
 * test can check the result straight away.
 */
#include "tests/frontend/menu_world.h"

#include "app/register_types.h"
#include "game/frontend/MenuBehaviour.h"
#include "game/frontend/PauseMenuBehaviour.h"
#include "game/state/game_state.h"
#include "platform/core/assets.h"
#include "platform/core/registry.h"
#include "platform/runtime/services.h"

#include <cstdlib>
#include <stdexcept>

namespace toni::testing {

void MenuWorld::SetUpTestSuite() {
    set_assets_dir(TONI_ASSETS_DIR);
    register_all_types();
    Registry::shared().add<TestLevelManager>("TestLevelManager");
}

MenuWorld::MenuWorld() {
    // SDL reads this variable when its audio starts, so it is set before the services go in.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    install_services(world);
    reset_game_state();
}

SceneObject& MenuWorld::object(const std::string& path) const {
    const size_t slash = path.find('/');
    // "Canvas/Menu/Play" splits at index 6: the root must be named "Canvas" and find_child() gets
    // "Menu/Play". If one root lacks the child, the search goes on to the next root.
    for (SceneObject* root : world.roots()) {
        if (root->name() != path.substr(0, slash)) continue;
        if (slash == std::string::npos) return *root;
        if (SceneObject* o = root->find_child(path.substr(slash + 1))) return *o;
    }
    ADD_FAILURE() << "no object " << path;
    // ADD_FAILURE only records the failure; the throw is needed because there is no object to
    // return a reference to.
    throw std::runtime_error("no object " + path);
}

void MenuWorld::tap(const std::string& path) {
    EXPECT_TRUE(ui().tap(object(path))) << path << " takes no tap";
    step();
}

void MenuWorld::press_back() {
    ui().press_back();
    step();
}

int MenuWorld::frames_until_scene_changes(double seconds) {
    // A scene load destroys every object of the scene it leaves.
    const Ref<SceneObject> first = world.roots().front();
    // The loop ends when the reference to the old scene's first root goes empty, so the world must
    // hold at least one root on entry.
    int frames = 0;
    while (first && frames * frame_time < seconds + 1e-9) {
        step();
        ++frames;
    }
    return frames;
}

} // namespace toni::testing
