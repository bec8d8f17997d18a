#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace toni {

// Bullet's contacts between a capsule and a box, from the exact closest points
// (capsule_box_contacts) instead of its general convex search: every character standing on the
// ground is such a pair every step, and the general search was the largest single cost of a
// step in a crowded city.
class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(btPersistentManifold* shared,
                        const btCollisionAlgorithmConstructionInfo& ci,
                        const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool swapped);
    ~CapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                          btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1; // no continuous collision for these pairs
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm*
        CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                 const btCollisionObjectWrapper* body0,
                                 const btCollisionObjectWrapper* body1) override;
    };

    // Makes `dispatcher` use this algorithm for capsule-box pairs, either way round. The create
    // functions must outlive the dispatcher.
    static void install(btCollisionDispatcher& dispatcher, CreateFunc& forward,
                        CreateFunc& swapped);

private:
    btPersistentManifold* manifold_ = nullptr;
    bool own_manifold_ = false;
    bool swapped_ = false; // body0 is the box
};

} // namespace toni
