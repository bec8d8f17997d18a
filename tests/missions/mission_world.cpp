/*
 * Puts a test world into the state a mission needs, finds objects and their texts in the loaded
 * scene, and runs the built program as a separate process. A test loads a scene first, since the
 * manager and every path lookup read the world's current roots. The process and log helpers use no
 * world, so plain tests can call them too.
 */
#include "tests/missions/mission_world.h"

#include "game/register_game_types.h"
#include "game/state/game_state.h"
#include "platform/runtime/services.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace toni::testing {

void Reloader::update() {
    if (!armed) return;
    // Disarmed before the sequence starts, so one arming gives one load and not a new one every
    // frame.
    armed = false;
    manager->start_sequence(
        manager->load_mission(manager->loading_panel, manager->level_panel, mission, true, retry));
}

MissionWorld::MissionWorld() {
    install_services(world);
    register_game_types();
    // Game state is global and outlives a test, so values left by an earlier one in the same
    // process would leak in without this.
    reset_game_state();
}

void MissionWorld::start_scene(const std::string& name_or_index) {
    world.load_scene_now(name_or_index);
    step();
}

LevelManager& MissionWorld::manager() const {
    return *object("Main").child(0)->get_component<LevelManager>();
}

Reloader& MissionWorld::add_reloader(int mission, bool retry) {
    auto& r = object("Main").add_component<Reloader>();
    r.manager = &manager();
    r.mission = mission;
    r.retry = retry;
    return r;
}

SceneObject& MissionWorld::object(const std::string& path) const {
    for (SceneObject* root : world.roots()) {
        if (root->name() == path) return *root;
        // The first slash splits root from rest: "Canvas/top_panel/title" looks in root "Canvas"
        // for "top_panel/title". If that root lacks the child, the search goes on to later roots
        // of the same name.
        const size_t slash = path.find('/');
        if (slash != std::string::npos && root->name() == path.substr(0, slash))
            if (SceneObject* o = root->find_child(path.substr(slash + 1))) return *o;
    }
    ADD_FAILURE() << "no object " << path;
    // A reference has no null to return, so the throw ends the test after the failure is recorded.
    throw std::runtime_error("no object " + path);
}

std::string MissionWorld::text_of(const std::string& path) const {
    return object(path).get_component<Text>()->text();
}

std::string MissionWorld::source_of(const std::string& path) const {
    return object(path).get_component<ArabicText>()->source_text();
}

std::vector<SceneObject*> MissionWorld::named(const std::string& name) const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : world.all_objects())
        if (o->name() == name && !o->is_template() && !o->pending_destroy()) out.push_back(o);
    return out;
}

ProgramRun run_program(const std::string& args) {
    FILE* pipe = popen((std::string(TONI_BIN) + " " + args + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<std::pair<std::string, std::string>> log_file_lines(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t level = line.find(' ');
        // In "1.50 INFO READY" the spaces are at 4 and 9, giving "INFO" and "READY". Later spaces
        // stay in the text; a line with fewer than two is skipped.
        const size_t text = level == std::string::npos ? level : line.find(' ', level + 1);
        if (text != std::string::npos)
            lines.emplace_back(line.substr(level + 1, text - level - 1), line.substr(text + 1));
    }
    return lines;
}

} // namespace toni::testing
