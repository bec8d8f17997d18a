/*
 * Starts the program under test in two ways: through a shell with its output collected until it
 * ends, or as a direct child that the test can signal and then wait for. The record and replay
 * helper builds on the first way and gathers the files both runs leave behind.
 */
#include "tests/app/program_runs.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace toni::testing {

// The shell splits args, so a path with spaces or shell characters would need quoting by the
// caller.
ToniRun run_toni(const std::string& args) {
    const std::string command = std::string(TONI_BIN) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Forks and executes without a shell, so the returned pid is the program itself and a signal sent
// to it reaches the program. Arguments arrive exactly as given.
int spawn_toni(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(TONI_BIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TONI_BIN, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output that
        // the child copied from the test process.
        _exit(127);
    }
    return pid;
}

int wait_toni(int pid, double seconds) {
    int status = 0;
    // Counts sleeps of 0.01 s and not a clock: 30 seconds is about 3000 polls, and may last
    // somewhat longer.
    for (double waited = 0; waited < seconds; waited += 0.01) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    // Collects the killed child, so that no zombie process stays behind.
    waitpid(pid, &status, 0);
    return -2;
}

std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "toni_app_" + std::to_string(getpid()) + "_" + name;
}

// A file that does not exist reads as an empty string, which lets a caller poll for a log before
// it is created.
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
    // The replay gets none of args: what the run needs has to come from the recording.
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
