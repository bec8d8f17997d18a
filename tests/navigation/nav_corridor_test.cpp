// Our corridor walks exactly as Detour's own path corridor does, to the bit, on level ground
// (where it skips Detour's searches) and on a ramp; its polygons tell points inside as Detour
// does.

#include "platform/navigation/nav_corridor.h"
#include "platform/navigation/nav_detour.h"

#include <gtest/gtest.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace toni {
namespace {

// Ground with its top at y = 0, a block in the middle and a ramp rising at 12 degrees towards +z.
NavGeometry ground_and_ramp() {
    NavGeometry g;
    g.add_box({Vec3(0, -0.5f, 0), Vec3(30, 0.5f, 30)});
    g.add_box({Vec3(-10, 2, -10), Vec3(4, 2, 4)});
    const Quat tilt = glm::angleAxis(glm::radians(-12.0f), Vec3(1, 0, 0));
    g.add_box({Vec3(15, 2, 4) - tilt * Vec3(0, 0.5f, 0), Vec3(4, 0.5f, 10), tilt});
    return g;
}

struct QueryFree {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

TEST(Corridor, WalksAsDetoursCorridorDoes) {
    const auto mesh = NavMesh::build(ground_and_ramp());
    ASSERT_NE(mesh, nullptr);
    const NavMesh::Detour& nav = mesh->detour();
    const std::unique_ptr<dtNavMeshQuery, QueryFree> query(dtAllocNavMeshQuery());
    ASSERT_TRUE(dtStatusSucceed(query->init(nav.mesh, 64)));

    float start[3];
    const float from[3] = {0, 0, -20};
    const dtPolyRef ref = nav.nearest(from, start);
    ASSERT_NE(ref, 0u);
    dtPathCorridor theirs;
    ASSERT_TRUE(theirs.init(k_max_path_polys));
    theirs.reset(ref, start);
    NavCorridor ours;
    ours.reset(ref, start);

    // Destinations all round the ground and up the ramp, walked to in steps of a frame or
    // several, some running into walls.
    std::uint32_t seed = 12345;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    dtPolyRef polys[k_max_path_polys];
    float verts[3 * 16], their_verts[3 * 16];
    unsigned char flags[16], their_flags[16];
    dtPolyRef corner_polys[16], their_polys[16];
    int level = 0, sloped = 0;
    for (int leg = 0; leg < 60; ++leg) {
        const float goal[3] = {random(-28, 28), 1, random(-28, 28)};
        float end[3];
        bool partial = false;
        const int count = plan_path(nav, ours.first_poly(), ours.pos(), goal, polys,
                                    k_max_path_polys, end, partial);
        ASSERT_GT(count, 0);
        theirs.setCorridor(end, polys, count);
        ours.set_path(end, polys, count);
        for (int step = 0; step < 40; ++step) {
            const int n = ours.find_corners(verts, flags, corner_polys, 16, *query);
            ASSERT_EQ(n, theirs.findCorners(their_verts, their_flags, their_polys, 16, query.get(),
                                            &nav.filter));
            for (int i = 0; i < 3 * n; ++i) ASSERT_EQ(verts[i], their_verts[i]);
            // Towards the first corner, or off to one side of it.
            const float* aim = n > 0 ? verts : end;
            const float reach = random(0.02f, 1.5f), aside = random(-1, 1) < -0.6f ? 3.0f : 0.0f;
            const float dx = aim[0] - ours.pos()[0], dz = aim[2] - ours.pos()[2];
            const float d = std::sqrt(dx * dx + dz * dz) + 1e-6f;
            const float to[3] = {ours.pos()[0] + (dx + aside * dz / d) * std::min(1.0f, reach / d),
                                 ours.pos()[1],
                                 ours.pos()[2] + (dz - aside * dx / d) * std::min(1.0f, reach / d)};
            const bool level_here =
                !std::isnan(nav.shapes[nav.mesh->decodePolyIdPoly(ours.first_poly())].level);
            (level_here ? level : sloped)++;
            ASSERT_EQ(ours.move_position(to, nav, *query),
                      theirs.movePosition(to, query.get(), &nav.filter));
            for (int i = 0; i < 3; ++i) ASSERT_EQ(ours.pos()[i], theirs.getPos()[i]) << leg;
            ASSERT_EQ(ours.path_count(), theirs.getPathCount());
            for (int i = 0; i < ours.path_count(); ++i)
                ASSERT_EQ(ours.path()[i], theirs.getPath()[i]);
        }
    }
    EXPECT_GT(level, 1000);
    EXPECT_GT(sloped, 20);
}

// Polygons tell a point inside as dtPointInPolygon() does, to the bit, though they skip its
// search for points well inside: near every edge and corner, in a built mesh and in shapes far
// from the origin, where rounding is coarsest.
TEST(Corridor, PolygonsContainWhatDetourSaysTheyContain) {
    using Shape = NavMesh::Detour::PolygonShape;
    auto shape = [](const std::vector<Vec2>& corners, Vec2 offset) {
        Shape s;
        for (const Vec2& c : corners) {
            s.corners[3 * s.corner_count] = c.x + offset.x;
            s.corners[3 * s.corner_count + 1] = 0.0f;
            s.corners[3 * s.corner_count + 2] = c.y + offset.y;
            ++s.corner_count;
        }
        s.find_edges();
        return s;
    };
    struct Case {
        const char* name;
        std::vector<Vec2> corners;
        bool convex;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},
        {"square, other way round", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"sliver", {{0, 0}, {0.003f, 7}, {0.004f, 0}}, true},
        {"hexagon", {{0, 0}, {-3, 4}, {0, 9}, {6, 9.5f}, {9, 4}, {6, -1}}, true},
        {"steep sides", {{0, 0}, {1e-3f, 8}, {5, 8.001f}, {5.002f, 0}}, true},
        {"not convex", {{0, 0}, {0, 10}, {5, 2}, {10, 10}, {10, 0}}, false},
        {"corners on a line", {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}}, false},
    };
    const Vec2 offsets[] = {{0, 0}, {-97.25f, 43.5f}, {4096.1f, -8191.7f}, {-30000, 30000}};
    std::uint32_t seed = 777;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    auto check = [&](const Shape& s, int& inside) {
        for (int k = 0; k < s.corner_count; ++k) {
            const float* a = &s.corners[3 * k];
            const float* b = &s.corners[3 * ((k + 1) % s.corner_count)];
            for (int i = 0; i < 400; ++i) {
                // On the edge or a corner, then at distances about the margin either side, then
                // anywhere near the polygon.
                const float t = i % 4 == 0 ? 0.0f : random(0, 1);
                const float across = i < 200 ? random(-3, 3) * s.inside_margin
                                             : random(-1, 1) * std::pow(10.0f, random(-6, 1));
                const float ex = b[0] - a[0], ez = b[2] - a[2];
                const float length = std::sqrt(ex * ex + ez * ez);
                float p[3] = {a[0] + t * ex - across * ez / length, 0.0f,
                              a[2] + t * ez + across * ex / length};
                if (i % 7 == 0) p[2] = b[2]; // level with a corner
                const bool theirs = dtPointInPolygon(p, s.corners, s.corner_count);
                ASSERT_EQ(s.contains(p), theirs) << p[0] << ", " << p[2];
                inside += theirs;
            }
        }
    };
    for (const Case& c : cases) {
        for (const Vec2& offset : offsets) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << offset.x << ", " << offset.y);
            const Shape s = shape(c.corners, offset);
            EXPECT_EQ(std::isfinite(s.inside_margin), c.convex);
            int inside = 0;
            check(s, inside);
            EXPECT_GT(inside, 100);
        }
    }
    const auto mesh = NavMesh::build(ground_and_ramp());
    ASSERT_NE(mesh, nullptr);
    for (const Shape& s : mesh->detour().shapes) {
        int inside = 0;
        check(s, inside);
    }
}

} // namespace
} // namespace toni
