#include "platform/navigation/height_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace toni {

namespace {

// Metres a point may lie outside a triangle and still count as on it: rounding must not let a
// point on an edge shared by two triangles fall between them. Kept far below anything a
// character's ground ray could tell apart at the edge of a step.
constexpr float k_edge_slack = 1e-5f;
// Cells of the grid: about four per triangle, within these bounds.
constexpr int k_min_cells = 1024;
constexpr int k_max_cells = 65536;
// Metres by which a triangle must cover a cell, all round, to count as covering it; and by which
// a sloping triangle's height between its corners may be taken to stray past theirs. Both far
// above the rounding of the height and edge sums.
constexpr float k_cover_margin = 1e-3f;

} // namespace

void HeightMesh::build(const NavGeometry& geometry, float max_slope) {
    triangles_.clear();
    cell_first_.clear();
    cell_triangles_.clear();
    cell_cover_.clear();
    cell_others_from_.clear();
    columns_ = rows_ = 0;
    columns_f_ = rows_f_ = 0.0f;
    const float walkable_y = std::cos(max_slope * k_deg_to_rad);
    // Footprint of each kept triangle: lowest x and z, then highest x and z, in metres.
    std::vector<Vec4> footprints;
    std::vector<Vec2> heights; // lowest and highest corner of each kept triangle
    Vec2 lo(1e30f), hi(-1e30f);
    for (std::size_t i = 0; i + 2 < geometry.indices.size(); i += 3) {
        const Vec3& a = geometry.vertices[geometry.indices[i]];
        const Vec3& b = geometry.vertices[geometry.indices[i + 1]];
        const Vec3& c = geometry.vertices[geometry.indices[i + 2]];
        // The normal as the navmesh build takes it; a triangle it cannot walk on is no ground.
        const Vec3 n = glm::cross(b - a, c - a);
        const float length = glm::length(n);
        if (!(length > 0.0f) || n.y <= walkable_y * length) continue;
        Triangle t;
        t.ox = a.x;
        t.oy = a.y;
        t.oz = a.z;
        t.dx = -n.x / n.y;
        t.dz = -n.z / n.y;
        const Vec2 corners[3] = {Vec2(0.0f), Vec2(b.x - a.x, b.z - a.z),
                                 Vec2(c.x - a.x, c.z - a.z)};
        // Seen from above, the inside is left of each edge when the corners run anticlockwise
        // in (x, z), right of it otherwise.
        const Vec2 e1 = corners[1], e2 = corners[2];
        const float side = e1.x * e2.y - e1.y * e2.x > 0.0f ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k) {
            const Vec2 p = corners[k];
            const Vec2 e = corners[(k + 1) % 3] - p;
            const Vec2 inward = Vec2(-e.y, e.x) * (side / glm::length(e));
            t.nx[k] = inward.x;
            t.nz[k] = inward.y;
            t.d[k] = -glm::dot(inward, p);
        }
        triangles_.push_back(t);
        heights.emplace_back(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}));
        const Vec2 t_lo = glm::min(glm::min(Vec2(a.x, a.z), Vec2(b.x, b.z)), Vec2(c.x, c.z));
        const Vec2 t_hi = glm::max(glm::max(Vec2(a.x, a.z), Vec2(b.x, b.z)), Vec2(c.x, c.z));
        footprints.emplace_back(t_lo - k_edge_slack, t_hi + k_edge_slack);
        lo = glm::min(lo, t_lo);
        hi = glm::max(hi, t_hi);
    }
    if (triangles_.empty()) return;

    const Vec2 size = hi - lo;
    const int wanted =
        std::clamp(4 * static_cast<int>(triangles_.size()), k_min_cells, k_max_cells);
    // Square cells, unless the footprint is so long and thin that they would be too many.
    const float cell = std::max(std::sqrt(size.x * size.y / static_cast<float>(wanted)),
                                std::max(size.x, size.y) / static_cast<float>(wanted));
    per_cell_ = cell > 0.0f ? 1.0f / cell : 1.0f;
    min_x_ = lo.x;
    min_z_ = lo.y;
    columns_ = static_cast<int>(size.x * per_cell_) + 1;
    rows_ = static_cast<int>(size.y * per_cell_) + 1;
    columns_f_ = static_cast<float>(columns_);
    rows_f_ = static_cast<float>(rows_);

    // Each triangle goes in every cell its footprint touches: counted, then filed.
    auto for_cells = [&](const Vec4& f, auto&& visit) {
        auto to_cell = [&](float metres, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((metres - origin) * per_cell_)), 0,
                              count - 1);
        };
        const int x1 = to_cell(f.z, min_x_, columns_), z1 = to_cell(f.w, min_z_, rows_);
        for (int z = to_cell(f.y, min_z_, rows_); z <= z1; ++z) {
            for (int x = to_cell(f.x, min_x_, columns_); x <= x1; ++x) {
                visit(static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(x));
            }
        }
    };
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    cell_first_.assign(cells + 1, 0);
    for (const Vec4& f : footprints) for_cells(f, [&](std::size_t c) { ++cell_first_[c + 1]; });
    for (std::size_t c = 1; c <= cells; ++c) cell_first_[c] += cell_first_[c - 1];
    cell_triangles_.resize(cell_first_[cells]);
    std::vector<std::uint32_t> next(cell_first_.begin(), cell_first_.end() - 1);
    for (std::uint32_t i = 0; i < footprints.size(); ++i) {
        for_cells(footprints[i], [&](std::size_t c) { cell_triangles_[next[c]++] = i; });
    }
    find_covered_cells(heights);
}

namespace {

// A level triangle's height is its first corner's to the bit wherever it is asked for (its
// slopes are zeros), unless that is a negative zero, which adding a zero turns positive.
bool level(float dx, float dz, float oy) {
    return dx == 0.0f && dz == 0.0f && !(oy == 0.0f && std::signbit(oy));
}

} // namespace

void HeightMesh::find_covered_cells(const std::vector<Vec2>& heights) {
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    cell_cover_.assign(cells, std::nanf(""));
    cell_others_from_.assign(cells, std::numeric_limits<float>::infinity());
    const double cell = 1.0 / per_cell_;
    for (int z = 0; z < rows_; ++z) {
        for (int x = 0; x < columns_; ++x) {
            const std::size_t c = static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_) +
                                  static_cast<std::size_t>(x);
            // The cell's corners, widened by the margin.
            const double x0 = min_x_ + x * cell - k_cover_margin,
                         x1 = x0 + cell + 2 * k_cover_margin;
            const double z0 = min_z_ + z * cell - k_cover_margin,
                         z1 = z0 + cell + 2 * k_cover_margin;
            auto covers = [&](const Triangle& t) {
                for (int k = 0; k < 3; ++k) {
                    for (const double px : {x0, x1}) {
                        for (const double pz : {z0, z1}) {
                            if (t.nx[k] * (px - t.ox) + t.nz[k] * (pz - t.oz) + t.d[k] <
                                k_cover_margin)
                                return false;
                        }
                    }
                }
                return true;
            };
            float cover = -std::numeric_limits<float>::infinity();
            std::uint32_t cover_index = 0;
            for (std::uint32_t i = cell_first_[c]; i < cell_first_[c + 1]; ++i) {
                const Triangle& t = triangles_[cell_triangles_[i]];
                if (level(t.dx, t.dz, t.oy) && t.oy > cover && covers(t)) {
                    cover = t.oy;
                    cover_index = cell_triangles_[i];
                }
            }
            if (std::isinf(cover)) continue;
            cell_cover_[c] = cover;
            for (std::uint32_t i = cell_first_[c]; i < cell_first_[c + 1]; ++i) {
                const std::uint32_t other = cell_triangles_[i];
                if (other == cover_index) continue;
                const Triangle& t = triangles_[other];
                const bool flat = level(t.dx, t.dz, t.oy);
                // Where it could stand higher than the cover, its lowest height.
                const float top = flat ? t.oy : heights[other].y + k_cover_margin;
                const float bottom = flat ? t.oy : heights[other].x - k_cover_margin;
                if (top > cover) cell_others_from_[c] = std::min(cell_others_from_[c], bottom);
            }
        }
    }
}

float HeightMesh::search(std::size_t cell, float x, float z, float lo, float hi,
                         float fallback) const {
    bool found = false;
    float best = fallback;
    for (std::uint32_t i = cell_first_[cell]; i < cell_first_[cell + 1]; ++i) {
        const Triangle& t = triangles_[cell_triangles_[i]];
        const float rx = x - t.ox, rz = z - t.oz;
        const float y = t.oy + t.dx * rx + t.dz * rz;
        if (y < lo || y > hi || (found && y <= best)) continue;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            inside = t.nx[k] * rx + t.nz[k] * rz + t.d[k] >= -k_edge_slack;
        }
        if (!inside) continue;
        best = y;
        found = true;
    }
    return best;
}

} // namespace toni
