#pragma once

#include <string>
#include <vector>

namespace toni::testing {

// The `toni` program run with `args` (stdout and stderr together).
struct ToniRun {
    int code; // exit code; -1 when it did not exit
    std::string output;
};
ToniRun run_toni(const std::string& args);

// The `toni` program started with `args`, its output thrown away; the caller waits for it.
int spawn_toni(const std::vector<std::string>& args);
// The exit code of a started program (-1 when a signal ended it), or -2 when it has not ended
// within `seconds` of real time (it is then killed).
int wait_toni(int pid, double seconds);

// A path in the test's temporary folder, unique to this process.
std::string temp_path(const std::string& name);
std::string read_text(const std::string& path);

// A run recorded with --record and its replay with --replay into a fresh settings file: the
// log file and the `toni prefs dump` of each, and the recording.
struct RecordedRun {
    ToniRun recorded, replayed;
    std::string recorded_log, replayed_log;
    std::string recorded_prefs, replayed_prefs;
    std::string recording; // the file's text
};
// `args`: the recorded run's options besides --record, --prefs and --log-file (the scene, the
// input, the autopilot...). `name` keeps the files of one test apart.
RecordedRun record_and_replay(const std::string& args, const std::string& name);

} // namespace toni::testing
