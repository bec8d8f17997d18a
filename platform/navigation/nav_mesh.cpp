/*
 * Builds a Detour navmesh from static geometry and answers nearest-point and path queries on it.
 * Boxes and triangles gather in NavGeometry; NavMesh::build() takes them through Recast's voxel
 * stages into a single tile, then numbers the islands, describes each polygon and builds the
 * height mesh. Those steps need the finished tile, because they read its polygons and links.
 * Queries snap a point to a polygon, search polygon by polygon in plan_path(), and replace mesh
 * heights with ground heights at the end. They share one Detour query and scratch buffers, so two
 * path searches must not overlap.
 */
#include "platform/navigation/nav_mesh.h"

#include "platform/core/log.h"
#include "platform/navigation/nav_detour.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace toni {

namespace {

// Voxel heights the mesh may stand above the geometry it was built from: rasterising rounds a
// surface up to the next voxel, over a whole cell on a slope, and the detail mesh lies one voxel
// above that (up to 2.7 voxels seen on slopes up to the steepest walkable).
constexpr float k_ground_below = 4.0f;

} // namespace

// ---- geometry

void NavGeometry::add_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Taken before the vertices go in, so it is the index of the first of them. Triangles share no
    // vertices: with 6 vertices present, the new one uses 6, 7 and 8.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

// Stores the box twice: as a solid, which fill_solid() later turns into filled voxel columns, and
// as twelve surface triangles, which are rasterised and can become walkable.
void NavGeometry::add_box(const NavBox& box) {
    solids.push_back(box);
    const auto base = static_cast<std::uint32_t>(vertices.size());
    // Half-length edge vectors in world space; a corner is the centre plus or minus each. Corner 5
    // is binary 101, so it lies on the +x, -y, +z side.
    const Vec3 axes[3] = {box.rotation * Vec3(box.half_extents.x, 0, 0),
                          box.rotation * Vec3(0, box.half_extents.y, 0),
                          box.rotation * Vec3(0, 0, box.half_extents.z)};
    // Corner i has bit 0/1/2 set for the +x/+y/+z side.
    for (int i = 0; i < 8; ++i) {
        vertices.push_back(box.center + ((i & 1) ? axes[0] : -axes[0]) +
                           ((i & 2) ? axes[1] : -axes[1]) + ((i & 4) ? axes[2] : -axes[2]));
    }
    // Each face as a quad of corners; the winding is fixed below so that every face looks out.
    static constexpr std::uint32_t k_faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    // The references into `vertices` stay valid through the loop because it appends to `indices`
    // alone.
    for (const auto& face : k_faces) {
        const Vec3& a = vertices[base + face[0]];
        const Vec3& b = vertices[base + face[1]];
        const Vec3& c = vertices[base + face[2]];
        const Vec3 face_centre = (a + c) * 0.5f;
        // Recast takes (b - a) x (c - a) as the face normal.
        const bool outward = glm::dot(glm::cross(b - a, c - a), face_centre - box.center) > 0.0f;
        // The quad is split along its first diagonal, and swapping the last two indices of both
        // triangles turns it round. For an unrotated box, {1, 3, 7, 5} on the +x side has normal
        // +x and is kept; {0, 2, 6, 4} on the -x side also has normal +x, which points inwards, so
        // it is swapped.
        const std::uint32_t q[4] = {base + face[0], base + face[1], base + face[2], base + face[3]};
        if (outward) {
            indices.insert(indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        } else {
            indices.insert(indices.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
        }
    }
}

// Sums the straight pieces between neighbouring corners. Starting at the second corner makes an
// empty path or a single corner come out as 0.
float NavPath::length() const {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i)
        total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

// ---- Detour objects

NavMesh::Detour::~Detour() {
    // The query refers to the mesh, so it goes first. Either may still be null when build_detour()
    // gives up halfway; Detour's free functions accept that.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// Finding no polygon in the box is a success to Detour, with `ref` left at 0, so both outcomes end
// as 0. Callers must test the result before they read `nearest_pos`.
dtPolyRef NavMesh::Detour::nearest(const float* pos, float* nearest_pos) const {
    dtPolyRef ref = 0;
    const float* half = &settings.query_half_extents.x;
    if (dtStatusFailed(query->findNearestPoly(pos, half, &filter, &ref, nearest_pos))) return 0;
    return ref;
}

dtPolyRef NavMesh::Detour::nearest_anywhere(const float* pos, float* nearest_pos) const {
    if (const dtPolyRef ref = nearest(pos, nearest_pos)) return ref;
    // A box around the point as large as the whole mesh reaches every polygon.
    float half[3];
    // The box is centred on the point, not on the mesh, so the distance between the two is added.
    // With a mesh reaching 50 m either side of x = 0 and a point at x = 80, the half extent is 130
    // and the box reaches back to -50.
    for (int i = 0; i < 3; ++i) half[i] = whole_half_extents[i] + std::fabs(pos[i] - centre[i]);
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(pos, half, &filter, &ref, nearest_pos))) return 0;
    return ref;
}

namespace {

// Nearest polygon of one island, measured as findNearestPoly does: a point right above or below a
// polygon counts only the height beyond a step.
class NearestOnIsland : public dtPolyQuery {
public:
    NearestOnIsland(const NavMesh::Detour& nav, const float* pos, int island)
        : nav_(nav), pos_(pos), island_(island) {}

    // Detour hands over the polygons of a box in batches, and nearest_on_island() may query
    // several boxes with one object, so the best result carries over from call to call.
    void process(const dtMeshTile* tile, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            if (nav_.island(refs[i]) != island_) continue;
            float closest[3];
            bool over = false;
            nav_.query->closestPointOnPoly(refs[i], pos_, closest, &over);
            float diff[3];
            dtVsub(diff, pos_, closest);
            float d = dtVlenSqr(diff);
            if (over) {
                // With a climb of 0.4 m, a point 1 m above a polygon counts as 0.6 m away (0.36
                // squared), and one 0.3 m above counts as 0. The header's climb is in metres, as
                // build_detour() stored it.
                d = std::fabs(diff[1]) - tile->header->walkableClimb;
                d = d > 0 ? d * d : 0;
            }
            // The first candidate is taken whatever its distance. After that a tie keeps the
            // earlier one, so meeting the same polygon again in a larger box changes nothing.
            if (best == 0 || d < best_distance) {
                best = refs[i];
                best_distance = d;
                dtVcopy(best_pos, closest);
            }
        }
    }

    // 0 means no polygon of the island has been met yet; the distance and the point hold a result
    // only once this is set.
    dtPolyRef best = 0;
    float best_distance = 0.0f; // squared metres
    float best_pos[3] = {};

private:
    const NavMesh::Detour& nav_;
    const float* pos_;
    int island_;
};

} // namespace

dtPolyRef NavMesh::Detour::nearest_on_island(const float* pos, dtPolyRef ref,
                                             float* nearest_pos) const {
    NearestOnIsland search(*this, pos, island(ref));
    // Grow the box until it holds a polygon of the island; a nearer one may still lie outside the
    // box but within the found distance, so look once more in a box that wide.
    float half[3];
    dtVcopy(half, &settings.query_half_extents.x);
    for (;;) {
        query->queryPolygons(pos, half, &filter, &search);
        // Tells whether the box just searched already reached over the whole mesh. It ends the
        // loop when nothing was found; without it the doubling would have no stop. The starting
        // half extents must be above zero for doubling to grow them.
        bool covers_all = true;
        for (int i = 0; i < 3; ++i) {
            covers_all =
                covers_all && half[i] >= whole_half_extents[i] + std::fabs(pos[i] - centre[i]);
        }
        if (search.best != 0 || covers_all) break;
        dtVscale(half, half, 2.0f);
    }
    if (search.best == 0) return 0;
    // With half extents of 2, 4 and 2 m and a best point 2.5 m away, the reach is 2.51 m, more
    // than the smallest side, so a box of 2.51, 4 and 2.51 m is searched. The extra centimetre
    // leaves room for rounding.
    const float reach = std::sqrt(search.best_distance) + 0.01f;
    if (reach > std::min(half[0], std::min(half[1], half[2]))) {
        const float wide[3] = {std::max(half[0], reach), std::max(half[1], reach),
                               std::max(half[2], reach)};
        query->queryPolygons(pos, wide, &filter, &search);
    }
    dtVcopy(nearest_pos, search.best_pos);
    return search.best;
}

// Prepares the quick test in contains(). The margin stays NaN until the last line, and any
// comparison with NaN is false, so a polygon left early here is tested by dtPointInPolygon()
// alone.
void NavMesh::Detour::PolygonShape::find_edges() {
    static_assert(k_edge_lanes >= DT_VERTS_PER_POLYGON);
    inside_margin = std::nanf("");
    const int n = corner_count;
    if (n < 3) return;
    // Indices wrap round, so k + 1 and k + 2 may run past the last corner. The work is done in
    // double, and only the results are rounded to float.
    auto x = [&](int k) { return static_cast<double>(corners[3 * (k % n)]); };
    auto z = [&](int k) { return static_cast<double>(corners[3 * (k % n) + 2]); };
    // Strictly convex, turning the same way at every corner.
    double turn = 0.0;
    double extent = 0.0;
    for (int k = 0; k < n; ++k) {
        // Cross product of two successive edges; its sign is the direction of the turn. Zero means
        // a straight or doubled corner, and a change of sign a dent. Either one, or a value that
        // is not finite, leaves the polygon to the exact test.
        const double t =
            (x(k + 1) - x(k)) * (z(k + 2) - z(k + 1)) - (z(k + 1) - z(k)) * (x(k + 2) - x(k + 1));
        if (t == 0.0 || (turn != 0.0 && (t > 0.0) != (turn > 0.0)) || !std::isfinite(t)) return;
        turn = t;
        extent = std::max({extent, std::fabs(x(k)), std::fabs(z(k))});
    }
    for (int k = 0; k < k_edge_lanes; ++k) {
        // Unused lanes evaluate to infinity for every finite point and so pass, which lets
        // contains() run a fixed number of lanes without asking for the corner count.
        if (k >= n) {
            edge_a[k] = edge_b[k] = 0.0f;
            edge_c[k] = std::numeric_limits<float>::infinity();
            continue;
        }
        const double ex = x(k + 1) - x(k), ez = z(k + 1) - z(k);
        // Scales the edge's normal to length 1 and points it inwards whichever way the corners
        // run. For the unit square (0,0), (1,0), (1,1), (0,1) the turn is positive, and the first
        // edge gives a = 0, b = 1, c = 0: a point at z = 0.25 lies 0.25 m inside.
        const double side = (turn > 0.0 ? 1.0 : -1.0) / std::sqrt(ex * ex + ez * ez);
        edge_a[k] = static_cast<float>(-ez * side);
        edge_b[k] = static_cast<float>(ex * side);
        // Worked out from a and b as already rounded to float, so that the stored line still
        // passes through corner k.
        edge_c[k] = static_cast<float>(-(edge_a[k] * x(k) + edge_b[k] * z(k)));
    }
    // dtPointInPolygon() tests where the edges cross the point's line along x; that crossing and
    // the distance inside an edge above are each a few roundings of numbers no larger than the
    // coordinates (their sum about a millionth of them); far more than that is kept.
    inside_margin = static_cast<float>(1e-3 + 1e-5 * extent);
}

// Looks for geometry in a band around the mesh height, so that another storey above or below is
// not picked up. With 0.1 m voxels, a climb of 0.4 m and a mesh point at 2 m, the band runs from
// 1.6 to 2.4 m.
float NavMesh::Detour::ground_height(const float* mesh_pos) const {
    const float y = mesh_pos[1];
    return heights.height(mesh_pos[0], mesh_pos[2], y - k_ground_below * settings.cell_height,
                          y + settings.agent_max_climb, y);
}

// 100 polygons give 256 nodes and 1000 give 1001. The upper bound keeps within Detour's 16-bit
// node indices; on a mesh larger than that a search can run out of nodes, which plan_path()
// reports as a partial path.
int path_search_nodes(int polygons) {
    return std::clamp(polygons + 1, 256, 65000);
}

// `start` must be a valid polygon, since its island is looked up unchecked. On a return of 0
// `end_pos` is not set, and `partial` may be untouched, so callers give it a value first.
int plan_path(const NavMesh::Detour& nav, dtPolyRef start, const float* start_pos,
              const float* goal, dtPolyRef* path, int max_path, float* end_pos, bool& partial) {
    float goal_on_mesh[3];
    dtPolyRef goal_ref = nav.nearest_anywhere(goal, goal_on_mesh);
    if (goal_ref == 0) return 0;
    partial = false;
    // Islands tell at once that the goal cannot be reached. Without this test the search would
    // have to exhaust the start's whole island before it gave up.
    if (nav.island(goal_ref) != nav.island(start)) {
        goal_ref = nav.nearest_on_island(goal, start, goal_on_mesh);
        partial = true;
        if (goal_ref == 0) return 0;
    }
    int count = 0;
    const dtStatus status = nav.query->findPath(start, goal_ref, start_pos, goal_on_mesh,
                                                &nav.filter, path, &count, max_path);
    if (dtStatusFailed(status) || count == 0) return 0;
    // Detour counts a search that was cut short as a success, so the status cannot tell; whether
    // the last polygon is the goal's does.
    if (path[count - 1] != goal_ref) {
        // Out of corridor or search nodes: end where the search got to, nearest the goal.
        partial = true;
        nav.query->closestPointOnPoly(path[count - 1], goal_on_mesh, end_pos, nullptr);
    } else {
        dtVcopy(end_pos, goal_on_mesh);
    }
    return count;
}

// ---- build

namespace {

// One deleter with an overload per Recast type, so that RecastPtr suits each of them and every
// early return in build_detour() frees what was allocated so far.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Voxel columns inside a box: Recast rasterises surfaces only, which would leave a floor with
// headroom inside every closed box.
void fill_solid(rcContext& ctx, rcHeightfield& hf, const NavBox& box, int merge_threshold) {
    const Quat to_local = glm::inverse(box.rotation);
    const Vec3 up = to_local * Vec3(0, 1, 0);
    // World bounds of the rotated box, which choose the columns to visit. They are wider than a
    // tilted box, so some of those columns miss it and are dropped below.
    Vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const Vec3 p = box.center + box.rotation * (corner * box.half_extents);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // With the grid starting at -10, cells of 0.25 and a box from -9.4 to -8.9, this gives columns
    // 2 to 4. A box wholly outside the grid gets a first column beyond its last, and the loop does
    // not run.
    const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - hf.bmin[0]) / hf.cs)));
    const int x1 =
        std::min(hf.width - 1, static_cast<int>(std::floor((hi.x - hf.bmin[0]) / hf.cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - hf.bmin[2]) / hf.cs)));
    const int z1 =
        std::min(hf.height - 1, static_cast<int>(std::floor((hi.z - hf.bmin[2]) / hf.cs)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            // Where the vertical line through the cell's centre enters and leaves the box.
            const Vec3 p(hf.bmin[0] + (x + 0.5f) * hf.cs, 0.0f, hf.bmin[2] + (z + 0.5f) * hf.cs);
            // The column's line in the box's own axes is o + t * up. As `p` has height 0 and a
            // rotation keeps lengths, t is the world height in metres.
            const Vec3 o = to_local * (p - box.center);
            float t0 = -1e30f, t1 = 1e30f;
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                // The line runs along this pair of faces and cannot cross them: either it lies
                // between them all the way or it misses the box. This also avoids dividing by
                // nearly zero.
                if (std::fabs(up[i]) < 1e-6f) {
                    inside = std::fabs(o[i]) <= box.half_extents[i];
                    continue;
                }
                // Heights at which the line crosses the two opposite faces; the overlap of all
                // three ranges is the part inside the box. An upright box centred at height 2 with
                // a half height of 0.5 gives 1.5 to 2.5.
                float a = (-box.half_extents[i] - o[i]) / up[i];
                float b = (box.half_extents[i] - o[i]) / up[i];
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
                inside = t0 < t1;
            }
            if (!inside) continue;
            // Rounded as the rasteriser rounds, so that the roof's span and this one agree.
            const float per_cell = 1.0f / hf.ch;
            // With voxels 0.2 high above a grid floor of 0, a stretch from 0.5 to 1.1 covers
            // voxels 2 up to 6. The clamps below keep the span within Recast's height limit and at
            // least one voxel high.
            const int smin = static_cast<int>(std::floor((t0 - hf.bmin[1]) * per_cell));
            const int smax = static_cast<int>(std::ceil((t1 - hf.bmin[1]) * per_cell));
            const int lo_span = std::clamp(smin, 0, RC_SPAN_MAX_HEIGHT - 1);
            const int hi_span = std::clamp(smax, lo_span + 1, RC_SPAN_MAX_HEIGHT);
            // The filling itself is unwalkable. Where its top is within the merge threshold of the
            // roof's span, Recast keeps the higher area of the two, so a walkable roof remains
            // walkable.
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(lo_span),
                      static_cast<unsigned short>(hi_span), RC_NULL_AREA, merge_threshold);
        }
    }
}

// Flood fill over the polygon links. If polygons 0 and 1 are linked and 2 stands alone, the
// islands are 0, 0 and 1. plan_path() relies on two polygons having the same number exactly when
// links join them.
void number_islands(NavMesh::Detour& nav) {
    // The cast picks the const getTile(), as the other overload is private to Detour. The mesh is
    // built as a single tile, so tile 0 holds every polygon.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav.mesh)->getTile(0);
    const int count = tile->header->polyCount;
    nav.islands.assign(static_cast<std::size_t>(count), -1);
    std::vector<int> stack;
    int next = 0;
    for (int first = 0; first < count; ++first) {
        if (nav.islands[first] >= 0) continue;
        nav.islands[first] = next;
        stack.push_back(first);
        while (!stack.empty()) {
            const dtPoly& poly = tile->polys[stack.back()];
            stack.pop_back();
            for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                const int other = static_cast<int>(nav.mesh->decodePolyIdPoly(tile->links[k].ref));
                if (nav.islands[other] < 0) {
                    // Marked when pushed, not when popped, so that a polygon reached from several
                    // neighbours goes on the stack once.
                    nav.islands[other] = next;
                    stack.push_back(other);
                }
            }
        }
        ++next;
    }
}

void describe_polygons(NavMesh::Detour& nav) {
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav.mesh)->getTile(0);
    const int count = tile->header->polyCount;
    nav.shapes.assign(static_cast<std::size_t>(count), {});
    for (int i = 0; i < count; ++i) {
        const dtPoly& poly = tile->polys[i];
        NavMesh::Detour::PolygonShape& shape = nav.shapes[i];
        shape.corner_count = poly.vertCount;
        for (int k = 0; k < poly.vertCount; ++k)
            dtVcopy(&shape.corners[3 * k], &tile->verts[3 * poly.verts[k]]);
        // The detail mesh lists just the points added to the polygon's corners, so both sets have
        // to be checked. Heights are compared exactly, since `level` stands for the height of
        // every point.
        const dtPolyDetail& detail = tile->detailMeshes[i];
        const float y = shape.corners[1];
        bool level = true;
        for (int k = 1; k < poly.vertCount; ++k) level = level && shape.corners[3 * k + 1] == y;
        for (unsigned k = 0; k < detail.vertCount; ++k)
            level = level && tile->detailVerts[3 * (detail.vertBase + k) + 1] == y;
        // Detour adds its zero slopes to the height, which would turn a negative zero positive.
        shape.level = level && !(y == 0.0f && std::signbit(y)) ? y : std::nanf("");
        // Reads the corners and their count, so it comes after both are filled in.
        shape.find_edges();
    }
}

// Logs the step and returns null, so that a failing step of build_detour() can report and leave in
// one statement.
std::unique_ptr<NavMesh::Detour> fail(const std::string& step) {
    log_error("navmesh build failed: " + step);
    return nullptr;
}

// Runs the Recast stages in their fixed order, each fed by the one before, then packs the result
// into a Detour tile. Null means a failed step, which is logged as an error, or geometry with
// nothing to walk on, which is not.
std::unique_ptr<NavMesh::Detour> build_detour(const NavGeometry& geometry,
                                              const NavMeshSettings& s) {
    if (geometry.empty()) return fail("no static geometry");
    const float* verts = &geometry.vertices[0].x;
    const int vert_count = static_cast<int>(geometry.vertices.size());
    const std::vector<int> tris(geometry.indices.begin(), geometry.indices.end());
    const int tri_count = static_cast<int>(tris.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    // Each size is rounded to the strict side: with 0.25 m voxels a height of 1.8 m needs 8 of
    // them, while a climb of 0.4 m allows 1. The small amount taken off the radius keeps a
    // quotient a rounding error above 3 from becoming 4 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs - 1e-4f));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_len / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The settings give the side of a square in cells and Recast wants an area, so 8 becomes 64
    // cells.
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.detail_sample_dist < 0.9f ? 0.0f : cfg.cs * s.detail_sample_dist;
    cfg.detailSampleMaxError = cfg.ch * s.detail_max_error;
    rcCalcBounds(verts, vert_count, cfg.bmin, cfg.bmax);
    // Must come before the grid is sized and allocated: oversized or non-finite bounds would
    // overflow the integer cell counts or ask for a huge amount of memory.
    if (const std::string problem =
            nav_grid_problem(Vec3(cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]),
                             Vec3(cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]), cfg.cs, cfg.ch);
        !problem.empty())
        return fail(problem);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        return fail("heightfield");
    }
    // 0 is Recast's unwalkable area, and the next call marks the triangles that are flat enough.
    // Steep ones are still rasterised, so they stand in the way as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(tri_count), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, vert_count, tris.data(), tri_count,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, vert_count, tris.data(), areas.data(), tri_count, *solid,
                              cfg.walkableClimb)) {
        return fail("rasterise");
    }
    // Before the filters and the compact heightfield, which would otherwise see open space with
    // headroom inside each box.
    for (const NavBox& box : geometry.solids) fill_solid(ctx, *solid, box, cfg.walkableClimb);
    // This filter makes spans walkable and the two after it take walkable spans away; run last, it
    // could bring back what they removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        return fail("compact heightfield");
    }
    solid.reset();
    // Takes the agent's radius off the edges of the walkable area, so that path searches can treat
    // an agent as a point. Regions are built from what remains, so this has to come first.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return fail("regions");
    }
    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return fail("contours");
    }
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
        return fail("polygon mesh");
    }
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        return fail("detail mesh");
    }
    if (pmesh->npolys == 0) {
        // A scene of walls and props only: nothing to walk on, which is no fault.
        log_debug("navmesh: the static geometry has no walkable area");
        return nullptr;
    }
    if (pmesh->nverts >= 0xffff) return fail("too many vertices for one tile");
    // The default query filter refuses polygons whose flags are 0.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Metres here, where the Recast configuration above counts voxels. NearestOnIsland reads the
    // climb back from the tile header in this unit.
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.agent_max_climb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // Allocated by Detour and owned by this function until the mesh accepts it, so a failure
    // before then has to free it.
    unsigned char* data = nullptr;
    int data_size = 0;
    if (!dtCreateNavMeshData(&params, &data, &data_size)) return fail("tile data");

    auto nav = std::make_unique<NavMesh::Detour>();
    nav->settings = s;
    nav->polygons = pmesh->npolys;
    for (int i = 0; i < 3; ++i) {
        nav->centre[i] = (pmesh->bmin[i] + pmesh->bmax[i]) * 0.5f;
        // The extra metre gives even a perfectly flat mesh a box with some height.
        nav->whole_half_extents[i] = (pmesh->bmax[i] - pmesh->bmin[i]) * 0.5f + 1.0f;
    }
    nav->mesh = dtAllocNavMesh();
    if (!nav->mesh) {
        dtFree(data);
        return fail("navmesh allocation");
    }
    // The mesh owns the tile data from here on.
    if (dtStatusFailed(nav->mesh->init(data, data_size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("navmesh init");
    }
    nav->query = dtAllocNavMeshQuery();
    if (!nav->query ||
        dtStatusFailed(nav->query->init(nav->mesh, path_search_nodes(nav->polygons)))) {
        return fail("query init");
    }
    // Needs the initialised mesh, because Detour creates the links between polygons when it adds
    // the tile.
    number_islands(*nav);
    describe_polygons(*nav);
    nav->heights.build(geometry, s.agent_max_slope);
    return nav;
}

} // namespace

NavMesh::NavMesh(std::unique_ptr<Detour> detour) : detour_(std::move(detour)) {}
// Defined here, where Detour is a complete type, as the unique_ptr needs in order to delete it.
NavMesh::~NavMesh() = default;

std::unique_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry,
                                        const NavMeshSettings& settings) {
    auto detour = build_detour(geometry, settings);
    if (!detour) return nullptr;
    return std::unique_ptr<NavMesh>(new NavMesh(std::move(detour)));
}

// `out` is written on success alone. Its height is that of the ground, not of the mesh point
// found.
bool NavMesh::nearest_point(const Vec3& point, Vec3& out) const {
    float p[3];
    if (detour_->nearest(&point.x, p) == 0) return false;
    out = Vec3(p[0], detour_->ground_height(p), p[2]);
    return true;
}

// Clears the result first, so a failed search leaves no corners of an earlier path. The polygon
// and corner buffers belong to the shared Detour object and are overwritten by the next call.
bool NavMesh::find_path(const Vec3& from, const Vec3& to, NavPath& out) const {
    out.corners.clear();
    out.partial = false;
    float start_pos[3];
    const dtPolyRef start = detour_->nearest(&from.x, start_pos);
    if (start == 0) return false;
    std::vector<dtPolyRef>& path = detour_->path_scratch;
    path.resize(k_max_path_polys);
    float end_pos[3];
    const int count = plan_path(*detour_, start, start_pos, &to.x, path.data(), k_max_path_polys,
                                end_pos, out.partial);
    if (count == 0) return false;
    std::vector<float>& verts = detour_->corner_scratch;
    verts.resize(3 * k_max_path_corners);
    int corner_count = 0;
    // Pulls the polygon corridor tight into corners, at most as many as the buffer holds. The
    // count, not the status, decides whether there is a path.
    detour_->query->findStraightPath(start_pos, end_pos, path.data(), count, verts.data(), nullptr,
                                     nullptr, &corner_count, k_max_path_corners);
    for (int i = 0; i < corner_count; ++i) {
        const float* corner = &verts[3 * i];
        out.corners.emplace_back(corner[0], detour_->ground_height(corner), corner[2]);
    }
    return corner_count > 0;
}

int NavMesh::polygon_count() const {
    return detour_->polygons;
}
const NavMeshSettings& NavMesh::settings() const {
    return detour_->settings;
}

// Returns an empty string when the grid can be built, otherwise the reason, which build_detour()
// logs. Both cell sizes must be above zero, as they are divided by.
std::string nav_grid_problem(const Vec3& min, const Vec3& max, float cell_size, float cell_height) {
    const Vec3 size = max - min;
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z))
        return "coordinates that are not finite";
    // In double, since the product could overflow an int. An area of 600 x 600 m with 0.25 m cells
    // needs 2400 x 2400 and is refused; the product counts, not each side, so 4000 x 1000 cells
    // pass.
    const double across =
        std::ceil(double(size.x) / cell_size) * std::ceil(double(size.z) / cell_size);
    if (across > k_max_nav_grid_cells)
        return "a grid of " +
               std::to_string(static_cast<long long>(std::ceil(size.x / cell_size))) + " x " +
               std::to_string(static_cast<long long>(std::ceil(size.z / cell_size))) +
               " cells, more than 2048 x 2048";
    // The same height limit that Recast's spans have: 2000 m with voxels of 0.2 m would need 10000
    // and is refused.
    if (double(size.y) / cell_height > k_max_nav_grid_height)
        return "a grid " + std::to_string(static_cast<long long>(size.y)) +
               " m high, more than 8191 cells";
    return "";
}

} // namespace toni
