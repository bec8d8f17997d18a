#include "platform/core/workers.h"

#include <algorithm>
#include <thread>

#if TONI_THREADS
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>
#endif

namespace toni {

namespace {

thread_local int t_slot = 0;
int g_wanted = 0; // as set: 0 for one per core
bool g_small_chunks = false;

} // namespace

#if TONI_THREADS

namespace {

int resolved(int wanted) {
    // Asking for the cores reads the system's files each time: once is enough.
    static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return wanted > 0 ? wanted : cores;
}

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Workers wait for a job by spinning a little, then sleep until the next one. The caller takes
// chunks too, so a job never waits for a worker to wake.
// The job's chunks are claimed from one word: the chunk count above, the next chunk below, so a
// claim is valid for the job that the word describes at that moment.
class Pool {
public:
    explicit Pool(int threads) {
        for (int slot = 1; slot < threads; ++slot)
            threads_.emplace_back([this, slot] {
                t_slot = slot;
                work();
            });
    }
    ~Pool() {
        stop_.store(true, std::memory_order_release);
        epoch_.fetch_add(1, std::memory_order_release);
        epoch_.notify_all();
        for (auto& t : threads_) t.join();
    }
    int threads() const { return static_cast<int>(threads_.size()) + 1; }

    void run(std::size_t n, std::size_t grain, detail::ChunkFn fn, void* job) {
        const uint64_t chunks = (n + grain - 1) / grain;
        fn_ = fn;
        job_ = job;
        n_ = n;
        grain_ = grain;
        done_.store(0, std::memory_order_relaxed);
        word_.store(chunks << 32, std::memory_order_release);
        epoch_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) epoch_.notify_all();
        take_chunks();
        for (int spins = 0; done_.load(std::memory_order_acquire) != chunks; ++spins) {
            if (spins < 4096)
                relax();
            else
                std::this_thread::yield();
        }
    }

private:
    // A frame's jobs come a few microseconds apart; between frames, and in a frame's long serial
    // stretches, the workers sleep rather than burn a phone's battery (or, on a shared machine,
    // the cores the caller's thread needs).
    static constexpr auto k_spin = std::chrono::microseconds(50);

    void take_chunks() {
        uint64_t w = word_.load(std::memory_order_acquire);
        while ((w & 0xffffffffu) < (w >> 32)) {
            if (!word_.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
                continue;
            const std::size_t begin = static_cast<std::size_t>(w & 0xffffffffu) * grain_;
            fn_(job_, begin, std::min(n_, begin + grain_));
            done_.fetch_add(1, std::memory_order_release);
            w = word_.load(std::memory_order_acquire);
        }
    }

    void work() {
        uint64_t seen = 0; // the epoch the pool was made with: a late start misses nothing
        for (;;) {
            uint64_t now = epoch_.load(std::memory_order_acquire);
            const auto until = std::chrono::steady_clock::now() + k_spin;
            for (int i = 1; now == seen; ++i) {
                relax();
                now = epoch_.load(std::memory_order_acquire);
                if (i % 64 == 0 && std::chrono::steady_clock::now() > until) break;
            }
            if (now == seen) {
                // Counted before the wait reads the epoch, as run() bumps it before reading the
                // count: one of the two sees the other.
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                epoch_.wait(seen, std::memory_order_seq_cst);
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
                continue;
            }
            seen = now;
            if (stop_.load(std::memory_order_acquire)) return;
            take_chunks();
        }
    }

    std::vector<std::thread> threads_;
    std::atomic<uint64_t> epoch_{0};
    std::atomic<uint64_t> word_{0};
    std::atomic<uint64_t> done_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> sleepers_{0};
    // The job: written before word_ is published, read only by a thread holding one of its
    // chunks.
    detail::ChunkFn fn_ = nullptr;
    void* job_ = nullptr;
    std::size_t n_ = 0, grain_ = 1;
};

std::unique_ptr<Pool> g_pool;
constexpr std::size_t k_fewest_chunks = 4;

std::size_t chunk_of(std::size_t grain) {
    grain = std::max<std::size_t>(grain, 1);
    return g_small_chunks ? std::max<std::size_t>(grain / 16, 1) : grain;
}

} // namespace

void set_worker_threads(int threads) {
    g_wanted = std::max(0, threads);
    if (g_pool && g_pool->threads() != resolved(g_wanted)) g_pool.reset();
}

int worker_threads() {
    return resolved(g_wanted);
}

bool shares_work(std::size_t n, std::size_t grain) {
    // A job of a few chunks is over before sleeping workers could wake for it.
    const std::size_t fewest = g_small_chunks ? 2 : k_fewest_chunks;
    return n >= fewest * chunk_of(grain) && worker_threads() > 1;
}

void detail::run_parallel(std::size_t n, std::size_t grain, ChunkFn fn, void* job) {
    if (!shares_work(n, grain)) {
        if (n > 0) fn(job, 0, n);
        return;
    }
    if (!g_pool) g_pool = std::make_unique<Pool>(worker_threads());
    g_pool->run(n, chunk_of(grain), fn, job);
}

#else

void set_worker_threads(int threads) {
    g_wanted = std::max(0, threads);
}

// Without threads there is only the caller.
int worker_threads() {
    return 1;
}

bool shares_work(std::size_t, std::size_t) {
    return false;
}

void detail::run_parallel(std::size_t n, std::size_t, ChunkFn fn, void* job) {
    if (n > 0) fn(job, 0, n);
}

#endif

void set_small_chunks(bool on) {
    g_small_chunks = on;
}

int worker_slot() {
    return t_slot;
}

} // namespace toni
