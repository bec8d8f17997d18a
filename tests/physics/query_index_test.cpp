// The query index against testing every shape in turn with the same shape tests, bit for bit:
// the index only chooses which shapes to test, so it must find exactly the hit that testing all
// of them finds (ties to the lower order). The cases lean on where gathering may go wrong: ways
// exactly on a column's border, of no length, starting inside shapes, a shape filed in many
// columns (two of them may share a bucket), a crowd standing in each other, masks and triggers,
// and shapes moved a little or to other columns, turned to other layers and taken out.
#include "platform/physics/query_index.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace toni::testing {
namespace {

struct Placed {
    ScaledShape shape;
    Vec3 position{0.0f};
    int layer = 0;
    bool trigger = false;
    bool present = true;
};

ScaledShape box(const Vec3& size) {
    return scale_shape(Shape::box(size));
}
ScaledShape capsule(float radius, float height) {
    return scale_shape(Shape::capsule(radius, height));
}
ScaledShape ball(float radius) {
    return scale_shape(Shape::sphere(radius));
}

bool same_bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool same_bits(const Vec3& a, const Vec3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

class QueryIndexExact : public ::testing::Test {
protected:
    QueryIndex index;
    std::vector<Placed> shapes; // by id, which is also the order

    uint32_t add(const ScaledShape& shape, const Vec3& at, int layer = 0, bool trigger = false) {
        const auto id = static_cast<uint32_t>(shapes.size());
        shapes.push_back({shape, at, layer, trigger, true});
        index.insert(id, shape, {at, k_identity}, layer, trigger, id);
        return id;
    }
    void move(uint32_t id, const Vec3& at) {
        shapes[id].position = at;
        index.move(id, {at, k_identity});
    }

    // The nearest hit over every shape the query sees, ties to the lower order.
    std::optional<QueryIndex::Hit> each_shape(const Vec3& origin, float radius,
                                              const Vec3& direction, float max_distance,
                                              LayerMask mask, bool triggers) const {
        std::optional<QueryIndex::Hit> best;
        for (uint32_t id = 0; id < shapes.size(); ++id) {
            const Placed& p = shapes[id];
            if (!p.present || !mask.contains(p.layer) || (p.trigger && !triggers)) continue;
            const Vec3 local = origin - p.position;
            const auto hit =
                radius > 0 ? sweep_sphere_shape(p.shape, local, radius, direction, max_distance)
                           : raycast_shape(p.shape, local, direction, max_distance);
            if (!hit || (best && hit->distance >= best->hit.distance)) continue;
            best = QueryIndex::Hit{id, {hit->distance, p.position + hit->point, hit->normal}};
        }
        return best;
    }

    // Asks the index as a ray (radius 0) or a sweep and holds it to testing every shape.
    void expect_exact(const Vec3& origin, float radius, const Vec3& direction, float max_distance,
                      LayerMask mask, bool triggers, const std::string& what) {
        const auto got = radius > 0
                             ? index.sweep(origin, radius, direction, max_distance, mask, triggers)
                             : index.raycast(origin, direction, max_distance, mask, triggers);
        const auto want = each_shape(origin, radius, direction, max_distance, mask, triggers);
        ASSERT_EQ(got.has_value(), want.has_value()) << what;
        if (radius > 0) {
            EXPECT_EQ(index.sweep_meets(origin, radius, direction, max_distance, mask, triggers),
                      want.has_value())
                << what;
        }
        if (!got) return;
        EXPECT_EQ(got->id, want->id) << what;
        EXPECT_TRUE(same_bits(got->hit.distance, want->hit.distance)) << what;
        EXPECT_TRUE(same_bits(got->hit.point, want->hit.point)) << what;
        EXPECT_TRUE(same_bits(got->hit.normal, want->hit.normal)) << what;
    }
};

TEST_F(QueryIndexExact, WaysOnColumnBordersOfNoLengthAndFromInsideFindWhatEveryShapeFinds) {
    add(box({400.0f, 1.0f, 400.0f}), {0.0f, -0.5f, 0.0f});       // the ground: too wide to file
    add(box({15.9f, 3.0f, 15.9f}), {9.0f, 1.5f, 9.0f}, 1);       // filed in many columns
    add(box({2.0f, 2.0f, 2.0f}), {1.0f, 1.0f, -3.0f}, 2);        // faces on column borders
    add(box({1.0f, 0.5f, 1.0f}), {-3.0f, 2.5f, -3.0f}, 0, true); // a trigger overhead
    add(ball(0.5f), {-1.0f, 3.0f, 1.0f}, 3);
    // A crowd standing in each other across a column border (columns begin at odd metres).
    for (int i = 0; i < 6; ++i)
        add(capsule(0.4f, 1.8f), {-1.3f + 0.17f * i, 0.9f, 1.0f + 0.05f * i}, 4);

    const float border = 1.0f, below = std::nextafter(1.0f, 0.0f);
    const float xs[] = {-1.0f, border, below, std::nextafter(1.0f, 2.0f), -0.6f, 3.0f, 9.0f};
    const float zs[] = {1.0f, 1.1f, -3.0f, std::nextafter(-3.0f, 0.0f), 9.0f};
    const LayerMask masks[] = {LayerMask::all(), LayerMask::default_query(), LayerMask::of({0, 4}),
                               LayerMask::of({1, 2, 3})};
    const Vec3 up(0, 1, 0), down(0, -1, 0);
    int n = 0;
    for (float x : xs)
        for (float z : zs)
            for (const LayerMask& mask : masks)
                for (bool triggers : {false, true}) {
                    const std::string what = "x " + std::to_string(x) + " z " + std::to_string(z) +
                                             " case " + std::to_string(n++);
                    // The motor's ground ray and head-room sweep, from a walker's feet.
                    expect_exact({x, 0.1f, z}, 0.0f, down, 0.4f, mask, triggers, what);
                    expect_exact({x, 0.2f, z}, 0.2f, up, 1.6f, mask, triggers, what);
                    // Up and down from below, inside and above the crowd's capsules.
                    for (float y : {0.05f, 0.3f, 1.5f, 1.79f, 2.0f}) {
                        expect_exact({x, y, z}, 0.0f, up, 3.0f, mask, triggers, what);
                        expect_exact({x, y, z}, 0.0f, down, 3.0f, mask, triggers, what);
                        expect_exact({x, y, z}, 0.0f, {0, 0, 1}, 3.0f, mask, triggers, what);
                    }
                    // Down onto faces from above, up from inside, and of no length.
                    expect_exact({x, 6.0f, z}, 0.0f, down, 10.0f, mask, triggers, what);
                    expect_exact({x, 6.0f, z}, 0.3f, down, 10.0f, mask, triggers, what);
                    expect_exact({x, 1.0f, z}, 0.0f, up, 5.0f, mask, triggers, what);
                    expect_exact({x, 0.0f, z}, 0.0f, down, 0.0f, mask, triggers, what);
                    expect_exact({x, 2.0f, z}, 0.0f, down, 0.0f, mask, triggers, what);
                    expect_exact({x, 0.5f, z}, 0.5f, down, 0.0f, mask, triggers, what);
                    // Along the ground, along a border and across it.
                    expect_exact({x, 0.5f, z}, 0.0f, {1, 0, 0}, 15.0f, mask, triggers, what);
                    expect_exact({x, 0.5f, z}, 0.0f, {0, 0, -1}, 15.0f, mask, triggers, what);
                    expect_exact({x, 0.5f, z}, 0.25f, glm::normalize(Vec3(1, 0, 1)), 12.0f, mask,
                                 triggers, what);
                }
}

TEST_F(QueryIndexExact, ACrowdMovedAboutStaysExactlyFound) {
    add(box({400.0f, 1.0f, 400.0f}), {0.0f, -0.5f, 0.0f});
    for (int i = 0; i < 4; ++i)
        add(box({10.0f, 5.0f + 3.0f * i, 10.0f}), {-10.0f + 20.0f * (i % 2), 4.0f, 20.0f * (i / 2)},
            1);
    std::mt19937 rng(7);
    const auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    const uint32_t first = static_cast<uint32_t>(shapes.size());
    for (int i = 0; i < 150; ++i)
        add(capsule(0.4f, 1.8f), {uniform(-8, 8), 0.9f, uniform(-4, 4)}, 4 + i % 2, i % 17 == 0);
    const uint32_t last = static_cast<uint32_t>(shapes.size());

    const LayerMask masks[] = {LayerMask::all(), LayerMask::of({1, 4}), LayerMask::of({0, 5})};
    for (int round = 0; round < 6; ++round) {
        for (uint32_t id = first; id < last; ++id) {
            // Most a step within their columns, some over to others, a few put on another layer
            // or taken out.
            Vec3 at = shapes[id].position + Vec3(uniform(-0.05f, 0.05f), 0, uniform(-0.05f, 0.05f));
            if (rng() % 8 == 0) at = {uniform(-8, 8), uniform(0.9f, 1.5f), uniform(-4, 4)};
            if (shapes[id].present) move(id, at);
            if (rng() % 29 == 0) {
                shapes[id].layer = 4 + (shapes[id].layer + 1) % 2;
                index.set_layer(id, shapes[id].layer);
            }
            if (shapes[id].present && rng() % 41 == 0) {
                shapes[id].present = false;
                index.remove(id);
            }
        }
        for (int i = 0; i < 300; ++i) {
            const Placed& walker = shapes[first + static_cast<uint32_t>(i) % (last - first)];
            const Vec3 feet = walker.position - Vec3(0, 0.9f, 0);
            const LayerMask mask = masks[i % 3];
            const bool triggers = i % 2 == 0;
            const std::string what =
                "round " + std::to_string(round) + " query " + std::to_string(i);
            expect_exact(feet + Vec3(0, 0.1f, 0), 0.0f, {0, -1, 0}, 0.4f, mask, triggers, what);
            expect_exact(feet + Vec3(0, 0.2f, 0), 0.2f, {0, 1, 0}, 1.6f, mask, triggers, what);
            const Vec3 eye(walker.position.x, 0.5f, walker.position.z);
            const float a = uniform(0.0f, 6.2832f);
            expect_exact(eye, 0.0f, {std::sin(a), 0.0f, std::cos(a)}, i % 4 ? 1.6f : 15.0f, mask,
                         triggers, what);
        }
    }
}

TEST_F(QueryIndexExact, StraightUpOrDownRightBesideACapsuleFindsWhatEveryShapeFinds) {
    add(box({400.0f, 1.0f, 400.0f}), {0.0f, -0.5f, 0.0f});
    add(box({1.0f, 0.2f, 1.0f}), {0.0f, 3.0f, 0.0f}, 1); // overhead
    const Vec3 at(0.25f, 0.9f, -0.75f);
    add(capsule(0.4f, 1.8f), at, 4);
    add(capsule(0.4f, 1.8f), at + Vec3(0.0f, 2.2f, 0.0f), 5); // stood on the first one's head
    const Vec3 up(0, 1, 0), down(0, -1, 0);
    int n = 0;
    // Off the axis by a hair less than, exactly and a hair more than the capsule's radius (and
    // that grown by a sweep's), straight and at a slant, from below, inside and above it.
    for (float sweep : {0.0f, 0.2f}) {
        const float r = 0.4f + sweep;
        for (float off : {std::nextafter(r, 0.0f), r, std::nextafter(r, 1.0f), 0.0f, 2.0f * r})
            for (const Vec3& across :
                 {Vec3(1, 0, 0), Vec3(0, 0, -1), glm::normalize(Vec3(1, 0, 1))})
                for (float y : {-0.3f, 0.1f, 0.3f, 0.9f, 1.6f, 1.9f, 2.5f, 4.5f}) {
                    const Vec3 origin = Vec3(at.x, y, at.z) + across * off;
                    const std::string what = "case " + std::to_string(n++);
                    for (const Vec3& way : {up, down}) {
                        expect_exact(origin, sweep, way, 5.0f, LayerMask::all(), false, what);
                        expect_exact(origin, sweep, way, 0.3f, LayerMask::of({4}), false, what);
                    }
                }
    }
}

TEST_F(QueryIndexExact, StraightUpOrDownOnAndBesideABoxsFacesFindsWhatEveryShapeFinds) {
    add(box({400.0f, 1.0f, 400.0f}), {0.0f, -0.5f, 0.0f});
    const Vec3 at(3.0f, 0.25f, -2.5f), half(0.75f, 0.25f, 0.5f); // a kerb, its faces on round
    add(box(half * 2.0f), at, 1);
    add(box({2.0f, 0.5f, 2.0f}), {3.0f, 4.0f, -2.5f}, 2); // overhead
    const Vec3 up(0, 1, 0), down(0, -1, 0);
    int n = 0;
    // On its side faces, a hair inside and outside them, at its corners and its centre; from
    // below, inside, on its top and above; rays and sweeps standing on it.
    for (float dx :
         {-half.x, std::nextafter(half.x, 0.0f), half.x, std::nextafter(half.x, 1.0f), 0.0f})
        for (float dz : {half.z, std::nextafter(-half.z, -1.0f), 0.1f})
            for (float y : {-0.2f, 0.0f, 0.25f, 0.5f, std::nextafter(0.5f, 1.0f), 0.7f, 2.0f}) {
                const Vec3 origin = at + Vec3(dx, y - at.y, dz);
                const std::string what = "case " + std::to_string(n++);
                for (const Vec3& way : {up, down})
                    for (float sweep : {0.0f, 0.2f}) {
                        expect_exact(origin, sweep, way, 5.0f, LayerMask::all(), false, what);
                        expect_exact(origin, sweep, way, 0.25f, LayerMask::of({1}), false, what);
                        expect_exact(origin, sweep, way, 0.0f, LayerMask::all(), false, what);
                    }
            }
}

} // namespace
} // namespace toni::testing
