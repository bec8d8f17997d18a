#pragma once

#include "game/missions/LevelManager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "tests/support/test_world.h"

#include <string>
#include <utility>
#include <vector>

namespace toni::testing {

// Starts a mission loading on the level manager from its own update hook, in the frame after
// it is armed, the way the base trigger or the death sequence start one in the middle of a frame.
struct Reloader : Behaviour {
    LevelManager* manager = nullptr;
    int mission = 0;
    bool retry = false;
    bool armed = false;
    void update() override;
};

// A test world with the runtime's services and every game type registered, the game's global
// state back at its program-start values, and helpers to read a mission scene.
class MissionWorld : public TestWorld {
protected:
    MissionWorld();

    // Loads a scene by build index or name, and runs the frame whose start pass starts it.
    void start_scene(const std::string& name_or_index);

    LevelManager& manager() const;
    // A reloader for the scene's level manager, clearing the mission and loading `mission`.
    Reloader& add_reloader(int mission, bool retry);
    SceneObject& object(const std::string& path) const;
    // The text of the label on `path`, and the source text of its shaping component.
    std::string text_of(const std::string& path) const;
    std::string source_of(const std::string& path) const;
    // Every live object with this exact name (active or not).
    std::vector<SceneObject*> named(const std::string& name) const;
    int count_named(const std::string& name) const { return static_cast<int>(named(name).size()); }
};

// The `toni` program run with `args`, and what it printed (stdout and stderr).
struct ProgramRun {
    int code; // exit code; -1 when it did not exit
    std::string output;
};
ProgramRun run_program(const std::string& args);
// The (level, text) pairs of a log file's lines ("<time> <LEVEL> <text>").
std::vector<std::pair<std::string, std::string>> log_file_lines(const std::string& path);

} // namespace toni::testing
