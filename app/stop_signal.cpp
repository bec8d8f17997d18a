#include "app/stop_signal.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace toni {
namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void on_stop_signal(int signal) {
    caught = signal;
}

} // namespace

void catch_stop_signals() {
    // SDL's own handlers would turn the signal into a quit event no headless run reads.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int stop_signal() {
    return caught;
}

} // namespace toni
