#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace toni {

// Bullet's collision dispatcher with the contact tests of a step spread over the worker threads.
// A pair whose test writes only its own contact points (a capsule against a box or a convex
// shape against another, once its manifold exists) may be tested on any thread, at the same
// time as others; every other pair (one being set up, a compound) is tested afterwards on the
// calling thread, in the pair cache's order. The manifolds come out as tested one after another,
// and in the same order.
class ParallelDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;

private:
    std::vector<uint8_t> tested_; // by pair, kept between steps
};

} // namespace toni
