#pragma once

// Detour objects behind NavMesh; included only by this folder's sources and tests.

#include "platform/navigation/height_mesh.h"
#include "platform/navigation/nav_mesh.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <vector>

namespace toni {

struct NavMesh::Detour {
    NavMeshSettings settings;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;             // the default: every polygon with a non-zero flag
    float whole_half_extents[3] = {}; // a box that covers the whole mesh from its centre
    float centre[3] = {};
    int polygons = 0;
    // Polygons joined by links share an island number; indexed by polygon index in the tile.
    std::vector<int> islands;
    // Per polygon index, what a step across it needs: its corners in order, and the height of a
    // polygon whose corners and detail points all lie at one height (every point of it is at that
    // height), NaN for one that is not level.
    struct PolygonShape {
        float corners[3 * DT_VERTS_PER_POLYGON];
        int corner_count = 0;
        float level = 0.0f;
        // Seen from above, a*x + b*z + c is the metres (x, z) lies inside edge k, its side
        // towards the polygon's inside, for every k up to k_edge_lanes (the edges past the last
        // corner count every point inside); and the metres a point must lie inside every edge to
        // be inside as dtPointInPolygon() counts it, whatever its rounding (NaN for a polygon that
        // is not strictly convex).
        static constexpr int k_edge_lanes = 8;
        float edge_a[k_edge_lanes];
        float edge_b[k_edge_lanes];
        float edge_c[k_edge_lanes];
        float inside_margin = std::nanf("");

        // Fills the edges and the margin from the corners.
        void find_edges();
        // Whether `p` is inside the polygon seen from above, as dtPointInPolygon() tells.
        bool contains(const float* p) const {
            int well_inside = 1;
            for (int k = 0; k < k_edge_lanes; ++k)
                well_inside &= edge_a[k] * p[0] + edge_b[k] * p[2] + edge_c[k] >= inside_margin;
            return well_inside || dtPointInPolygon(p, corners, corner_count);
        }
    };
    std::vector<PolygonShape> shapes;
    HeightMesh heights; // the walkable triangles the mesh was built from
    // Scratch of one-off path searches (main thread only), kept so a search allocates nothing.
    std::vector<dtPolyRef> path_scratch;
    std::vector<float> corner_scratch;

    Detour() = default;
    Detour(const Detour&) = delete;
    Detour& operator=(const Detour&) = delete;
    ~Detour();

    // Polygon nearest `pos` within the settings' query box; 0 when there is none.
    dtPolyRef nearest(const float* pos, float* nearest_pos) const;
    // As nearest(), falling back to the whole mesh: the walkable point closest to a goal.
    dtPolyRef nearest_anywhere(const float* pos, float* nearest_pos) const;
    // The walkable point closest to `pos` on the island of `ref` (one always exists).
    dtPolyRef nearest_on_island(const float* pos, dtPolyRef ref, float* nearest_pos) const;
    int island(dtPolyRef ref) const { return islands[mesh->decodePolyIdPoly(ref)]; }
    // Height of the walkable geometry under a point of the mesh, whose own heights are rounded
    // up to whole voxels; the mesh point's height where no geometry is found near it.
    float ground_height(const float* mesh_pos) const;
};

// Longest polygon corridor of a path, and most corners of a path handed out at once.
inline constexpr int k_max_path_polys = 512;
inline constexpr int k_max_path_corners = 512;

// The node pool of a path search: enough for a search that visits every polygon.
int path_search_nodes(int polygons);

// Searches the polygons from `start` to the walkable point nearest `goal`, or when that cannot be
// reached (`partial`), to the reachable point nearest it. Returns the number of polygons written
// to `path` (0 when there is no way at all) and the path's end point.
int plan_path(const NavMesh::Detour& nav, dtPolyRef start, const float* start_pos,
              const float* goal, dtPolyRef* path, int max_path, float* end_pos, bool& partial);

} // namespace toni
