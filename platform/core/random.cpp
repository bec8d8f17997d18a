/*
 * Keeps one process-wide xoshiro256** generator behind free functions. The first use of any of
 * them builds it from the clock; seed_random then replaces the whole state, so draws repeat only
 * from that call on. The shared state has no lock.
 */
#include "platform/core/random.h"

#include <chrono>

namespace toni {
namespace {

// xoshiro256** seeded through splitmix64: small, fast and the same everywhere.
struct Generator {
    uint64_t s[4]{};
    uint64_t seed = 0;

    static uint64_t splitmix(uint64_t& x) {
        uint64_t z = (x += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    void reseed(uint64_t value) {
        seed = value;
        uint64_t x = value;
        for (auto& word : s) word = splitmix(x);
    }
    uint64_t next() {
        const uint64_t result = rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }

    Generator() {
        reseed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
};

Generator& generator() {
    static Generator g;
    return g;
}

} // namespace

void seed_random(uint64_t seed) {
    generator().reseed(seed);
}
uint64_t random_seed() {
    return generator().seed;
}

int random_range(int a, int b) {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Lemire's multiply-shift with rejection: no modulo bias.
    for (;;) {
        const uint64_t r = generator().next() >> 32;
        const uint64_t m = r * span;
        const uint32_t low = static_cast<uint32_t>(m);
        // span is at most 4294967295, and low is the lower 32 bits of r * span. Values below 2^32
        // mod span are drawn again: for span 6 that remainder is 4, so a low of 0 to 3 is
        // rejected, as with r = 0.
        if (low >= static_cast<uint32_t>((0x100000000ull - span) % span) || span > 0xffffffffull)
            return a + static_cast<int>(m >> 32);
    }
}

float random_range(float a, float b) {
    // The top 53 bits give a unit below 1; rounding the result to float can still yield b.
    const double unit = static_cast<double>(generator().next() >> 11) * 0x1.0p-53;
    return static_cast<float>(a + (b - a) * unit);
}

} // namespace toni
