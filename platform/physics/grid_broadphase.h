#pragma once

#include "platform/physics/column_grid.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <memory>
#include <vector>

namespace toni {

// Bullet's broadphase over a ColumnGrid. Each proxy is filed and paired by a fat box, its own
// grown by a few centimetres: a box that moves within it changes nothing, and one that leaves it
// gets a new fat box and looks for new partners in the columns that covers, the collision filter
// groups tested before the boxes (a crowd of kinematic walkers, which pair with nothing but
// triggers and dynamic bodies, passes its neighbours at the cost of a mask test each). Pairs
// whose fat boxes no longer overlap are dropped once a step. Boxes too wide for a few columns
// (the ground) are kept on a list that every searching box checks.
//
// Queries do not come through here; Bullet's own ray and box tests are served plainly, by
// looking at every proxy.
class GridBroadphase : public btBroadphaseInterface {
public:
    GridBroadphase();
    ~GridBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabb_min, const btVector3& aabb_max,
                                   int shape_type, void* user, int group, int mask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min, const btVector3& aabb_max,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabb_min, btVector3& aabb_max) const override;
    // Whether the box lies inside the proxy's fat box, where setAabb() files and pairs nothing.
    bool holds(const btBroadphaseProxy* proxy, const btVector3& aabb_min,
               const btVector3& aabb_max) const;
    // setAabb() for a box that holds() says stays inside: it touches only the proxy, so threads
    // may set different proxies at once.
    void set_held(btBroadphaseProxy* proxy, const btVector3& aabb_min, const btVector3& aabb_max);
    void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                 const btVector3& aabb_min, const btVector3& aabb_max) override;
    void aabbTest(const btVector3& aabb_min, const btVector3& aabb_max,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
    void getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const override;
    void printStats() override {}

private:
    struct Proxy : btBroadphaseProxy {
        btVector3 fat_min, fat_max;
        uint32_t slot = 0;   // in proxies_
        bool wide = false;   // on wide_, not in the grid
        uint32_t member = 0; // place in wide_
    };

    static uint32_t tag_of(const Proxy& p);
    // A new fat box around the proxy's box, filed where it lies.
    void file(Proxy& p);
    void unfile(Proxy& p);
    // Pairs `p` with every box it overlaps whose filters let them pair.
    void find_partners(Proxy& p);
    void consider(Proxy& p, Proxy& other);
    void count_group(int group, int by);

    btHashedOverlappingPairCache pairs_;
    std::vector<std::unique_ptr<Proxy>> proxies_; // by slot; null when free
    std::vector<uint32_t> free_;
    std::vector<uint32_t> wide_; // slots
    ColumnGrid grid_;            // tag: the filter group in the low half, the mask in the high
    std::vector<uint32_t> marks_;
    uint32_t mark_ = 0;
    int next_uid_ = 1;
    // Proxies by filter group bit, and the bits some proxy has: a box whose mask takes none of
    // them has no partner to look for.
    int group_counts_[32] = {};
    uint32_t groups_present_ = 0;
};

} // namespace toni
