#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toni {

// A static box as the physics side describes it: world centre, half size along its own axes, and
// its world rotation.
struct NavBox {
    Vec3 center{0.0f};
    Vec3 half_extents{0.5f}; // metres
    Quat rotation = k_identity;
};

// World-space static geometry the navmesh is voxelised from: a triangle soup plus the boxes
// among it, which are solid (a box's inside has no floor to walk on). Triangles face the side
// from which their corners run clockwise (the left-handed convention of our scenes); only faces
// looking up can be walked on.
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices; // three per triangle
    std::vector<NavBox> solids;

    void add_triangle(const Vec3& a, const Vec3& b, const Vec3& c);
    // Adds the box's twelve triangles and fills it.
    void add_box(const NavBox& box);
    bool empty() const { return indices.empty(); }
};

// The most cells a navmesh grid may span across, and up: 2048 × 2048 is a square of 512 m at the
// default 0.25 m cell (the city is 200 m); a bigger grid takes gigabytes and minutes to
// voxelise. Up, the heightfield's own limit.
constexpr double k_max_nav_grid_cells = 2048.0 * 2048.0;
constexpr double k_max_nav_grid_height = 8191.0;

// Why a grid over the box [min, max] cannot be built with these cells (too many of them, or
// coordinates that are not finite), or empty.
std::string nav_grid_problem(const Vec3& min, const Vec3& max, float cell_size, float cell_height);

// Build settings. The defaults suit characters of radius 0.4-0.5 m and height 1.8-2 m; with a
// 0.25 m cell the 0.5 m clearance is exactly two cells.
struct NavMeshSettings {
    float cell_size = 0.25f;         // metres, horizontal voxel size
    float cell_height = 0.2f;        // metres, vertical voxel size
    float agent_radius = 0.5f;       // metres kept free between the walkable area and walls
    float agent_height = 2.0f;       // metres of headroom needed
    float agent_max_climb = 0.4f;    // metres, highest step walked up
    float agent_max_slope = 45.0f;   // degrees
    float region_min_size = 8.0f;    // cells (side of a square); smaller islands are dropped
    float region_merge_size = 20.0f; // cells (side of a square)
    float edge_max_len = 12.0f;      // metres, longest polygon edge along a border
    // Cells a simplified border may stray; above about half a cell it cuts into the clearance
    // at the corners of buildings.
    float edge_max_error = 0.6f;
    float detail_sample_dist = 6.0f; // cells, spacing of height samples
    float detail_max_error = 1.0f;   // cell heights, how far the detail mesh may stray
    // Half size of the box searched around a point to find the mesh below or beside it. Wider
    // than tall horizontally so that an object at spawn height (0.6 m) still finds the street.
    Vec3 query_half_extents{2.0f, 4.0f, 2.0f}; // metres
};

// A path as a list of corners, the first being the start point on the mesh.
struct NavPath {
    std::vector<Vec3> corners;
    // The goal cannot be reached: the path ends at the reachable point closest to it.
    bool partial = false;
    float length() const;
};

class NavCrowd;

// A single-tile navigation mesh built once from static geometry. Walkable tops of boxes (roofs)
// stay in the mesh as islands; every query starts from the polygon nearest to its point.
// The mesh's own heights are rounded up to whole voxels (cell_height), so every point it hands
// out (here and from its crowds) takes the height of the walkable geometry under it instead:
// characters stand on the real ground.
class NavMesh {
public:
    // Null when the geometry is empty or a build step fails (one error line), or when nothing
    // in it can be walked on (one debug line).
    static std::unique_ptr<NavMesh> build(const NavGeometry& geometry,
                                          const NavMeshSettings& settings = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Nearest point of the mesh within the settings' query box around `point`.
    bool nearest_point(const Vec3& point, Vec3& out) const;
    // Corners from the mesh point nearest `from` to the mesh point nearest `to` (searched in a
    // wider box when the query box finds nothing). False when `from` is off the mesh.
    bool find_path(const Vec3& from, const Vec3& to, NavPath& out) const;

    int polygon_count() const;
    const NavMeshSettings& settings() const;

    struct Detour;
    // The Detour objects behind the mesh (nav_detour.h), for this folder's sources and tests.
    const Detour& detour() const { return *detour_; }

private:
    explicit NavMesh(std::unique_ptr<Detour> detour);
    std::unique_ptr<Detour> detour_;
    friend class NavCrowd;
};

} // namespace toni
