#pragma once

// The corridor of an agent's path; used by this folder's sources only.

#include "platform/navigation/nav_detour.h"

#include <recastnavigation/DetourNavMesh.h>

namespace toni {

// The polygons an agent's path runs through, from the one it stands on to the one its target is
// on, with its position and the target on the mesh. It walks as Detour's path corridor does (the
// same searches, so the same points to the bit), with a shortcut for the common step that stays
// inside the polygon under the agent.
class NavCorridor {
public:
    // A corridor of the one polygon `ref`, standing and aiming at `pos`.
    void reset(dtPolyRef ref, const float* pos);
    // The path `polys` (the first the one under the agent) to `target` on the last of them.
    void set_path(const float* target, const dtPolyRef* polys, int count);

    // Moves the position towards `goal` along the mesh surface, as far as walls allow, and trims
    // or extends the front of the path to the polygon now under it. False (nothing moved) when
    // the search fails.
    bool move_position(const float* goal, const NavMesh::Detour& nav, dtNavMeshQuery& query);
    // Up to `max` corners of the string-pulled path from the position, without those within a
    // centimetre of it; their number.
    int find_corners(float* verts, unsigned char* flags, dtPolyRef* polys, int max,
                     const dtNavMeshQuery& query) const;

    const float* pos() const { return pos_; }
    const float* target() const { return target_; }
    dtPolyRef first_poly() const { return count_ > 0 ? path_[0] : 0; }
    const dtPolyRef* path() const { return path_; }
    int path_count() const { return count_; }

private:
    // The step that stays inside the sloping polygon under the agent, and any other: kept out of
    // the common step, which then needs no stack frame.
    [[gnu::noinline]] bool move_within(const float* goal, const dtNavMeshQuery& query);
    [[gnu::noinline]] bool move_across(const float* goal, const NavMesh::Detour& nav,
                                       dtNavMeshQuery& query);

    float pos_[3] = {};
    float target_[3] = {};
    int count_ = 0;
    dtPolyRef path_[k_max_path_polys];
};

} // namespace toni
