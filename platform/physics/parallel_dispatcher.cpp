#include "platform/physics/parallel_dispatcher.h"

#include "platform/core/workers.h"
#include "platform/physics/capsule_box_algorithm.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <typeinfo>

namespace toni {

namespace {

// Whether testing the pair touches nothing but its own algorithm and manifold.
bool self_contained(const btBroadphasePair& pair) {
    btCollisionAlgorithm* algorithm = pair.m_algorithm;
    if (!algorithm) return false; // to be found, from the dispatcher's pools
    const std::type_info& type = typeid(*algorithm);
    if (type != typeid(CapsuleBoxAlgorithm) && type != typeid(btConvexConvexAlgorithm))
        return false;
    // Its manifold made already: a first test would take one from the dispatcher.
    thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    algorithm->getAllContactManifolds(manifolds);
    return manifolds.size() == 1;
}

} // namespace

void ParallelDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs,
                                                   const btDispatcherInfo& info,
                                                   btDispatcher* dispatcher) {
    // Sorted pairs are Bullet's own business.
    if (info.m_deterministicOverlappingPairs) {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        return;
    }
    btBroadphasePairArray& all = pairs->getOverlappingPairArray();
    const auto n = static_cast<std::size_t>(all.size());
    if (tested_.size() < n) tested_.resize(n);
    const btNearCallback test = getNearCallback();
    parallel_for(n, 128, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            btBroadphasePair& pair = all[static_cast<int>(i)];
            tested_[i] = self_contained(pair) ? 1 : 0;
            if (tested_[i]) test(pair, *this, info);
        }
    });
    for (std::size_t i = 0; i < n; ++i)
        if (!tested_[i]) test(all[static_cast<int>(i)], *this, info);
}

} // namespace toni
