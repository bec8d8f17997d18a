#include "platform/navigation/nav_mesh.h"

#include "platform/core/log.h"
#include "tests/navigation/city.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toni {
namespace {

// Every face of a box, whatever its rotation, must look out of the box: Recast walks only on
// faces whose normal ((b - a) x (c - a)) points up.
TEST(NavGeometry, BoxFacesLookOutward) {
    const Quat rotations[] = {
        Quat(1, 0, 0, 0),
        glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)),
        glm::angleAxis(glm::radians(30.0f), glm::normalize(Vec3(1, 2, 3))),
        glm::angleAxis(glm::radians(180.0f), Vec3(1, 0, 0)),
    };
    for (const Quat& r : rotations) {
        NavGeometry g;
        const Vec3 centre(3, 2, -1);
        g.add_box({centre, Vec3(1, 2, 3), r});
        ASSERT_EQ(g.vertices.size(), 8u);
        ASSERT_EQ(g.indices.size(), 36u);
        for (std::size_t t = 0; t < g.indices.size(); t += 3) {
            const Vec3 a = g.vertices[g.indices[t]];
            const Vec3 b = g.vertices[g.indices[t + 1]];
            const Vec3 c = g.vertices[g.indices[t + 2]];
            const Vec3 out = (a + b + c) / 3.0f - centre;
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), out), 0.0f) << "triangle " << t / 3;
        }
    }
}

TEST(NavMesh, NoMeshFromEmptyOrUnwalkableGeometry) {
    std::vector<LogLine> lines;
    const int sink = add_log_sink([&](const LogLine& line) { lines.push_back(line); });
    EXPECT_EQ(NavMesh::build(NavGeometry{}), nullptr);
    // A post too thin to stand on once the clearance is taken off.
    NavGeometry post;
    post.add_box({Vec3(0, 1, 0), Vec3(0.3f, 1, 0.3f)});
    EXPECT_EQ(NavMesh::build(post), nullptr);
    remove_log_sink(sink);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].text, "navmesh build failed: no static geometry");
    EXPECT_EQ(lines[1].level, LogLevel::debug);
    EXPECT_EQ(lines[1].text, "navmesh: the static geometry has no walkable area");
}

class CityMesh : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mesh_ = NavMesh::build(test::box_city(3)).release(); }
    static void TearDownTestSuite() { delete mesh_; }
    static NavMesh* mesh_;
};
NavMesh* CityMesh::mesh_ = nullptr;

TEST_F(CityMesh, NearestPointIsOnTheSurfaceBelowOrBeside) {
    ASSERT_NE(mesh_, nullptr);
    EXPECT_GT(mesh_->polygon_count(), 0);
    struct Case {
        Vec3 query;
        Vec3 expected; // x, z within a cell, y on the surface
    };
    // Block (0, 0) spans x, z in [-25, -15] and is 5 m tall; its roof is an island.
    const Case cases[] = {
        {{-10, 0.6f, -10}, {-10, 0, -10}},    // a crossing, from spawn height
        {{-20, 5.5f, -20}, {-20, 5, -20}},    // above the roof: on the roof
        {{-14.8f, 0, -20}, {-14.5f, 0, -20}}, // at the wall: pushed out by the clearance
    };
    for (const Case& c : cases) {
        Vec3 p;
        ASSERT_TRUE(mesh_->nearest_point(c.query, p));
        EXPECT_NEAR(p.x, c.expected.x, 0.26f);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_NEAR(p.z, c.expected.z, 0.26f);
    }
    // Nothing far above the mesh, and no floor inside a solid block.
    Vec3 p;
    EXPECT_FALSE(mesh_->nearest_point({0, 50, 0}, p));
    EXPECT_FALSE(mesh_->nearest_point({20, 1, 20}, p));
}

TEST_F(CityMesh, PathGoesAroundTheBuildings) {
    // From the middle of one side of block (1, 1) to the middle of the opposite side.
    const Vec3 from(-5.5f, 0, 0), to(5.5f, 0, 0);
    NavPath path;
    ASSERT_TRUE(mesh_->find_path(from, to, path));
    EXPECT_FALSE(path.partial);
    ASSERT_GE(path.corners.size(), 4u);
    EXPECT_NEAR(glm::distance(path.corners.front(), from), 0.0f, 0.3f);
    EXPECT_NEAR(glm::distance(path.corners.back(), to), 0.0f, 0.4f);
    // Round a corner of the block: 2 x 5 m + 11 m at the least (less the cut corners).
    EXPECT_GT(path.length(), 20.0f);
    EXPECT_LT(path.length(), 23.0f);
    // No leg crosses the building's footprint.
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        for (float t = 0; t <= 1.0f; t += 0.05f) {
            const Vec3 p = glm::mix(path.corners[i - 1], path.corners[i], t);
            EXPECT_FALSE(std::abs(p.x) < 5.0f && std::abs(p.z) < 5.0f) << p.x << ", " << p.z;
        }
    }
}

TEST_F(CityMesh, RoofIsAnIslandAndItsPathIsPartial) {
    NavPath path;
    ASSERT_TRUE(mesh_->find_path({-10, 0, -10}, {-20, 5, -20}, path));
    EXPECT_TRUE(path.partial);
    // The walk ends on the street at the block's wall, as near the roof as it gets.
    const Vec3 end = path.corners.back();
    EXPECT_EQ(end.y, 0.0f);
    EXPECT_NEAR(glm::distance(Vec2(end.x, end.z), Vec2(-20, -20)), 5.5f, 0.3f);
}

} // namespace
} // namespace toni
