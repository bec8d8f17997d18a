#include "platform/navigation/nav_corridor.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace toni {

void NavCorridor::reset(dtPolyRef ref, const float* pos) {
    dtVcopy(pos_, pos);
    dtVcopy(target_, pos);
    path_[0] = ref;
    count_ = 1;
}

void NavCorridor::set_path(const float* target, const dtPolyRef* polys, int count) {
    dtVcopy(target_, target);
    count_ = std::min(count, k_max_path_polys);
    std::memcpy(path_, polys, sizeof(dtPolyRef) * static_cast<std::size_t>(count_));
}

bool NavCorridor::move_position(const float* goal, const NavMesh::Detour& nav,
                                dtNavMeshQuery& query) {
    const NavMesh::Detour::PolygonShape& under = nav.shapes[nav.mesh->decodePolyIdPoly(path_[0])];
    // Within the polygon the surface search would end at once, at the goal; the path keeps its
    // polygons. Over a level polygon its height is the height of every point of it.
    if (!under.contains(goal)) return move_across(goal, nav, query);
    const float level = under.level;
    if (std::isnan(level)) return move_within(goal, query);
    dtVset(pos_, goal[0], level, goal[2]);
    return true;
}

bool NavCorridor::move_within(const float* goal, const dtNavMeshQuery& query) {
    float h = pos_[1];
    query.getPolyHeight(path_[0], goal, &h);
    dtVset(pos_, goal[0], h, goal[2]);
    return true;
}

bool NavCorridor::move_across(const float* goal, const NavMesh::Detour& nav,
                              dtNavMeshQuery& query) {
    constexpr int k_max_visited = 16;
    dtPolyRef visited[k_max_visited];
    int visited_count = 0;
    float result[3];
    if (dtStatusFailed(query.moveAlongSurface(path_[0], pos_, goal, &nav.filter, result, visited,
                                              &visited_count, k_max_visited))) {
        return false;
    }
    count_ = dtMergeCorridorStartMoved(path_, count_, k_max_path_polys, visited, visited_count);
    // On top of the mesh under the new position.
    float h = pos_[1];
    query.getPolyHeight(path_[0], result, &h);
    result[1] = h;
    dtVcopy(pos_, result);
    return true;
}

int NavCorridor::find_corners(float* verts, unsigned char* flags, dtPolyRef* polys, int max,
                              const dtNavMeshQuery& query) const {
    int n = 0;
    query.findStraightPath(pos_, target_, path_, count_, verts, flags, polys, &n, max);
    // The first corner is where the agent stands, and the next may be within reach of it.
    constexpr float k_reach = 0.01f; // metres
    int first = 0;
    while (first < n && !(flags[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&verts[3 * first], pos_) <= k_reach * k_reach) {
        ++first;
    }
    if (first > 0) {
        n -= first;
        std::memmove(verts, verts + 3 * first, sizeof(float) * 3 * static_cast<std::size_t>(n));
        std::memmove(flags, flags + first, static_cast<std::size_t>(n));
        std::memmove(polys, polys + first, sizeof(dtPolyRef) * static_cast<std::size_t>(n));
    }
    // Nothing beyond a jump over an off-mesh link.
    for (int i = 0; i < n; ++i) {
        if (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) return i + 1;
    }
    return n;
}

} // namespace toni
