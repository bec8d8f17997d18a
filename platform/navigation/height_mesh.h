#pragma once

// The true height of the ground under a navmesh point; used by this folder's sources only.

#include "platform/navigation/nav_mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace toni {

// The walkable triangles of the geometry a navmesh was built from, filed in a grid of square
// cells seen from above. The navmesh's own heights are rounded to whole voxels (about a voxel
// height above the ground, more on slopes and beside steps); this gives the exact height of the
// surface under a point, at the cost of a cell lookup and a few triangle tests.
class HeightMesh {
public:
    // Keeps the triangles of `geometry` whose slope is at most `max_slope` degrees, judged as
    // the navmesh build judges it.
    void build(const NavGeometry& geometry, float max_slope);

    // Height of the highest kept triangle at (x, z) whose height there lies in [lo, hi];
    // `fallback` when there is none.
    float height(float x, float z, float lo, float hi, float fallback) const {
        // Cells counted from the grid's corner; inside the grid (NaN is not) they are whole cells
        // by truncation, as a whole number of cells bounds them exactly as it bounds their floors.
        const float fx = (x - min_x_) * per_cell_;
        const float fz = (z - min_z_) * per_cell_;
        if (!(fx >= 0.0f && fz >= 0.0f && fx < columns_f_ && fz < rows_f_)) return fallback;
        const std::size_t cell = static_cast<std::size_t>(fz) * static_cast<std::size_t>(columns_) +
                                 static_cast<std::size_t>(fx);
        // Level ground over the whole cell and nothing that could be higher within the window:
        // what the search would find. (NaN fails the first test.)
        const float cover = cell_cover_[cell];
        if (cover >= lo && cover <= hi && hi < cell_others_from_[cell]) return cover;
        return search(cell, x, z, lo, hi, fallback);
    }

private:
    // height() among the triangles of `cell`.
    float search(std::size_t cell, float x, float z, float lo, float hi, float fallback) const;

    void find_covered_cells(const std::vector<Vec2>& heights);

    // A triangle seen from above, relative to its first corner (precision far from the origin).
    struct Triangle {
        float ox, oy, oz; // the first corner
        float dx, dz;     // metres of height per metre along x and z
        // Per edge: a unit normal pointing inwards and its offset, so that n . (p - o) + d is
        // the distance of p inside the edge, in metres.
        float nx[3], nz[3], d[3];
    };

    std::vector<Triangle> triangles_;
    // The triangles of cell c are cell_triangles_[cell_first_[c]] up to (not including)
    // cell_triangles_[cell_first_[c + 1]]; cells run along x, then along z.
    std::vector<std::uint32_t> cell_first_;
    std::vector<std::uint32_t> cell_triangles_;
    // Per cell, for the common case of level ground: the height of the highest level triangle
    // that covers the whole cell (NaN when none does), and the least height any other triangle of
    // the cell that could stand higher reaches (infinity when there is none). Where the window
    // asked about holds the first and ends below the second, the first is the answer.
    std::vector<float> cell_cover_;
    std::vector<float> cell_others_from_;
    float min_x_ = 0.0f, min_z_ = 0.0f; // metres, corner of the grid
    float per_cell_ = 1.0f;             // cells per metre
    int columns_ = 0, rows_ = 0;        // cells along x and along z
    float columns_f_ = 0.0f, rows_f_ = 0.0f;
};

} // namespace toni
