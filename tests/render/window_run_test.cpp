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

// In the window the autopilot starts the game from the main menu as it does headless.
TEST(WindowRun, TheAutopilotPlaysInTheWindow) {
    const ProgramRun r =
        run_toni("--autopilot --seconds 3.5 --vsync off --fps-cap 0 --focus-pause off "
                 "--prefs :memory: --log-level error");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("mission 1 built"), std::string::npos) << r.output;
}

TEST(WindowRun, ABadScreenshotOptionIsRefused) {
    for (const char* bad : {"--screenshot-at 1", "--screenshot-at x:a.png",
                            "--screenshot-at 1:", "--vsync maybe", "--fps-cap -1"})
        EXPECT_EQ(run_toni(std::string(bad) + " --prefs :memory:").code, 2) << bad;
}

} // namespace
