#pragma once

namespace toni {

// SIGINT and SIGTERM end a headless or replay run at its next frame, the run closing as on a
// quit (log flushed, settings closed), instead of killing the process where it stands.
void catch_stop_signals();

// The signal that asked the run to stop, or 0.
int stop_signal();

// The exit code shells expect of a process that a signal ended: 128 + the signal.
inline int stop_signal_exit_code(int signal) {
    return 128 + signal;
}

} // namespace toni
