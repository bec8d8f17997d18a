#include "platform/physics/query_index.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace toni {

namespace {

using Range = ColumnGrid::Range;
// Queries whose way covers at most this many columns visit them all, in no order.
constexpr int64_t k_small_way = 9;
// Metres added around boxes and ways (see Box).
constexpr float k_pad = 1e-3f;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A query's way from its origin, ready for many box tests.
struct Way {
    Vec3 origin;
    Vec3 inverse; // 1 / direction, read only where the direction is not 0
    bool flat[3]; // the direction is 0 along the axis

    Way(const Vec3& o, const Vec3& direction) : origin(o), inverse(1.0f / direction) {
        for (int i = 0; i < 3; ++i) flat[i] = direction[i] == 0.0f;
    }
    // Whether the first `reach` metres meet the box.
    bool meets(float reach, const Vec3& lo, const Vec3& hi) const {
        float t0 = 0.0f, t1 = reach;
        for (int i = 0; i < 3; ++i) {
            if (flat[i]) {
                if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
                continue;
            }
            float ta = (lo[i] - origin[i]) * inverse[i];
            float tb = (hi[i] - origin[i]) * inverse[i];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return false;
        }
        return true;
    }
};

// raycast_shape() on a box in its own frame (half sizes `half`) for a ray straight up or down:
// the same arithmetic, on the one axis the ray moves along.
std::optional<ShapeHit> raycast_box_upright(const Vec3& half, const Vec3& origin,
                                            const Vec3& direction, float max_distance) {
    if (std::abs(origin.x) < half.x && std::abs(origin.y) < half.y && std::abs(origin.z) < half.z)
        return std::nullopt; // inside
    if (origin.x < -half.x || origin.x > half.x || origin.z < -half.z || origin.z > half.z)
        return std::nullopt; // beside
    const float inv = 1.0f / direction.y;
    float t0 = (-half.y - origin.y) * inv;
    float t1 = (half.y - origin.y) * inv;
    if (t0 > t1) std::swap(t0, t1);
    float near = -std::numeric_limits<float>::infinity();
    int axis = 0;
    if (t0 > near) {
        near = t0;
        axis = 1;
    }
    const float far = std::min(std::numeric_limits<float>::infinity(), t1);
    if (near > far || far <= 0.0f || near > max_distance) return std::nullopt;
    ShapeHit hit;
    hit.distance = std::max(near, 0.0f);
    hit.normal[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
    if (hit.distance > max_distance) return std::nullopt;
    hit.point = origin + direction * hit.distance;
    return hit;
}

// Whether the shape looks different turned by `rotation`: a sphere never does, and a capsule
// turned only about its own axis (a walker facing its way) does not either.
bool turns(const ScaledShape& shape, const Quat& rotation) {
    switch (shape.kind) {
    case ShapeKind::sphere:
        return false;
    case ShapeKind::capsule:
        return rotation.x != 0.0f || rotation.z != 0.0f;
    case ShapeKind::box:
        break;
    }
    return rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f;
}

// Each thread's marks: the query that last saw each id. A thread's mark numbers only grow, so its
// marks serve every index it asks, and threads ask at once without meeting.
struct Marks {
    std::vector<uint32_t> seen;
    uint32_t mark = 0;
};
thread_local Marks t_marks;

// Calls visit(id, lo, hi); true when it asks the walk to stop (visitors that return nothing never
// do).
template <class Visit>
bool stops(Visit& visit, uint32_t id, const Vec3& lo, const Vec3& hi) {
    if constexpr (std::is_void_v<decltype(visit(id, lo, hi))>) {
        visit(id, lo, hi);
        return false;
    } else {
        return visit(id, lo, hi);
    }
}

} // namespace

// ---- membership

void QueryIndex::insert(uint32_t id, const ScaledShape& shape, const Pose& frame, int layer,
                        bool trigger, uint32_t order) {
    ++version_;
    if (id >= items_.size()) {
        items_.resize(id + 1);
        boxes_.resize(id + 1);
    }
    Item& item = items_[id];
    assert(!item.present);
    item = Item{};
    item.shape = shape;
    item.position = frame.position;
    item.rotation = frame.rotation;
    item.layer_bit = 1u << layer;
    item.order = order;
    item.trigger = trigger;
    item.present = true;
    place(item, id);
    file(item, id);
}

void QueryIndex::remove(uint32_t id) {
    ++version_;
    Item& item = items_[id];
    assert(item.present);
    unfile(item, id);
    item.present = false;
}

void QueryIndex::move(uint32_t id, const Pose& frame) {
    place(id, frame);
    file(id);
}

void QueryIndex::place(uint32_t id, const Pose& frame) {
    Item& item = items_[id];
    item.position = frame.position;
    item.rotation = frame.rotation;
    place(item, id);
}

void QueryIndex::file(uint32_t id) {
    ++version_;
    file(items_[id], id);
}

bool QueryIndex::shift(uint32_t id, const Pose& frame) {
    Item& item = items_[id];
    if (std::memcmp(&item.rotation, &frame.rotation, sizeof(Quat)) != 0) {
        place(id, frame);
    } else {
        item.position = frame.position;
        Box& box = boxes_[id];
        box.lo = item.position - item.half;
        box.hi = item.position + item.half;
        item.range = ColumnGrid::range_of(box.lo, box.hi);
        item.belongs_wide = !finite(box.lo) || !finite(box.hi) || !ColumnGrid::fits(item.range);
    }
    if (item.belongs_wide || item.wide) return item.belongs_wide && item.wide;
    return grid_.refile_in_place(record_of(item, id), item.range);
}

void QueryIndex::reshape(uint32_t id, const ScaledShape& shape, const Pose& frame) {
    ++version_;
    items_[id].shape = shape;
    move(id, frame);
}

void QueryIndex::set_layer(uint32_t id, int layer) {
    ++version_;
    Item& item = items_[id];
    item.layer_bit = 1u << layer;
    if (!item.wide) grid_.retag(id, item.trigger, item.layer_bit);
}

void QueryIndex::place(Item& item, uint32_t id) {
    item.turned = turns(item.shape, item.rotation);
    item.capsule = item.shape.kind == ShapeKind::capsule && !item.turned;
    item.half = bounds_half_extents(item.shape, item.rotation) + k_pad;
    Box& box = boxes_[id];
    box.lo = item.position - item.half;
    box.hi = item.position + item.half;
    item.range = ColumnGrid::range_of(box.lo, box.hi);
    item.belongs_wide = !finite(box.lo) || !finite(box.hi) || !ColumnGrid::fits(item.range);
}

void QueryIndex::file(Item& item, uint32_t id) {
    if (item.belongs_wide) {
        if (item.wide) return;
        if (grid_.filed(id)) grid_.unfile(id);
        item.wide = true;
        item.member = static_cast<uint32_t>(wide_.size());
        wide_.push_back(id);
        return;
    }
    if (item.wide) unfile(item, id);
    grid_.file(record_of(item, id), item.range);
}

BoxColumns::Record QueryIndex::record_of(const Item& item, uint32_t id) const {
    assert(id < (1u << 30)); // what a record holds
    return {boxes_[id].lo,          boxes_[id].hi,     id,
            item.trigger ? 1u : 0u, item.capsule,      item.layer_bit,
            item.position,          item.shape.radius, item.shape.half_segment};
}

void QueryIndex::unfile(Item& item, uint32_t id) {
    if (!item.wide) {
        grid_.unfile(id);
        return;
    }
    const uint32_t last = wide_.back();
    wide_[item.member] = last;
    items_[last].member = item.member;
    wide_.pop_back();
    item.wide = false;
}

// ---- queries

uint32_t* QueryIndex::next_mark(uint32_t& mark) const {
    Marks& m = t_marks;
    if (m.seen.size() < items_.size()) m.seen.resize(items_.size(), 0u);
    if (++m.mark == 0) {
        std::fill(m.seen.begin(), m.seen.end(), 0u);
        m.mark = 1;
    }
    mark = m.mark;
    return m.seen.data();
}

// Inlined into each walk: a short way reads a few columns of few records each, where the call
// itself would cost as much as the reading.
template <bool marked, class Skip, class Visit>
[[gnu::always_inline]] inline bool
QueryIndex::visit_column(int32_t x, int32_t z, LayerMask mask, bool triggers, const Box& bounds,
                         uint32_t* marks, uint32_t mark, Skip& skip, Visit& visit) const {
    for (const BoxColumns::Record& r : grid_.column(x, z)) {
        // Across first: most boxes in a column are beside the query's, few above or below,
        // and fewer still off the mask.
        if (!((r.lo.x <= bounds.hi.x) & (r.hi.x >= bounds.lo.x)) ||
            !((r.lo.z <= bounds.hi.z) & (r.hi.z >= bounds.lo.z)) ||
            !((r.lo.y <= bounds.hi.y) & (r.hi.y >= bounds.lo.y)))
            continue;
        if (!(r.layer_bit & mask.bits) || (r.trigger && !triggers)) continue;
        if (r.upright && skip(r)) continue;
        if constexpr (marked) {
            if (marks[r.id] == mark) continue;
            marks[r.id] = mark;
        }
        if (stops(visit, r.id, r.lo, r.hi)) return true;
    }
    return false;
}

template <class Skip, class Visit>
void QueryIndex::walk(const Vec3& origin, const Vec3& direction, float radius, float& reach,
                      LayerMask mask, bool triggers, Skip&& skip, Visit&& visit) const {
    const auto seen = [&](const Item& item) {
        return (item.layer_bit & mask.bits) && (triggers || !item.trigger);
    };
    // A walk that may stop early takes the wide shapes (the ground, which a crowd's queries
    // seldom meet first) last; one that shortens its reach takes them first, as they are near.
    constexpr bool may_stop = !std::is_void_v<decltype(visit(0u, origin, origin))>;
    if constexpr (!may_stop)
        for (uint32_t id : wide_)
            if (seen(items_[id])) visit(id, boxes_[id].lo, boxes_[id].hi);
    if (walk_grid(origin, direction, radius, reach, mask, triggers, skip, visit)) return;
    if constexpr (may_stop)
        for (uint32_t id : wide_)
            if (seen(items_[id]) && visit(id, boxes_[id].lo, boxes_[id].hi)) return;
}

template <class Skip, class Visit>
bool QueryIndex::walk_grid(const Vec3& origin, const Vec3& direction, float radius, float& reach,
                           LayerMask mask, bool triggers, Skip& skip, Visit& visit) const {
    const auto seen = [&](const Item& item) {
        return (item.layer_bit & mask.bits) && (triggers || !item.trigger);
    };
    const std::vector<uint32_t>& members = grid_.members();
    if (members.empty()) return false;

    // The few columns that a crowd's short queries mostly cover: no marks. A shape met in two of
    // them (or filed twice in one bucket) is then asked the same question twice, which changes
    // no answer.
    const auto small = [&](const Range& way) {
        return way.cells() <= k_small_way && way.cells() <= static_cast<int64_t>(members.size());
    };
    const auto visit_small = [&](const Range& way, const Box& bounds) {
        for (int32_t x = way.x0; x <= way.x1; ++x)
            for (int32_t z = way.z0; z <= way.z1; ++z)
                if (visit_column<false>(x, z, mask, triggers, bounds, nullptr, 0, skip, visit))
                    return true;
        return false;
    };
    const float pad = radius + k_pad;
    const Range& extent = grid_.extent();
    if (direction.x == 0.0f && direction.z == 0.0f) {
        // Straight up or down, as a crowd's ground rays and head-room sweeps go: the way keeps
        // to the columns around its origin, with nothing to clip along its length. The bounds
        // are those worked out below, in fewer steps.
        if (origin.x < ColumnGrid::edge(extent.x0) - pad ||
            origin.x > ColumnGrid::edge(extent.x1 + 1) + pad ||
            origin.z < ColumnGrid::edge(extent.z0) - pad ||
            origin.z > ColumnGrid::edge(extent.z1 + 1) + pad || 0.0f > reach)
            return false;
        const float end = origin.y + direction.y * reach;
        const Box bounds{Vec3(origin.x - pad, std::min(origin.y, end) - pad, origin.z - pad),
                         Vec3(origin.x + pad, std::max(origin.y, end) + pad, origin.z + pad)};
        const Range way = ColumnGrid::range_of(bounds.lo, bounds.hi);
        if (small(way)) return visit_small(way, bounds);
    }
    // The part of the way over the grid's extent.
    const Vec3 grid_lo(ColumnGrid::edge(extent.x0), 0.0f, ColumnGrid::edge(extent.z0));
    const Vec3 grid_hi(ColumnGrid::edge(extent.x1 + 1), 0.0f, ColumnGrid::edge(extent.z1 + 1));
    float t0 = 0.0f, t1 = reach;
    for (int a : {0, 2}) {
        const float lo = grid_lo[a] - pad, hi = grid_hi[a] + pad;
        if (direction[a] == 0.0f) {
            if (origin[a] < lo || origin[a] > hi) return false;
            continue;
        }
        float ta = (lo - origin[a]) / direction[a];
        float tb = (hi - origin[a]) / direction[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return false;
    const Vec3 a = origin + direction * t0, b = origin + direction * t1;
    const Box bounds{glm::min(a, b) - pad, glm::max(a, b) + pad};
    const Range way = ColumnGrid::range_of(bounds.lo, bounds.hi);

    if (small(way)) return visit_small(way, bounds);
    const int major = std::abs(direction.x) >= std::abs(direction.z) ? 0 : 2;
    const int minor = 2 - major;
    const float along = direction[major];
    const int32_t first =
        major == 0 ? (along > 0 ? way.x0 : way.x1) : (along > 0 ? way.z0 : way.z1);
    const int32_t last = major == 0 ? (along > 0 ? way.x1 : way.x0) : (along > 0 ? way.z1 : way.z0);
    const int64_t columns = std::abs(static_cast<int64_t>(last) - first) + 1;
    uint32_t mark = 0;
    uint32_t* marks = next_mark(mark);
    if (way.cells() <= k_small_way || along == 0.0f) {
        if (way.cells() <= static_cast<int64_t>(members.size())) {
            for (int32_t x = way.x0; x <= way.x1; ++x)
                for (int32_t z = way.z0; z <= way.z1; ++z)
                    if (visit_column<true>(x, z, mask, triggers, bounds, marks, mark, skip, visit))
                        return true;
            return false;
        }
    } else if (columns * 4 <= static_cast<int64_t>(members.size())) {
        // Column after column along the major axis, each with the minor-axis cells the way
        // (grown by the radius) crosses there.
        const int32_t lo_minor = minor == 0 ? way.x0 : way.z0;
        const int32_t hi_minor = minor == 0 ? way.x1 : way.z1;
        const int32_t step = along > 0 ? 1 : -1;
        const float inv = 1.0f / along;
        for (int32_t c = first;; c += step) {
            const float lo_edge = ColumnGrid::edge(c) - pad;
            const float hi_edge = ColumnGrid::edge(c + 1) + pad;
            const float near = along > 0 ? lo_edge : hi_edge;
            const float far = along > 0 ? hi_edge : lo_edge;
            const float ta = std::max((near - origin[major]) * inv, t0);
            if (ta > reach) break;
            const float tb = std::min((far - origin[major]) * inv, reach);
            if (ta <= tb) {
                const float m0 = origin[minor] + direction[minor] * ta;
                const float m1 = origin[minor] + direction[minor] * tb;
                const int32_t n0 =
                    std::max(ColumnGrid::column_of(std::min(m0, m1) - pad), lo_minor);
                const int32_t n1 =
                    std::min(ColumnGrid::column_of(std::max(m0, m1) + pad), hi_minor);
                for (int32_t n = n0; n <= n1; ++n) {
                    const bool stopped = major == 0
                                             ? visit_column<true>(c, n, mask, triggers, bounds,
                                                                  marks, mark, skip, visit)
                                             : visit_column<true>(n, c, mask, triggers, bounds,
                                                                  marks, mark, skip, visit);
                    if (stopped) return true;
                }
            }
            if (c == last) break;
        }
        return false;
    }
    // A way over more columns than there are shapes: each shape instead.
    for (uint32_t id : members)
        if (seen(items_[id]) && stops(visit, id, boxes_[id].lo, boxes_[id].hi)) return true;
    return false;
}

std::optional<QueryIndex::Hit> QueryIndex::raycast(const Vec3& origin, const Vec3& direction,
                                                   float max_distance, LayerMask mask,
                                                   bool triggers) const {
    std::optional<Hit> best;
    uint32_t best_order = 0;
    float reach = max_distance;
    const Way way(origin, direction);
    const bool upright = direction.x == 0.0f && direction.z == 0.0f;
    const auto test = [&](uint32_t id, const Item& item, const Vec3& lo, const Vec3& hi) {
        if (!way.meets(reach, lo, hi)) return;
        // The ground under a crowd's ground rays, most often.
        const auto hit = upright && item.shape.kind == ShapeKind::box && !item.turned
                             ? raycast_box_upright(item.shape.half_extents, origin - item.position,
                                                   direction, reach)
                             : raycast_shape(item.shape, item.into(origin - item.position),
                                             item.into(direction), reach);
        if (!hit || (best && hit->distance == reach && item.order > best_order)) return;
        reach = hit->distance;
        best_order = item.order;
        best = Hit{id, item.out_of(*hit)};
    };
    // A crowd's queries start in their own capsules and often in others': the cheapest answer
    // first, right where the column is read. A ray straight down from below a capsule's
    // segment (or up from above it), as the ground ray from a walker's feet is beside another
    // walker, moves away from the capsule, and one straight up or down beside its axis passes
    // it: the exact test misses these too.
    const bool down = upright && direction.y < 0.0f;
    const bool up = upright && direction.y > 0.0f;
    const auto holds = [&](const BoxColumns::Record& r) {
        const Vec3 o = origin - r.center;
        if (down || up)
            return (down ? o.y < -r.half_segment : o.y > r.half_segment) ||
                   beside_axis(o, r.radius) || capsule_holds(r.half_segment, r.radius, o);
        return capsule_holds(r.half_segment, r.radius, o);
    };
    walk(origin, direction, 0.0f, reach, mask, triggers, holds,
         [&](uint32_t id, const Vec3& lo, const Vec3& hi) {
             const Item& item = items_[id];
             if (item.capsule && capsule_holds(item.shape, origin - item.position)) return;
             test(id, item, lo, hi);
         });
    return best;
}

std::optional<QueryIndex::Hit> QueryIndex::sweep(const Vec3& origin, float radius,
                                                 const Vec3& direction, float max_distance,
                                                 LayerMask mask, bool triggers) const {
    std::optional<Hit> best;
    uint32_t best_order = 0;
    float reach = max_distance;
    const Way way(origin, direction);
    const auto test = [&](uint32_t id, const Item& item, const Vec3& lo, const Vec3& hi) {
        if (!way.meets(reach, lo - radius, hi + radius)) return;
        const auto hit = sweep_sphere_shape(item.shape, item.into(origin - item.position), radius,
                                            item.into(direction), reach);
        if (!hit || (best && hit->distance == reach && item.order > best_order)) return;
        reach = hit->distance;
        best_order = item.order;
        best = Hit{id, item.out_of(*hit)};
    };
    const auto touches = [&](const BoxColumns::Record& r) {
        return capsule_touches(r.half_segment, r.radius, origin - r.center, radius);
    };
    walk(origin, direction, radius, reach, mask, triggers, touches,
         [&](uint32_t id, const Vec3& lo, const Vec3& hi) {
             const Item& item = items_[id];
             if (item.capsule && capsule_touches(item.shape, origin - item.position, radius))
                 return;
             // A box it stands on, as a walker's head-room sweep from its feet.
             if (item.shape.kind == ShapeKind::box &&
                 box_touches(item.shape.half_extents, item.into(origin - item.position), radius))
                 return;
             test(id, item, lo, hi);
         });
    return best;
}

bool QueryIndex::sweep_meets(const Vec3& origin, float radius, const Vec3& direction,
                             float max_distance, LayerMask mask, bool triggers) const {
    // Any shape met will do: the first one found ends the walk.
    bool met = false;
    float reach = max_distance;
    const Way way(origin, direction);
    const auto test = [&](const Item& item, const Vec3& lo, const Vec3& hi) {
        if (!way.meets(reach, lo - radius, hi + radius)) return false;
        return sweep_sphere_meets(item.shape, item.into(origin - item.position), radius,
                                  item.into(direction), reach);
    };
    const auto touches = [&](const BoxColumns::Record& r) {
        return capsule_touches(r.half_segment, r.radius, origin - r.center, radius);
    };
    walk(origin, direction, radius, reach, mask, triggers, touches,
         [&](uint32_t id, const Vec3& lo, const Vec3& hi) {
             const Item& item = items_[id];
             if (item.capsule && capsule_touches(item.shape, origin - item.position, radius))
                 return false;
             if (item.shape.kind == ShapeKind::box &&
                 box_touches(item.shape.half_extents, item.into(origin - item.position), radius))
                 return false;
             met = test(item, lo, hi);
             return met;
         });
    return met;
}

void QueryIndex::overlap(const Vec3& center, float radius, LayerMask mask, bool triggers,
                         std::vector<uint32_t>& out) const {
    const float reach = radius + k_pad;
    auto consider = [&](uint32_t id, const Vec3& lo, const Vec3& hi) {
        const Vec3 gap = glm::clamp(center, lo, hi) - center;
        if (glm::dot(gap, gap) > radius * radius) return;
        const Item& item = items_[id];
        if (surface_distance(item.shape, item.into(center - item.position)) <= radius)
            out.push_back(id);
    };
    const auto seen = [&](const Item& item) {
        return (item.layer_bit & mask.bits) && (triggers || !item.trigger);
    };
    for (uint32_t id : wide_)
        if (seen(items_[id])) consider(id, boxes_[id].lo, boxes_[id].hi);
    const std::vector<uint32_t>& members = grid_.members();
    if (members.empty()) return;
    const Box bounds{center - reach, center + reach};
    const Range r = ColumnGrid::range_of(bounds.lo, bounds.hi);
    if (r.cells() > static_cast<int64_t>(members.size())) {
        for (uint32_t id : members)
            if (seen(items_[id])) consider(id, boxes_[id].lo, boxes_[id].hi);
        return;
    }
    uint32_t mark = 0;
    uint32_t* marks = next_mark(mark);
    const auto keep = [](const BoxColumns::Record&) { return false; };
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z)
            visit_column<true>(x, z, mask, triggers, bounds, marks, mark, keep, consider);
}

} // namespace toni
