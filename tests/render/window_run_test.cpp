#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int code;
    std::string output;
};

ProgramRun run_toni(const std::string& args) {
    FILE* pipe = popen((std::string(TONI_BIN) + " " + args + " 2>&1").c_str(), "r");
    ProgramRun r{-1, ""};
    if (!pipe) return r;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The tests' windows share one display and take its focus from one another, so these runs keep
// playing without it.

// The program's window run: the asked screenshots are written once game time reaches them,
// and --seconds ends the run.
TEST(WindowRun, ScreenshotsAtTheirGameTimesThenTheRunEnds) {
    const std::filesystem::path dir = std::filesystem::path(TONI_SCREENSHOT_DIR) / "window_run";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string early = (dir / "early.png").string(), late = (dir / "late.png").string();
    const ProgramRun r =
        run_toni("--scene MainMenu --seconds 1.2 --vsync off --fps-cap 0 --focus-pause off "
                 "--prefs :memory: --log-level error --screenshot-at 1:" +
                 late + " --screenshot-at 0.2:" + early);
    EXPECT_EQ(r.code, 0) << r.output;
    for (const std::string& path : {early, late}) {
        EXPECT_NE(r.output.find("screenshot: " + path), std::string::npos) << r.output;
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    EXPECT_LT(r.output.find(early), r.output.find(late)) << "taken in the order of their times";
}

// A game paused in the window stands still in game time; the time it stands paused counts
// towards --seconds, so the run still ends, and towards --screenshot-at, so the pause menu
// can be shown.
TEST(WindowRun, APausedGameStillEndsItsRun) {
    // A folder of its own: the test above clears its folder while this one may be running.
    const std::filesystem::path dir =
        std::filesystem::path(TONI_SCREENSHOT_DIR) / "window_run_paused";
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "pause.json").string();
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"clock": "game", "events": [)"
               R"({"time": 0.5, "tap": "Canvas/top_panel/pause_button"}]})",
               f);
    std::fclose(f);
    const std::string paused = (dir / "paused.png").string();
    std::filesystem::remove(paused);
    const ProgramRun r =
        run_toni("--scene 1 --seconds 1.5 --vsync off --fps-cap 0 --focus-pause off "
                 "--prefs :memory: --log-level debug --input " +
                 script + " --screenshot-at 1.2:" + paused);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output; // the tap found its button
    EXPECT_NE(r.output.find("screenshot: " + paused), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(paused));
}

// In the window the autopilot starts the game from the main menu as it does headless. A window
// steps by the frames' real times, so on a busy machine the mission is built later in game time
// (about 2.5 s on an idle one): the run leaves room for it.
TEST(WindowRun, TheAutopilotPlaysInTheWindow) {
    const ProgramRun r =
        run_toni("--autopilot --seconds 6 --vsync off --fps-cap 0 --focus-pause off "
                 "--prefs :memory: --log-level error");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("mission 1 built"), std::string::npos) << r.output;
}

TEST(WindowRun, ABadScreenshotOptionIsRefused) {
    for (const char* bad : {"--screenshot-at 1", "--screenshot-at x:a.png", "--screenshot-at 1:",
                            "--vsync maybe", "--fps-cap -1", "--msaa 3", "--msaa 0", "--msaa 32"})
        EXPECT_EQ(run_toni(std::string(bad) + " --prefs :memory:").code, 2) << bad;
}

} // namespace
