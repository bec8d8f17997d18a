/*
 * Moves control between a sequence, those nested in it and the world's timer. A wait hands the
 * suspended coroutine to the world, and a finished nested sequence resumes its parent directly.
 * Nested sequences share their parent's run id, so a failure at any depth marks the whole run.
 */
#include "platform/core/sequence.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

#include <exception>

namespace toni {

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // A failed step ends the whole sequence: nobody waiting on it goes on.
    if (p.continuation && !(p.world && p.world->sequence_failed(p.run))) return p.continuation;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error(std::string("sequence ended by a failure: ") + e.what());
    } catch (...) {
        log_error("sequence ended by a failure");
    }
    // Runs before the final suspend, so FinalAwaiter already finds the run marked as failed.
    if (world) world->fail_sequence(run);
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    World& world = *h.promise().world;
    world.schedule_resume(h.promise().run, h, world.now_ticks() + seconds_to_ticks(seconds));
}

std::coroutine_handle<> RunNested::await_suspend(Sequence::Handle parent) {
    auto child_handle = child.handle();
    auto& p = child_handle.promise();
    // Filled in while the child is still suspended at its start; returning its handle then starts
    // it at once.
    p.world = parent.promise().world;
    p.run = parent.promise().run;
    p.continuation = parent;
    return child_handle;
}

} // namespace toni
