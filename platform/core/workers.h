#pragma once

#include <cstddef>

namespace toni {

// Worker threads for the per-agent bulk work of a frame (walking the agents, the motors' probes,
// the soldiers' sight, the animators, the bodies' sync and Bullet's islands). A job splits the
// indices [0, n) into chunks that the calling thread and the workers take in turn; each index is
// handled once, by one thread. Jobs write their results per index and the caller applies them in
// index order afterwards, so what a frame does never depends on how many threads ran it. Built
// without threads (TONI_THREADS off), every job runs on the calling thread.

// Threads that run a job, the caller included: 1 runs everything on the caller, 0 (the default)
// one per core. Takes effect at once; call it between jobs, from the thread that runs them.
void set_worker_threads(int threads);
int worker_threads();
// For tests of the bulk jobs: every job of two chunks or more is shared, in chunks of a sixteenth
// of their grain, so that a small scene's jobs are split as a city crowd's are.
void set_small_chunks(bool on);
// The calling thread's place among them: 0 for the thread that starts jobs, 1 up to
// worker_threads() - 1 for the workers. For per-thread scratch.
int worker_slot();

// Whether parallel_for(n, grain, ...) hands chunks to the workers, or runs [0, n) on the caller
// as one call: for work that pays only when the job is shared.
bool shares_work(std::size_t n, std::size_t grain);

namespace detail {
using ChunkFn = void (*)(void* job, std::size_t begin, std::size_t end);
void run_parallel(std::size_t n, std::size_t grain, ChunkFn fn, void* job);
} // namespace detail

// Calls body(begin, end) for chunks of at most `grain` indices covering [0, n); returns when
// every chunk is done. With one thread, or fewer than four chunks' worth of indices, it is one
// call on the caller for all of [0, n). Jobs do not nest. A chunk should hold work worth
// waking a thread for, some tens of microseconds on a phone's core: below that, the job costs
// more shared than done on the caller alone.
template <class Body>
void parallel_for(std::size_t n, std::size_t grain, Body& body) {
    detail::run_parallel(
        n, grain,
        [](void* job, std::size_t begin, std::size_t end) {
            (*static_cast<Body*>(job))(begin, end);
        },
        &body);
}
template <class Body>
void parallel_for(std::size_t n, std::size_t grain, const Body& body) {
    detail::run_parallel(
        n, grain,
        [](void* job, std::size_t begin, std::size_t end) {
            (*static_cast<const Body*>(job))(begin, end);
        },
        const_cast<Body*>(&body));
}

} // namespace toni
