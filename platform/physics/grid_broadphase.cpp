/*
 * Finds the boxes that may collide and keeps their pairs in Bullet's pair cache. A new box, or one
 * that has left its fat box, goes through file(), which puts it in the column grid or on the wide
 * list, and then find_partners(), which searches both. Those steps only add pairs;
 * calculateOverlappingPairs() and destroyProxy() take them away. One slot number indexes proxies_,
 * marks_ and the grid, and a freed slot is told by its null client object.
 */
#include "platform/physics/grid_broadphase.h"

#include <LinearMath/btAabbUtil2.h>

#include <cassert>
#include <cmath>

namespace toni {

namespace {

// Metres a fat box reaches beyond its proxy's box: walkers re-file every few steps, and pairs
// form a little before their boxes touch.
constexpr btScalar k_fat = 0.05f;

Vec3 to_vec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Whether the filters of two proxies let them pair, the second one's packed in its tag. Groups
// sit in the low 16 bits (ours use five, Bullet's own six); a mask's bits above them name no
// group and are dropped. The pair cache tests the whole values again after.
bool pass(uint32_t group_a, uint32_t mask_a, uint32_t tag_b) {
    // Both sides must agree: group 2 with mask 1 meets tag 0x00020001 (group 1, mask 2) as 2 & 2
    // and 1 & 1, so the pair passes.
    return (group_a & (tag_b >> 16)) && ((tag_b & 0xffffu) & mask_a);
}

} // namespace

GridBroadphase::GridBroadphase() = default;
GridBroadphase::~GridBroadphase() = default;

uint32_t GridBroadphase::tag_of(const Proxy& p) {
    // Group 1 with mask 6 gives 0x00060001. The group is cut to 16 bits so that -1 cannot spill
    // into the mask's half.
    return (static_cast<uint32_t>(p.m_collisionFilterGroup) & 0xffffu) |
           (static_cast<uint32_t>(p.m_collisionFilterMask) << 16);
}

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabb_min, const btVector3& aabb_max,
                                               int, void* user, int group, int mask,
                                               btDispatcher*) {
    assert((static_cast<uint32_t>(group) >> 16) == 0 || group == -1);
    uint32_t slot;
    // A freed slot still has its Proxy object and its mark, so both vectors grow only when no slot
    // is free.
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(proxies_.size());
        proxies_.push_back(std::make_unique<Proxy>());
        marks_.push_back(0);
    }
    Proxy& p = *proxies_[slot];
    p.m_clientObject = user;
    p.m_collisionFilterGroup = group;
    p.m_collisionFilterMask = mask;
    // A new id even for a reused slot: the pair cache hashes and orders proxies by it.
    p.m_uniqueId = next_uid_++;
    p.m_aabbMin = aabb_min;
    p.m_aabbMax = aabb_max;
    p.slot = slot;
    p.wide = false;
    count_group(group, 1);
    // Filing comes first, as find_partners() reads the fat box, the wide flag and the grid range
    // it sets.
    file(p);
    find_partners(p);
    return &p;
}

void GridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    Proxy& p = *static_cast<Proxy*>(proxy);
    pairs_.removeOverlappingPairsContainingProxy(&p, dispatcher);
    count_group(p.m_collisionFilterGroup, -1);
    unfile(p);
    // The object stays allocated for the next createProxy(); until then the null makes rayTest()
    // and aabbTest() pass over it.
    p.m_clientObject = nullptr;
    free_.push_back(p.slot);
}

void GridBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min,
                             const btVector3& aabb_max, btDispatcher*) {
    Proxy& p = *static_cast<Proxy*>(proxy);
    // Stored even when the fat box still holds, because getAabb() and the queries read the exact
    // box.
    p.m_aabbMin = aabb_min;
    p.m_aabbMax = aabb_max;
    // Within its fat box it can have no partner it lacks: any newcomer found it when it came.
    if (holds(proxy, aabb_min, aabb_max)) return;
    file(p);
    find_partners(p);
}

bool GridBroadphase::holds(const btBroadphaseProxy* proxy, const btVector3& aabb_min,
                           const btVector3& aabb_max) const {
    const Proxy& p = *static_cast<const Proxy*>(proxy);
    // A box from 0 to 1 has a fat box from -0.05 to 1.05 and may drift that far either way. A NaN
    // bound fails the comparison, so setAabb() files the box again.
    return p.fat_min.x() <= aabb_min.x() && p.fat_min.y() <= aabb_min.y() &&
           p.fat_min.z() <= aabb_min.z() && aabb_max.x() <= p.fat_max.x() &&
           aabb_max.y() <= p.fat_max.y() && aabb_max.z() <= p.fat_max.z();
}

void GridBroadphase::set_held(btBroadphaseProxy* proxy, const btVector3& aabb_min,
                              const btVector3& aabb_max) {
    assert(holds(proxy, aabb_min, aabb_max));
    proxy->m_aabbMin = aabb_min;
    proxy->m_aabbMax = aabb_max;
}

void GridBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabb_min,
                             btVector3& aabb_max) const {
    aabb_min = proxy->m_aabbMin;
    aabb_max = proxy->m_aabbMax;
}

void GridBroadphase::file(Proxy& p) {
    const btVector3 fat(k_fat, k_fat, k_fat);
    p.fat_min = p.m_aabbMin - fat;
    p.fat_max = p.m_aabbMax + fat;
    const ColumnGrid::Range r = ColumnGrid::range_of(to_vec(p.fat_min), to_vec(p.fat_max));
    // The finite test is needed besides fits(): column_of() clamps NaN and infinity to an
    // outermost column, so a broken box could look one column wide.
    const bool wide = !finite(p.fat_min) || !finite(p.fat_max) || !ColumnGrid::fits(r);
    if (wide) {
        // Its place on the list stands; only the fat box had to be renewed.
        if (p.wide) return;
        // A proxy just created is in neither place yet.
        if (grid_.filed(p.slot)) grid_.unfile(p.slot);
        p.wide = true;
        p.member = static_cast<uint32_t>(wide_.size());
        wide_.push_back(p.slot);
        return;
    }
    if (p.wide) {
        unfile(p);
    } else if (grid_.filed_as(p.slot, r, false, tag_of(p))) {
        return; // mostly a walker's fat box stays in its columns
    }
    grid_.file(p.slot, r, false, tag_of(p));
}

void GridBroadphase::unfile(Proxy& p) {
    if (!p.wide) {
        grid_.unfile(p.slot);
        return;
    }
    // The last slot fills the hole: [4, 7, 9] without 4 becomes [9, 7], and slot 9's member goes
    // from 2 to 0.
    const uint32_t last = wide_.back();
    wide_[p.member] = last;
    proxies_[last]->member = p.member;
    wide_.pop_back();
    p.wide = false;
}

void GridBroadphase::consider(Proxy& p, Proxy& other) {
    if (&other == &p || !TestAabbAgainstAabb2(p.fat_min, p.fat_max, other.fat_min, other.fat_max))
        return;
    pairs_.addOverlappingPair(&p, &other); // no-op for a pair it has
}

void GridBroadphase::count_group(int group, int by) {
    // A group's presence bit goes on with its first proxy and off with its last, so each proxy
    // must be uncounted with the group it was counted with.
    for (int bit = 0; bit < 32; ++bit) {
        if (!(static_cast<uint32_t>(group) & (1u << bit))) continue;
        group_counts_[bit] += by;
        if (group_counts_[bit] > 0)
            groups_present_ |= 1u << bit;
        else
            groups_present_ &= ~(1u << bit);
    }
}

void GridBroadphase::find_partners(Proxy& p) {
    const auto group = static_cast<uint32_t>(p.m_collisionFilterGroup);
    const auto mask = static_cast<uint32_t>(p.m_collisionFilterMask);
    if (!(mask & groups_present_)) return;
    for (uint32_t s : wide_) {
        Proxy& other = *proxies_[s];
        if (pass(group, mask, tag_of(other))) consider(p, other);
    }
    // Walking a wide box's columns could take very long, so it checks every filed box instead.
    if (p.wide) {
        for (uint32_t s : grid_.members()) {
            Proxy& other = *proxies_[s];
            if (pass(group, mask, tag_of(other))) consider(p, other);
        }
        return;
    }
    // A box filed in several columns is met in each, and its mark lets this search consider it
    // once. When the counter wraps to 0, old marks could match new searches, so they are cleared
    // and counting restarts at 1.
    if (++mark_ == 0) {
        std::fill(marks_.begin(), marks_.end(), 0u);
        mark_ = 1;
    }
    const ColumnGrid::Range& r = grid_.range(p.slot);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z)
            for (const ColumnGrid::Ref& ref : grid_.column(x, z)) {
                if (!pass(group, mask, ref.tag) || marks_[ref.id] == mark_) continue;
                marks_[ref.id] = mark_;
                consider(p, *proxies_[ref.id]);
            }
}

void GridBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    btBroadphasePairArray& pairs = pairs_.getOverlappingPairArray();
    // Removal moves the last pair into the hole, so the index stays put then.
    for (int i = 0; i < pairs.size();) {
        const btBroadphasePair& pair = pairs[i];
        const auto& a = *static_cast<const Proxy*>(pair.m_pProxy0);
        const auto& b = *static_cast<const Proxy*>(pair.m_pProxy1);
        // Fat boxes, as in pairing: by the exact ones a pair could be dropped that setAabb() would
        // not look for again while both stay inside their fat boxes.
        if (TestAabbAgainstAabb2(a.fat_min, a.fat_max, b.fat_min, b.fat_max)) {
            ++i;
            continue;
        }
        pairs_.removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
    }
}

void GridBroadphase::rayTest(const btVector3& from, const btVector3&,
                             btBroadphaseRayCallback& callback, const btVector3& aabb_min,
                             const btVector3& aabb_max) {
    for (const auto& p : proxies_) {
        if (!p->m_clientObject) continue;
        // Growing the box by the cast box's extents turns a box cast into a ray: 4 to 5 met by a
        // cast box of -1 to 1 becomes 3 to 6.
        btVector3 bounds[2] = {p->m_aabbMin - aabb_max, p->m_aabbMax - aabb_min};
        btScalar t = 0;
        if (btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, t, 0,
                       callback.m_lambda_max))
            callback.process(p.get());
    }
}

void GridBroadphase::aabbTest(const btVector3& aabb_min, const btVector3& aabb_max,
                              btBroadphaseAabbCallback& callback) {
    for (const auto& p : proxies_)
        if (p->m_clientObject &&
            TestAabbAgainstAabb2(aabb_min, aabb_max, p->m_aabbMin, p->m_aabbMax))
            callback.process(p.get());
}

void GridBroadphase::getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const {
    aabb_min.setValue(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    aabb_max.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
}

} // namespace toni
