#include "platform/core/workers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace toni {
namespace {

// Every index of a job is handled once, on a thread whose slot is in range, whatever the thread
// count, the size of the job and of its chunks (one chunk, a few, many, a ragged last one),
// and with small jobs split in small chunks too.
TEST(Workers, EveryIndexIsHandledOnceOnAThreadOfTheJob) {
    struct Case {
        std::size_t n, grain;
    };
    for (const int threads : {1, 2, 4, 7})
        for (const bool small : {false, true}) {
            set_worker_threads(threads);
            set_small_chunks(small);
            // A build without threads has only the caller.
            ASSERT_TRUE(worker_threads() == threads || worker_threads() == 1) << worker_threads();
            for (const Case c :
                 {Case{0, 8}, Case{1, 8}, Case{31, 8}, Case{32, 8}, Case{1000, 7}, Case{5000, 1}}) {
                std::vector<std::atomic<int>> seen(c.n);
                std::atomic<bool> slots_in_range{true};
                // Several jobs in a row, as a frame runs them.
                for (int job = 0; job < 3; ++job)
                    parallel_for(c.n, c.grain, [&](std::size_t begin, std::size_t end) {
                        if (end - begin > c.grain) {
                            EXPECT_TRUE(begin == 0 && end == c.n);
                        }
                        const int slot = worker_slot();
                        if (slot < 0 || slot >= worker_threads()) slots_in_range = false;
                        for (std::size_t i = begin; i < end; ++i) ++seen[i];
                    });
                for (std::size_t i = 0; i < c.n; ++i)
                    ASSERT_EQ(seen[i].load(), 3)
                        << threads << " threads, n " << c.n << ", index " << i;
                EXPECT_TRUE(slots_in_range);
            }
        }
    EXPECT_EQ(worker_slot(), 0); // the caller
    set_worker_threads(0);
    set_small_chunks(false);
}

} // namespace
} // namespace toni
