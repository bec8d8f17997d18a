#include "tests/app/program_runs.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace toni::testing {

ToniRun run_toni(const std::string& args) {
    const std::string command = std::string(TONI_BIN) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "toni_app_" + std::to_string(getpid()) + "_" + name;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RecordedRun record_and_replay(const std::string& args, const std::string& name) {
    RecordedRun r;
    const std::string recording = temp_path(name + "_recording.json");
    const std::string prefs[2] = {temp_path(name + "_recorded.db"),
                                  temp_path(name + "_replayed.db")};
    const std::string logs[2] = {temp_path(name + "_recorded.log"),
                                 temp_path(name + "_replayed.log")};
    for (const std::string& p : prefs) {
        std::remove(p.c_str());
        std::remove((p + "-wal").c_str());
        std::remove((p + "-shm").c_str());
    }
    r.recorded = run_toni("--headless " + args + " --record " + recording + " --prefs " + prefs[0] +
                          " --log-file " + logs[0]);
    r.replayed = run_toni("--headless --replay " + recording + " --prefs " + prefs[1] +
                          " --log-file " + logs[1]);
    r.recorded_log = read_text(logs[0]);
    r.replayed_log = read_text(logs[1]);
    r.recorded_prefs = run_toni("prefs dump --prefs " + prefs[0]).output;
    r.replayed_prefs = run_toni("prefs dump --prefs " + prefs[1]).output;
    r.recording = read_text(recording);
    return r;
}

} // namespace toni::testing
