#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toni {

// What the command line asked for.
struct Options {
    bool help = false;
    bool headless = false;
    std::string scene = "MainMenu";
    double seconds = 10.0; // of game time, headless
    bool seconds_given = false;
    std::optional<uint64_t> seed;
    std::string prefs; // empty: the user's data folder
    std::string log_file;
    std::string log_level = "debug";
    std::string check_page;    // empty: the connectivity check page of assets/config.json
    std::string input_script;  // empty: no scripted input
    std::string record;        // empty: no recording
    std::string replay;        // empty: no replay
    bool autopilot = false;    // the autopilot plays
    int missions = 0;          // with the autopilot: stop once this mission is completed (0: never)
    int threads = 0;           // threads for the simulation's bulk work; 0: one per core
    bool small_chunks = false; // share even small bulk jobs, in small chunks
    // The window
    int width = 1280; // pixels
    int height = 720;
    bool fullscreen = false;
    bool focus_pause = true; // window: the game stops while another window has the focus
    bool vsync = true;
    int fps_cap = 60; // frames a second at most; 0: no cap
    int msaa = 0;     // samples a pixel of the 3D scene; 1: none; 0: default_msaa for the GL
    std::vector<std::pair<double, std::string>> screenshots; // (game seconds, PNG path)
};

// Fills `out` from argv (program name excluded). Returns an error message, or empty.
std::string parse_options(const std::vector<std::string>& args, Options& out);
std::string options_help();

} // namespace toni
