// Counts every operator new of this test program, to show that a walking crowd allocates
// nothing from frame to frame.

#include "platform/navigation/nav_crowd.h"
#include "tests/navigation/city.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace toni {
namespace {

TEST(CrowdAllocation, SteadyWalkAllocatesNothing) {
    const auto mesh = NavMesh::build(test::box_city(10));
    ASSERT_NE(mesh, nullptr);
    NavCrowd crowd(*mesh);
    test::CityWalkers walkers(crowd, 240);
    for (int frame = 0; frame < 60; ++frame) walkers.step(1.0 / 60.0);
    const long waypoints = walkers.waypoints;
    const long before = g_allocations.load();
    EXPECT_GT(before, 0); // building the mesh and the crowd did allocate
    // Ten seconds of walking, with new paths asked for and computed every few frames.
    for (int frame = 0; frame < 600; ++frame) walkers.step(1.0 / 60.0);
    const long during = g_allocations.load() - before;
    EXPECT_GT(walkers.waypoints, waypoints + 100);
    EXPECT_EQ(during, 0);
}

} // namespace
} // namespace toni
